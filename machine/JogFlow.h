#pragma once

#include "controller/command/Command.h"
#include "core/Vector.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace controller {
class Controller;
}

// The pace of continuous jogging and the end of it, for every jog line of
// the program (jog buttons, keys, pendant, gamepads: they all reach the
// board through the jog controller's one sender).
//
// The board answers a jog line when the line enters its planner. A line that
// finds the planner full waits in the receive buffer, its target already
// computed from the end of everything queued; the jog cancel 0x85 empties
// the planner but not the receive buffer, so that line is planned after the
// cancel and the machine runs on to where the whole queue would have taken
// it. The host therefore never leaves a jog line waiting for planner room:
// - a continuous increment is sent only while no jog line waits for its
//   answer and the last status report leaves room: fewer than
//   maxQueuedIncrements blocks in the planner ("Bf:", counting increments
//   answered since that report) and at least one free. A board whose reports
//   have no "Bf:" is judged by the distance still queued ahead of its
//   reported position instead. Increments last incrementSeconds of motion;
// - after the cancel, an "ok" to a jog line written before it may be a line
//   planned after it: 0x85 goes again, and again with every report while the
//   board reports Jog. The cancel is over when a report shows another state
//   (Idle, or Alarm) and every line written before the cancel is answered or
//   gone; until then no increment is sent, and a direction pressed meanwhile
//   starts when it is over (roomForIncrement).
//
// A line dropped by the send queue (a reset, a closed link) counts as gone.
// GUI thread only.
class JogFlow : public QObject
{
    Q_OBJECT
public:
    // Blocks of continuous increments the planner may hold at once: the one
    // being run and the next, so the machine never pauses between them.
    static constexpr int maxQueuedIncrements = 2;
    // The bounds of one increment, in seconds of motion.
    static constexpr double minIncrementSeconds = 0.02;
    static constexpr double maxIncrementSeconds = 0.5;

    explicit JogFlow(controller::Controller *controller, QObject *parent = nullptr);
    ~JogFlow() override;

    // Whether a continuous increment may be sent now.
    bool mayQueueIncrement() const;
    // A jog line was handed to the send queue; it is followed until its
    // answer. An increment gives its move in machine axes X to C.
    void sent(const controller::command::TCommand &command, bool increment, const Vector6D &move = Vector6D());
    // The jog cancel 0x85 has just been written.
    void cancelled();
    bool isCancelling() const { return m_cancelling; }
    // Jog lines written and not yet answered.
    int linesInFlight() const;

    // Seconds of motion of one continuous increment at the speed (units per
    // second) with the axis' acceleration (units/s², 0 when unknown) and the
    // measured round trip of a jog line (ms). Long enough for a status report
    // and the next line to arrive before the queue runs dry, and for the
    // machine to stop within one increment from full speed (so the planner
    // never has to slow it down, and a release stops it within the increment
    // under way); within minIncrementSeconds and maxIncrementSeconds.
    double incrementSeconds(double speed, double acceleration, qint64 roundTripMs) const;

signals:
    // An increment may be sent now: a report showed room, or the cancel is over.
    void roomForIncrement();

private:
    struct Line
    {
        QPointer<controller::command::Command> command;
        int generation = 0;
        bool increment = false;
        Vector6D move;
    };

    void onAnswer(controller::command::Command *command);
    void onGone(controller::command::Command *command);
    void onReport();
    void writeCancel();
    void prune();
    bool hasLinesBeforeCancel() const;
    // The planner blocks the board holds by the last report and the answers since.
    double queuedBlocks() const;
    int plannerCapacity() const;

    controller::Controller *m_controller;
    QList<Line> m_lines;
    // Raised by every cancel; lines of an older generation were written before it.
    int m_generation = 0;
    bool m_cancelling = false;
    // A line was answered after the cancel: cancel again on every Jog report.
    bool m_cancelAgain = false;
    int m_answeredSinceReport = 0;
    // Without "Bf:": where the queued increments end, and the last one's length.
    Vector6D m_queuedEnd;
    bool m_queuedEndKnown = false;
    double m_lastIncrement = 0.0;
};
