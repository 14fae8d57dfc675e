#pragma once

#include "controller/run/ProgramExecutor.h"

#include <QObject>
#include <QWeakPointer>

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
class ExecutorWatcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultBasePeriodMs = 3000;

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

signals:
    void hangDetected();

private:
    void watchCommand(const controller::command::TCommand &command);
    void onReplaced(const ProgramExecutor::SPtr &replacing);
    void onStarted();
    // extraDelay without letting a configuration fault out into the event loop.
    int safeExtraDelay(const controller::command::Command &command) const;
    static const char *flag(bool value) { return value ? "true" : "false"; }

    controller::CncDataProvider *m_dataProvider;
    QWeakPointer<ProgramExecutor> m_executor;
    QTimer *m_watchTimer;
    int m_activity = 0;
    bool m_macroRunning = false;
    int m_basePeriodMs = defaultBasePeriodMs;
    QMetaObject::Connection m_statusConnection;
};
