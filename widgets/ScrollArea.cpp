#include "widgets/ScrollArea.h"

#include <QMouseEvent>
#include <QScrollBar>

ScrollArea::ScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
}

void ScrollArea::setFitWidth(bool fit)
{
    if (fit == m_fitWidth)
        return;
    m_fitWidth = fit;
    if (!fit)
        return;
    setWidgetResizable(true);
    if (QWidget *content = widget()) {
        content->setSizePolicy(QSizePolicy(QSizePolicy::Ignored, content->sizePolicy().verticalPolicy()));
        setMinimumWidth(content->minimumSizeHint().width() + 12);
    }
}

void ScrollArea::mousePressEvent(QMouseEvent *event)
{
    QScrollArea::mousePressEvent(event);
    if (!m_dragScroll)
        return;
    m_pressPos = event->pos();
    m_pressValue = verticalScrollBar()->value();
}

void ScrollArea::mouseMoveEvent(QMouseEvent *event)
{
    QScrollArea::mouseMoveEvent(event);
    if (!m_dragScroll || m_pressPos.isNull())
        return;
    const int travel = sizeHint().height() - height();
    // Content no taller than the area: nothing to scroll, and no division by zero.
    if (travel == 0)
        return;
    const int dy = event->pos().y() - m_pressPos.y();
    QScrollBar *bar = verticalScrollBar();
    const int step = int(double(dy) / travel * (bar->maximum() - bar->minimum()));
    bar->setValue(m_pressValue - step);
}

void ScrollArea::mouseReleaseEvent(QMouseEvent *event)
{
    QScrollArea::mouseReleaseEvent(event);
    if (m_dragScroll)
        m_pressPos = QPoint();
}
