#pragma once

#include "execution/IMainExecutor.h"

#include <QObject>

class ActiveProgramHolder;
class TaskListHolder;
class ExecutionContext;

// The one way in which programs and macros are started, paused, resumed and
// stopped on the board. It runs one executable at a time and announces every
// start and end through its events.
//
// Placeholder until the main executor is built: a run of the active program
// is that program started in a program context bound to the application's
// controller; the task list, the pre-run checks, macros by id and the restore
// keeper are not there yet. What it does do:
// | startOrTogglePause | a program runs and pausing is allowed: "~" in Hold:0/1, "!" otherwise, straight to the link; |
// |                    | nothing runs and connected: starts the active program on the next turn                  |
// | start              | starts the executable on the next turn when connected and nothing runs                  |
// | stop(restore)      | setRestoreOnAbort(restore) unless a macro runs, then a graceful abort                   |
// | abortImmediately   | an abort without stopping commands                                                       |
// At the end of a program run that was not aborted showWorkReport follows.
class MainExecutor : public QObject, public IMainExecutor
{
    Q_OBJECT
public:
    MainExecutor(TaskListHolder *taskListHolder, ActiveProgramHolder *activeProgramHolder, QObject *parent = nullptr);
    ~MainExecutor() override;

    bool isRunning() const override { return m_current != nullptr; }
    bool isProgramRunning() const override;
    bool isPaused() const override;
    void stop(bool restoreOnAbort) override;
    MainExecutorEvents *events() const override { return m_events; }

    // Connected, a program runs, and check mode is off.
    bool canTogglePause() const;
    void startOrTogglePause();
    void start(Executable *executable);
    void abortImmediately();
    // A fresh context for a run, bound to the application's controller.
    ExecutionContext *createExecutionContext() const;

    Executable *currentExecutable() const { return m_current; }
    ActiveProgramHolder *activeProgramHolder() const { return m_activeProgramHolder; }
    TaskListHolder *taskListHolder() const { return m_taskListHolder; }

signals:
    void setRestoreOnAbort(bool restore);
    void showWorkReport(Executable *executable);

private:
    void startActiveProgram();
    bool isMacro(Executable *executable) const;

    TaskListHolder *m_taskListHolder;
    ActiveProgramHolder *m_activeProgramHolder;
    MainExecutorEvents *m_events;
    Executable *m_current = nullptr;
    bool m_currentIsProgram = false;
    QObject *m_runContext = nullptr;
};
