#pragma once

#include <QPointF>

class QWidget;

// The orbit camera's view state and the gestures that change it: drag to
// rotate, right-drag (or Shift with the middle button) to pan, the wheel and
// a two-finger pinch to zoom about the pointer, one finger to rotate. The
// state lives in an event filter installed on the GL widget; the renderer
// learns of every change through the three hooks.
//
// Rotation is pitch (degrees, 90 looks straight down) and yaw (degrees, kept
// in 0..360 by the gestures); pan is in fractions of the widget's width and
// height; zoom stays within 0.1..10, and a step that would leave that range
// is dropped whole.
class RendererGestures
{
public:
    struct Rotation
    {
        double pitch = 90.0;
        double yaw = 0.0;
    };

    RendererGestures();
    RendererGestures(const RendererGestures &) = delete;
    RendererGestures &operator=(const RendererGestures &) = delete;
    virtual ~RendererGestures();

    // After the zoom changed (and with it the pan).
    virtual void onZoomChanged() {}
    virtual void onPanChanged() {}
    virtual void onRotationChanged() {}

    Rotation rotation() const;
    // Stores the rotation without calling a hook (animations drive it).
    void setRotation(const Rotation &rotation);
    QPointF pan() const;
    double zoom() const;
    void resetZoomAndPan();
    // Stores the pan without calling a hook (a fit places the scene with it).
    void setPan(const QPointF &pan);

    static constexpr double minZoom = 0.1;
    static constexpr double maxZoom = 10.0;

protected:
    // Moves the gesture filter to the widget (null: none); the state stays.
    void setGestureWidget(QWidget *widget);

private:
    class Impl;
    Impl *m_impl;
};
