#include "tasks/PreExecutable.h"

#include "controller/AdvancedMode.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/command/Command.h"
#include "core/Format.h"
#include "core/ObjectHelpers.h"
#include "core/UserInterface.h"
#include "execution/ModalFrame.h"
#include "execution/VisDataAccess.h"
#include "macros/MacroProgram.h"
#include "nodes/WorkProfileManager.h"
#include "nodes/WorkProfileSettings.h"
#include "program/StartLineTool.h"
#include "settings/MainSettings.h"
#include "tasks/ModeChange.h"
#include "tasks/ProgramTask.h"
#include "tasks/RestoreExecutable.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/StartLineToolChange.h"
#include "tasks/SubLoader.h"
#include "tasks/TaskProgram.h"

#include <QCoreApplication>

namespace {

// Sends the query and goes on once it is done, whatever the answer.
void readBack(Executable *step, const Executable::Completion &complete,
              controller::command::TCommand (controller::Controller::*request)())
{
    controller::Controller *c = TaskProgramBase::controllerOf(step->context());
    if (!c) {
        complete(false);
        return;
    }
    const controller::command::TCommand command = (c->*request)();
    if (!command) {
        complete(true);
        return;
    }
    QObject::connect(command.data(), &controller::command::Command::done, step->context(),
                     [complete]() { complete(true); });
}

} // namespace

PreExecutable::PreExecutable(ProgramTask *task)
    : QObject(nullptr)
    , TaskProgramBase(task)
{
}

void PreExecutable::doStart(ExecutionContext *context)
{
    clear();
    const bool listRun = isListRun();
    const bool restoreRun = isRestoredRun();
    AdvancedMode *mode = AdvancedMode::instance();
    const bool advanced = mode && mode->isEnabled();

    if (!restoreRun)
        createForgetQuestion();
    createExecutorsCheck();
    createWaitIdle();
    createToolsTableReader();
    if (advanced)
        createWorkProfileApply(restoreRun);
    if (restoreRun)
        adoptExecutable(new RestoreExecutable(task()));
    else
        createLimitsCheck();
    if (listRun) {
        createPause();
        adoptExecutable(new ModeChange(task()));
        const ProgramTask *t = task();
        if (t && t->macroCallBefore())
            addMacroPrograms(this, t->macroBefore());
    }
    createParserStateReader();
    createParserSetter(restoreRun, listRun);
    CompositeExecutable::doStart(context);
}

void PreExecutable::ask(Executable *step, int kind, const QString &title, const QString &text,
                        const QList<int> &actions, std::function<void(int)> answer)
{
    askDuringRun(this, step, kind, title, text, actions, std::move(answer));
}

void PreExecutable::askBeforeMotion(Executable *step, int kind, const QString &title, const QString &text,
                                    const QList<int> &actions, std::function<void(int)> answer)
{
    askBeforeMotionDuringRun(this, step, kind, title, text, actions, std::move(answer));
}

void PreExecutable::createForgetQuestion()
{
    addStep([](const Completion &complete, Executable *step) {
        RestoreProgramState *keeper = RestoreProgramState::instance();
        if (!keeper) {
            complete(true);
            return;
        }
        keeper->confirmForgetRemembered(step->context(), [complete](bool abort) { complete(!abort); });
    });
}

void PreExecutable::createExecutorsCheck()
{
    addStep([this](const Completion &complete, Executable *step) {
        const ProgramTask *t = task();
        if (t && !t->selectedExecutors().isEmpty()) {
            complete(true);
            return;
        }
        ask(step, ADialog::Critical, QString(), tr("At least one executor should be selected"), {},
            [complete](int) { complete(false); });
    });
}

void PreExecutable::createWaitIdle()
{
    addStep([](const Completion &complete, Executable *step) {
        controller::Controller *c = controllerOf(step->context());
        controller::CncStatus *status = c ? c->cncStatus() : nullptr;
        if (!status || !status->isValid()) {
            complete(false);
            return;
        }
        if (status->isIdleAlarmOrCheck()) {
            complete(true);
            return;
        }
        // No time limit: an abort deletes the run's context, and the wait with it.
        auto *wait = new AutoDeleteConnection(status);
        QObject::connect(step->context(), &QObject::destroyed, wait, &QObject::deleteLater);
        wait->setConnection(QObject::connect(status, &controller::CncStatus::statusChanged, wait,
                                             [status, wait, complete]() {
                                                 if (!status->isValid()) {
                                                     wait->deleteLater();
                                                     complete(false);
                                                 } else if (status->isIdleAlarmOrCheck()) {
                                                     wait->deleteLater();
                                                     complete(true);
                                                 }
                                             }));
    });
}

void PreExecutable::createToolsTableReader()
{
    addStep([](const Completion &complete, Executable *step) {
        readBack(step, complete, &controller::Controller::requestGrblParams);
    });
}

void PreExecutable::createParserStateReader()
{
    addStep([](const Completion &complete, Executable *step) {
        readBack(step, complete, &controller::Controller::requestParserState);
    });
}

void PreExecutable::createWorkProfileApply(bool restoreRun)
{
    auto *holder = new CompositeExecutable();
    addStep([this, holder, restoreRun](const Completion &complete, Executable *step) {
        const WorkProfile *profile = WorkProfileSettings::profileFor(task());
        if (profile) {
            controller::Controller *c = controllerOf(step->context());
            if (WorkProfileManager *profiles = WorkProfileManager::instance())
                profiles->applyProfile(profile, c ? c->config() : nullptr);
            if (!restoreRun) {
                // The profile's feed is in mm/min; a board an inch program
                // left in G20 reads an F in in/min, so it goes in the units
                // the board's "$G" answer names, which stay as they are.
                const int feed = profile->xyFeedRate();
                holder->adoptExecutable(modal_frame::step(
                    [feed](const modal_frame::BoardState &state) {
                        modal_frame::Lines made;
                        made.units.reset();
                        const bool inches = state.modes.units == QLatin1String("G20");
                        made.lines << QStringLiteral("F")
                                          + formatGcodeNumber(inches ? feed / 25.4 : double(feed),
                                                              inches ? GcodeUnits::Inches : GcodeUnits::Millimetres);
                        return made;
                    },
                    mainSettings()));
            }
        }
        complete(true);
    });
    adoptExecutable(holder);
}

void PreExecutable::createLimitsCheck()
{
    addStep([this](const Completion &complete, Executable *step) {
        MainSettings *settings = mainSettings();
        if (settings && !settings->gCodeCheckLimitsBeforeStart.value()) {
            complete(true);
            return;
        }
        ProgramTask *t = task();
        const VisDataAccess::BoundsCheck check = VisDataAccess(t ? t->taskProgram() : nullptr, t).checkMachineBounds();
        if (check == VisDataAccess::BoundsCheck::Inside) {
            complete(true);
            return;
        }
        // Travel settings that may be stale tell nothing: the operator decides.
        // Named: in a task list the question may come long after the start.
        const QString text = (check == VisDataAccess::BoundsCheck::Outside
            ? tr("G code program violates your CNC machine hard limits. Continue anyway?")
            : tr("The machine's travel is not known: the controller's settings could not be read (open the "
                 "controller properties, or reset the controller, to read them again). The G code program cannot be "
                 "checked against your CNC machine hard limits. Continue anyway?"))
            + QLatin1Char('\n') + (t ? t->gcodeFile() : QString());
        askBeforeMotion(step, ADialog::Warning, QString(), text, {ADialog::Yes, ADialog::No},
                        [complete](int action) { complete(action == ADialog::Yes); });
    });
}

void PreExecutable::createPause()
{
    const ProgramTask *t = task();
    if (!t || !t->pauseBeforeTaskStart())
        return;
    addStep([this](const Completion &complete, Executable *step) {
        const ProgramTask *t = task();
        const QString text = tr("Pause before starting next task %1.").arg(t ? t->fileName() : QString())
            + QLatin1Char('\n') + tr("Press OK to continue.");
        askBeforeMotion(step, ADialog::Question, tr("Pause"), text, {ADialog::Ok, ADialog::Cancel},
            [complete](int action) { complete(action == ADialog::Ok); });
    });
}

void PreExecutable::createParserSetter(bool restoreRun, bool listRun)
{
    MainSettings *settings = mainSettings();
    const bool autoLine = !settings || settings->autoLine.value();
    if (!restoreRun && (listRun || !autoLine))
        return;
    auto *holder = new CompositeExecutable();
    addStep([this, holder, restoreRun](const Completion &complete, Executable *step) {
        ProgramTask *t = task();
        const VisDataAccess access(t ? t->taskProgram() : nullptr, t);
        StartLineSettings lineSettings = access.startLineSettings(step->context());
        if (t) {
            const TaskAttributes &a = *t;
            lineSettings.hasTask = true;
            lineSettings.setLaserHeight = a.setLaserHeight();
            lineSettings.laserHeight = a.laserHeight();
            lineSettings.taskFeedRate = taskFeedRate(t);
        }
        StartLineCommands result = access.commandsBeforeStartLine(lineSettings);
        if (!result.ok()) {
            // The commands would need a value nobody knows (the tool mode,
            // a position, the toolpath) or cannot be corrected for the
            // cutter: the program must not start from the line blind.
            ask(step, ADialog::Critical, QString(), result.error, {}, [complete](int) { complete(false); });
            return;
        }
        // The line is cut with the tool the program changed to before it:
        // that change comes first when another tool is in the spindle.
        const StartLineToolChange toolChange = startLineToolChange(
            t ? t->programData() : nullptr, t && t->taskProgram() ? t->taskProgram()->nextIndex() : 0, step->context());
        if (!toolChange.error.isEmpty()) {
            ask(step, ADialog::Critical, QString(), toolChange.error, {}, [complete](int) { complete(false); });
            return;
        }
        // A tool the program selected ahead (its T word after its last
        // change before the line) is the one its next M6 changes to: the
        // board selects it again, after the change to the line's own tool.
        const int startIndex = t && t->taskProgram() ? t->taskProgram()->nextIndex() : 0;
        if (const std::optional<int> selected = start_line::toolSelectedAtLine(t ? t->programData() : nullptr, startIndex))
            result.commands.prepend(QStringLiteral("T%1").arg(*selected));
        if (result.commands.isEmpty() && !toolChange.change) {
            complete(true);
            return;
        }
        if (toolChange.change)
            holder->adoptExecutable(toolChange.change);
        // The approach leans on the move's units and distance mode, the
        // line on the modes set before it: each waits for the answer to the
        // one before, and a refused one ends them.
        // They set the line's own modes for the program: a refusal among
        // them gives the board the modes it had back.
        holder->adoptExecutable(modal_frame::givingBackOnFailure(commandsProgram(result.commands, true)));
        if (restoreRun) {
            complete(true);
            return;
        }
        const QStringList shown = (toolChange.line.isEmpty() ? QStringList() : QStringList{toolChange.line})
            + result.commands;
        askBeforeMotion(step, ADialog::Information, QString(),
            tr("Following commands will be sent before selected line:\n") + shown.join(QLatin1Char('\n')),
            {ADialog::Ok, ADialog::Cancel, ADialog::Skip}, [complete, holder](int action) {
                if (action == ADialog::Skip)
                    holder->setEnabled(false);
                complete(action == ADialog::Ok || action == ADialog::Skip);
            });
    });
    adoptExecutable(holder);
}
