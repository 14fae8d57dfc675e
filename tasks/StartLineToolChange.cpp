/*
 * Decides whether a run from a line needs another tool first, and prepares that change. The tool
 * the line needs is compared with the one in the script variables; on a difference the request is
 * written there, the M6 line is bound to its macros and the framed result is wrapped in a program.
 * If no frame comes back, the variables are restored and an error text is returned instead.
 */
#include "tasks/StartLineToolChange.h"

#include "core/MainProvider.h"
#include "execution/ICommandBindings.h"
#include "execution/Program.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "execution/ToolChangeRun.h"
#include "program/StartLineTool.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

StartLineToolChange startLineToolChange(const ProgramData *data, int line, ExecutionContext *context)
{
    StartLineToolChange result;
    const std::optional<int> needed = start_line::toolAtLine(data, line);
    if (!needed)
        return result;
    ScriptVars *vars = ProgramExecutionContext::heldBy<ScriptVars>(context);
    // A known tool 2 for a line that needs 2 ends here, but an unknown tool goes on even when
    // currentTool() reads 2.
    if (!vars || (vars->isToolKnown() && vars->currentTool() == *needed))
        return result;
    result.line = QStringLiteral("T%1 M6").arg(*needed);
    MainProvider *provider = MainProvider::instance();
    // Without a provider nothing is bound, which ends in the same error as an M6 that has no
    // macro.
    ICommandBindings *bindings = provider ? provider->commandBindings() : nullptr;
    // The request first: the bound macros read it when they are made.
    const int current = vars->currentTool();
    const bool known = vars->isToolKnown();
    const int requested = vars->newTool();
    const bool wasRequested = vars->isToolRequested();
    vars->setNewTool(*needed);
    const ProgramExecutor::SPtr frame = ToolChangeRun::frameBoundChange(
        bindings ? bindings->bindExecutor(result.line, ProgramExecutor::SPtr(), context) : ProgramExecutor::SPtr(),
        result.line, ProgramExecutor::SPtr());
    if (!frame) {
        // The request made above must not outlive the refusal, or the variables would keep asking
        // for a tool change that never ran.
        vars->restoreTools(current, requested, wasRequested);
        const QString inSpindle = known ? QCoreApplication::translate("StartLineToolChange", "tool %1 is in the spindle")
                                              .arg(current)
                                        : QCoreApplication::translate("StartLineToolChange",
                                                                      "the tool in the spindle is not known");
        result.error = QCoreApplication::translate("StartLineToolChange",
                                                   "Line %1 is cut with tool %2, the tool the program changed to "
                                                   "before it, but %3, and no macro is bound to the tool change (M6) "
                                                   "to change to it. Nothing was sent. Change to tool %2 first, then "
                                                   "start from the line again.")
                           .arg(line + 1)
                           .arg(*needed)
                           .arg(inSpindle);
        return result;
    }
    auto *program = new Program;
    // The frame runs once, and its run ends with its last reference: the
    // program hands it over at its one start and keeps none.
    auto pending = std::make_shared<ProgramExecutor::SPtr>(frame);
    // The holder is shared because the builder may be copied, and each copy must see the same
    // frame. A second call would find it empty and add nothing.
    program->setStepsBuilder([program, pending](ExecutionContext *) {
        const ProgramExecutor::SPtr taken = std::move(*pending);
        pending->reset();
        if (taken)
            program->addExecutor(taken);
    });
    result.change = program;
    return result;
}
