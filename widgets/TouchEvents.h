#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QTouchEvent>

class QWidget;

// The touch points of the running touch sequence, for the handlers that turn
// touches into gestures (the 3D view, swipe scrolling, the touch-to-mouse
// emulation). A subclass learns through touchCountChanged() when fingers are
// added or lifted, which is where a gesture takes its starting state.
class TouchEvents : public QObject
{
    Q_OBJECT
public:
    using Points = QList<QTouchEvent::TouchPoint>;

    explicit TouchEvents(QObject *parent = nullptr);

    // Takes the points of a touch event: a begin or an end first empties the
    // list, then the list becomes the event's points that are not released.
    // Each replacement that changes the number of points calls
    // touchCountChanged(), so one finger down calls it once, and an end calls
    // it once when fingers were held.
    const Points &update(QTouchEvent *event);

    const Points &points() const { return m_touchPoints; }
    int count() const { return m_touchPoints.size(); }

    // The midpoint of the first two points; the list must hold two at least.
    static QPointF touchPointsCenter(const Points &points);

    // For a handler watching one widget: the child of the widget under the
    // single current touch point. Null when the widget is gone, when the
    // sequence does not hold exactly one point, or when no child lies there.
    QWidget *childAtTouch(QWidget *watched) const;

protected:
    // After the number of points changed; points() holds the new list.
    virtual void touchCountChanged() {}

private:
    void setPoints(const Points &points);

    Points m_touchPoints;
};
