// The 3D view on the software renderer: the time of a frame with a toolpath of
// 100,000 and of 1,000,000 line segments in both GL widget back ends (the
// first frame uploads the vertices, the later ones only draw), and the CPU
// the view takes while nothing changes at the default frame rate, empty and
// with the 100,000-segment toolpath; last, what a frame that only changes a
// text over the view costs beside one that draws the scene again, in the
// CPU of the GUI thread and of all the process's threads (the renderer's
// own rasterise), with the program's GL format and without its samples.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" env LIBGL_ALWAYS_SOFTWARE=1 build/bench/bench_visualizer
#include "visualizer/GLWidgets.h"
#include "visualizer/Renderer.h"
#include "visualizer/ShaderDrawable.h"
#include "visualizer/TextOverlay.h"

#include <QApplication>
#include <QGLFormat>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <time.h>

namespace {

// A random walk of short moves in a 300 x 200 x 20 box, as a toolpath looks.
class Toolpath : public ShaderDrawable
{
public:
    explicit Toolpath(int segments)
    {
        setGenerator([segments](Vertexes &v) {
            std::mt19937 random(7);
            std::uniform_real_distribution<float> step(-1.5f, 1.5f);
            v.lines.clear();
            v.lines.reserve(2 * segments);
            Vector3D p(150, 100, 0);
            const Vector3D cut(0.76f, 0.76f, 0.76f), rapid(1, 0, 0);
            for (int i = 0; i < segments; ++i) {
                Vector3D q = p + Vector3D(step(random), step(random), step(random) * 0.1f);
                for (int axis = 0; axis < 3; ++axis)
                    q[axis] = qBound(0.0f, q[axis], axis == 0 ? 300.0f : axis == 1 ? 200.0f : 20.0f);
                const Vector3D &colour = i % 50 == 0 ? rapid : cut;
                v.lines << VertexData(p, colour) << VertexData(q, colour);
                p = q;
            }
        });
    }
    BoundingBox localBounds() override { return BoundingBox(Vector3D(0, 0, 0), Vector3D(300, 200, 20)); }
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A view as the program builds it: renderer, GL widget and overlay, with the
// default settings of the view.
struct View
{
    explicit View(bool deprecated)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        renderer = new Renderer(&window);
        if (deprecated) {
            auto *w = new GLWidget(&window);
            w->setRenderer(renderer);
            widget = w;
        } else {
            auto *w = new OpenGLWidget(&window);
            w->setRenderer(renderer);
            widget = w;
        }
        layout->addWidget(widget);
        renderer->setWidget(widget);
        renderer->setAntialiasing(true);
        renderer->setMultisampling(true);
        renderer->setDepthTest(true);
        renderer->setBackgroundColor(QColor(0x31, 0x36, 0x3b));
        overlay = new TextOverlay(renderer, &window);
        overlay->setTextColor(Qt::white);
        window.resize(1024, 768);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            std::fprintf(stderr, "the view was not shown: no display?\n");
    }

    // One frame painted and finished by the GL implementation.
    void frame()
    {
        widget->repaint();
        if (auto *w = qobject_cast<QOpenGLWidget *>(widget))
            w->makeCurrent();
        else
            static_cast<QGLWidget *>(widget)->makeCurrent();
        QOpenGLContext::currentContext()->functions()->glFinish();
    }

    QWidget window;
    Renderer *renderer = nullptr;
    QWidget *widget = nullptr;
    TextOverlay *overlay = nullptr;
};

void frameTimes(bool deprecated, int segments, int frames)
{
    View view(deprecated);
    Toolpath toolpath(segments);
    view.renderer->addDrawable(&toolpath);
    view.renderer->addDrawable(view.overlay);
    view.renderer->setPerspective(true);
    view.renderer->fitTo(&toolpath);
    view.renderer->setRotation({45.0, 45.0});
    view.renderer->updateView();

    QElapsedTimer timer;
    timer.start();
    view.frame();
    const double first = timer.nsecsElapsed() / 1e6;
    timer.restart();
    for (int i = 0; i < frames; ++i)
        view.frame();
    const double steady = timer.nsecsElapsed() / 1e6 / frames;
    std::printf("%-14s %9d segments: first frame %8.1f ms, then %8.1f ms per frame (%5.1f per second), %d vertices\n",
                deprecated ? "QGLWidget" : "QOpenGLWidget", segments, first, steady, 1000.0 / steady,
                view.renderer->verticesDrawn());
}

void idleCpu(bool deprecated, int segments, int seconds)
{
    View view(deprecated);
    Toolpath toolpath(segments);
    if (segments > 0) {
        view.renderer->addDrawable(&toolpath);
        view.renderer->fitTo(&toolpath);
    } else {
        view.renderer->fitTo(nullptr);
    }
    view.renderer->addDrawable(view.overlay);
    view.renderer->setFps(Renderer::defaultFps);
    view.renderer->setUpdatesEnabled(true);
    // Settle: the first frames upload and the rate counter starts.
    QTest::qWait(1500);
    const double cpu0 = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    QTest::qWait(seconds * 1000);
    const double wall = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpu0;
    std::printf("%-14s idle, %7d segments, %d fps target: %5.1f %% of one core, %d frames per second drawn\n",
                deprecated ? "QGLWidget" : "QOpenGLWidget", segments, Renderer::defaultFps, 100.0 * cpu / wall,
                view.renderer->measuredFps());
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The default back end (QGLWidget), whose frames end in the paint event.
void textFrameCost(int segments, int frames, const char *format)
{
    View view(true);
    Toolpath toolpath(segments);
    view.renderer->addDrawable(&toolpath);
    view.renderer->addDrawable(view.overlay);
    view.renderer->fitTo(&toolpath);
    view.overlay->setElapsed(4000);
    view.overlay->setEstimate(400000);
    view.overlay->setProgressTotal(1000000);
    for (int i = 0; i < 3; ++i)
        view.frame();
    const auto measure = [&](bool text) {
        const Renderer::FrameStatistics before = view.renderer->frameStatistics();
        const double all0 = cpuSeconds();
        const double own0 = threadCpuSeconds();
        for (int i = 0; i < frames; ++i) {
            if (text)
                view.overlay->setBufferLine(QStringLiteral("Buffer: %1 / %2 / 0").arg(100 + i).arg(i % 7));
            else
                toolpath.update();
            view.frame();
        }
        const Renderer::FrameStatistics &after = view.renderer->frameStatistics();
        const int drawn = text ? after.textFrames - before.textFrames : after.frames - before.frames;
        std::printf("QGLWidget, %-17s %s frame: %6.2f ms CPU of all threads, %6.2f of the GUI thread (%d of %d "
                    "drawn so)\n",
                    format, text ? "text " : "scene", (cpuSeconds() - all0) * 1e3 / frames,
                    (threadCpuSeconds() - own0) * 1e3 / frames, drawn, frames);
    };
    measure(true);
    measure(false);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    setDefaultGLFormat(0);
    for (bool deprecated : {true, false}) {
        frameTimes(deprecated, 100000, 20);
        frameTimes(deprecated, 1000000, 5);
    }
    for (bool deprecated : {true, false}) {
        idleCpu(deprecated, 0, 5);
        idleCpu(deprecated, 100000, 5);
    }
    textFrameCost(100000, 50, "program's format");
    // The same window without samples.
    QGLFormat format = QGLFormat::defaultFormat();
    format.setSampleBuffers(false);
    format.setSamples(0);
    QGLFormat::setDefaultFormat(format);
    textFrameCost(100000, 50, "no samples");
    return 0;
}
