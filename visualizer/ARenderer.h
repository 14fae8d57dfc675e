#pragma once

#include "visualizer/RendererGestures.h"

#include <QPointer>
#include <QWidget>

class QPaintDevice;

// All that the two GL widget back ends know of the renderer: they forward
// their GL initialisation, resizing and painting to it. The widget is also
// the one whose mouse, wheel and touch events steer the camera.
class ARenderer : public RendererGestures
{
public:
    ARenderer();
    ~ARenderer() override = 0;

    // Stores the widget and moves the gesture filter to it.
    void setWidget(QWidget *widget);
    QWidget *widget() const { return m_widget; }
    QPaintDevice *paintDevice() const;
    int width() const;
    int height() const;
    // Schedules a repaint of the widget.
    void updateWidget();

    virtual void initializeGL() = 0;
    virtual void resizeGL(int width, int height) = 0;
    virtual void paintGL() = 0;
    // The widget handled a repaint (its update request or paint event,
    // frames and whatever it painted around them) in that many ms.
    virtual void repaintDone(double ms) { Q_UNUSED(ms) }

private:
    QPointer<QWidget> m_widget;
};
