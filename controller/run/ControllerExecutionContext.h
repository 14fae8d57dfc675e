#pragma once

#include "core/ExecutionContext.h"

#include <QPointer>
#include <QString>

#include <functional>

class ProgramExecutor;

namespace controller {
class Controller;
}

// A context bound to a controller: executors that talk to the machine send
// through its send queue and read its state objects.
class ControllerExecutionContext : public ExecutionContext
{
    Q_OBJECT
public:
    explicit ControllerExecutionContext(controller::Controller *controller) : m_controller(controller) {}

    controller::Controller *controller() const { return m_controller; }

    // Says whether the machine is free to move now: an empty text when it
    // is, else why not.
    using MotionGate = std::function<QString()>;
    // A run that no one started at this moment (a background task) gets a
    // gate: every line of it that can move the machine
    // (controller::command::canMoveMachine), and every byte of it that
    // resumes a hold or jogs, asks the gate at the moment it would go, and
    // is refused when the machine is not free. A run without one sends as
    // its start allowed.
    void setMotionGate(MotionGate gate) { m_motionGate = std::move(gate); }
    bool hasMotionGate() const { return bool(m_motionGate); }
    // Empty without a gate or when the gate lets the machine move.
    QString motionRefusal() const { return m_motionGate ? m_motionGate() : QString(); }

    // The sequence holding the board (controller::BoardHold) that the run's
    // lines belong to: every executor started in the context sends as that
    // sequence. Null for a run that holds nothing, whose lines go only
    // while the board is free.
    void setBoardHold(QObject *hold) { m_boardHold = hold; }
    QObject *boardHold() const { return m_boardHold.data(); }
    // Acts for the hold (controller::BoardOwner::Acting) while a step of
    // the run begins: the lines its code sends, and the sequences it asks
    // for (a head switch, a read of the settings), are the run's.
    void runStep(const std::function<void()> &step) override;

private:
    controller::Controller *m_controller;
    MotionGate m_motionGate;
    QPointer<QObject> m_boardHold;
};

// Makes the executor, when started without a context, run in a context bound
// to the controller, and so send through the controller's send queue; its
// lines are those of the sequence the caller acts for now
// (controller::BoardOwner::Acting), if any.
void registerExecutionContext(ProgramExecutor *executor, controller::Controller *controller);
