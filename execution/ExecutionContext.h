#pragma once

#include <QEnableSharedFromThis>
#include <QObject>
#include <QSharedPointer>

namespace controller {
class Controller;
}

// What one run shares among all its executables. Every executable of the run
// holds a strong reference; the context dies with the last run that ends.
//
// The first shared pointer made for a context becomes its owner; later
// holders share that owner through toShared(), never make a second one.
class ExecutionContext : public QObject, public QEnableSharedFromThis<ExecutionContext>
{
    Q_OBJECT
public:
    ExecutionContext() : QObject(nullptr) {}
    ~ExecutionContext() override = default;

    // A strong reference sharing the existing owner, or a new owner when the
    // context has none yet. Null while the owner is letting the context go.
    QSharedPointer<ExecutionContext> toShared();

private:
    bool m_owned = false;
};

// A context bound to a controller: executors that talk to the machine send
// through its send queue and read its state objects.
class ControllerExecutionContext : public ExecutionContext
{
    Q_OBJECT
public:
    explicit ControllerExecutionContext(controller::Controller *controller) : m_controller(controller) {}

    controller::Controller *controller() const { return m_controller; }

private:
    controller::Controller *m_controller;
};
