#include "visualizer/Renderer.h"

#include <QGLFormat>
#include <QSurfaceFormat>

void Renderer::setDefaultFormat(int swapInterval)
{
    QGLFormat format = QGLFormat::defaultFormat();
    format.setSampleBuffers(true);
    format.setSamples(8);
    format.setSwapInterval(swapInterval);
    QGLFormat::setDefaultFormat(format);
    QSurfaceFormat::setDefaultFormat(QGLFormat::toSurfaceFormat(format));
}
