#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include "core/Executable.h"

// Marks the start and the end of every run of the main executor, and of
// every macro it runs (with the macro's id text).
class MainExecutorEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void macroStarted(QString id);
    void macroDone(QString id);
    void executionStarted(Executable *executable);
    void executionDone(Executable *executable);
};

// The main executor seen as the runner of user macros.
class IMainMacroExecutor
{
public:
    virtual ~IMainMacroExecutor() = default;

    // Nothing runs or jogs, the controller is connected and idle.
    virtual bool canRunMacro() const = 0;
    // canRunMacro, or a macro runs (then toggling stops it).
    virtual bool canToggleMacro() const = 0;
    virtual void toggleMacro(int index) = 0;
    // The user macro at the index, when the machine may take commands.
    virtual void runMacro(int index) = 0;
    virtual void runMacro(const QString &uuidText) = 0;
    virtual void runMacro(const QUuid &id) = 0;
    // Writes the stop byte (0x19) and aborts the running macro at once.
    virtual void stopMacro() = 0;
    // Runs the script as a temporary macro of that name under a new id (the
    // macro manager holds it until the run ended), when a macro may run.
    virtual void runTemporaryMacro(const QString &name, const QString &script)
    {
        Q_UNUSED(name)
        Q_UNUSED(script)
    }
    virtual bool isMacroRunning() const = 0;
};

// The one front door through which the operator's controls start, pause,
// resume and stop what runs on the machine: the task list, the active
// program, a resume or a macro.
class IMainExecutor : public IMainMacroExecutor
{
public:
    ~IMainExecutor() override = default;

    // Connected, a program or a macro runs (a macro runs until the machine is
    // at rest), and the controller is not in check mode.
    virtual bool canTogglePause() const = 0;
    // Abort stops something: a run, or a sequence of the program's own
    // lines that moves the machine outside a run.
    virtual bool canStop() const { return isRunning(); }
    virtual bool isRunning() const = 0;
    virtual bool isProgramRunning() const = 0;
    // A program or a macro runs and the controller holds (Hold:0, Hold:1 or Queue).
    virtual bool isPaused() const = 0;
    // Starts the executable (null: the task list or the active program) on a
    // later turn of the event loop, when connected and nothing runs.
    virtual void start(Executable *executable = nullptr) = 0;
    virtual void abortImmediately() = 0;
    // The operator's stop: graceful; restoreOnAbort asks the interrupted
    // program to be kept for a resume. A running macro is stopped as
    // stopMacro() does: the stop byte, then the macro aborted at once.
    virtual void stop(bool restoreOnAbort) = 0;
    virtual void togglePause() = 0;
    // A new run may start now: nothing runs or waits for its start,
    // connected, no jog, and the machine at rest: the board Idle, or in Check
    // mode (where a program is checked, not run). Not in Alarm, where the
    // board refuses the lines, nor while it holds, jogs or homes: a run
    // queued then would begin by itself once the board is Idle.
    virtual bool canStart() const = 0;
    // The Start button: pause or resume the running program (or macro);
    // with nothing running, start the task list or the active program
    // without a question when canStart() holds, and again on its posted
    // step (a jog begun in between drops it).
    virtual void startOrTogglePause() = 0;
    // The operator's start from a key, the pendant or a script: pause or
    // resume the running program without a question, as
    // startOrTogglePause(). With nothing running and canStart(), it asks
    // first what will run ("Run G code program %1?", or in probe mode "Run
    // height map probing %1?" and then whether the work zero of Z is set),
    // as a question before motion, and starts as startOrTogglePause() does
    // only on Yes to every question. Without anyone to ask it starts
    // nothing; a request while its question is open is ignored.
    virtual void requestStart() = 0;
    virtual MainExecutorEvents *events() const = 0;
};
