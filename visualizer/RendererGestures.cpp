/*
 * Turns mouse, wheel and touch input on a watched widget into a rotation, a pan and a zoom, and
 * calls the owner's change callbacks as they move. Events arrive through an event filter. A press
 * or a change in the number of fingers records anchors, and later moves are computed from those
 * anchors rather than added up step by step. Zoom alone is multiplied up event by event, and it
 * shifts the pan along with it.
 */
#include "visualizer/RendererGestures.h"

#include "core/Format.h"
#include "widgets/TouchEvents.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTouchEvent>
#include <QVector2D>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

class RendererGestures::Impl : public TouchEvents
{
public:
    explicit Impl(RendererGestures *owner) : m_owner(owner) {}

    // Null detaches. The old widget loses the filter before the new one gets it, and Qt delivers
    // touch events only to a widget with the attribute set here.
    void setWidget(QWidget *widget)
    {
        if (widget == m_widget)
            return;
        if (m_widget)
            m_widget->removeEventFilter(this);
        m_widget = widget;
        if (m_widget) {
            m_widget->installEventFilter(this);
            m_widget->setAttribute(Qt::WA_AcceptTouchEvents);
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override;

    RendererGestures *m_owner;
    QPointer<QWidget> m_widget;
    Rotation m_rotation;
    // In fractions of the widget's size, not pixels: x falls as the scene is dragged right, y
    // grows as it is dragged down.
    QPointF m_pan;
    Rotation m_pressRotation;
    QPointF m_pressPosition;
    QPointF m_pressPan;
    QPointF m_panPressPosition;
    double m_zoom = 1.0;

protected:
    void touchCountChanged() override
    {
        // Anchors afresh, so that lifting one of two fingers goes on rotating from the finger
        // left, without a jump.
        if (count() == 1) {
            m_pressRotation = m_rotation;
            m_pressPosition = points().first().pos();
        } else if (count() == 2) {
            m_pressPan = m_pan;
            m_panPressPosition = touchPointsCenter(points());
        }
    }

private:
    // Needs a widget; the gesture code runs only from eventFilter(), after the watched object has
    // matched it.
    double width() const { return m_widget->width(); }
    double height() const { return m_widget->height(); }

    static QPointF wholePixel(const QPointF &p) { return QPointF(qRound(p.x()), qRound(p.y())); }

    void press(const QPointF &position)
    {
        m_pressRotation = m_rotation;
        m_pressPosition = m_panPressPosition = position;
        m_pressPan = m_pan;
    }

    // Half a degree per pixel.
    void rotateTo(const QPointF &position)
    {
        m_rotation.yaw = normalizeAngle(m_pressRotation.yaw - (position.x() - m_pressPosition.x()) * 0.5);
        // A press at pitch 80 dragged down 40 pixels gives 100, held at 90; since the anchor
        // stays, the pitch falls again only after 20 pixels back.
        m_rotation.pitch = std::clamp(m_pressRotation.pitch + (position.y() - m_pressPosition.y()) * 0.5, -90.0, 90.0);
        m_owner->onRotationChanged();
    }

    void panTo(const QPointF &position)
    {
        m_pan.setX(m_pressPan.x() - (position.x() - m_panPressPosition.x()) / width());
        m_pan.setY(m_pressPan.y() + (position.y() - m_panPressPosition.y()) / height());
        m_owner->onPanChanged();
    }

    // Keeps the scene point under the position in place.
    void zoomAbout(const QPointF &position, float ratio)
    {
        const float g = 1.0f - ratio;
        // With no pan, a 1.1 step at the right edge gives -(0 + 1 - 0.5) * -0.1 = 0.05.
        const double dx = -(m_pan.x() + position.x() / width() - 0.5) * g;
        const double dy = (position.y() / height() - 0.5 - m_pan.y()) * g;
        m_pan += QPointF(dx, dy);
        // The anchor moves too, otherwise the next panTo(), which touch() calls straight
        // afterwards, would undo the shift.
        m_pressPan += QPointF(dx, dy);
        m_zoom *= ratio;
        // The pan has changed as well, but onPanChanged() is not called: the zoom handler has to
        // take up both.
        m_owner->onZoomChanged();
    }

    void mouseMove(QMouseEvent *event)
    {
        const QPointF position = wholePixel(event->localPos());
        const Qt::MouseButtons buttons = event->buttons();
        const bool left = buttons & Qt::LeftButton;
        const bool middle = buttons & Qt::MiddleButton;
        const bool right = buttons & Qt::RightButton;
        const bool shift = event->modifiers() & Qt::ShiftModifier;
        // Left or middle rotates and right pans; left with right does both at once. Shift turns
        // middle alone into a pan.
        if (middle && shift && !left) {
            panTo(position);
        } else if (left || middle) {
            rotateTo(position);
            if (right || (middle && shift && left))
                panTo(position);
        } else if (right) {
            panTo(position);
        }
    }

    void wheel(QWheelEvent *event)
    {
        const int delta = event->angleDelta().y();
        if (delta == 0)
            return;
        // One step per event, whatever the size of the delta.
        const float ratio = delta < 0 ? 1.0f / 1.1f : 1.1f;
        const double zoom = m_zoom * ratio;
        // A step that would leave the range is dropped whole, not cut to the limit.
        if (zoom < minZoom || zoom > maxZoom)
            return;
        zoomAbout(event->position(), ratio);
    }

    // Whether the event is consumed.
    bool touch(QTouchEvent *event)
    {
        update(event);
        const QEvent::Type type = event->type();
        if (count() == 2 && type == QEvent::TouchUpdate) {
            const QTouchEvent::TouchPoint &a = points().at(0);
            const QTouchEvent::TouchPoint &b = points().at(1);
            // Relative to the previous event, unlike the pan, so the ratios multiply up.
            const float ratio = QVector2D(a.pos() - b.pos()).length() / QVector2D(a.lastPos() - b.lastPos()).length();
            const QPointF centre = touchPointsCenter(points());
            const double zoom = m_zoom * ratio;
            if (zoom >= minZoom && zoom <= maxZoom)
                zoomAbout(centre, ratio);
            panTo(wholePixel(centre));
        } else if (count() == 1 && type == QEvent::TouchBegin) {
            // A touch on a view button belongs to the button.
            if (childAtTouch(m_widget))
                return false;
        } else if (count() == 1 && type == QEvent::TouchUpdate) {
            rotateTo(wholePixel(points().first().pos()));
        }
        event->accept();
        return true;
    }
};

bool RendererGestures::Impl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    // Mouse and wheel events still reach the widget; touches that are handled do not.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(wholePixel(static_cast<QMouseEvent *>(event)->localPos()));
        return false;
    case QEvent::MouseMove:
        mouseMove(static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::Wheel:
        wheel(static_cast<QWheelEvent *>(event));
        return false;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return touch(static_cast<QTouchEvent *>(event));
    default:
        return false;
    }
}

RendererGestures::RendererGestures()
    : m_impl(new Impl(this))
{
}

RendererGestures::~RendererGestures()
{
    // The widget is not owned; QObject's destructor takes the filter off it.
    delete m_impl;
}

RendererGestures::Rotation RendererGestures::rotation() const
{
    return m_impl->m_rotation;
}

// Calls no callback, so whoever sets the rotation must refresh what depends on it.
void RendererGestures::setRotation(const Rotation &rotation)
{
    m_impl->m_rotation = rotation;
}

QPointF RendererGestures::pan() const
{
    return m_impl->m_pan;
}

double RendererGestures::zoom() const
{
    return m_impl->m_zoom;
}

void RendererGestures::resetZoomAndPan()
{
    m_impl->m_zoom = 1.0;
    m_impl->m_pan = QPointF();
}

void RendererGestures::setPan(const QPointF &pan)
{
    m_impl->m_pan = pan;
}

void RendererGestures::setGestureWidget(QWidget *widget)
{
    m_impl->setWidget(widget);
}
