#pragma once

#include "machine/IJogController.h"
#include "machine/JogCmdSender.h"
#include "settings/Attribute.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

class IMainExecutor;
class QWindow;
class JogDelegate;
class JogVector;

namespace controller {
class Controller;
}

// The jog controller of the main window (see IJogController): the one
// object through which the jog panel, the hot keys, the pendant, the
// move-around dialog and the axis calibration move the machine. It turns an
// axis, a direction, a step and a feed into jog lines (through its two jog
// vectors, X Y Z and A B C), into the jog cancel 0x85, the stop 0x19 or,
// while a program is paused, into the firmware's step-jog bytes; its jog
// context is the jogging state the rest of the program watches.
//
// | operation                     | what it sends                                             |
// | press of a button or key      | the vector's jog (see JogVector); while a program is       |
// |                               | paused a linear press writes one step-jog byte instead     |
// | release                       | 0x85 when it ends a continuous jog                         |
// | goTo / goToMachine (Z)        | "$J=G21G90Z0" / "$J=G21G90G53Z0"                            |
// | calibrationJog Y back 10 @200 | "$J=G21G91X0Y-10Z0F200"; A: "$J=G21G91A90F500"              |
// | jogAround                     | the safe-position lines (plain), then, once the machine     |
// |                               | rests, five "$J=G21G90X..Y..F.."; its caller is told when  |
// |                               | the machine rests after the last; a stop before the jog    |
// |                               | lines went keeps them back                                 |
// | stop                          | 0x85 and the jog lines not yet written dropped while Idle   |
// |                               | or Jog, every held direction released; 0x19 and the whole  |
// |                               | send queue dropped in Run, Home or Hold:0                  |
//
// Step-jog bytes while paused (step 0.01 / 0.1 / 1): X+ D3 D2 D1, X- D6 D5 D4,
// Y+ D9 D8 D7, Y- DC DB DA, Z+ A7 A6 A5, Z- AA A9 A8; any other step or a
// diagonal writes nothing.
//
// Every operation that moves the machine asks canJog first, go to zero,
// calibration moves and the move around the bounds included: while a
// program or a macro runs, or the pendant has control, nothing is sent. The
// stop asks canStop.
//
// A direction held from a jog button or key is released as soon as the
// focus leaves the program's window, that window is hidden or minimized, or
// the application is deactivated: the release of a key or mouse button then
// goes to another window and would never reach the jog, which would run on.
// The pendant's jogs are not affected; they end by their own release.
class JogController : public IJogController, public JogCmdSender
{
    Q_OBJECT
public:
    // The controller is the parent and the receiver of the jog lines; the
    // executor may be null (then nothing counts as running).
    JogController(controller::Controller *controller, IMainExecutor *executor);
    ~JogController() override;

    // Takes the delegate (deleting an earlier one) and hands it to the vectors.
    void setDelegate(JogDelegate *delegate);
    // The offered feeds: the texts of the two lists read as decimal integers.
    void setFeedLists(const QStringList &linear, const QStringList &rotary);
    void setFeedLists(const BaseAttribute<QStringList> &linear, const BaseAttribute<QStringList> &rotary);
    void setSafePositionCommands(const QStringList &lines);
    const QStringList &safePositionCommands() const { return m_safePositionCommands; }
    // Releases every direction of both vectors.
    void releaseAll();
    // Releases what jog buttons and keys hold (not the pendant's jogs).
    void releaseHeldKeys();

    // The direction of an axis: A, B, C fold onto components 0, 1, 2; plus
    // for a value above 0, minus otherwise.
    static Vector3D unitDirection(controller::AxisId axis, double value);

    JogVector *linearVector() const { return m_linear; }
    JogVector *rotaryVector() const { return m_rotary; }
    double onHoldStep() const { return m_onHoldStep; }

    void setSteps(const Vector6D &steps) override;
    void setFeeds(const Vector6D &feeds) override;
    void setOnHoldStep(double step) override;
    void goTo(controller::AxisId axis) override;
    void goToMachine(controller::AxisId axis) override;
    void pressDirection(bool linear, const Vector3D &direction) override;
    void releaseDirection(bool linear, const Vector3D &direction) override;
    void jogAround(const Vector3D &lower, const Vector3D &upper, int feedRate, bool safePosition,
                   const TraceFinished &finished) override;
    void calibrationJog(bool forward, double distance, int feedRate, controller::AxisId axis) override;
    void attachFeedXYNext(IKeyPress *key) override;
    void attachFeedXYPrev(IKeyPress *key) override;
    void attachFeedZNext(IKeyPress *key) override;
    void attachFeedZPrev(IKeyPress *key) override;
    void attachStepNext(IKeyPress *key) override;
    void attachStepPrev(IKeyPress *key) override;
    void attachStop(IKeyPress *key) override;
    void attachXYWorkZero(IKeyPress *key) override;
    void stop() override;
    void cancelJog() override;
    void attachXLeft(IKeyPress *key) override;
    void attachXRight(IKeyPress *key) override;
    void attachYBack(IKeyPress *key) override;
    void attachYAhead(IKeyPress *key) override;
    void attachZDown(IKeyPress *key) override;
    void attachZUp(IKeyPress *key) override;
    void attachABack(IKeyPress *key) override;
    void attachAAhead(IKeyPress *key) override;
    void stepJog(controller::AxisId axis, double step, double feed) override;
    void continuousJogStart(controller::AxisId axis, double feed) override;
    void continuousJogContinue(controller::AxisId axis, double feed) override;
    void continuousJogStop(controller::AxisId axis, double feed) override;
    bool isJogging() const override;
    bool canJog() const override;
    bool canStop() const override;
    const QList<int> &feedList(const controller::AxisId &axis) const override;
    void setAxisNames(const QStringList &names) override;

private:
    JogVector *vectorOf(controller::AxisId axis) const;
    JogVector *vectorOf(bool linear) const;
    void onHoldJog(double step, const Vector3D &direction);
    // A press held by a button or key, remembered for releaseHeldKeys.
    void pressHeld(bool linear, const Vector3D &direction);
    void releaseHeld(bool linear, const Vector3D &direction);
    // Releases held keys when the window with the focus is hidden.
    void followFocusWindow(QWindow *window);
    void keyHandler(IKeyPress *key, const std::function<void(bool)> &handler);
    void keyJog(IKeyPress *key, bool linear, const Vector3D &direction);
    void sendMove(const QString &text);

    // One trace around the bounds, from its start to the machine's rest
    // after its last line; deleted when over, or with the controller.
    class AroundTrace : public QObject
    {
    public:
        AroundTrace(JogController *owner, TraceFinished finished);
        // Tells the caller once; later calls do nothing.
        void finish(bool completed);
        // A stop came: the lines not sent yet are not sent.
        void stop() { m_stopped = true; }
        bool isStopped() const { return m_stopped; }

    private:
        TraceFinished m_finished;
        bool m_over = false;
        bool m_stopped = false;
    };
    void traceAround(AroundTrace *trace, const QStringList &points);
    // The traces not over yet (those gone are null).
    QList<QPointer<AroundTrace>> m_traces;
    // Calls then at the first status report from now on that shows the
    // machine at rest, or at once without a valid status (no link); nothing
    // once the guard is gone.
    void whenAtRest(QObject *guard, const std::function<void()> &then);

    JogDelegate *m_delegate = nullptr;
    QStringList m_safePositionCommands;
    QList<int> m_feeds;
    QList<int> m_feedsRotary;
    JogVector *m_linear;
    JogVector *m_rotary;
    double m_onHoldStep = 0.0;
    // Components held by buttons and keys, per vector (linear, rotary).
    Vector3D m_held[2];
    // The context of the connection to the focus window's visibility.
    QPointer<QObject> m_focusWindowWatch;
};
