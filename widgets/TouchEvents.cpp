/*
 * Keeps the list of fingers currently down, taken from each touch event passed to update(). All
 * replacements go through setPoints(), which calls the subclass hook when the number of points
 * changes.
 */
#include "widgets/TouchEvents.h"

#include <QWidget>

TouchEvents::TouchEvents(QObject *parent)
    : QObject(parent)
{
}

const TouchEvents::Points &TouchEvents::update(QTouchEvent *event)
{
    // Emptying first lets a subclass notice a new sequence even if the last one never ended: with
    // one finger before and after, the count goes 1, 0, 1 instead of staying at 1.
    if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchEnd)
        setPoints(Points());
    Points held;
    const Points &all = event->touchPoints();
    for (const QTouchEvent::TouchPoint &point : all) {
        if (point.state() != Qt::TouchPointReleased)
            held.append(point);
    }
    setPoints(held);
    return m_touchPoints;
}

QPointF TouchEvents::touchPointsCenter(const Points &points)
{
    return (points.at(0).pos() + points.at(1).pos()) / 2.0;
}

QWidget *TouchEvents::childAtTouch(QWidget *watched) const
{
    if (!watched || m_touchPoints.size() != 1)
        return nullptr;
    const QPoint local = watched->mapFromGlobal(m_touchPoints.first().screenPos().toPoint());
    return watched->childAt(local);
}

void TouchEvents::setPoints(const Points &points)
{
    const bool countChanged = points.size() != m_touchPoints.size();
    // Stored before the hook runs, because the hook reads the new list through points().
    m_touchPoints = points;
    if (countChanged)
        touchCountChanged();
}
