#include "widgets/ScrollArea.h"

#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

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
        m_fitMinimum = content->minimumSizeHint().width() + 12;
        setMinimumWidth(m_fitMinimum);
    }
    // The bar comes and goes with the area's height; while it shows, the
    // area asks for its width beside the content's, so that it never
    // narrows the content below what that needs.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this]() { fitBar(); }, Qt::UniqueConnection);
}

void ScrollArea::fitBar()
{
    const QWidget *content = widget();
    if (!m_fitWidth || !content)
        return;
    const QScrollBar *bar = verticalScrollBar();
    const bool shown = verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && bar->maximum() > bar->minimum();
    setMinimumWidth(shown ? std::max(m_fitMinimum, content->minimumSizeHint().width() + 12 + bar->sizeHint().width())
                          : m_fitMinimum);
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
