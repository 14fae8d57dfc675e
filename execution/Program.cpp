#include "execution/Program.h"

#include "controller/run/ExecutorLifecycleHelper.h"

#include <QDebug>

Program::Program(QObject *parent)
    : QObject(parent)
    , Postable(this)
{
    // Posted, so that the line names the final class of the object.
    post([this]() { qDebug() << "[prog]"
                             << "Program::Program" << this; });
}

Program::~Program()
{
    qDebug() << "[prog]"
             << "Program::~Program" << static_cast<QObject *>(this);
}

void Program::addExecutor(const ProgramExecutor::SPtr &executor)
{
    if (!executor)
        return;
    m_executors.append(executor);
    ProgramExecutor *e = executor.data();
    // The step ends when the machine is at rest, not at the last answer: a
    // macro's or a command list's moves may run on long after it, and
    // what follows (the next step, the end of the run, Abort greyed out)
    // must not take the machine as stopped.
    e->lifecycleHelper()->prolongToInactivity();
    // Once started, the executor's run holds it; the program lets go.
    connect(e->executableSignals(), &ExecutableSignals::started, this, [this, e]() {
        for (int i = 0; i < m_executors.size(); ++i) {
            if (m_executors.at(i).data() == e) {
                m_executors.removeAt(i);
                break;
            }
        }
    });
    addExecutable(e);
}

void Program::addMainExecutor(const ProgramExecutor::SPtr &executor)
{
    initMainExecutor(executor);
    addExecutor(executor);
    setMainExecutor(executor);
}

void Program::setMainExecutor(const QWeakPointer<ProgramExecutor> &executor)
{
    if (executor == m_mainExecutor)
        return;
    m_mainExecutor = executor;
    emit mainExecutorChanged();
}

void Program::deleteOnDone()
{
    if (m_deleteOnDone)
        return;
    m_deleteOnDone = connect(executableSignals(), &ExecutableSignals::done, this, &QObject::deleteLater);
}

void Program::doStart(ExecutionContext *context)
{
    clear();
    m_executors.clear();
    if (m_stepsBuilder)
        m_stepsBuilder(context);
    else
        buildSteps(context);
    CompositeExecutable::doStart(context);
}

void Program::doAbort(bool immediate)
{
    CompositeExecutable::doAbort(immediate);
    m_executors.clear();
}
