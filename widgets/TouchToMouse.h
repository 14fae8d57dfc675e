#pragma once

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QPointF>
#include <QPointer>

class QTouchEvent;
class QWidget;
class QWindow;
class TouchEvents;

// Turns one single-finger touch sequence on a window into the mouse events a
// click, a double click or a drag would give: a press (preceded by a move
// without buttons) at the touch begin, moves while the finger moves, and a
// release at the end. Two touch begins within the double-click interval give
// a press and a double click. The events are marked as synthesized by the
// application and sent synchronously to the window, which hands them to the
// widget under the position like any mouse event.
//
// In queued mode the events wait until flush() (or are dropped by
// clearPending()), so that an owner can decide afterwards whether a touch was
// a tap at all.
class TouchToMouse
{
public:
    struct PendingEvent
    {
        QEvent::Type type = QEvent::None;
        QPointF windowPos;
        QPointer<QWindow> window;
        Qt::KeyboardModifiers modifiers;
    };

    // Without a tracker the emulator makes its own and owns it.
    explicit TouchToMouse(TouchEvents *tracker = nullptr);
    TouchToMouse(const TouchToMouse &) = delete;
    TouchToMouse &operator=(const TouchToMouse &) = delete;
    ~TouchToMouse();

    void setQueued(bool queued) { m_queued = queued; }
    bool isQueued() const { return m_queued; }

    // Whether the event (a touch begin, update or end delivered to the
    // receiver, a widget or a window) was turned into mouse events. A press or
    // move while several fingers touch gives nothing; the release at the end
    // always comes, at the last single-finger position.
    bool handleTouch(QObject *receiver, QEvent *event);

    // Queued mode: sends the pending events in order and forgets them.
    void flush();
    void clearPending() { m_pendingEvents.clear(); }
    bool hasPendingDoubleClick() const;

private:
    bool emitMouse(QEvent::Type type, QTouchEvent *event);
    static void send(const PendingEvent &event);

    QList<PendingEvent> m_pendingEvents;
    QPointer<QWidget> m_touchWidget;
    QPointer<QWindow> m_touchWindow;
    TouchEvents *m_tracker;
    bool m_ownsTracker;
    QElapsedTimer m_lastPress;
    QPointF m_lastPos;
    bool m_queued = false;
};
