#pragma once

#include "controller/BoardOwner.h"
#include "core/Postable.h"
#include "core/UserInterface.h"
#include "execution/IMainExecutor.h"
#include "machine/MainProviderInheritable.h"

#include <QObject>
#include <QPointer>

#include <optional>

class ActiveProgramHolder;
class MacroProgram;
class ProgramExecutionContext;
class TaskListHolder;

namespace controller {
class Controller;
}

// The single front door through which the operator's controls start,
// pause, resume and stop what runs on the machine. It tracks one executable
// at a time, the current one: the task list's run, the active program, a
// resume or a macro.
//
// start() defers the start to a later turn of the event loop and then drops
// it silently when the controller is not connected or the current
// executable still runs (or was started and waits for its first step); a
// request made while another one waits for its turn is refused. The
// operator's starts (startOrTogglePause, requestStart) need more: the
// machine at rest (canStart) when asked and again on the posted step, and
// requestStart asks what will run first, through
// AUserInterface::askBeforeMotion. Pause and resume are the real-time bytes '!' and
// '~', written straight to the link; a macro stop writes 0x19 first. The
// current executable's start and end are re-published through events().
// Every run gets a new ProgramExecutionContext, which hands the run's code
// the settings, the macro variables, this executor, the task lists and a
// tool radius provider of its own.
//
// The owner (the main window) hands it the five services of
// MainProviderInheritable right after making it: the macro variables are the
// third, and the command facade's jog controller tells whether a jog runs.
//
// Macros run only when the machine may take commands: nothing runs or
// jogs, connected, idle. That holds for the macros started by id as well as
// by index, so a macro never takes the place of a running program (Stop
// would then no longer reach the program).
class MainExecutor : public QObject, public IMainExecutor, public MainProviderInheritable, public Postable
{
    Q_OBJECT
public:
    MainExecutor(TaskListHolder *taskListHolder, ActiveProgramHolder *activeProgramHolder,
                 QObject *parent = nullptr);
    ~MainExecutor() override;

    // The controller the runs talk to; the application's unless set.
    void setController(controller::Controller *controller) { m_controller = controller; }
    controller::Controller *controller() const;

    bool canRunMacro() const override;
    bool canToggleMacro() const override;
    void toggleMacro(int index) override;
    void runMacro(int index) override;
    void runMacro(const QString &uuidText) override;
    void runMacro(const QUuid &id) override;
    void stopMacro() override;
    void runTemporaryMacro(const QString &name, const QString &script) override;
    bool isMacroRunning() const override;

    bool canTogglePause() const override;
    bool canStop() const override;
    bool isRunning() const override;
    bool isProgramRunning() const override;
    bool isPaused() const override;
    void start(Executable *executable = nullptr) override;
    void abortImmediately() override;
    void stop(bool restoreOnAbort) override;
    // Stops the run as stop() does, after an error the run met: not a stop
    // the operator chose, so the record of the run is left as its end finds
    // it (an unfinished run, offered for a resume), neither remembered nor
    // completed.
    void stopAfterError();
    void togglePause() override;
    bool canStart() const override;
    void startOrTogglePause() override;
    void requestStart() override;
    MainExecutorEvents *events() const override { return m_events; }

    // Hold when running, resume ('~') when holding.
    void toggleHold();
    // A new context of a run, owned by whoever starts with it.
    ProgramExecutionContext *createExecutionContext();

    Executable *current() const { return m_current; }

signals:
    void setRestoreOnAbort(bool restoreOnAbort);
    void showWorkReport(Executable *executable);

private:
    void stopRun(std::optional<bool> restoreOnAbort);
    Executable *defaultExecutable() const;
    // Connected, no jog, the board Idle or in Check mode.
    bool isAtRest() const;
    // start(), which on its posted step also needs the machine at rest.
    void startAtRest();
    void queueStart(Executable *executable, bool atRest);
    // The probe's question about the work zero of Z and the safe height,
    // then the start.
    void askProbeStart();
    // The file the start question names: the task list's first enabled
    // task when the list has one (loaded or not), else the active
    // program's; in probe mode the height map's name.
    QString programToStart() const;
    QString heightMapToProbe() const;
    bool isConnected() const;
    // No sequence holds the board or waits for it, or the caller acts for
    // the one on top.
    bool boardIsFree() const;
    // No run, no jog, connected and idle.
    bool canSendCommands() const;
    bool isMacro(const Executable *executable) const;
    // The current executable was started and waits for its first step.
    bool isStarting() const;
    void detachCurrent();
    // With a hold the run was given the board already; else it takes it.
    void attach(Executable *executable, bool workReport, controller::BoardHold *given = nullptr);
    // The board is held by another sequence: the run starts once it is its
    // turn.
    void waitForBoard(Executable *executable);
    void runMacroProgram(const QString &id);
    void releaseHold();
    // No run of its own, and a sequence that the operator's Abort stops
    // holds the board.
    controller::BoardHold *stoppableSequence() const;

    MainExecutorEvents *m_events;
    TaskListHolder *m_taskListHolder;
    ActiveProgramHolder *m_activeProgramHolder;
    QObject *m_macroParent;
    QObject *m_connectionContext;
    Executable *m_current = nullptr;
    controller::Controller *m_controller = nullptr;
    // A start request is posted and has not run yet.
    bool m_startPending = false;
    // The open question in front of an operator's start.
    QPointer<ADialog> m_startQuestion;
    // The current run's hold of the board.
    QPointer<controller::BoardHold> m_hold;
    // A start that waits for the board.
    QPointer<ExecutableSignals> m_waitingStart;
};
