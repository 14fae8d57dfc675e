/*
 * Paints a second mark on an ordinary slider and shows that mark's value as a tool tip under the
 * mouse. Painting and hit test both take the place from indicatorRect(), so they agree. While the
 * indicator equals the slider's own value, neither mark nor tip appears.
 */
#include "widgets/Slider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolTip>

Slider::Slider(QWidget *parent)
    : QSlider(parent)
{
    // Without a button held, moves arrive only with tracking on; the tool tip needs them.
    setAttribute(Qt::WA_MouseTracking);
}

void Slider::setIndicatorValue(int value)
{
    if (value == m_indicatorValue)
        return;
    m_indicatorValue = value;
    repaint();
}

QRect Slider::indicatorRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The style then places a handle for this value, with the slider's own range and orientation.
    option.sliderPosition = m_indicatorValue;
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const QPoint centre = handle.center();
    // QRect's centre rounds down, hence the - 1: width 16 around x = 100 spans 93 to 108, whose
    // centre is 100 again.
    return QRect(centre.x() - (m_indicatorSize.width() - 1) / 2, centre.y() - (m_indicatorSize.height() - 1) / 2,
                 m_indicatorSize.width(), m_indicatorSize.height());
}

void Slider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    if (m_indicatorValue == value())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(indicatorRect(), m_indicator);
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_indicatorValue == value())
        QToolTip::showText(event->globalPos(), QString(), this);
    else if (indicatorRect().contains(event->pos()))
        QToolTip::showText(event->globalPos(), QString::number(m_scale * m_indicatorValue), this);
    else
        QToolTip::showText(event->globalPos(), QString(), this);
    QSlider::mouseMoveEvent(event);
}

void Slider::leaveEvent(QEvent *event)
{
    QToolTip::hideText();
    QSlider::leaveEvent(event);
}
