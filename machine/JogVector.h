#pragma once

#include "core/Vector.h"
#include "machine/JogDelegate.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class JogCmdSender;

// What a press asks for: the kind of jog, and per component the feed (units
// per minute) and the step (mm or degrees; 0 means continuous).
struct JogParams
{
    JogDelegate::JogType kind = JogDelegate::NORMAL;
    Vector3D feed;
    Vector3D step;
};

// The state of jogging for one group of three axes: which directions are
// held, with which step and feed, and the chain that keeps a continuous jog
// going.
//
// A jog is sent as jog lines "$J=G21G91<axis words>F<feed>": relative moves
// in millimetres (degrees for rotary axes). A step jog is one line of the
// step. A continuous jog is a chain of short increments, one line at a time,
// each sent when the sender's flow (JogFlow) sees room for it in the board's
// planner: after the answer to the previous one, or after a status report.
// An increment lasts JogFlow::incrementSeconds of motion at the feed: long
// enough for the next to follow in time, and for the machine to stop within
// one increment. The release that leaves no direction held cancels the rest
// with 0x85; a press while that cancel is not over waits for its end.
//
// States: at rest (no direction), stepping (a direction, step not 0) and
// continuous (a direction, step 0). A press from rest sends one line; a press
// while moving only merges its direction, which the next increment takes.
// A release never cancels a step jog: its line runs to its end.
//
// The feed and the step of a jog are those of its first moving component (X
// before Y before Z); the feed is never above that axis' maximum rate. A jog
// whose feed would be 0 ("F0") is not sent, nor a step jog longer than the
// machine's travel (JogCmdSender::isWithinTravel): the operator is told
// once, and the press leaves the vector at rest.
//
// Each line carries its own number: only the answer to the last line sent
// continues a chain, so a late answer to an increment of an ended jog (one
// the cancel could not remove) never starts a second chain beside a new one.
class JogVector : public QObject
{
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    JogVector(JogCmdSender *sender, const QStringList &axisNames, QObject *parent = nullptr);
    ~JogVector() override;

    void setDelegate(JogDelegate *delegate) { m_delegate = delegate; }
    void setAxisNames(const QStringList &names) { m_axisNames = names; }
    const QStringList &axisNames() const { return m_axisNames; }
    void setFeeds(const Vector3D &feeds) { m_stored.feed = feeds; }
    void setSteps(const Vector3D &steps) { m_stored.step = steps; }
    const JogParams &storedParams() const { return m_stored; }
    const JogParams &activeParams() const { return m_active; }

    // A continuous press at the feed (its sign is ignored).
    void press(const Vector3D &direction, double feed);
    // A step press; the caller releases it at once.
    void stepJog(const Vector3D &direction, double step, double feed);
    // A key or button press with the stored feeds and steps and the
    // delegate's kind of jog.
    void pressStored(const Vector3D &direction);
    // Clears every component that is not zero in the direction, whatever its sign.
    void release(const Vector3D &direction);
    // Back to rest without sending anything: the caller cancels the jog.
    void halt();

    const Vector3D &direction() const { return m_direction; }
    bool isAtRest() const;
    bool isContinuous() const;
    qint64 roundTripTime() const { return m_rtt; }
    void setRoundTripTime(qint64 ms) { m_rtt = ms; }
    // The millisecond clock of the round-trip measurement; tests give their own.
    void setClock(Clock clock);

    // The maximum rates of the three axes from the controller configuration.
    virtual Vector3D maxRates() const = 0;
    // Their accelerations (units/s²) from the controller configuration.
    virtual Vector3D accelerations() const = 0;

    // The parts of a jog line, for the jog in progress.
    double step() const;
    double feed() const;
    double increment() const;
    // The acceleration of the moving axes: the lowest of those known, 0 when none is.
    double acceleration() const;
    // The line's text; with a move, its move in machine axes X to C.
    QString commandText(Vector6D *move = nullptr) const;

    static bool isZero(double value) { return value > -1e-7 && value < 1e-7; }

protected:
    JogCmdSender *sender() const { return m_sender; }

private:
    JogParams paramsFor(const Vector3D &direction, double step, double feed) const;
    int movingComponent() const;
    void rttMeasure(bool start);
    // False when nothing could be sent: the feed is 0, or the step is
    // longer than the machine can go.
    bool sendNext();
    void apply(const Vector3D &direction, const JogParams &params);

    QPointer<JogDelegate> m_delegate;
    JogCmdSender *m_sender;
    QStringList m_axisNames;
    Vector3D m_direction;
    JogParams m_stored;
    JogParams m_active;
    Clock m_clock;
    qint64 m_sentAt = -1;
    qint64 m_rtt = 0;
    quint64 m_increment = 0;
};

// X, Y, Z (the letters follow the active executive node); the maximum rates
// $110 to $112.
class LinearJogVector : public JogVector
{
    Q_OBJECT
public:
    explicit LinearJogVector(JogCmdSender *sender, QObject *parent = nullptr);
    Vector3D maxRates() const override;
    Vector3D accelerations() const override;
};

// A, B, C on components 0, 1, 2; the maximum rates $113 to $115.
class RotaryJogVector : public JogVector
{
    Q_OBJECT
public:
    explicit RotaryJogVector(JogCmdSender *sender, QObject *parent = nullptr);
    Vector3D maxRates() const override;
    Vector3D accelerations() const override;
};
