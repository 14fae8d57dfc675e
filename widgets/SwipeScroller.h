#pragma once

#include "widgets/TouchEvents.h"

#include <QPoint>
#include <QPointF>

#include <functional>
#include <memory>

class QAbstractScrollArea;
class QScrollBar;
class QTimer;
class TouchToMouse;

// Kinetic scrolling of one scroll area by finger. It takes over every touch
// on the area's viewport and decides per touch what it is:
// - a tap, a double tap or a finger held a while before it moves: replayed as
//   mouse events (click, double click, mouse drag such as a rubber band);
// - a finger held still for the long-press time: the context menu there;
// - a finger that moves soon after it lands: a swipe that drags the content,
//   and when lifted fast enough a flick that coasts on and slows down.
// A touch on content that still coasts catches it: the touch becomes a swipe
// at once, never a click, and a flick in the same direction soon after the
// previous one adds the carried momentum.
//
// The mouse events of a touch wait in a queued emulator until the touch is
// known not to be a swipe, so a swipe never clicks what it started on.
//
// A child of its area; the area qualifies and gets it through the Swiper
// (Swiper.h). Timings are per instance so that tests can drive them: the
// coasting tick (16 ms), the long press (800 ms) and the clock that times the
// finger's samples.
class SwipeScroller : public TouchEvents
{
    Q_OBJECT
public:
    enum Mode {
        Undecided = 0, // the finger is down, neither moved far nor held long
        Swiping = 1,
        Mouse = 2,     // the touch is replayed as mouse events
        LongPress = 3, // the context menu opened; the rest of the touch is ignored
    };
    Q_ENUM(Mode)

    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    // Item views scroll per pixel from now on; the viewport takes touch.
    explicit SwipeScroller(QAbstractScrollArea *area);
    ~SwipeScroller() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Ends the coasting and forgets all velocity and momentum.
    void stopCoasting();
    bool isCoasting() const;

    Mode mode() const { return m_mode; }
    // Pixels per second along x and y, in the direction the finger moves.
    QPointF velocity() const { return m_velocity; }
    // What a catching swipe carries over from the flick it caught.
    QPointF momentum() const { return m_momentum; }
    bool isVerticalOnly() const { return m_verticalOnly; }
    bool isHorizontalOnly() const { return m_horizontalOnly; }

    // How often the coasting steps. Each step moves by the velocity over the
    // nominal 16 ms, whatever the interval, so the physics stays the same.
    int tickInterval() const;
    void setTickInterval(int ms);
    // A finger held this long without moving opens the context menu; one that
    // moves after more than half of it drags as a mouse instead of swiping.
    int longPressInterval() const;
    void setLongPressInterval(int ms);
    void setClock(Clock clock);

    // One coasting step: slows down by 4 %, stops under 10 pixels per second,
    // otherwise scrolls. The tick timer calls it while the content coasts.
    void onKineticTick();

private:
    bool handleTouch(QTouchEvent *event);
    void replayAsMouse(QTouchEvent *event);
    void onLongPress();
    void startSwipe(const QPoint &pos);
    void moveSample(const QPoint &pos);
    void updateAxisLock(const QPoint &pos);
    void scrollBy(const QPoint &step);
    void release();
    qint64 now() const { return m_clock(); }

    std::unique_ptr<TouchToMouse> m_mouseReplay;
    QAbstractScrollArea *m_area;
    QWidget *m_viewport;
    bool m_tracking = false;
    QPoint m_lastPos;
    QPoint m_pressPos;
    bool m_firstSample = false;
    QTimer *m_kineticTimer;
    Clock m_clock;
    // Clock readings; -1 while not running.
    qint64 m_sampleStart = -1;  // the previous move sample
    qint64 m_releaseStart = -1; // the release that started the coasting
    qint64 m_longPressStart = -1;
    // From that release to the start of the current swipe.
    qint64 m_sincePreviousRelease = 1100;
    QPointF m_velocity;
    QPointF m_momentum;
    QPointF m_releaseVelocity;
    bool m_axisDecided = false;
    bool m_verticalOnly = false;
    bool m_horizontalOnly = false;
    Mode m_mode = Undecided;
    QTimer *m_longPressTimer;
    QPointF m_touchStart;
    // The current swipe caught coasting content, and the finger has not yet
    // moved beyond the drag distance from where it landed.
    bool m_caughtStill = false;
};
