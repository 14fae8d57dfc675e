/*
 * Turns jog requests from buttons, keys, the pendant and dialogs into jog lines, single real-time
 * bytes or a stop. Presses and releases go to one of two vectors, linear or rotary, while direct
 * moves and the trace build their own text and use the inherited sender. Button and key presses
 * are also recorded as held directions, so that a lost focus or a hidden window can release them.
 * A trace runs in stages: the safe position when asked, a rest, the corner lines, a rest, then its
 * callback. A stop marks the live traces before it halts anything else.
 */
#include "machine/JogController.h"

#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/RealTimeCommand.h"
#include "controller/connection/Connection.h"
#include "core/Format.h"
#include "core/IKeyPress.h"
#include "execution/IMainExecutor.h"
#include "execution/ModalFrame.h"
#include "machine/JogDelegate.h"
#include "machine/JogVector.h"

#include <QDebug>
#include <QGuiApplication>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {

const Vector3D xPlus(1, 0, 0);
const Vector3D xMinus(-1, 0, 0);
const Vector3D yPlus(0, 1, 0);
const Vector3D yMinus(0, -1, 0);
const Vector3D zPlus(0, 0, 1);
const Vector3D zMinus(0, 0, -1);

// Exact comparison is enough for unit directions with whole components. A diagonal such as (1, 1,
// 0) equals none of the six constants.
bool sameDirection(const Vector3D &a, const Vector3D &b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// A text that is not a number becomes 0 and keeps its place, so the result is as long as the
// input.
QList<int> toFeeds(const QStringList &texts)
{
    QList<int> feeds;
    for (const QString &text : texts)
        feeds << text.toInt(nullptr, 10);
    return feeds;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

JogController::JogController(controller::Controller *controller, IMainExecutor *executor)
    : IJogController(controller)
    , JogCmdSender(controller, executor)
    , m_linear(new LinearJogVector(this, this))
    , m_rotary(new RotaryJogVector(this, this))
{
    // isJogging reads whether this context is empty, so the signal and the value change together.
    connect(jogContext().data(), &controller::command::CommandContext::emptyChanged, this,
            &IJogController::joggingChanged);
    // A run that starts while a key is down ends the hold, so the direction does not stay pressed
    // in the vectors during the run.
    if (executor && executor->events())
        connect(executor->events(), &MainExecutorEvents::executionStarted, this, [this]() { releaseAll(); });
    // The cast gives null in a program without a GUI; there is then no focus to follow.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // What is held is released before the new window is followed, because the key's release
        // may go to another window and not arrive here.
        connect(gui, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            releaseHeldKeys();
            followFocusWindow(window);
        });
        // The signal reports changes only, so a window that already has the focus is picked up
        // here.
        followFocusWindow(gui->focusWindow());
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                releaseHeldKeys();
        });
    }
}

// The delegate goes last because both vectors were given a pointer to it.
JogController::~JogController()
{
    delete m_linear;
    delete m_rotary;
    delete m_delegate;
}

void JogController::setDelegate(JogDelegate *delegate)
{
    // This object owns the delegate: a replaced one is deleted, while passing the current one
    // again keeps it alive.
    if (delegate != m_delegate) {
        delete m_delegate;
        m_delegate = delegate;
    }
    m_linear->setDelegate(delegate);
    m_rotary->setDelegate(delegate);
}

void JogController::setFeedLists(const QStringList &linear, const QStringList &rotary)
{
    m_feeds = toFeeds(linear);
    m_feedsRotary = toFeeds(rotary);
}

void JogController::setFeedLists(const BaseAttribute<QStringList> &linear, const BaseAttribute<QStringList> &rotary)
{
    setFeedLists(linear.value(), rotary.value());
}

void JogController::setSafePositionCommands(const QStringList &lines)
{
    m_safePositionCommands = lines;
}

// Axes X to C fold onto three components: index 4 (B) gives 4 % 3 = 1, the second. Only the sign
// of the value counts, and 0 is taken as negative.
Vector3D JogController::unitDirection(controller::AxisId axis, double value)
{
    const int component = int(axis) % 3;
    Vector3D direction;
    direction[component] = value > 0 ? 1.0f : -1.0f;
    return direction;
}

JogVector *JogController::vectorOf(controller::AxisId axis) const
{
    return int(axis) >= int(controller::A) ? m_rotary : m_linear;
}

JogVector *JogController::vectorOf(bool linear) const
{
    return linear ? m_linear : m_rotary;
}

void JogController::setSteps(const Vector6D &steps)
{
    // The first three entries belong to the linear vector and the last three to the rotary one;
    // setFeeds splits its argument the same way.
    m_linear->setSteps(Vector3D(steps[0], steps[1], steps[2]));
    m_rotary->setSteps(Vector3D(steps[3], steps[4], steps[5]));
}

void JogController::setFeeds(const Vector6D &feeds)
{
    m_linear->setFeeds(Vector3D(feeds[0], feeds[1], feeds[2]));
    m_rotary->setFeeds(Vector3D(feeds[3], feeds[4], feeds[5]));
}

void JogController::setOnHoldStep(double step)
{
    m_onHoldStep = step;
}

void JogController::setAxisNames(const QStringList &names)
{
    m_linear->setAxisNames(names);
}

const QList<int> &JogController::feedList(const controller::AxisId &axis) const
{
    return axis == controller::A ? m_feedsRotary : m_feeds;
}

bool JogController::isJogging() const
{
    // The qualified name reaches the sender's test. An unqualified call would find this override
    // again and never end.
    return JogCmdSender::isJogging();
}

bool JogController::canJog() const
{
    return JogCmdSender::canJog();
}

bool JogController::canStop() const
{
    return JogCmdSender::canStop();
}

// Moves ------------------------------------------------------------------------

void JogController::sendMove(const QString &text)
{
    // The refusal is only logged; the operator gets no message from here.
    if (!canJog()) {
        qDebug() << "[jog]" << "Move refused, jogging is not allowed now:" << text;
        return;
    }
    sendJog(text);
}

void JogController::goTo(controller::AxisId axis)
{
    // X gives "G21G90X0": millimetres, absolute, to 0. The digit is appended after the
    // substitution because "%10" in the pattern would be read as place marker 10.
    sendMove(QStringLiteral("G21G90%1").arg(controller::axisIdName(axis)) + QLatin1Char('0'));
}

void JogController::goToMachine(controller::AxisId axis)
{
    // As goTo, with G53 added so that the 0 is meant in machine coordinates.
    sendMove(QStringLiteral("G21G90G53%1").arg(controller::axisIdName(axis)) + QLatin1Char('0'));
}

void JogController::calibrationJog(bool forward, double distance, int feedRate, controller::AxisId axis)
{
    qDebug() << "[jog]" << "calibrationJog...";
    qDebug() << "[jog]" << "Distance/Rotation is" << distance << "Feed rate is" << feedRate << "Axis is"
             << controller::axisIdName(axis) << "Jogging forward" << boolText(forward);
    // A calibration move is a jog of its own: no longer than the travel.
    Vector6D move;
    // The unsigned distance is enough here, since the travel test takes the absolute value. An
    // index outside the six axes leaves the move at zero.
    if (int(axis) >= 0 && int(axis) < 6)
        move[int(axis)] = float(distance);
    // The travel is tested only when a jog could go at all, so the operator gets no message about
    // the step while jogging is barred anyway; sendMove then logs the refusal.
    if (canJog() && !isWithinTravel(move))
        return;
    const QString d = formatGcodeNumber(forward ? distance : -distance);
    const QString zero = formatGcodeNumber(0.0);
    QString text;
    // A rotary move names its one axis. A linear one writes X, Y and Z, relative (G91), with zero
    // for the axes that stay: Y backward by 10 puts -10 in the Y word and zero in the other two.
    if (int(axis) >= int(controller::A)) {
        text = QStringLiteral("G21G91%1%2F%3").arg(controller::axisIdName(axis), d).arg(feedRate);
    } else {
        QString words[3] = {zero, zero, zero};
        words[int(axis)] = d;
        text = QStringLiteral("G21G91X%1Y%2Z%3F%4").arg(words[0], words[1], words[2]).arg(feedRate);
    }
    sendMove(text);
}

void JogController::jogAround(const Vector3D &lower, const Vector3D &upper, int feedRate, bool safePosition,
                              const TraceFinished &finished)
{
    qDebug() << "[jog]" << "jogAround: feedRate is" << feedRate << "safePos is" << boolText(safePosition)
             << "lowerBounds is" << lower << "upperBounds is" << upper;
    // A refusal calls finished before this method returns, so a caller must have its own state
    // ready before it calls.
    if (!canJog()) {
        qDebug() << "[jog]" << "jogAround refused, jogging is not allowed now";
        if (finished)
            finished(false);
        return;
    }
    // "F0" would be refused by the board at its first corner.
    if (feedRate <= 0) {
        reportZeroFeed();
        if (finished)
            finished(false);
        return;
    }
    auto point = [feedRate](float x, float y) {
        return QStringLiteral("G21G90X%1Y%2F%3").arg(formatGcodeNumber(x), formatGcodeNumber(y)).arg(feedRate);
    };
    // Five points for four corners, the first repeated to close the outline. With the corners (0,
    // 0) and (100, 50) the path is (0, 0), (0, 50), (100, 50), (100, 0), (0, 0).
    const QStringList points{point(lower[0], lower[1]), point(lower[0], upper[1]), point(upper[0], upper[1]),
                             point(upper[0], lower[1]), point(lower[0], lower[1])};
    auto *trace = new AroundTrace(this, finished);
    // Finished traces delete themselves and leave null pointers behind; clearing them here keeps
    // the list from growing with every trace.
    m_traces.removeAll(QPointer<AroundTrace>());
    m_traces.append(trace);
    controller::Controller *c = controller();
    // With no safe position wanted or configured, the corner lines go out at once.
    if (!safePosition || m_safePositionCommands.isEmpty() || !c) {
        traceAround(trace, points);
        return;
    }
    // The safe position is in millimetres, between the board's own units
    // and modes read first and given back (modal_frame); the jog lines,
    // which carry their own, follow once the board took it and its moves
    // are over: a board takes jog lines only while Idle or jogging.
    const QStringList safe = m_safePositionCommands;
    modal_frame::send(
        c, trace,
        [safe](const modal_frame::BoardState &) {
            modal_frame::Lines made;
            made.lines = safe;
            return made;
        },
        [this, trace = QPointer<AroundTrace>(trace), points](bool ok, const QString &reason) {
            // The safe-position lines are followed beyond the trace's life.
            if (!trace)
                return;
            if (!ok) {
                qWarning() << "[jog]" << "jogAround stopped, the safe position was not taken:" << reason;
                trace->finish(false);
                return;
            }
            // The raw pointer can be captured because the wait is tied to the trace: when the
            // trace is deleted, the waiter goes with it and this function is not called.
            whenAtRest(trace, [this, trace = trace.data(), points]() {
                // A stop during the safe-position moves finds no corner lines to remove, as they
                // are not queued yet. It leaves the mark that is read here.
                if (trace->isStopped()) {
                    qDebug() << "[jog]" << "jogAround stopped before its jog lines";
                    trace->finish(false);
                    return;
                }
                // The state may have changed since the test at the start of the trace, so it is
                // asked again before the lines are sent.
                if (!canJog()) {
                    qWarning() << "[jog]" << "jogAround stopped after the safe position, jogging is not allowed now";
                    trace->finish(false);
                    return;
                }
                traceAround(trace, points);
            });
        });
}

// Queues all corner lines in one go and counts their ends. One failed line settles the result as
// false, but the others are still awaited, so the callback does not come while lines are open.
void JogController::traceAround(AroundTrace *trace, const QStringList &points)
{
    // Each line is followed to its end (answered, or dropped by a cancel or
    // a reset); the trace is over once the machine rests after the last.
    struct Tally
    {
        int left = 0;
        bool ok = true;
    };
    // Shared, because the handlers run after this method has returned and all of them count in the
    // same tally.
    auto tally = std::make_shared<Tally>();
    // The full count is set before the first line is sent, so a line that ends early cannot bring
    // it to 0 while others are still to come.
    tally->left = points.size();
    for (const QString &point : points) {
        const controller::command::TCommand command = sendJog(point);
        controller::command::Command *sent = command.data();
        // The trace is the receiver, so the connection ends with it. The command's raw pointer is
        // used only inside the command's own signal.
        connect(sent, &controller::command::Command::done, trace, [this, trace, sent, tally]() {
            if (!sent->isOk())
                tally->ok = false;
            if (--tally->left == 0)
                // A stopped trace has not gone round, whatever its lines said.
                whenAtRest(trace, [trace, tally]() { trace->finish(tally->ok && !trace->isStopped()); });
        });
    }
}

// Calls then once the machine is at rest, or when its status is no longer valid. The guard owns
// the wait: deleting it drops the call.
void JogController::whenAtRest(QObject *guard, const std::function<void()> &then)
{
    controller::Controller *c = controller();
    controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    // Without a valid status no rest could be recognised, so then runs at once, still inside this
    // call.
    if (!status || !status->isValid()) {
        then();
        return;
    }
    // Only a report handled from now on tells: one from before the lines
    // just answered may show a rest that is already over.
    auto *waiter = new QObject(guard);
    // A status that has become invalid also ends the wait; otherwise a lost link would leave the
    // trace open for good.
    auto check = [status, waiter, then]() {
        if (status->isValid() && !status->isAtRest())
            return;
        // Disconnecting before the call makes sure that then runs once, even if it leads to
        // further reports. The waiter is deleted later because one of its own connections is still
        // executing.
        disconnect(status, nullptr, waiter, nullptr);
        waiter->deleteLater();
        then();
    };
    // Both signals are needed: reports tell of the rest, and the validity change covers the case
    // where no more reports come.
    connect(status, &controller::CncStatus::reportHandled, waiter, check);
    connect(status, &controller::CncStatus::validityChanged, waiter, check);
}

JogController::AroundTrace::AroundTrace(JogController *owner, TraceFinished finished)
    : QObject(owner)
    , m_finished(std::move(finished))
{
}

void JogController::AroundTrace::finish(bool completed)
{
    // Several paths can end a trace; the first one decides the result and later calls do nothing.
    if (m_over)
        return;
    m_over = true;
    qDebug() << "[jog]" << "jogAround is over, completed:" << boolText(completed);
    // The deletion waits for the event loop, so the callback stored in this object can still be
    // called below, and may itself start another trace.
    deleteLater();
    if (m_finished)
        m_finished(completed);
}

// Presses ------------------------------------------------------------------------

void JogController::onHoldJog(double step, const Vector3D &direction)
{
    // Sends one real-time byte for one step, without the send queue and without recording a hold.
    // A step that is none of the three, such as 0.5, sends nothing.
    static const double steps[] = {0.01, 0.1, 1.0};
    // Per step, the bytes of X+, Y+, Z+, X-, Y-, Z-.
    static const uchar bytes[3][6] = {
        {0xD3, 0xD9, 0xA7, 0xD6, 0xDC, 0xAA},
        {0xD2, 0xD8, 0xA6, 0xD5, 0xDB, 0xA9},
        {0xD1, 0xD7, 0xA5, 0xD4, 0xDA, 0xA8},
    };
    // The order has to match the columns of the table: a step of 0.1 toward Y- takes row 1, column
    // 4.
    const Vector3D directions[] = {xPlus, yPlus, zPlus, xMinus, yMinus, zMinus};
    for (int s = 0; s < 3; ++s) {
        // The tolerance accepts a step that differs from the listed value by rounding only.
        if (std::abs(step - steps[s]) >= 1e-7)
            continue;
        for (int d = 0; d < 6; ++d) {
            if (sameDirection(direction, directions[d])) {
                if (controller::Controller *c = controller())
                    c->connection()->sendRealTime(bytes[s][d]);
                return;
            }
        }
        // The step matched but the direction did not, as with a diagonal: nothing is sent.
        return;
    }
}

void JogController::pressHeld(bool linear, const Vector3D &direction)
{
    // A sequence of the program's own lines holds the board (the Z probe):
    // the jog would go between its lines. Refused, and said so.
    controller::Controller *c = controller();
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    // While the executor runs, this message is left out.
    if (owner && !owner->mayStart() && !isExecutorRunning()) {
        const QString text = tr("Jog not sent: %1.").arg(owner->busyReason());
        qWarning().noquote() << "[jog]" << text;
        emit commandRefused(text);
    }

    // Entry 0 is the linear record and entry 1 the rotary one. A held component is stored as 1
    // whatever its sign, so X- and X+ look alike here, and releases made from the record carry
    // positive components.
    Vector3D &held = m_held[linear ? 0 : 1];
    for (int i = 0; i < 3; ++i) {
        if (!JogVector::isZero(direction[i]))
            held[i] = 1.0f;
    }
    // No feed is passed, unlike in continuousJogStart, which hands over the pendant's own.
    vectorOf(linear)->pressStored(direction);
}

void JogController::releaseHeld(bool linear, const Vector3D &direction)
{
    Vector3D &held = m_held[linear ? 0 : 1];
    // Only the components of this direction are cleared: with X and Y held, releasing X leaves Y
    // recorded.
    for (int i = 0; i < 3; ++i) {
        if (!JogVector::isZero(direction[i]))
            held[i] = 0.0f;
    }
    vectorOf(linear)->release(direction);
}

void JogController::pressDirection(bool linear, const Vector3D &direction)
{
    IMainExecutor *executor = JogCmdSender::executor();
    // In a paused program a linear button makes one step and is not recorded as held. Rotary
    // buttons, and the hot keys, which call pressHeld directly, do not take this branch.
    if (linear && executor && executor->isPaused()) {
        onHoldJog(m_onHoldStep, direction);
        return;
    }
    pressHeld(linear, direction);
}

void JogController::releaseDirection(bool linear, const Vector3D &direction)
{
    releaseHeld(linear, direction);
}

// Passes all three components to both vectors whatever the record says, so pendant jogs, which are
// not recorded in m_held, are released as well.
void JogController::releaseAll()
{
    m_held[0] = Vector3D();
    m_held[1] = Vector3D();
    m_linear->release(Vector3D(1, 1, 1));
    m_rotary->release(Vector3D(1, 1, 1));
}

void JogController::releaseHeldKeys()
{
    for (const bool linear : {true, false}) {
        // A copy is needed: releaseHeld clears the record while it reads the direction by
        // reference, and with the record itself as argument the vector would be given zeros.
        const Vector3D held = m_held[linear ? 0 : 1];
        // Nothing is recorded for a jog started by the pendant, so a change of focus lets it go
        // on.
        if (held == Vector3D())
            continue;
        qDebug() << "[jog]" << "The window lost the focus while a jog key was held: releasing it";
        releaseHeld(linear, held);
    }
}

void JogController::followFocusWindow(QWindow *window)
{
    // Deleting the old watch drops its connection, so that only the window that now has the focus
    // is observed.
    delete m_focusWindowWatch;
    if (!window)
        return;
    // A window hidden or minimized gets no key or mouse release; not every
    // platform moves the focus away from it first.
    m_focusWindowWatch = new QObject(this);
    connect(window, &QWindow::visibilityChanged, m_focusWindowWatch, [this](QWindow::Visibility visibility) {
        if (visibility == QWindow::Hidden || visibility == QWindow::Minimized)
            releaseHeldKeys();
    });
}

// Joins press and release in one handler that gets true or false. A null key is ignored, so a
// caller may pass a missing hot key.
void JogController::keyHandler(IKeyPress *key, const std::function<void(bool)> &handler)
{
    if (!key)
        return;
    connect(key, &IKeyPress::pressed, this, [handler]() { handler(true); });
    connect(key, &IKeyPress::released, this, [handler]() { handler(false); });
}

void JogController::keyJog(IKeyPress *key, bool linear, const Vector3D &direction)
{
    keyHandler(key, [this, linear, direction](bool pressed) {
        if (pressed)
            pressHeld(linear, direction);
        else
            releaseHeld(linear, direction);
    });
}

// Left, back and down are the negative directions, right, ahead and up the positive ones.
void JogController::attachXLeft(IKeyPress *key) { keyJog(key, true, xMinus); }
void JogController::attachXRight(IKeyPress *key) { keyJog(key, true, xPlus); }
void JogController::attachYBack(IKeyPress *key) { keyJog(key, true, yMinus); }
void JogController::attachYAhead(IKeyPress *key) { keyJog(key, true, yPlus); }
void JogController::attachZDown(IKeyPress *key) { keyJog(key, true, zMinus); }
void JogController::attachZUp(IKeyPress *key) { keyJog(key, true, zPlus); }
// With the rotary vector the X constants mean the A axis.
void JogController::attachABack(IKeyPress *key) { keyJog(key, false, xMinus); }
void JogController::attachAAhead(IKeyPress *key) { keyJog(key, false, xPlus); }

namespace {

// Connects signal to signal, so a press is passed on without a slot; the key's release has no
// effect.
void attachSignal(IJogController *jog, IKeyPress *key, void (IJogController::*signal)())
{
    if (key)
        QObject::connect(key, &IKeyPress::pressed, jog, signal);
}

} // namespace

void JogController::attachFeedXYNext(IKeyPress *key) { attachSignal(this, key, &IJogController::feedXYNext); }
void JogController::attachFeedXYPrev(IKeyPress *key) { attachSignal(this, key, &IJogController::feedXYPrev); }
void JogController::attachFeedZNext(IKeyPress *key) { attachSignal(this, key, &IJogController::feedZNext); }
void JogController::attachFeedZPrev(IKeyPress *key) { attachSignal(this, key, &IJogController::feedZPrev); }
void JogController::attachStepNext(IKeyPress *key) { attachSignal(this, key, &IJogController::stepNext); }
void JogController::attachStepPrev(IKeyPress *key) { attachSignal(this, key, &IJogController::stepPrev); }

void JogController::attachStop(IKeyPress *key)
{
    // The key reaches the full stop through cancelJog, so it can also end a homing or a run of the
    // board and not just a jog.
    if (key)
        connect(key, &IKeyPress::pressed, this, &JogController::cancelJog);
}

void JogController::attachXYWorkZero(IKeyPress *key)
{
    // The work zero of X and Y is the facade's; its hot key does nothing here.
    Q_UNUSED(key)
}

// Jogs by axis (the pendant) -------------------------------------------------------

void JogController::stepJog(controller::AxisId axis, double step, double feed)
{
    qDebug() << "[jog]" << "stepJog" << controller::axisIdName(axis) << step << feed;
    // The sign of the step picks the direction: -0.1 on Z gives (0, 0, -1). The step itself is
    // passed on with its sign.
    const Vector3D direction = unitDirection(axis, step);
    JogVector *vector = vectorOf(axis);
    vector->stepJog(direction, step, feed);
    // A step has no later release call, so the direction is released here and does not stay
    // pressed.
    vector->release(direction);
}

void JogController::continuousJogStart(controller::AxisId axis, double feed)
{
    qDebug() << "[jog]" << "continuousJogStart" << controller::axisIdName(axis) << feed;
    // A feed of -500 on X presses (-1, 0, 0). The feed is handed on with its sign.
    vectorOf(axis)->press(unitDirection(axis, feed), feed);
}

void JogController::continuousJogContinue(controller::AxisId axis, double feed)
{
    qDebug() << "[jog]" << "continuousJogContinue" << controller::axisIdName(axis) << feed;
    // The same press as at the start, repeated with the current feed, so a changed feed reaches
    // the vector without a release in between.
    vectorOf(axis)->press(unitDirection(axis, feed), feed);
}

void JogController::continuousJogStop(controller::AxisId axis, double feed)
{
    qDebug() << "[jog]" << "continuousJogStop" << controller::axisIdName(axis) << feed;
    vectorOf(axis)->release(unitDirection(axis, feed));
}

// Stop ------------------------------------------------------------------------------

void JogController::stop()
{
    // A trace whose jog lines wait for the safe position's moves to end
    // sends none after a stop.
    for (const QPointer<AroundTrace> &trace : qAsConst(m_traces)) {
        // The marks are set before the branches below, each of which may return. Traces already
        // deleted read as null.
        if (trace)
            trace->stop();
    }
    // A probe or a move of the program's own lines: stopped as a run is,
    // which gives the board its modes back once it is at rest.
    if (IMainExecutor *runs = executor(); runs && !runs->isRunning() && runs->canStop()) {
        // Returning here keeps the jog cancel and the board's stop byte from being sent on top of
        // the executor's own stop.
        runs->stop(false);
        return;
    }
    // canStop is false while the executor runs, so a running program is not stopped from here.
    if (!canStop())
        return;
    if (canJog()) {
        // Whatever is held stays stopped: no increment follows the cancel.
        m_held[0] = Vector3D();
        m_held[1] = Vector3D();
        // Both vectors are halted before the cancel goes out, so neither adds a line behind it.
        m_linear->halt();
        m_rotary->halt();
        stopJog();
        return;
    }
    // No null checks are needed: canStop was true above, which requires a controller and its
    // status.
    controller::Controller *c = controller();
    controller::CncStatus *status = c->cncStatus();
    if (status->isRun() || status->isHome() || status->isHoldComplete()) {
        // The byte goes past the queue and acts at once; the queue is then cleared so that waiting
        // commands do not follow the stop. Unlike in stopJog, no jog context is named.
        c->connection()->sendRealTime(realtime::Stop);
        if (controller::ISendQueue *queue = c->sendQueue())
            queue->removeCommands(true, nullptr);
    }
}

void JogController::cancelJog()
{
    stop();
}
