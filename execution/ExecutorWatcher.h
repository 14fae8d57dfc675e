#pragma once

#include "controller/run/ProgramExecutor.h"

#include <QObject>
#include <QWeakPointer>

#include <functional>

class QTimer;

namespace controller {
class CncDataProvider;
}

// Notices a hung program: the controller reports Idle, the watched executor
// is still active, and for a whole watch period none of its commands has
// completed. The period is 3000 ms plus what the commands still waiting may
// legitimately take: a dwell (G4) its time, a spindle start (M3 / M4) the
// controller's spindle delay ($450); a command with such a delay sent while
// watching lengthens the period under way. While a macro runs in place of a
// line nothing is watched (a macro may wait on its own); commands of
// subprogram calls count like the program's own. hangDetected() comes once,
// and the watch ends there. A child of the executor.
//
// The period under way is kept against a clock of milliseconds (a monotonic
// one unless set), so that what remains of it when a command lengthens it is
// exact; its timer only wakes the watcher when it runs out.
//
// The period counts only time in which the host could hear the board. The
// board's answers reach the watcher through the GUI thread, which a long
// frame, a load or a slow disk may hold for seconds; answers that waited
// meanwhile are read only after it. So while watching, a heartbeat (a short
// timer) notes how late it comes: any gap beyond twice its interval is a
// stall of the host, and a period that ends without a command completed
// after such stalls (the open one up to now included) goes on for as long as
// the host stalled, plus a grace for the answers that waited, before a hang
// is reported. A board that stopped answering is still reported once the
// host has listened for a whole period.
class ExecutorWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultBasePeriodMs = 3000;
    static constexpr int defaultHeartbeatMs = 50;
    // What a period is given beyond a stall of the host, for the answers
    // that waited in the link to be read.
    static constexpr int stallGraceMs = 250;
    using Clock = std::function<qint64()>;

    ExecutorWatcher(controller::CncDataProvider *dataProvider, const ProgramExecutor::SPtr &executor);
    ~ExecutorWatcher() override;

    // Milliseconds the command may take beyond the base period. A spindle
    // start reads setting $450; a configuration without it throws
    // std::runtime_error "key does not exist".
    int extraDelay(const controller::command::Command &command) const;
    void startNextTick(ProgramExecutor *executor);
    void onIdleTick();
    // Starts or stops watching from the controller's state.
    void update();
    bool isWatching() const;
    // The interval of the period under way.
    int periodMs() const;

    int basePeriodMs() const { return m_basePeriodMs; }
    void setBasePeriodMs(int ms) { m_basePeriodMs = ms; }
    // The time source of the periods; null restores the monotonic clock.
    void setClock(Clock clock);
    // Ends the period under way now, as its timer does when it runs out.
    void expirePeriod();
    // The heartbeat's tick: notes how long the host was away since the last.
    void beat();
    void setHeartbeatMs(int ms);
    int heartbeatMs() const;
    // Host stalls noted in the period under way, in ms.
    qint64 stalledMs() const { return m_stalledMs; }

signals:
    void hangDetected();

private:
    // A line of the run (a nested run's too) written, and let go.
    void onLineSent(const controller::command::TCommand &command);
    void onLineReleased();
    void onReplaced(const ProgramExecutor::SPtr &replacing);
    void onStarted();
    // extraDelay without letting a configuration fault out into the event loop.
    int safeExtraDelay(const controller::command::Command &command) const;
    static const char *flag(bool value) { return value ? "true" : "false"; }
    void startPeriod(int ms, bool fresh);
    void stopWatching();
    // The stalls noted, with the one that may be going on up to now.
    qint64 stallsUpToNow() const;
    // What is left of the period under way, never more than its interval.
    int remainingMs() const;

    controller::CncDataProvider *m_dataProvider;
    QWeakPointer<ProgramExecutor> m_executor;
    QTimer *m_watchTimer;
    int m_activity = 0;
    bool m_macroRunning = false;
    int m_basePeriodMs = defaultBasePeriodMs;
    QMetaObject::Connection m_statusConnection;
    Clock m_clock;
    qint64 m_deadline = 0;
    QTimer *m_heartbeat;
    qint64 m_lastBeat = 0;
    qint64 m_stalledMs = 0;
};
