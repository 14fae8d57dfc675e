/*
 * Holds the widget through a QPointer: once Qt has destroyed it, the size reads as zero and a
 * repaint request does nothing.
 */
#include "visualizer/ARenderer.h"

#include <QWidget>

ARenderer::ARenderer() = default;

ARenderer::~ARenderer() = default;

void ARenderer::setWidget(QWidget *widget)
{
    m_widget = widget;
    setGestureWidget(widget);
}

QPaintDevice *ARenderer::paintDevice() const
{
    return m_widget.data();
}

int ARenderer::width() const
{
    return m_widget ? m_widget->width() : 0;
}

int ARenderer::height() const
{
    return m_widget ? m_widget->height() : 0;
}

void ARenderer::updateWidget()
{
    if (m_widget)
        m_widget->update();
}
