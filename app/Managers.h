/*
 * Declares one QObject that groups the managers, so the application can create and delete them as
 * a unit. The application's own getters forward to the ones here and return null while no holder
 * exists.
 */
#pragma once

#include <QObject>

class ThemeManager;
class MacroManager;
class CommandBindingManager;
class WindowGeometryManager;
class ExecutiveNodeManager;
class AdvancedMode;
class WorkProfileManager;
class SecurityManager;
class GamepadManager;

// The holder of the application's managers, made in this order and deleted with it.
class Managers : public QObject
{
    Q_OBJECT
public:
    explicit Managers(QObject *parent = nullptr);

    // The getters lend pointers: the managers stay children of this object, so callers must not
    // delete them or keep them beyond its life.
    ThemeManager *themeManager() const { return m_themeManager; }
    MacroManager *macroManager() const { return m_macroManager; }
    CommandBindingManager *commandBindingManager() const { return m_commandBindingManager; }
    WindowGeometryManager *windowGeometryManager() const { return m_windowGeometryManager; }
    ExecutiveNodeManager *executiveNodeManager() const { return m_executiveNodeManager; }
    AdvancedMode *advancedMode() const { return m_advancedMode; }
    WorkProfileManager *workProfileManager() const { return m_workProfileManager; }
    SecurityManager *securityManager() const { return m_securityManager; }
    GamepadManager *gamepadManager() const { return m_gamepadManager; }

public slots:
    // Reloads the macros, then the command bindings that refer to them.
    void loadBindings();

signals:
    // Emitted at the end of every loadBindings() call, with no success flag.
    void buindingsLoaded();

private:
    // Declaration order here, not the order of the initializer list, fixes the order of
    // construction.
    ThemeManager *m_themeManager;
    MacroManager *m_macroManager;
    CommandBindingManager *m_commandBindingManager;
    WindowGeometryManager *m_windowGeometryManager;
    ExecutiveNodeManager *m_executiveNodeManager;
    AdvancedMode *m_advancedMode;
    WorkProfileManager *m_workProfileManager;
    SecurityManager *m_securityManager;
    GamepadManager *m_gamepadManager;
};
