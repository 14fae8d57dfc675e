#include "controller/run/ExecutorLifecycleHelper.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/command/Command.h"
#include "controller/run/ProgramExecutor.h"

#include <QPointer>

ExecutorLifecycleHelper::ExecutorLifecycleHelper(ProgramExecutor *executor)
    : QObject(executor)
    , m_executor(executor->sharedExecutor())
{
    // A helper made after the start has missed started().
    m_started = executor->isRunning();
    connect(executor->executableSignals(), &ExecutableSignals::started, this, &ExecutorLifecycleHelper::onStarted);
}

ProgramExecutor *ExecutorLifecycleHelper::executor() const
{
    return static_cast<ProgramExecutor *>(parent());
}

void ExecutorLifecycleHelper::startWhenInactive(controller::Controller *controller)
{
    controller::CncStatus *status = controller ? controller->cncStatus() : nullptr;
    if (!status || m_released || m_started)
        return;
    QPointer<controller::CncStatus> guard(status);
    m_startPredicate = [guard]() { return guard && guard->isIdleAlarmOrCheck(); };
    disconnect(m_startConnection);
    m_startConnection =
        connect(status, &controller::CncStatus::statusChanged, this, &ExecutorLifecycleHelper::tryStart);
    tryStart();
}

void ExecutorLifecycleHelper::tryStart()
{
    if (m_released || m_started || !m_startPredicate)
        return;
    if (!m_startHold)
        m_startHold = m_executor.toStrongRef();
    if (!m_startPredicate())
        return;
    // The start posts the begin step, which holds the executor from here on.
    if (QSharedPointer<ProgramExecutor> hold = m_startHold)
        hold->start();
    stopStartWait();
}

void ExecutorLifecycleHelper::stopStartWait()
{
    disconnect(m_startConnection);
    m_startConnection = QMetaObject::Connection();
    m_startPredicate = nullptr;
    m_startHold.reset();
}

void ExecutorLifecycleHelper::onStarted()
{
    m_started = true;
    if (m_startPredicate || m_startHold)
        stopStartWait();
    if (m_prolongRequested)
        prolongToInactivity();
}

ControllerExecutionContext *ExecutorLifecycleHelper::controllerContext() const
{
    return qobject_cast<ControllerExecutionContext *>(executor()->context());
}

void ExecutorLifecycleHelper::prolongToInactivity()
{
    if (m_released || m_prolonging)
        return;
    ControllerExecutionContext *context = controllerContext();
    if (!context || !m_started) {
        m_prolongRequested = true;
        return;
    }
    m_prolongRequested = false;
    controller::Controller *controller = context->controller();
    controller::CncStatus *status = controller ? controller->cncStatus() : nullptr;
    if (!status)
        return;
    m_prolonging = true;
    QPointer<controller::CncStatus> guard(status);
    m_releasePredicate = [guard]() { return !guard || guard->isAtRest(); };
    m_stoppedPredicate = [guard]() { return !guard || !guard->isValid() || guard->isAlarm() || guard->isCheck(); };
    // Every report counts, also one that changes nothing (Idle again).
    connect(status, &controller::CncStatus::reportHandled, this, &ExecutorLifecycleHelper::onReport);
    connect(status, &controller::CncStatus::statusChanged, this, &ExecutorLifecycleHelper::checkRelease);
    // The executor's own lines tell their answers through it, at no cost of
    // their own; the lines a nested run announces as its (a tool change's)
    // are followed one by one.
    ProgramExecutor *own = executor();
    connect(own, &ProgramExecutor::lineAnswered, this, &ExecutorLifecycleHelper::onAnswer);
    connect(own, &ProgramExecutor::cmdCreated, this, [this, own](const controller::command::TCommand &command) {
        if (command && command->context().data() != own)
            connect(command.data(), &controller::command::Command::receivedResponse, this,
                    &ExecutorLifecycleHelper::onAnswer);
    });
    // Answers that came before now are waited for as the next ones are.
    onReport();
    checkRelease();
}

void ExecutorLifecycleHelper::checkRelease()
{
    if (m_released || !m_started || !m_stoppedPredicate)
        return;
    if (m_stoppedPredicate())
        m_prolongHold.reset(); // the run may end now
}

void ExecutorLifecycleHelper::onAnswer()
{
    if (m_released || !m_started || !m_releasePredicate)
        return;
    if (!m_prolongHold)
        m_prolongHold = m_executor.toStrongRef();
}

void ExecutorLifecycleHelper::onReport()
{
    if (m_released || !m_started || !m_releasePredicate)
        return;
    if (m_releasePredicate()) {
        m_prolongHold.reset(); // the run may end now
        return;
    }
    if (!m_prolongHold)
        m_prolongHold = m_executor.toStrongRef();
}

void ExecutorLifecycleHelper::release()
{
    m_released = true;
    stopStartWait();
    m_releasePredicate = nullptr;
    m_stoppedPredicate = nullptr;
    m_prolongHold.reset();
}
