/*
 * Runs the identification and the configuration reads for one controller. A successful
 * identification leads straight to a read; other callers ask through readConfig(). One read runs
 * at a time: requests made meanwhile wait in m_pending, and the destruction of the finished
 * executor triggers the next read or turns them down. The executors are tracked by plain pointers
 * that their destroyed signal removes, so clear() and the destructor can reach those still alive.
 */
#include "execution/ControllerQueryRuns.h"

#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/SendQueue.h"
#include "controller/command/ResetCommand.h"
#include "controller/config/Config.h"
#include "controller/connection/Connection.h"
#include "execution/ControllerQueries.h"
#include "execution/ExecutorLifecycleHelper.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QDebug>

ControllerQueryRuns::ControllerQueryRuns(controller::Controller *controller)
    : QObject(controller)
    , m_controller(controller)
{
}

ControllerQueryRuns::~ControllerQueryRuns()
{
    // The executors may outlive this object by a few turns; they must not call back.
    for (ProgramExecutor *executor : qAsConst(m_executors)) {
        disconnect(executor, nullptr, this, nullptr);
        // The signals object is a sender of its own, which the disconnect of the executor does not
        // cover.
        disconnect(executor->executableSignals(), nullptr, this, nullptr);
    }
}

void ControllerQueryRuns::registerExecutionContext(ProgramExecutor *executor, controller::Controller *controller)
{
    // The factory makes a new context bound to this controller when the executor asks for one. It
    // has to be registered before the executor starts.
    executor->factory().registerCreator<ExecutionContext>(std::function<ExecutionContext *()>(
        [controller]() -> ExecutionContext * { return new ControllerExecutionContext(controller); }));
}

void ControllerQueryRuns::track(ProgramExecutor *executor)
{
    m_executors.append(executor);
    // By the time destroyed is emitted, the derived parts of the executor are gone: the pointer is
    // good for comparing only, not for calling.
    connect(executor, &QObject::destroyed, this, [this, executor]() { m_executors.removeAll(executor); });
}

void ControllerQueryRuns::startCncInfo()
{
    const auto executor = SharedPtrDelayedDelete::create<CncInfoExecutor>();
    registerExecutionContext(executor.data(), m_controller);
    connect(executor.data(), &CncInfoExecutor::badFwVersion, this, &ControllerQueryRuns::badFwVersion);
    // Connected before the start, so that a run ending early is still noticed.
    connect(executor->executableSignals(), &ExecutableSignals::done, this, &ControllerQueryRuns::onCncInfoDone);
    executor->lifecycleHelper()->startWhenInactive(m_controller);
    track(executor.data());
}

void ControllerQueryRuns::onCncInfoDone()
{
    controller::CncInfo *info = m_controller->cncInfo();
    // The done signal does not tell success from failure, so the board information decides.
    const bool success = info && info->isInitialized();
    emit identificationDone(success);
    if (!success)
        return;
    qDebug() << "[ctrl]"
             << "onCncInfoProgramDone success. Need to read config.";
    ConfigCallback callback = m_identifiedCallback;
    // The read is worth making without a callback too, as startConfigRead() merges the result into
    // the controller's configuration.
    if (!callback)
        callback = [](controller::config::Config *) {};
    readConfig(callback, m_controller);
}

bool ControllerQueryRuns::canRead() const
{
    controller::connection::Connection *link = m_controller->connection();
    if (!link || !link->isConnected())
        return false;
    // A reset waits for the board while its command is the oldest one sent.
    if (auto *queue = dynamic_cast<controller::SendQueue *>(m_controller->sendQueue())) {
        const QList<controller::command::TCommand> &sent = queue->sentCommands();
        if (!sent.isEmpty() && qobject_cast<controller::command::ResetCommand *>(sent.first().data()))
            return false;
    }
    // A condition that is not set does not hold a read back.
    if (m_readCondition && !m_readCondition())
        return false;
    controller::CncInfo *info = m_controller->cncInfo();
    return info && info->isInitialized();
}

void ControllerQueryRuns::readConfig(ConfigCallback callback, QObject *receiver)
{
    const Request request{std::move(callback), receiver};
    if (!canRead()) {
        // A refused request is answered with null before readConfig() returns, so a caller must be
        // ready for its callback during the call. A receiver that is gone is not called.
        if (request.callback && request.receiver)
            request.callback(nullptr);
        return;
    }
    if (m_readingConfig) {
        // The request is not attached to the read under way but to the one after it, so its caller
        // gets a configuration asked for after the request was made.
        if (request.callback && request.receiver)
            m_pending.append(request);
        return;
    }
    connectReadRequest(startConfigRead(), request);
}

ReadConfigExecutor *ControllerQueryRuns::startConfigRead()
{
    const auto executor = SharedPtrDelayedDelete::create<ReadConfigExecutor>();
    registerExecutionContext(executor.data(), m_controller);
    // Connected first, so the controller's configuration is up to date before
    // any caller's callback sees the one read.
    connect(executor.data(), &ReadConfigExecutor::done, this, [this](controller::config::Config *config) {
        if (!config)
            return;
        qDebug() << "[ctrl]"
                 << "Configuration is fetched!";
        // The configuration read goes away with its executor; merging carries its values over into
        // the one the controller keeps.
        if (controller::config::Config *own = m_controller->config())
            own->merge(*config, true);
    });
    executor->start();
    track(executor.data());
    // In a chain of reads the flag is already set, so readingConfigChanged is not emitted again
    // between them.
    setReadingConfig(true);
    connect(executor.data(), &QObject::destroyed, this, &ControllerQueryRuns::onConfigReadDestroyed);
    return executor.data();
}

void ControllerQueryRuns::connectReadRequest(ReadConfigExecutor *executor, const Request &request)
{
    if (!executor || !request.callback || !request.receiver)
        return;
    ConfigCallback callback = request.callback;
    // With the caller's object as receiver, the connection ends by itself when that object is
    // deleted. It is made after the merging one in startConfigRead(), and slots are called in the
    // order of connection.
    connect(executor, &ReadConfigExecutor::done, request.receiver.data(),
            [callback](controller::config::Config *config) { callback(config); });
}

// Decides what follows a finished read. One new read serves all the waiting requests: three that
// came during the last read cost one more, not three. The reading flag stays set across the
// change.
void ControllerQueryRuns::onConfigReadDestroyed()
{
    if (m_pending.isEmpty()) {
        setReadingConfig(false);
        return;
    }
    if (canRead()) {
        ReadConfigExecutor *executor = startConfigRead();
        const QList<Request> pending = std::move(m_pending);
        m_pending.clear();
        for (const Request &request : pending)
            connectReadRequest(executor, request);
        return;
    }
    // The board cannot be read now, for instance after a disconnect; clearing the flag also
    // answers the waiting requests with null.
    setReadingConfig(false);
}

void ControllerQueryRuns::setReadingConfig(bool reading)
{
    if (m_readingConfig == reading)
        return;
    m_readingConfig = reading;
    if (!reading) {
        // Nobody will serve the waiting requests now: they learn it at once.
        const QList<Request> pending = std::move(m_pending);
        // The callbacks run over the local list, so one that makes a new request does not alter
        // the list being walked.
        m_pending.clear();
        for (const Request &request : pending) {
            if (request.callback && request.receiver)
                request.callback(nullptr);
        }
    }
    emit readingConfigChanged(reading);
}

void ControllerQueryRuns::clear()
{
    // Works on a copy and empties the member by hand, since the disconnect below also cuts the
    // connection that removes destroyed executors.
    const QList<ProgramExecutor *> executors = m_executors;
    m_executors.clear();
    for (ProgramExecutor *executor : executors) {
        // Comes before the abort, so that the end of a run neither reports an identification nor
        // starts the next read from here. Callers attached to the read with receivers of their own
        // still get its done signal.
        disconnect(executor, nullptr, this, nullptr);
        disconnect(executor->executableSignals(), nullptr, this, nullptr);
        // A graceful abort also lets the lifecycle helper go, so a run still
        // waiting to start is cancelled.
        executor->abort(false);
    }
    // The destroyed signal no longer reaches this object, so the flag is cleared here, and
    // requests still waiting are answered with null.
    setReadingConfig(false);
}
