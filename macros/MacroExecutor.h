#pragma once

#include "controller/command/Command.h"
#include "macros/EvaluableExecutor.h"

// The executor of a macro run: includes name macros of the macro manager.
// Made with SharedPtrDelayedDelete::create, without owner for a macro
// program, with the program's executor as owner for a bound line.
class MacroExecutor : public EvaluableExecutor
{
    Q_OBJECT
public:
    explicit MacroExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext())
        : EvaluableExecutor(std::move(owner))
    {
    }

    // The script of the first macro of the current controller's list (by
    // index) with exactly that name; null when there is none.
    QString includeScript(const QString &name) override;
};

// The macro executor a command was sent by; null for any other command.
MacroExecutor *macroExecutorOfCommand(const controller::command::TCommand &command);
