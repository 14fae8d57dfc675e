#include "input/MacroLinks.h"

#include "macros/Macro.h"
#include "macros/MacroManager.h"

namespace macro_links {

KeyOwner findKeyOwner(const QString &keyText)
{
    MacroManager *manager = MacroManager::instance();
    if (!manager)
        return KeyOwner();
    const QList<Macro *> macros = manager->macros();
    for (const Macro *macro : macros) {
        const auto *action = qobject_cast<const MacroAction *>(macro);
        if (!action)
            continue;
        const QString key = action->conflictingKey(keyText);
        if (!key.isEmpty())
            return KeyOwner{macro->name(), key};
    }
    return KeyOwner();
}

QList<MacroChoice> userMacros()
{
    QList<MacroChoice> result;
    if (MacroManager *manager = MacroManager::instance()) {
        const QList<Macro *> macros = manager->userMacros();
        for (const Macro *macro : macros)
            result << MacroChoice{macro->id(), macro->name()};
    }
    return result;
}

bool hasUserMacro(const QUuid &id)
{
    MacroManager *manager = MacroManager::instance();
    return manager && !id.isNull() && manager->contains(id);
}

bool executeMacro(const QUuid &id)
{
    // Looked up now, never kept: a reload of the macros deletes the objects.
    if (!hasUserMacro(id))
        return false;
    auto *action = qobject_cast<MacroAction *>(MacroManager::instance()->macro(id));
    if (!action)
        return false;
    // The macro panel answers the request: it runs the macro or stops the
    // running one, with its own checks.
    emit action->executeMacro(id.toString());
    return true;
}

} // namespace macro_links
