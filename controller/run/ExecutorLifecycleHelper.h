#pragma once

#include <QMetaObject>
#include <QObject>
#include <QSharedPointer>
#include <QWeakPointer>

#include <functional>

class ControllerExecutionContext;
class ProgramExecutor;

namespace controller {
class Controller;
}

// Ties both ends of an executor's run to the machine's real state, only by
// holding or dropping strong references to the executor: the start can wait
// until the controller is inactive (Idle, Alarm or Check), and the end can be
// held until the machine is at rest, so that done() comes when the machine
// has stopped, not when the controller has acknowledged the last command.
// A child of its executor.
//
// At rest means a status report received after the executor's last answer
// shows Idle with the planner empty ("Bf:", CncStatus::isAtRest), or the
// status turned Alarm, Check or invalid (a reset, a lost link). An answer
// alone never ends the run: the board answers a motion line when it enters
// its planner, and an Idle report may come between that answer and the
// start of the motion.
class ExecutorLifecycleHelper : public QObject
{
    Q_OBJECT
public:
    explicit ExecutorLifecycleHelper(ProgramExecutor *executor);

    void startWhenInactive(controller::Controller *controller);
    // Holds the end until the machine is at rest (above). Takes effect at
    // the start when the executor has no run context yet.
    void prolongToInactivity();
    // Lets go for good; a start not made yet is cancelled.
    void release();

    bool isReleased() const { return m_released; }
    bool isHolding() const { return m_startHold || m_prolongHold; }

private:
    void tryStart();
    void onStarted();
    void stopStartWait();
    void checkRelease();
    // A command of the executor was answered: the end waits for a report.
    void onAnswer();
    void onReport();
    ControllerExecutionContext *controllerContext() const;
    ProgramExecutor *executor() const;

    bool m_started = false;
    bool m_released = false;
    bool m_prolongRequested = false;
    bool m_prolonging = false;
    QWeakPointer<ProgramExecutor> m_executor;
    QSharedPointer<ProgramExecutor> m_startHold;
    QSharedPointer<ProgramExecutor> m_prolongHold;
    std::function<bool()> m_startPredicate;
    std::function<bool()> m_releasePredicate;
    // The status turned to a state that ends the run by itself.
    std::function<bool()> m_stoppedPredicate;
    QMetaObject::Connection m_startConnection;
};
