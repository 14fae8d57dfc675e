#pragma once

#include "core/CompositeExecutable.h"
#include "core/Postable.h"
#include "controller/run/ProgramExecutor.h"

#include <QList>
#include <QObject>
#include <QWeakPointer>

#include <functional>

// What the operator runs: a G-code file, a task, a macro, a list of commands.
// At every start it throws away the steps of the previous run and builds new
// ones (fresh executors: an executor runs once), then runs them in order.
// Each executor step ends when the machine is at rest after its last answer
// (ExecutorLifecycleHelper::prolongToInactivity), not at that answer. It
// holds the executors it made until they have started, and names its main
// executor, the one that streams the program's lines, before that one
// starts, so that listeners can follow all of its commands.
class Program : public QObject, public Postable, public CompositeExecutable
{
    Q_OBJECT
public:
    using StepsBuilder = std::function<void(ExecutionContext *)>;

    explicit Program(QObject *parent = nullptr);
    ~Program() override;

    void addExecutor(const ProgramExecutor::SPtr &executor);
    // Set up by initMainExecutor, added, and then named the main executor.
    void addMainExecutor(const ProgramExecutor::SPtr &executor);
    void setMainExecutor(const QWeakPointer<ProgramExecutor> &executor);
    // The main executor of the current or the last run; null when it is gone.
    ProgramExecutor::SPtr mainExecutor() const { return m_mainExecutor.toStrongRef(); }
    // Builds the steps in place of buildSteps.
    void setStepsBuilder(StepsBuilder builder) { m_stepsBuilder = std::move(builder); }
    // The program deletes itself after its run.
    void deleteOnDone();

signals:
    void mainExecutorChanged();

protected:
    void doStart(ExecutionContext *context) override;
    void doAbort(bool immediate) override;
    virtual void buildSteps(ExecutionContext *context) { Q_UNUSED(context) }
    virtual void initMainExecutor(const ProgramExecutor::SPtr &executor) { Q_UNUSED(executor) }

private:
    QList<ProgramExecutor::SPtr> m_executors;
    StepsBuilder m_stepsBuilder;
    QWeakPointer<ProgramExecutor> m_mainExecutor;
    QMetaObject::Connection m_deleteOnDone;
};
