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

// The executor that runs programs and task lists against the controller.
class IMainExecutor
{
public:
    virtual ~IMainExecutor() = default;
    virtual bool isRunning() const = 0;
    virtual MainExecutorEvents *events() const = 0;
};

// The same executor seen as the runner of macros.
class IMainMacroExecutor
{
public:
    virtual ~IMainMacroExecutor() = default;
};
