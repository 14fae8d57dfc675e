/*
 * Runs a single-shot watch timer while the controller is idle and no macro is running, and decides
 * at each expiry whether the silence means a hang. Status changes, the start of the run and macro
 * replacements lead to update, which starts or stops the watch. Lines sent may lengthen the period
 * and lines released count as activity. At expiry, activity starts a new period, host stalls buy
 * extra time, and only then is a hang reported. A heartbeat timer beside the watch timer measures
 * those stalls.
 */
#include "execution/ExecutorWatcher.h"

#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "execution/BindableExecutor.h"
#include "execution/GCodeExecutor.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <limits>
#include <memory>
#include <stdexcept>

using controller::command::Command;
using controller::command::TCommand;

// The watcher is the executor's child and holds it weakly; a strong reference would keep its own
// parent alive.
ExecutorWatcher::ExecutorWatcher(controller::CncDataProvider *dataProvider, const ProgramExecutor::SPtr &executor)
    : QObject(executor.data())
    , m_dataProvider(dataProvider)
    , m_executor(executor)
    , m_watchTimer(new QTimer(this))
    , m_heartbeat(new QTimer(this))
{
    m_watchTimer->setSingleShot(true);
    connect(m_watchTimer, &QTimer::timeout, this, &ExecutorWatcher::onIdleTick);
    m_heartbeat->setInterval(defaultHeartbeatMs);
    connect(m_heartbeat, &QTimer::timeout, this, &ExecutorWatcher::beat);
    setClock(nullptr);
    if (ProgramExecutor *e = executor.data()) {
        // Once for the run, not for each of its lines.
        connect(e, &ProgramExecutor::lineSent, this, &ExecutorWatcher::onLineSent);
        connect(e, &ProgramExecutor::lineReleased, this, &ExecutorWatcher::onLineReleased);
        connect(e->executableSignals(), &ExecutableSignals::started, this, &ExecutorWatcher::onStarted);
        if (auto *bindable = qobject_cast<BindableExecutor *>(e))
            connect(bindable, &BindableExecutor::cmdReplaced, this, &ExecutorWatcher::onReplaced);
    }
    qDebug() << "[prog_watch]"
             << "ProgramWatcher::ProgramWatcher" << this;
}

ExecutorWatcher::~ExecutorWatcher()
{
    qDebug() << "[prog_watch]"
             << "ProgramWatcher::~ProgramWatcher" << this;
}

// The number after P or X is read as seconds, with a point or a comma: "G4 P1.5" gives 1500 and
// "G04X2,5" gives 2500. M30 is no spindle start, because a digit may not follow the 3 or 4.
int ExecutorWatcher::extraDelay(const Command &command) const
{
    static const QRegularExpression spindleStart(QStringLiteral("^.*(M0*3|M0*4)(?!\\d)"));
    static const QRegularExpression dwell(QStringLiteral("^(G0*4)(\\s*)(P|X)(\\d+((\\.|\\,)?)\\d*)"));
    const QString &text = command.text();
    // Asked of every line a run writes: most have neither an M word nor a
    // dwell at their start, and need no pattern.
    int word = 1;
    while (word < text.size() && text.at(word) == QLatin1Char('0'))
        ++word;
    // A cheap test that lets too much through: G40 passes it too, and the dwell pattern then
    // refuses it for lack of a P or X.
    const bool mayDwell = text.startsWith(QLatin1Char('G')) && word < text.size() && text.at(word) == QLatin1Char('4');
    if (!mayDwell && !text.contains(QLatin1Char('M')))
        return 0;
    if (spindleStart.match(text).hasMatch()) {
        const controller::config::Config *config = m_dataProvider ? m_dataProvider->config() : nullptr;
        if (!config || config->count() == 0)
            return 0;
        const QString value = config->value(controller::config::ConfigKeys::SPINDLE_DELAY);
        controller::config::checkDouble(value);
        return int(controller::config::toDouble(value) * 1000.0);
    }
    const QRegularExpressionMatch m = dwell.match(text);
    if (m.hasMatch()) {
        bool ok = false;
        const double seconds = m.captured(4).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? int(seconds * 1000.0) : 0;
    }
    return 0;
}

int ExecutorWatcher::safeExtraDelay(const Command &command) const
{
    try {
        return extraDelay(command);
    } catch (const std::exception &e) {
        qWarning() << "[prog_watch]"
                   << "no extra delay for" << command.text() << ":" << e.what();
        return 0;
    }
}

void ExecutorWatcher::onLineSent(const TCommand &command)
{
    // Outside a watch nothing is lost: a command still unanswered when a period starts is counted
    // by startNextTick.
    if (!command || !m_watchTimer->isActive())
        return;
    const int extra = safeExtraDelay(*command);
    if (extra < 1)
        return;
    const int remaining = remainingMs();
    qDebug() << "[prog_watch]"
             << "watch timer interval corrected with +" << extra << (remaining + extra);
    // Adds to what is left, not to a full period: 1200 ms left and a dwell of 2 s give 3200 ms.
    // The stalls noted so far are kept.
    startPeriod(remaining + extra, false);
}

void ExecutorWatcher::onLineReleased()
{
    if (m_watchTimer->isActive())
        ++m_activity;
}

void ExecutorWatcher::startNextTick(ProgramExecutor *executor)
{
    int extra = 0;
    if (executor) {
        // Only unanswered commands count, and their delays add up: a waiting G4 P2 makes the
        // default period 5000 ms.
        for (const Command *c : executor->commands()) {
            if (!c->isOk() && !c->isError())
                extra += safeExtraDelay(*c);
        }
    }
    startPeriod(m_basePeriodMs + extra, true);
    qDebug() << "[prog_watch]"
             << "startNextTick" << m_watchTimer->interval() << extra;
}

void ExecutorWatcher::setClock(Clock clock)
{
    if (clock) {
        m_clock = std::move(clock);
        return;
    }
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    // The lambda shares ownership of the timer, so copies of the clock keep the same starting
    // point.
    m_clock = [elapsed]() { return elapsed->elapsed(); };
}

void ExecutorWatcher::startPeriod(int ms, bool fresh)
{
    const qint64 now = m_clock();
    // Deadline and heartbeat times come from the replaceable clock, while the timer runs in real
    // time; remainingMs bridges the two.
    m_deadline = now + ms;
    m_watchTimer->start(ms);
    // A new period counts its own stalls; a lengthened one keeps them.
    if (fresh || !m_heartbeat->isActive()) {
        m_stalledMs = 0;
        m_lastBeat = now;
    }
    if (!m_heartbeat->isActive())
        m_heartbeat->start();
}

void ExecutorWatcher::stopWatching()
{
    m_watchTimer->stop();
    m_heartbeat->stop();
    m_stalledMs = 0;
}

void ExecutorWatcher::setHeartbeatMs(int ms)
{
    m_heartbeat->setInterval(qMax(1, ms));
}

int ExecutorWatcher::heartbeatMs() const
{
    return m_heartbeat->interval();
}

void ExecutorWatcher::beat()
{
    const qint64 now = m_clock();
    const qint64 gap = now - m_lastBeat;
    const int interval = m_heartbeat->interval();
    // Late by more than its own interval: the host did something else.
    if (gap > 2 * interval)
        m_stalledMs += gap - interval;
    m_lastBeat = now;
}

qint64 ExecutorWatcher::stallsUpToNow() const
{
    // After a stall the watch timer may fire before the late heartbeat, so the gap still open must
    // be measured here or the stall would be missed.
    const qint64 open = m_clock() - m_lastBeat;
    const int interval = m_heartbeat->interval();
    return m_stalledMs + (open > 2 * interval ? open - interval : 0);
}

int ExecutorWatcher::remainingMs() const
{
    const qint64 left = m_deadline - m_clock();
    // An overdue deadline gives 0 rather than a negative time.
    return int(qBound<qint64>(0, left, m_watchTimer->interval()));
}

void ExecutorWatcher::expirePeriod()
{
    if (!m_watchTimer->isActive())
        return;
    // Stopped first, because onIdleTick may start a new period that must keep running.
    m_watchTimer->stop();
    onIdleTick();
}

void ExecutorWatcher::onIdleTick()
{
    const ProgramExecutor::SPtr executor = m_executor.toStrongRef();
    if (!executor || !executor->isActive()) {
        stopWatching();
        return;
    }
    qDebug() << "[prog_watch]"
             << "onIdleTick " << m_activity;
    const int activity = m_activity;
    // Each period needs activity of its own; releases already counted must not excuse the next
    // silence.
    m_activity = 0;
    if (activity > 0) {
        startNextTick(executor.data());
        return;
    }
    const qint64 stalled = stallsUpToNow();
    if (stalled > 0) {
        // The host was not listening for part of the period: the board
        // gets that time again before its silence counts.
        const int owed = int(qMin<qint64>(stalled + stallGraceMs, std::numeric_limits<int>::max()));
        qDebug() << "[prog_watch]"
                 << "host busy for" << stalled << "ms in the period; watching" << owed << "ms more";
        startPeriod(owed, true);
        return;
    }
    // The watch has ended before the signal goes out, so receivers find isWatching false.
    stopWatching();
    qDebug() << "[prog_watch]"
             << "Program hang detected" << this << executor.data();
    emit hangDetected();
}

void ExecutorWatcher::update()
{
    const controller::CncStatus *status = m_dataProvider ? m_dataProvider->cncStatus() : nullptr;
    const bool idle = status && status->isIdle();
    if (idle && !m_macroRunning) {
        const ProgramExecutor::SPtr executor = m_executor.toStrongRef();
        // A repeated Idle report leaves the running period alone; restarting it each time would
        // keep a hang from ever being noticed.
        if (executor && !m_watchTimer->isActive()) {
            qDebug() << "[prog_watch]"
                     << "start watch" << flag(idle) << flag(m_macroRunning);
            startNextTick(executor.data());
        }
        return;
    }
    if (m_watchTimer->isActive()) {
        stopWatching();
        qDebug() << "[prog_watch]"
                 << "stop watch" << flag(idle) << flag(m_macroRunning);
    }
}

bool ExecutorWatcher::isWatching() const
{
    return m_watchTimer->isActive();
}

int ExecutorWatcher::periodMs() const
{
    return m_watchTimer->interval();
}

void ExecutorWatcher::onStarted()
{
    controller::CncStatus *status = m_dataProvider ? m_dataProvider->cncStatus() : nullptr;
    // The stored connection keeps a second start from connecting again. The direct update after it
    // covers a controller that is already idle and may report no change.
    if (status && !m_statusConnection)
        m_statusConnection = connect(status, &controller::CncStatus::statusChanged, this, &ExecutorWatcher::update);
    update();
}

void ExecutorWatcher::onReplaced(const ProgramExecutor::SPtr &replacing)
{
    // Subprogram calls are watched through their forwarded commands; any
    // other replacement is a macro run.
    if (!replacing || qobject_cast<GCodeExecutor *>(replacing.data()))
        return;
    m_macroRunning = true;
    // Stops the watch at once; when the macro ends, the update in the lambda begins a full new
    // period if the controller is idle.
    update();
    connect(replacing->executableSignals(), &ExecutableSignals::done, this, [this]() {
        m_macroRunning = false;
        update();
    });
}
