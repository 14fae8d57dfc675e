#include "input/MacroLinks.h"

#include "core/MainProvider.h"
#include "machine/IControlFunctions.h"
#include "execution/IMainExecutor.h"
#include "macros/MacroManager.h"

namespace macro_links {

namespace {

MacroManager *manager()
{
    return MacroManager::instance();
}

} // namespace

KeyOwner findKeyOwner(const QString &keyText)
{
    Q_UNUSED(keyText)
    // The macros carry no hot keys yet.
    return KeyOwner();
}

QList<MacroChoice> userMacros()
{
    QList<MacroChoice> result;
    if (MacroManager *macros = manager()) {
        for (const Macro &macro : macros->macros())
            result << MacroChoice{macro.id, macro.name};
    }
    return result;
}

bool hasUserMacro(const QUuid &id)
{
    MacroManager *macros = manager();
    return macros && !id.isNull() && macros->contains(id);
}

bool executeMacro(const QUuid &id)
{
    if (!hasUserMacro(id))
        return false;
    IControlFunctions *controls = MainProvider::instance() ? appControlFunctions() : nullptr;
    IMainExecutor *executor = controls ? controls->mainExecutor() : nullptr;
    if (!executor)
        return false;
    if (executor->isMacroRunning())
        executor->stopMacro();
    else if (!executor->isRunning())
        executor->runMacro(id);
    return true;
}

} // namespace macro_links
