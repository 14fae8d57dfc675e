#pragma once

#include <QObject>

class IMainExecutor;
class IMainMacroExecutor;

// A jog in progress or not.
class IJogController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isJogging() const = 0;

signals:
    void joggingChanged();
};

// Spindle, laser and plasma tool control.
class IToolControl
{
public:
    virtual ~IToolControl() = default;
};

// Feed, rapid, spindle and torch-height overrides.
class IOverriding
{
public:
    virtual ~IOverriding() = default;
};

// The command facade of the main window and the objects it was built with.
class IControlFunctions
{
public:
    virtual ~IControlFunctions() = default;
    virtual IJogController *jogController() const = 0;
    virtual IMainExecutor *mainExecutor() const = 0;
    virtual IMainMacroExecutor *mainMacroExecutor() const = 0;
    virtual IToolControl *toolControl() const = 0;
    virtual IOverriding *overriding() const = 0;
};
