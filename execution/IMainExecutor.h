#pragma once

#include <QObject>

#include "core/Executable.h"

// Marks the start and the end of every run of the main executor.
class MainExecutorEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void executionStarted(Executable *executable);
    void executionDone(Executable *executable);
};

// The same executor seen as the runner of macros.
class IMainMacroExecutor
{
public:
    virtual ~IMainMacroExecutor() = default;
};

// The executor that runs programs and task lists against the controller.
class IMainExecutor : public IMainMacroExecutor
{
public:
    ~IMainExecutor() override = default;
    // An executable (program or macro) runs.
    virtual bool isRunning() const = 0;
    // One runs and it is not a macro.
    virtual bool isProgramRunning() const = 0;
    // A program (not a macro) runs and the controller holds (Hold:0, Hold:1) or queues.
    virtual bool isPaused() const = 0;
    // The operator's stop of the running program; with restoreOnAbort the
    // program is kept to be resumed later.
    virtual void stop(bool restoreOnAbort) = 0;
    virtual MainExecutorEvents *events() const = 0;
};
