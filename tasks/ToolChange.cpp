/*
 * Builds the steps of a tool change and then lets CompositeExecutable run them in the order they
 * were added. Any change type other than Manual gives two macros, the change and then the
 * measurement; Manual gives an optional move and then a step that ends with the operator's answer.
 * The task's tool number reaches the run's ScriptVars through setNewTool when the change macro
 * starts, or through setTool once the operator has pressed Ok.
 */
#include "tasks/ToolChange.h"

#include "core/Format.h"
#include "core/UserInterface.h"
#include "execution/CommandListProgram.h"
#include "execution/ProgramExecutionContext.h"
#include "macros/MacroProgram.h"
#include "execution/ScriptVars.h"
#include "settings/MainSettings.h"
#include "tasks/ProgramTask.h"

#include <QCoreApplication>
#include <QPointer>

ToolChange::ToolChange(ProgramTask *task)
    : QObject(nullptr)
    , TaskProgramBase(task)
{
}

void ToolChange::doStart(ExecutionContext *context)
{
    // Steps left from an earlier start would otherwise run again ahead of the new ones.
    clear();
    const ProgramTask *t = task();
    if (!t) {
        CompositeExecutable::doStart(context);
        return;
    }
    const TaskAttributes &a = *t;
    if (a.toolChangeType() != TaskAttributes::Manual) {
        auto *change = new MacroProgram(a.toolChangeMacro());
        // Copied by value, so the handler does not need the task to be still there when the macro
        // starts.
        const int tool = a.toolNumber();
        QObject::connect(change->executableSignals(), &ExecutableSignals::started, change,
                         [tool](ExecutionContext *runContext) {
                             if (auto *vars = ProgramExecutionContext::heldBy<ScriptVars>(runContext))
                                 vars->setNewTool(tool);
                         });
        adoptExecutable(change);
        adoptExecutable(new MacroProgram(a.toolMeasureMacro()));
    } else {
        if (a.moveToToolChangePosition()) {
            MainSettings *settings = mainSettings();
            QStringList commands = settings ? settings->safePositionCommands() : QStringList();
            const double x = settings ? settings->manualToolChangePositionX.value() : 0.0;
            const double y = settings ? settings->manualToolChangePositionY.value() : 0.0;
            const double z = settings ? settings->manualToolChangePositionZ.value() : 0.0;
            // X and Y travel together after the safe position commands, and Z follows in a line of
            // its own. G53 holds for one line only, so both lines carry it.
            commands << QStringLiteral("G0G53X%1Y%2").arg(formatGcodeNumber(x), formatGcodeNumber(y))
                     << QStringLiteral("G0G53Z") + formatGcodeNumber(z);
            // Machine millimetres, whatever units the board was left in.
            adoptExecutable(makeFramedCommandListExecutable(commands, settings));
        }
        addStep([this](const Completion &complete, Executable *step) { confirm(complete, step); });
    }
    // Comes last, because the steps have to be in place before the base class starts them.
    CompositeExecutable::doStart(context);
}

void ToolChange::confirm(const Completion &complete, Executable *step)
{
    AUserInterface *ui = userInterface();
    const ProgramTask *t = task();
    // With nobody to ask or no tool to name, the step fails at once instead of waiting.
    if (!ui || !t) {
        complete(false);
        return;
    }
    const int tool = t->toolNumber();
    ADialog *dialog = ui->createDialog(
        this, ADialog::Question, QCoreApplication::translate("ToolChange", "Tool Change"),
        QCoreApplication::translate("ToolChange", "Install the tool number %1 and press Ok to continue.").arg(tool),
        {ADialog::Ok, ADialog::Cancel});
    QPointer<ExecutionContext> runContext = step->context();
    // The context is the receiver, so if it is destroyed while the dialog is open, the connection
    // goes with it and a late answer completes nothing.
    QObject::connect(dialog, &ADialog::finished, step->context(), [complete, tool, runContext](ADialog::Action action) {
        const bool ok = action == ADialog::Ok;
        if (ok) {
            // Stored before completion is reported, so whatever runs next already finds the new
            // tool.
            if (auto *vars = ProgramExecutionContext::heldBy<ScriptVars>(runContext.data()))
                vars->setTool(tool);
        }
        complete(ok);
    });
}
