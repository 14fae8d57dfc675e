/*
 * Creates the application's managers as children of one object and reloads macros and command
 * bindings together on request.
 */
#include "app/Managers.h"

#include "controller/AdvancedMode.h"
#include "input/GamepadManager.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "settings/ui/WindowGeometryManager.h"
#include "ui/properties/SecurityManager.h"
#include "widgets/ThemeManager.h"

// Each manager takes this object as parent, so no destructor is needed. The application stores its
// pointer to this holder only after the constructor returns, so its manager getters still give
// null meanwhile.
Managers::Managers(QObject *parent)
    : QObject(parent)
    , m_themeManager(new ThemeManager(this))
    , m_macroManager(new MacroManager(this))
    , m_commandBindingManager(new CommandBindingManager(this))
    , m_windowGeometryManager(new WindowGeometryManager(this))
    , m_executiveNodeManager(new ExecutiveNodeManager(this))
    , m_advancedMode(new AdvancedMode(this))
    , m_workProfileManager(new WorkProfileManager(this))
    , m_securityManager(new SecurityManager(this))
    , m_gamepadManager(new GamepadManager(this))
{
    setObjectName(QStringLiteral("Managers"));
}

void Managers::loadBindings()
{
    m_macroManager->loadMacros();
    m_commandBindingManager->loadBindings();
    // Emitted last, so listeners run after both loads have returned.
    emit buindingsLoaded();
}
