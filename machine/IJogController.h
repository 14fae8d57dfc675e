#pragma once

#include "controller/AxisId.h"
#include "core/Vector.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class IKeyPress;

// Everything that moves the machine by hand goes through the jog controller:
// the jog panel's buttons, the hot keys, the pendant, the move-around dialog
// and the axis calibration. The command facade forwards its go-to-zero moves
// and its stop to it, and the availability tests of the panels ask it whether
// a jog is in progress (isJogging, followed through joggingChanged).
//
// Directions are unit vectors of three components. A linear direction is one
// of X, Y, Z (or a diagonal of them); a rotary one uses the same three
// components for A, B, C.
class IJogController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Steps of X, Y, Z, A, B, C; 0 means continuous jogging.
    virtual void setSteps(const Vector6D &steps) = 0;
    // Feeds of X, Y, Z, A, B, C in units per minute.
    virtual void setFeeds(const Vector6D &feeds) = 0;
    // The step of a jog while a program is paused (0.01, 0.1 or 1).
    virtual void setOnHoldStep(double step) = 0;
    // Jogs the axis to 0 in work coordinates.
    virtual void goTo(controller::AxisId axis) = 0;
    // Jogs the axis to 0 in machine coordinates.
    virtual void goToMachine(controller::AxisId axis) = 0;
    // A press and the release of a jog button.
    virtual void pressDirection(bool linear, const Vector3D &direction) = 0;
    virtual void releaseDirection(bool linear, const Vector3D &direction) = 0;
    // Called once when a trace around the bounds is over: true when every
    // line was accepted and the machine came to rest after the last one,
    // false when it was refused, could not take the safe position, a line
    // failed or it was stopped (the machine at rest then too, or the link
    // lost).
    using TraceFinished = std::function<void(bool completed)>;
    // Traces the rectangle of the corners in X and Y, after the safe-position
    // lines when asked. finished (may be empty) tells when the machine is
    // done with it, so that a caller starts no second trace over the first.
    virtual void jogAround(const Vector3D &lower, const Vector3D &upper, int feedRate, bool safePosition,
                           const TraceFinished &finished) = 0;
    // One relative move of the axis calibration.
    virtual void calibrationJog(bool forward, double distance, int feedRate, controller::AxisId axis) = 0;
    // The key sources of the hot keys that step through the jog panel's selectors.
    virtual void attachFeedXYNext(IKeyPress *key) = 0;
    virtual void attachFeedXYPrev(IKeyPress *key) = 0;
    virtual void attachFeedZNext(IKeyPress *key) = 0;
    virtual void attachFeedZPrev(IKeyPress *key) = 0;
    virtual void attachStepNext(IKeyPress *key) = 0;
    virtual void attachStepPrev(IKeyPress *key) = 0;
    virtual void attachStop(IKeyPress *key) = 0;
    virtual void attachXYWorkZero(IKeyPress *key) = 0;
    // Stops a jog, a homing, a run or a hold.
    virtual void stop() = 0;
    virtual void cancelJog() = 0;
    // The key sources of the jog keys: a press jogs, the release ends a
    // continuous jog.
    virtual void attachXLeft(IKeyPress *key) = 0;
    virtual void attachXRight(IKeyPress *key) = 0;
    virtual void attachYBack(IKeyPress *key) = 0;
    virtual void attachYAhead(IKeyPress *key) = 0;
    virtual void attachZDown(IKeyPress *key) = 0;
    virtual void attachZUp(IKeyPress *key) = 0;
    virtual void attachABack(IKeyPress *key) = 0;
    virtual void attachAAhead(IKeyPress *key) = 0;
    // The pendant's jogs by axis; the sign of the step or feed is the direction.
    virtual void stepJog(controller::AxisId axis, double step, double feed) = 0;
    virtual void continuousJogStart(controller::AxisId axis, double feed) = 0;
    virtual void continuousJogContinue(controller::AxisId axis, double feed) = 0;
    virtual void continuousJogStop(controller::AxisId axis, double feed) = 0;
    // A jog command waits for its answer.
    virtual bool isJogging() const = 0;
    // Jogging is allowed now: connected with the host in control, Idle or
    // Jog, and nothing runs.
    virtual bool canJog() const = 0;
    // A stop would do something now.
    virtual bool canStop() const = 0;
    // The feeds offered for the axis: the rotary list for A, the linear one otherwise.
    virtual const QList<int> &feedList(const controller::AxisId &axis) const = 0;
    // The letters of the linear axes, X, Y, Z by default.
    virtual void setAxisNames(const QStringList &names) = 0;

signals:
    void joggingChanged();
    // A jog the operator asked for was not sent; the text says why, for
    // where the operator looks.
    void commandRefused(const QString &text);
    void feedXYNext();
    void feedXYPrev();
    void feedZNext();
    void feedZPrev();
    void stepNext();
    void stepPrev();
};
