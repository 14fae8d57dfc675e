#pragma once

#include "visualizer/GLWidgets.h"
#include "visualizer/Renderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

// A renderer in one of the two GL widget back ends, shown in a window of a
// fixed size, with the frame read back from the GL framebuffer.
class GLView
{
public:
    GLView(bool deprecatedWidget, const QSize &size = QSize(400, 300))
        : window(std::make_unique<QWidget>())
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        renderer = new Renderer(window.get());
        if (deprecatedWidget) {
            auto *w = new GLWidget(window.get());
            w->setRenderer(renderer);
            widget = w;
        } else {
            auto *w = new OpenGLWidget(window.get());
            w->setRenderer(renderer);
            widget = w;
        }
        layout->addWidget(widget);
        renderer->setWidget(widget);
        window->resize(size);
    }

    // Shows the window and waits until the platform has mapped it (which
    // also makes the GL context and sizes the view).
    bool show()
    {
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Paints one frame now and reads it back.
    QImage frame() { return frameOf(widget); }

    // The same for the GL widget of either back end.
    static QImage frameOf(QWidget *glWidget)
    {
        if (auto *w = qobject_cast<QOpenGLWidget *>(glWidget))
            return w->grabFramebuffer();
        auto *w = static_cast<QGLWidget *>(glWidget);
        w->repaint();
        return w->grabFrameBuffer();
    }

    // Keeps the picture for a person to look at, beside the test program.
    static void save(const QImage &image, const QString &name)
    {
        QDir dir(QCoreApplication::applicationDirPath());
        dir.mkpath(QStringLiteral("screenshots"));
        image.save(dir.filePath(QStringLiteral("screenshots/%1.png").arg(name)));
    }

    std::unique_ptr<QWidget> window;
    Renderer *renderer = nullptr;
    QWidget *widget = nullptr;
};
