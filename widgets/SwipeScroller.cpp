#include "widgets/SwipeScroller.h"

#include "widgets/TouchContextMenu.h"
#include "widgets/TouchToMouse.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QTouchEvent>
#include <QtMath>

#include <cmath>

namespace {
// The coasting's physics is stated per tick of 16 ms.
constexpr double nominalTick = 0.016;
// Velocity under which coasting ends, pixels per second per axis.
constexpr double stopSpeed = 10.0;
// Slow-down per tick.
constexpr double friction = 0.96;
// Larger jumps between two samples are glitches of the touch screen.
constexpr int maxSampleStep = 300;
// Samples further apart count as this long, so a pause does not make a
// slow last step look like no velocity at all.
constexpr double maxSampleTime = 0.1;
// Time constant of the velocity's smoothing over the samples.
constexpr double smoothing = 0.08;
// The momentum of a caught flick fades by this much per 1/60 s of dragging.
constexpr double momentumDecay = 0.85;
// A swipe that catches the coasting within this time of its release boosts
// the flick by this factor of the carried momentum.
constexpr qint64 boostWindow = 549;
constexpr double boostFactor = 3.0;
// What the time since the previous release reads when nothing coasted.
constexpr qint64 noRelease = 1100;
// Within this distance from the swipe's start the axis lock is decided; a
// swipe that travels further first scrolls freely on both axes.
constexpr int axisLockDistance = 25;
constexpr double axisLockRatio = 1.5;
constexpr double axisLockMinSpeed = 0.1;

// Whole pixels, halves upward, also for positions left of or above the viewport.
QPoint roundHalfUp(const QPointF &point)
{
    return QPoint(qFloor(point.x() + 0.5), qFloor(point.y() + 0.5));
}

qint64 realTime()
{
    static const QElapsedTimer clock = []() {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return clock.elapsed();
}

// Moves a bar against the finger; true when it moved by the whole step.
bool moveAgainst(QScrollBar *bar, int step)
{
    const int before = bar->value();
    bar->setValue(before - step);
    return bar->value() - before == -step;
}

bool sameSign(double a, double b)
{
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}
} // namespace

SwipeScroller::SwipeScroller(QAbstractScrollArea *area)
    : TouchEvents(area)
    , m_mouseReplay(std::make_unique<TouchToMouse>())
    , m_area(area)
    , m_viewport(area->viewport())
    , m_kineticTimer(new QTimer(this))
    , m_clock(realTime)
    , m_longPressTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("SwipeScroller"));
    if (auto *view = qobject_cast<QAbstractItemView *>(area)) {
        // Per item the content would jump by whole rows under the finger.
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    m_viewport->setAttribute(Qt::WA_AcceptTouchEvents);
    m_viewport->installEventFilter(this);

    m_kineticTimer->setInterval(16);
    connect(m_kineticTimer, &QTimer::timeout, this, &SwipeScroller::onKineticTick);
    m_longPressTimer->setSingleShot(true);
    m_longPressTimer->setInterval(800);
    connect(m_longPressTimer, &QTimer::timeout, this, &SwipeScroller::onLongPress);

    // The mouse events of a touch wait until the touch turns out not to be a swipe.
    m_mouseReplay->setQueued(true);
}

SwipeScroller::~SwipeScroller() = default;

int SwipeScroller::tickInterval() const
{
    return m_kineticTimer->interval();
}

void SwipeScroller::setTickInterval(int ms)
{
    m_kineticTimer->setInterval(ms);
}

int SwipeScroller::longPressInterval() const
{
    return m_longPressTimer->interval();
}

void SwipeScroller::setLongPressInterval(int ms)
{
    m_longPressTimer->setInterval(ms);
}

void SwipeScroller::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(realTime);
}

bool SwipeScroller::isCoasting() const
{
    return m_kineticTimer->isActive();
}

bool SwipeScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport)
        return TouchEvents::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return handleTouch(static_cast<QTouchEvent *>(event));
    default:
        return false;
    }
}

void SwipeScroller::stopCoasting()
{
    m_kineticTimer->stop();
    m_releaseStart = -1;
    m_velocity = QPointF();
    m_momentum = QPointF();
}

bool SwipeScroller::handleTouch(QTouchEvent *event)
{
    update(event);
    switch (event->type()) {
    case QEvent::TouchBegin: {
        if (count() != 1)
            return false;
        m_touchStart = points().first().pos();
        m_mouseReplay->clearPending();
        m_mouseReplay->handleTouch(m_viewport, event);
        if (!isCoasting()) {
            m_caughtStill = false;
            if (m_mouseReplay->hasPendingDoubleClick()) {
                // A second tap acts at once, as a double click does.
                m_mode = Mouse;
                m_mouseReplay->flush();
            } else {
                m_mode = Undecided;
                m_longPressStart = now();
                m_longPressTimer->start();
            }
        } else {
            // Catching coasting content never clicks: the queued press is
            // dropped by the next touch.
            m_mode = Swiping;
            m_firstSample = false;
            m_caughtStill = true;
            startSwipe(roundHalfUp(m_touchStart));
        }
        break;
    }
    case QEvent::TouchUpdate: {
        if (count() != 1)
            return false;
        const QPointF pos = points().first().pos();
        switch (m_mode) {
        case Mouse:
            replayAsMouse(event);
            break;
        case Undecided:
            if ((pos - m_touchStart).manhattanLength() > QApplication::startDragDistance()) {
                const qint64 interval = m_longPressTimer->interval();
                const qint64 remaining = qMax<qint64>(0, interval - (now() - m_longPressStart));
                m_longPressTimer->stop();
                if (remaining < interval / 2) {
                    // Held a while before moving: the finger means to drag
                    // (select rows, move a handle), not to scroll.
                    m_mode = Mouse;
                    replayAsMouse(event);
                } else {
                    m_mode = Swiping;
                    m_firstSample = !isCoasting();
                    // The distance covered to get here is not scrolled.
                    startSwipe(roundHalfUp(pos));
                }
            }
            break;
        case Swiping:
            moveSample(roundHalfUp(pos));
            break;
        case LongPress:
            break;
        }
        break;
    }
    case QEvent::TouchEnd:
        m_longPressTimer->stop();
        switch (m_mode) {
        case Swiping:
            if (m_tracking)
                release();
            break;
        case Undecided:
        case Mouse:
            // A tap becomes a whole click only now.
            replayAsMouse(event);
            break;
        case LongPress:
            break;
        }
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}

void SwipeScroller::replayAsMouse(QTouchEvent *event)
{
    m_mouseReplay->handleTouch(m_viewport, event);
    m_mouseReplay->flush();
}

void SwipeScroller::onLongPress()
{
    if (m_mode != Undecided)
        return;
    // The queued press is never delivered: the menu replaces the click.
    m_mode = LongPress;
    if (count() == 1)
        openContextMenuAt(m_viewport, roundHalfUp(points().first().pos()));
}

void SwipeScroller::startSwipe(const QPoint &pos)
{
    m_tracking = true;
    m_lastPos = pos;
    m_pressPos = pos;
    if (!isCoasting()) {
        m_axisDecided = false;
        m_verticalOnly = false;
        m_horizontalOnly = false;
        m_sincePreviousRelease = noRelease;
        m_releaseStart = -1;
        m_velocity = QPointF();
        m_momentum = QPointF();
    } else {
        // A catch keeps the coasting's axis lock and velocity and carries the
        // flick's momentum into the new swipe.
        m_sincePreviousRelease = m_releaseStart >= 0 ? now() - m_releaseStart : noRelease;
        m_kineticTimer->stop();
        m_momentum = m_releaseVelocity;
    }
    m_sampleStart = now();
}

void SwipeScroller::moveSample(const QPoint &pos)
{
    if (!m_tracking)
        return;
    const QPoint step = pos - m_lastPos;
    const qint64 time = now();
    const qint64 elapsed = time - m_sampleStart;
    m_sampleStart = time;
    if (qAbs(step.x()) <= maxSampleStep && qAbs(step.y()) <= maxSampleStep) {
        const double t = elapsed / 1000.0;
        if (t > 0) {
            const double h = qMin(t, maxSampleTime);
            const QPointF sample = QPointF(step) / h;
            if (m_firstSample) {
                m_firstSample = false;
                m_velocity = sample;
            } else {
                const double a = std::exp(-h / smoothing);
                m_velocity = a * m_velocity + (1 - a) * sample;
            }
            m_momentum *= std::pow(momentumDecay, 60 * h);
        }
        if (m_caughtStill && (pos - m_pressPos).manhattanLength() > QApplication::startDragDistance())
            m_caughtStill = false;
        updateAxisLock(pos);
        scrollBy(step);
    }
    m_lastPos = pos;
}

void SwipeScroller::updateAxisLock(const QPoint &pos)
{
    if (m_axisDecided)
        return;
    if ((pos - m_pressPos).manhattanLength() > axisLockDistance) {
        m_axisDecided = true;
        return;
    }
    const double vx = qAbs(m_velocity.x());
    const double vy = qAbs(m_velocity.y());
    if (vx <= axisLockMinSpeed && vy <= axisLockMinSpeed)
        return;
    if (vx > axisLockRatio * vy) {
        m_axisDecided = true;
        m_horizontalOnly = true;
    } else if (vy > axisLockRatio * vx) {
        m_axisDecided = true;
        m_verticalOnly = true;
    }
}

void SwipeScroller::scrollBy(const QPoint &step)
{
    // Whatever moves nothing, or runs into the end of a bar, ends the
    // coasting: pushing against an end leaves no velocity for a flick.
    if (m_verticalOnly && m_horizontalOnly) {
        stopCoasting();
        return;
    }
    if (step.x() != 0 && !m_verticalOnly) {
        if (moveAgainst(m_area->horizontalScrollBar(), step.x())) {
            if (!m_horizontalOnly && step.y() != 0)
                moveAgainst(m_area->verticalScrollBar(), step.y());
            return;
        }
    }
    if (m_horizontalOnly || step.y() == 0) {
        stopCoasting();
        return;
    }
    if (!moveAgainst(m_area->verticalScrollBar(), step.y()))
        stopCoasting();
}

void SwipeScroller::release()
{
    m_tracking = false;
    if (m_caughtStill) {
        // The finger caught the coasting content and let go without a
        // swipe: the content stays where it was stopped.
        m_caughtStill = false;
        stopCoasting();
        return;
    }
    if (m_verticalOnly) {
        m_velocity.setX(0);
        if (m_horizontalOnly)
            m_velocity.setY(0);
    } else if (m_horizontalOnly) {
        m_velocity.setY(0);
    }
    if (m_sincePreviousRelease <= boostWindow) {
        // A quick second flick the same way adds to the first.
        if (m_velocity.x() != 0 && sameSign(m_velocity.x(), m_momentum.x()))
            m_velocity.rx() += boostFactor * m_momentum.x();
        if (m_velocity.y() != 0 && sameSign(m_velocity.y(), m_momentum.y()))
            m_velocity.ry() += boostFactor * m_momentum.y();
    }
    m_releaseVelocity = m_velocity;
    if (std::hypot(m_velocity.x(), m_velocity.y()) > stopSpeed) {
        m_kineticTimer->start();
        m_releaseStart = now();
    }
}

void SwipeScroller::onKineticTick()
{
    m_velocity *= friction;
    if (qAbs(m_velocity.x()) < stopSpeed && qAbs(m_velocity.y()) < stopSpeed) {
        stopCoasting();
        return;
    }
    scrollBy(QPoint(qRound(m_velocity.x() * nominalTick), qRound(m_velocity.y() * nominalTick)));
}
