#pragma once

#include "visualizer/ARenderer.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGLWidget>
#include <QOpenGLWidget>

#include <type_traits>

// The two GL widget back ends of the 3D view, chosen by a setting: both hand
// their GL initialisation, resizing and painting to the renderer, so the
// picture is the same.
//
// QGLWidget paints in its paint event: the renderer's painter ends the frame
// and swaps the buffers, so the base class's own painting (which would swap
// a second time) is not used. QOpenGLWidget paints into its framebuffer
// object inside paintGL(), where the widget resolves the samples and hands
// the image to the window; the renderer runs there.
template<typename Base>
class BaseGLWidget : public Base
{
public:
    using Base::Base;

    void setRenderer(ARenderer *renderer) { m_renderer = renderer; }
    ARenderer *renderer() const { return m_renderer; }

protected:
    // A repaint costs the GUI thread more than the frame in it (the widget's
    // own handling, the buttons over the view): the renderer is told the
    // whole of it. A paint inside an update request counts once.
    bool event(QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (!m_renderer || m_inRepaint || (type != QEvent::UpdateRequest && type != QEvent::Paint))
            return Base::event(event);
        m_inRepaint = true;
        QElapsedTimer clock;
        clock.start();
        const bool done = Base::event(event);
        m_inRepaint = false;
        m_renderer->repaintDone(double(clock.nsecsElapsed()) / 1e6);
        return done;
    }

    void initializeGL() override
    {
        if (m_renderer)
            m_renderer->initializeGL();
    }
    void resizeGL(int width, int height) override
    {
        if (m_renderer)
            m_renderer->resizeGL(width, height);
    }
    void paintGL() override
    {
        if constexpr (std::is_base_of_v<QOpenGLWidget, Base>) {
            if (m_renderer)
                m_renderer->paintGL();
        }
    }
    void paintEvent(QPaintEvent *event) override
    {
        if constexpr (std::is_base_of_v<QOpenGLWidget, Base>) {
            Base::paintEvent(event);
        } else {
            if (m_renderer)
                m_renderer->paintGL();
        }
    }

private:
    ARenderer *m_renderer = nullptr;
    bool m_inRepaint = false;
};

class OpenGLWidget : public BaseGLWidget<QOpenGLWidget>
{
    Q_OBJECT
public:
    explicit OpenGLWidget(QWidget *parent = nullptr) : BaseGLWidget<QOpenGLWidget>(parent) {}
};

class GLWidget : public BaseGLWidget<QGLWidget>
{
    Q_OBJECT
public:
    // Every frame covers the whole view (the scene, or the scene kept from
    // the last one), or paints only where texts change over the last frame
    // kept in the back buffer: the painter does not clear the buffer to the
    // widget's background first.
    explicit GLWidget(QWidget *parent = nullptr)
        : BaseGLWidget<QGLWidget>(windowFormat(), parent, nullptr, Qt::WindowFlags())
    {
        setAutoFillBackground(false);
    }

    // The default format without its samples. The renderer draws the scene
    // with the default format's samples into a target of its own and puts
    // the resolved picture into the window; a window with samples would only
    // make every frame resolve them again, the frames that change a text
    // alone (several a second while a program streams) included, and on a
    // software renderer that is most of such a frame's cost.
    static QGLFormat windowFormat()
    {
        QGLFormat format = QGLFormat::defaultFormat();
        format.setSampleBuffers(false);
        return format;
    }
    // The renderer shows some frames without a swap.
    using QGLWidget::setAutoBufferSwap;
};
