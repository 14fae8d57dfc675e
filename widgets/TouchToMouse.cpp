/*
 * Translates touch events into mouse events for the window under the touch. handleTouch() fixes
 * the target at the begin and picks the mouse event type, emitMouse() updates the tracker and
 * works out the position, and send() delivers at once, or later from flush() in queued mode.
 * Update and end rely on the window stored at the begin and do nothing without it.
 */
#include "widgets/TouchToMouse.h"

#include "widgets/TouchEvents.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>
#include <QWidget>
#include <QWindow>

// A tracker passed in stays the caller's and must outlive this object; the destructor deletes only
// one made here.
TouchToMouse::TouchToMouse(TouchEvents *tracker)
    : m_tracker(tracker ? tracker : new TouchEvents())
    , m_ownsTracker(!tracker)
{
}

TouchToMouse::~TouchToMouse()
{
    if (m_ownsTracker)
        delete m_tracker;
}

bool TouchToMouse::handleTouch(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin: {
        m_touchWidget = receiver && receiver->isWidgetType() ? static_cast<QWidget *>(receiver) : nullptr;
        if (m_touchWidget)
            m_touchWindow = m_touchWidget->window()->windowHandle();
        else
            m_touchWindow = receiver && receiver->isWindowType() ? static_cast<QWindow *>(receiver) : nullptr;
        // A widget whose top-level window has no native window yet gives no target either, and the
        // whole sequence is then ignored.
        if (!m_touchWindow) {
            m_touchWidget = nullptr;
            return false;
        }
        auto *touch = static_cast<QTouchEvent *>(event);
        // With an interval of 400 ms, taps at 0, 200 and 350 ms give a press, then a press with a
        // double click, then a plain press again, since the second tap invalidates the timer.
        if (m_lastPress.isValid() && m_lastPress.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
            // A third quick tap starts anew with a plain press.
            m_lastPress.invalidate();
            if (!emitMouse(QEvent::MouseButtonPress, touch))
                return false;
            emitMouse(QEvent::MouseButtonDblClick, touch);
            return true;
        }
        m_lastPress.start();
        return emitMouse(QEvent::MouseButtonPress, touch);
    }
    case QEvent::TouchUpdate:
        if (!m_touchWindow)
            return false;
        emitMouse(QEvent::MouseMove, static_cast<QTouchEvent *>(event));
        return true;
    case QEvent::TouchEnd:
        if (!m_touchWindow)
            return false;
        // Sent before the window is cleared, because emitMouse() copies the target from
        // m_touchWindow.
        emitMouse(QEvent::MouseButtonRelease, static_cast<QTouchEvent *>(event));
        m_touchWindow = nullptr;
        m_touchWidget = nullptr;
        return true;
    default:
        return false;
    }
}

bool TouchToMouse::emitMouse(QEvent::Type type, QTouchEvent *event)
{
    m_tracker->update(event);
    // At the end of a touch the tracker holds no points, so the release uses the position
    // remembered here from the last event with exactly one finger.
    if (m_tracker->count() == 1)
        m_lastPos = m_tracker->points().first().pos();
    if (type != QEvent::MouseButtonRelease && m_tracker->count() != 1)
        return false;

    PendingEvent pending;
    pending.type = type;
    pending.window = m_touchWindow;
    pending.modifiers = event->modifiers();
    // Touch positions are relative to the receiver. For a widget they go through global
    // coordinates into those of its window, which is what send() expects.
    if (m_touchWidget && m_touchWindow)
        pending.windowPos = m_touchWindow->mapFromGlobal(m_touchWidget->mapToGlobal(m_lastPos.toPoint()));
    else
        pending.windowPos = m_lastPos;
    if (m_queued)
        m_pendingEvents.append(pending);
    else
        send(pending);
    return true;
}

void TouchToMouse::flush()
{
    if (!m_queued)
        return;
    // Copied and cleared before sending: delivery runs handlers at once, and events they queue
    // must not change the list being walked.
    const QList<PendingEvent> events = m_pendingEvents;
    m_pendingEvents.clear();
    for (const PendingEvent &event : events)
        send(event);
}

bool TouchToMouse::hasPendingDoubleClick() const
{
    for (const PendingEvent &event : m_pendingEvents) {
        if (event.type == QEvent::MouseButtonDblClick)
            return true;
    }
    return false;
}

void TouchToMouse::send(const PendingEvent &pending)
{
    QWindow *window = pending.window;
    if (!window)
        return;
    const QPointF screenPos = window->mapToGlobal(pending.windowPos.toPoint());
    if (pending.type == QEvent::MouseButtonPress) {
        // Widgets see the pointer arrive before it presses, as with a mouse.
        QMouseEvent hover(QEvent::MouseMove, pending.windowPos, pending.windowPos, screenPos, Qt::NoButton,
                          Qt::NoButton, pending.modifiers, Qt::MouseEventSynthesizedByApplication);
        QCoreApplication::sendEvent(window, &hover);
        // The handlers of the hover move may have destroyed the window, so the weak pointer is
        // asked again before the press.
        if (!pending.window)
            return;
    }
    // As Qt expects, a move names no causing button but reports the left one as held, while a
    // release names the left button and reports none as held.
    const Qt::MouseButton button = pending.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = pending.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent mouse(pending.type, pending.windowPos, pending.windowPos, screenPos, button, buttons,
                      pending.modifiers, Qt::MouseEventSynthesizedByApplication);
    QCoreApplication::sendEvent(window, &mouse);
}
