/*
 * Resolves include names through the macro manager and finds the macro executor behind a command.
 */
#include "macros/MacroExecutor.h"

#include "macros/MacroManager.h"

QString MacroExecutor::includeScript(const QString &name)
{
    MacroManager *manager = MacroManager::instance();
    if (!manager)
        return QString();
    const QList<Macro *> macros = manager->macros();
    for (const Macro *macro : macros) {
        if (macro->name() == name)
            return macro->script();
    }
    return QString();
}

MacroExecutor *macroExecutorOfCommand(const controller::command::TCommand &command)
{
    if (!command)
        return nullptr;
    // A null context, or one of another class, gives null as well.
    return qobject_cast<MacroExecutor *>(command->context().data());
}
