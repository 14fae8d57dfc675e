#pragma once

#include <QEnableSharedFromThis>
#include <QObject>
#include <QSharedPointer>

#include <functional>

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

    // Every executable of the run begins inside this call: a context may
    // make what the beginning does its run's (a run that holds the machine
    // makes the lines it sends, and what it asks others to send, the run's).
    virtual void runStep(const std::function<void()> &step) { step(); }

private:
    bool m_owned = false;
};
