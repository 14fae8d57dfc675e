/*
 * Stops a run through a chain of callbacks, without waiting in place. abort() notes the active
 * coordinate system, empties the queue and either sends "$C" or lets the stop byte follow a feed
 * hold; finishAbort() then waits for Idle, sendRestoreCommands() queues the closing lines, and
 * releaseExecutor() ends the chain once the last of them is done. Alarm or a closed link cuts it
 * short. The steps share the strong reference in m_executor, which keeps the run from ending, and
 * the queue block, which opens briefly for the restore lines.
 */
#include "controller/run/ExecutorAborter.h"

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/CoordinateSystem.h"
#include "controller/SendQueue.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/connection/Connection.h"
#include "core/ObjectHelpers.h"
#include "core/Postable.h"
#include "core/SharedPtrDelayedDelete.h"

#include <QDebug>

using controller::command::Command;
using controller::command::TCommand;

namespace {
controller::SendQueue *concreteQueue(controller::Controller *c)
{
    return c ? dynamic_cast<controller::SendQueue *>(c->sendQueue()) : nullptr;
}
} // namespace

ExecutorAborter::ExecutorAborter(const QStringList &restoreCommands, QObject *parent)
    : QObject(parent)
    , m_restoreCommands(restoreCommands)
{
}

ExecutorAborter::~ExecutorAborter()
{
    setBlocked(false);
}

void ExecutorAborter::abort(const ProgramExecutor::SPtr &executor)
{
    if (!executor)
        return;
    // A context bound to a controller decides which machine is stopped; with another kind of
    // context the controller of an earlier abort is kept, and without one nothing happens.
    if (auto *context = qobject_cast<ControllerExecutionContext *>(executor->context())) {
        if (!context->controller()) {
            m_controller = nullptr;
            return;
        }
        m_controller = context->controller();
    } else if (!m_controller) {
        return;
    }
    controller::Controller *c = m_controller;
    controller::CncStatus *status = c->cncStatus();
    controller::connection::Connection *link = c->connection();
    controller::ISendQueue *queue = c->sendQueue();
    if (!status || !link || !queue)
        return;

    m_executor = executor;
    m_checkMode = false;
    m_coordinateSystemCode = c->coordinateSystem() ? c->coordinateSystem()->currentCode() : QString();
    queue->removeCommands(true, nullptr);
    // A repeated abort would otherwise leave two handlers on the link.
    disconnect(m_closedConnection);
    // With the link closed the sequence cannot go on, so the executor is let go at once; a block
    // still set is lifted by the destructor.
    m_closedConnection = connect(link, &controller::connection::Connection::closed, this,
                                 [this]() { releaseExecutor(); });

    if (status->isCheck()) {
        m_checkMode = true;
        // Queued before the block is set, because the block would keep this command out as well.
        const TCommand leaveCheck = sendCommand(QStringLiteral("$C"));
        setBlocked(true);
        connect(leaveCheck.data(), &Command::done, this, [this]() { finishAbort(); });
        return;
    }
    int delay = 0;
    bool untilHeld = false;
    if (!status->isHoldComplete()) {
        controller::config::Config *config = c->config();
        double ms = config ? config->stopDelayMs() : 0.0;
        // The board that reports the hold complete is at rest: the stop
        // goes then, the delay is only the longest wait (a board at rest at
        // the refusal of a change with its spindle on gets the stop and the
        // spindle off at once). Rates and accelerations that may be stale
        // give no delay of their own (an idle board has nothing to bring to
        // rest).
        untilHeld = !status->isIdle();
        if (config && !config->areKnown(stopDelayKeys()))
            ms = untilHeld ? m_maxStopDelayMs : 0.0;
        // Compared before the conversion to int, which is undefined beyond its range.
        if (!(ms <= double(m_maxStopDelayMs))) {
            // NaN ends up here too: the comparison is false for it and the test is negated.
            qWarning().noquote() << "[prog]"
                                 << QStringLiteral("The stop delay of %1 ms from the controller's rates and "
                                                   "accelerations is cut to %2 ms")
                                        .arg(ms)
                                        .arg(m_maxStopDelayMs);
            ms = m_maxStopDelayMs;
        }
        // Zero or less gives no delay, and fractions are dropped: 2500.7 ms becomes 2500.
        delay = ms > 0.0 ? int(ms) : 0;
        link->writeByte(feedHoldByte);
    }
    QPointer<controller::connection::Connection> linkGuard(link);
    // The timer and the status watcher can both call stop. If this sequence gets serial 5, the
    // first call raises the counter to 6 and the second, still holding 5, returns. A new abort
    // makes older calls stale in the same way.
    const int serial = ++m_stopSerial;
    const auto stop = [this, linkGuard, serial]() {
        if (serial != m_stopSerial)
            return;
        ++m_stopSerial;
        if (linkGuard)
            linkGuard->writeByte(stopByte);
        finishAbort();
    };
    if (untilHeld) {
        auto *once = new AutoDeleteConnection(status);
        // The watcher is created on the status object, so it has to be removed explicitly when
        // this aborter goes first.
        connect(this, &QObject::destroyed, once, &QObject::deleteLater);
        QPointer<AutoDeleteConnection> onceGuard(once);
        once->setConnection(connect(status, &controller::CncStatus::statusChanged, this, [status, onceGuard, stop]() {
            // An invalid status ends the wait as well as a completed hold or Idle; any other
            // report leaves it to the timer.
            if (!status->isHoldComplete() && !status->isIdle() && status->isValid())
                return;
            delete onceGuard.data();
            stop();
        }));
    }
    // Armed in either case: as the longest wait while the hold is being watched, and as the only
    // trigger when the board is already held or idle.
    postToObjectDelayed(this, delay, stop);
    setBlocked(true);
}

// abort() uses the computed delay only when areKnown() accepts these keys; otherwise it takes the
// longest wait, or 0 for an idle board.
QList<int> ExecutorAborter::stopDelayKeys()
{
    using controller::config::ConfigKeys;
    return {ConfigKeys::AXIS_MAX_RATE_X,     ConfigKeys::AXIS_MAX_RATE_Y,     ConfigKeys::AXIS_MAX_RATE_Z,
            ConfigKeys::AXIS_ACCELERATION_X, ConfigKeys::AXIS_ACCELERATION_Y, ConfigKeys::AXIS_ACCELERATION_Z};
}

void ExecutorAborter::setFramedLines(const QStringList &first, const QStringList &last)
{
    m_framedFirst = first;
    m_framedLast = last;
}

void ExecutorAborter::finishAbort()
{
    controller::CncStatus *status = m_controller ? m_controller->cncStatus() : nullptr;
    if (!status)
        return;
    // Checked before connecting, since a board that is already Idle need not change its status
    // again.
    if (status->isIdle()) {
        sendRestoreCommands();
        return;
    }
    // A board in Alarm never reports Idle and takes no G-code: the stop ends
    // there, and the operator unlocks or homes it.
    if (status->isAlarm()) {
        endInAlarm();
        return;
    }
    auto *once = new AutoDeleteConnection(status);
    connect(this, &QObject::destroyed, once, &QObject::deleteLater);
    QPointer<AutoDeleteConnection> onceGuard(once);
    once->setConnection(connect(status, &controller::CncStatus::statusChanged, this, [this, status, onceGuard]() {
        if (status->isAlarm()) {
            delete onceGuard.data();
            endInAlarm();
            return;
        }
        if (!status->isIdle())
            return;
        delete onceGuard.data();
        sendRestoreCommands();
    }));
}

void ExecutorAborter::endInAlarm()
{
    qWarning().noquote() << "[prog]"
                         << "The controller is in Alarm: the stop ends without the commands after it:"
                         << m_restoreCommands;
    setBlocked(false);
    releaseExecutor();
}

void ExecutorAborter::sendRestoreCommands()
{
    // With "M5" framed first, "G55" active, "G0 Z5" to restore and "G20" framed last, the order is
    // M5, G55, G0 Z5, G20. After check mode only G55 is sent.
    QStringList texts;
    if (!m_checkMode)
        texts << m_framedFirst;
    if (!m_coordinateSystemCode.isEmpty())
        texts << m_coordinateSystemCode;
    if (!m_checkMode)
        texts << m_restoreCommands << m_framedLast;
    // The block must be open for the aborter's own lines; it closes again as soon as they are
    // queued.
    setBlocked(false);
    if (texts.isEmpty()) {
        releaseExecutor();
        return;
    }
    const TCommand last = sendCommands(texts);
    setBlocked(true);
    if (!last) {
        setBlocked(false);
        releaseExecutor();
        return;
    }
    connect(last.data(), &Command::done, this, [this]() {
        setBlocked(false);
        releaseExecutor();
    });
}

TCommand ExecutorAborter::sendCommand(const QString &text)
{
    controller::ISendQueue *queue = m_controller ? m_controller->sendQueue() : nullptr;
    // The aborted executor is passed as the context, so these lines belong to its run.
    const TCommand command = SharedPtrDelayedDelete::create<Command>(text, m_executor);
    if (queue)
        queue->send(command);
    return command;
}

TCommand ExecutorAborter::sendCommands(const QStringList &texts)
{
    TCommand last;
    for (const QString &text : texts)
        last = sendCommand(text);
    return last;
}

// m_blocked turns true only when a queue really took the block, so a later call lifts nothing that
// was not set here.
void ExecutorAborter::setBlocked(bool blocked)
{
    // Only this aborter's own block is ever lifted: the same key guards a reset.
    if (blocked == m_blocked)
        return;
    if (controller::SendQueue *queue = concreteQueue(m_controller)) {
        queue->setBlocked(blocked, false, blockKey);
        m_blocked = blocked;
    } else if (!blocked) {
        m_blocked = false;
    }
}

// Can drop the last reference to the executor, which owns this aborter, so callers do it as their
// final step and touch no member afterwards.
void ExecutorAborter::releaseExecutor()
{
    m_executor.reset();
}
