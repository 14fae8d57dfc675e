#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/GLView.h"
#include "visualizer/CompositeDrawable.h"
#include "visualizer/ShaderDrawable.h"
#include "visualizer/TextOverlay.h"

#include <QColor>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <limits>
#include <memory>

namespace {
const QColor kBackground(0x20, 0x30, 0x40);

// Lines of the test scene, in scene units of the top view (x right, y up).
const Vector3D kRedStart(-40, 20, 0), kRedEnd(40, 20, 0);
const Vector3D kDashStart(-40, -20, 0), kDashEnd(40, -20, 0);

QPoint toPixel(const Renderer *renderer, const Vector3D &p)
{
    const Vector3D w = renderer->worldToWindow().mapPoint(p);
    return QPoint(int(std::floor(w[0])), int(std::floor(w[1])));
}

bool isColor(QRgb pixel, const QColor &color, int tolerance = 8)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance
        && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

void addLine(QVector<VertexData> &lines, const Vector3D &a, const Vector3D &b, const QColor &color, int type)
{
    lines << VertexData(a, colorVector(color), a, float(type)) << VertexData(b, colorVector(color), a, float(type));
}

// The scene both back ends are compared on: a solid red line and a dashed
// green one, 3 px wide.
void setRedAndDashedLines(ShaderDrawable &scene)
{
    scene.setLineWidth(3);
    scene.setGenerator([](Vertexes &v) {
        v.lines.clear();
        addLine(v.lines, kRedStart, kRedEnd, Qt::red, DATA_TYPE_LINE);
        addLine(v.lines, kDashStart, kDashEnd, Qt::green, DATA_TYPE_DASH);
    });
}

// The look the comparisons are drawn in: the test's background, smoothed and
// multisampled lines.
void drawMultisampled(GLView &view)
{
    view.renderer->setBackgroundColor(kBackground);
    view.renderer->setAntialiasing(true);
    view.renderer->setMultisampling(true);
}

// Frame ticks given by hand, each one free to draw; with reports, each one
// also a handled status report (a run's frames go in the gaps after them).
void ticks(GLView &view, int count, bool reports = false)
{
    for (int i = 0; i < count; ++i) {
        view.renderer->pacer().allowFrame();
        view.renderer->frameTick();
        if (reports)
            view.renderer->linkQuiet();
        testsupport::drainPostedEvents();
    }
}

// The test scene with the overlay's texts over it, in the comparisons' look.
struct OverlaidView
{
    explicit OverlaidView(bool deprecated)
        : view(deprecated)
        , overlay(view.renderer)
    {
        drawMultisampled(view);
        setRedAndDashedLines(scene);
        overlay.setTextColor(Qt::white);
        view.renderer->addDrawable(&scene);
        view.renderer->addDrawable(&overlay);
    }
    // Shown, drawing, fitted to the empty view.
    bool show()
    {
        if (!view.show())
            return false;
        view.renderer->setUpdatesEnabled(true);
        view.renderer->fitTo(nullptr);
        return true;
    }

    GLView view;
    ShaderDrawable scene;
    TextOverlay overlay;
};
} // namespace

// Both GL widget back ends draw the same picture with the real shaders on
// Mesa's software renderer: a solid line, a dashed line whose dashes sit on
// the window columns the shader's pattern gives, and the background.
class TestGLBackends : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void drawsTheSameScene_data();
    void drawsTheSameScene();
    void sceneKeepsTheFormatsSamples_data();
    void sceneKeepsTheFormatsSamples();
    void brokenShaderIsReportedAndOnlyTheBackgroundIsDrawn_data();
    void brokenShaderIsReportedAndOnlyTheBackgroundIsDrawn();
    void streamingFramesGoInTheGapsAfterReports_data();
    void streamingFramesGoInTheGapsAfterReports();
    void framesOnlyWhenThePictureChanges_data();
    void framesOnlyWhenThePictureChanges();
    void textChangesPaintOverTheKeptScene_data();
    void textChangesPaintOverTheKeptScene();
    void runProgressDrawsTextFramesOnlyAsItShows_data();
    void runProgressDrawsTextFramesOnlyAsItShows();
    void streamingTextFramesKeepToTheTextsPace_data();
    void streamingTextFramesKeepToTheTextsPace();
    void partialTextFramesShowWhatWholeFramesShow_data();
    void partialTextFramesShowWhatWholeFramesShow();

private:
    static void backends();
};

void TestGLBackends::initTestCase()
{
    setDefaultGLFormat(0);
}

void TestGLBackends::backends()
{
    QTest::addColumn<bool>("deprecated");
    QTest::newRow("QGLWidget") << true;
    QTest::newRow("QOpenGLWidget") << false;
}

void TestGLBackends::drawsTheSameScene_data()
{
    backends();
}

void TestGLBackends::drawsTheSameScene()
{
    QFETCH(bool, deprecated);
    GLView view(deprecated);
    drawMultisampled(view);
    ShaderDrawable scene;
    setRedAndDashedLines(scene);
    view.renderer->addDrawable(&scene);
    QVERIFY(view.show());
    view.renderer->fitTo(nullptr);

    const QImage image = view.frame().convertToFormat(QImage::Format_RGB32);
    view.save(image, QStringLiteral("backend-%1").arg(QLatin1String(QTest::currentDataTag())));
    QCOMPARE(image.size(), view.widget->size());
    QVERIFY(view.renderer->hasShaderProgram());
    QCOMPARE(view.renderer->verticesDrawn(), 4);

    QVERIFY(isColor(image.pixel(2, 2), kBackground, 0));
    QVERIFY(isColor(image.pixel(image.width() - 3, image.height() - 3), kBackground, 0));

    const QPoint redLeft = toPixel(view.renderer, kRedStart);
    const QPoint redRight = toPixel(view.renderer, kRedEnd);
    QVERIFY(redLeft.y() > 0 && redLeft.y() < image.height() / 2);
    for (int x = redLeft.x() + 2; x < redRight.x() - 2; x += 7)
        QVERIFY2(isColor(image.pixel(x, redLeft.y()), Qt::red), qPrintable(QStringLiteral("red line at %1").arg(x)));
    QVERIFY(isColor(image.pixel((redLeft.x() + redRight.x()) / 2, redLeft.y() - 10), kBackground, 0));

    // Fragments whose window x gives cos(x / 2) > 0 are dropped: dashes and
    // gaps of about 6.3 pixels at fixed columns, whatever the line's start.
    const QPoint dashLeft = toPixel(view.renderer, kDashStart);
    const QPoint dashRight = toPixel(view.renderer, kDashEnd);
    int dashPixels = 0;
    int gapPixels = 0;
    for (int x = dashLeft.x() + 2; x < dashRight.x() - 2; ++x) {
        const double c = std::cos((x + 0.5) / 2.0);
        if (std::abs(c) < 0.1)
            continue; // a column on the pattern's edge
        const QRgb pixel = image.pixel(x, dashLeft.y());
        const bool dash = c <= 0;
        QVERIFY2(isColor(pixel, dash ? QColor(Qt::green) : kBackground),
                 qPrintable(QStringLiteral("column %1 should be %2").arg(x).arg(dash ? "dash" : "gap")));
        ++(dash ? dashPixels : gapPixels);
    }
    QVERIFY(dashPixels > 20);
    QVERIFY(gapPixels > 20);
}

void TestGLBackends::sceneKeepsTheFormatsSamples_data()
{
    QTest::addColumn<bool>("deprecated");
    QTest::addColumn<bool>("multisampled");
    QTest::newRow("QGLWidget") << true << true;
    QTest::newRow("QOpenGLWidget") << false << true;
    QTest::newRow("QGLWidget, no antialiasing") << true << false;
}

// The window of the default back end has no samples of its own (a text frame
// would resolve them again), yet the scene keeps the default format's 8: the
// edges of a slanted line are blended, in scene and text frames alike.
void TestGLBackends::sceneKeepsTheFormatsSamples()
{
    QFETCH(bool, deprecated);
    QFETCH(bool, multisampled);
    OverlaidView shown(deprecated);
    shown.view.renderer->setAntialiasing(multisampled);
    shown.view.renderer->setMultisampling(multisampled);
    shown.scene.setLineWidth(1);
    shown.scene.setGenerator([](Vertexes &v) {
        v.lines.clear();
        addLine(v.lines, Vector3D(-40, -25, 0), Vector3D(40, 15, 0), Qt::red, DATA_TYPE_LINE);
    });
    QVERIFY(shown.show());
    if (deprecated)
        QVERIFY(!static_cast<QGLWidget *>(shown.view.widget)->format().sampleBuffers());

    const auto blendedPixels = [](const QImage &image) {
        int blended = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Between the background and red: some of the pixel's samples covered.
                if (qRed(pixel) > kBackground.red() + 24 && qRed(pixel) < 255 - 24 && qBlue(pixel) < kBackground.blue())
                    ++blended;
            }
        }
        return blended;
    };
    ticks(shown.view, 3);
    const QImage scene = shown.view.frame().convertToFormat(QImage::Format_RGB32);
    shown.view.save(scene, QStringLiteral("samples-%1").arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY(shown.view.renderer->isSceneKept());
    const int blended = blendedPixels(scene);
    if (multisampled)
        QVERIFY2(blended > 40, qPrintable(QStringLiteral("%1 blended pixels").arg(blended)));
    else
        QCOMPARE(blended, 0);

    // A text frame puts back the same resolved picture.
    shown.overlay.setBufferLine(QStringLiteral("Buffer: 1 / 2 / 3"));
    const int textFrames = shown.view.renderer->frameStatistics().textFrames;
    ticks(shown.view, 3);
    QCOMPARE(shown.view.renderer->frameStatistics().textFrames, textFrames + 1);
    const QImage text = shown.view.frame().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(blendedPixels(text), blended);
}

void TestGLBackends::brokenShaderIsReportedAndOnlyTheBackgroundIsDrawn_data()
{
    backends();
}

void TestGLBackends::brokenShaderIsReportedAndOnlyTheBackgroundIsDrawn()
{
    QFETCH(bool, deprecated);
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.glsl"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#version 110\nvoid main() { gl_FragColor = undefined_name; }\n");
    file.close();

    GLView view(deprecated);
    view.renderer->setShaderFiles(QStringLiteral(":/shaders/vshader.glsl"), broken);
    view.renderer->setBackgroundColor(kBackground);
    ShaderDrawable tripod;
    tripod.setLineWidth(5);
    view.renderer->addDrawable(&tripod);
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^\\[opengl\\] .*fragment shader .*broken\\.glsl.*undefined_name")));
    QVERIFY(view.show());
    view.renderer->fitTo(nullptr);

    const QImage image = view.frame().convertToFormat(QImage::Format_RGB32);
    view.save(image, QStringLiteral("broken-shader-%1").arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY(view.renderer->isInitialized());
    QVERIFY(!view.renderer->hasShaderProgram());
    QCOMPARE(view.renderer->verticesDrawn(), 0);
    // The tripod would stand at the origin in the middle of the view.
    const QPoint origin = toPixel(view.renderer, Vector3D(2, 0, 0));
    QVERIFY(isColor(image.pixel(origin), kBackground, 0));
}

void TestGLBackends::streamingFramesGoInTheGapsAfterReports_data()
{
    backends();
}

// While a program streams, a handled status report draws the frame that is
// due (the frame ticks, not started here, pace the view otherwise), when
// the picture has changed since the last one.
void TestGLBackends::streamingFramesGoInTheGapsAfterReports()
{
    QFETCH(bool, deprecated);
    GLView view(deprecated);
    ShaderDrawable scene;
    view.renderer->addDrawable(&scene);
    QVERIFY(view.show());
    view.renderer->setUpdatesEnabled(true);
    testsupport::drainPostedEvents();
    const auto frames = [&view]() { return view.renderer->frameStatistics().frames; };
    const int before = frames();

    // Not streaming: a report draws nothing.
    view.renderer->pacer().allowFrame();
    view.renderer->linkQuiet();
    testsupport::drainPostedEvents();
    QCOMPARE(frames(), before);

    view.renderer->setStreaming(true);
    view.renderer->linkQuiet();
    testsupport::drainPostedEvents();
    QCOMPARE(frames(), before + 1);

    // A frame whose share is not paid off yet waits for a later report.
    scene.update();
    view.renderer->pacer().frameDone(10, 10, std::numeric_limits<qint64>::max() / 4, 0);
    view.renderer->linkQuiet();
    testsupport::drainPostedEvents();
    QCOMPARE(frames(), before + 1);
    view.renderer->pacer().allowFrame();
    view.renderer->linkQuiet();
    testsupport::drainPostedEvents();
    QCOMPARE(frames(), before + 2);

    // The picture is what was drawn: a report draws nothing.
    view.renderer->pacer().allowFrame();
    view.renderer->linkQuiet();
    testsupport::drainPostedEvents();
    QCOMPARE(frames(), before + 2);

    // Hidden, nothing is drawn.
    scene.update();
    view.renderer->setUpdatesEnabled(false);
    view.renderer->pacer().allowFrame();
    view.renderer->linkQuiet();
    testsupport::drainPostedEvents();
    QCOMPARE(frames(), before + 2);
}

void TestGLBackends::framesOnlyWhenThePictureChanges_data()
{
    backends();
}

// The view draws when what it shows changes (a drawable moved or marked for
// regeneration, a drawable of a composite, the camera turned) and never
// while it is hidden or its window minimised: there it waits, and draws
// once it is back. The frame ticks are given by hand, each one free to draw.
void TestGLBackends::framesOnlyWhenThePictureChanges()
{
    QFETCH(bool, deprecated);
    GLView view(deprecated);
    CompositeDrawable tree;
    auto *part = new ShaderDrawable(&tree);
    tree.addDrawable(part);
    ShaderDrawable tool;
    view.renderer->addDrawable(&tree);
    view.renderer->addDrawable(&tool);
    QVERIFY(view.show());
    view.renderer->setUpdatesEnabled(true);
    const auto frames = [&view]() { return view.renderer->frameStatistics().frames; };
    const auto ticks = [&view](int count) { ::ticks(view, count); };
    ticks(3);
    QVERIFY(!view.renderer->isFrameRequested());
    const int drawn = frames();
    QVERIFY(drawn > 0);

    // Nothing changed: nothing drawn, however many ticks.
    ticks(10);
    QCOMPARE(frames(), drawn);
    // Set to where it is already, the tool changes nothing either.
    tool.setPosition(Vector3D());
    tool.setVisible(true);
    ticks(3);
    QCOMPARE(frames(), drawn);

    // Each change is one frame.
    tool.setPosition(Vector3D(1, 2, 3));
    ticks(3);
    QCOMPARE(frames(), drawn + 1);
    part->update();
    ticks(3);
    QCOMPARE(frames(), drawn + 2);
    view.renderer->setRotation({10.0, 20.0});
    view.renderer->updateView();
    ticks(3);
    QCOMPARE(frames(), drawn + 3);

    // Hidden, a change waits; shown again, it is drawn.
    view.renderer->setUpdatesEnabled(false);
    tool.setPosition(Vector3D(4, 5, 6));
    ticks(3);
    QCOMPARE(frames(), drawn + 3);
    view.renderer->setUpdatesEnabled(true);
    ticks(3);
    QCOMPARE(frames(), drawn + 4);

    // The window minimised: the same.
    view.window->showMinimized();
    testsupport::drainPostedEvents();
    QVERIFY(!view.renderer->isOnScreen());
    part->update();
    ticks(3);
    QCOMPARE(frames(), drawn + 4);
    QVERIFY(view.renderer->isFrameRequested());
    view.window->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(view.window.get()));
    ticks(3);
    QVERIFY(frames() > drawn + 4);
    QVERIFY(!view.renderer->isFrameRequested());
}

void TestGLBackends::textChangesPaintOverTheKeptScene_data()
{
    backends();
}

namespace {
// Pixels that differ by more than the tolerance in any channel.
int differingPixels(const QImage &a, const QImage &b, int tolerance = 2, QRect *where = nullptr)
{
    if (a.size() != b.size())
        return -1;
    int count = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance) {
                ++count;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (where)
        *where = box;
    return count;
}

// What differs, for a failure message; empty where nothing does.
QString differences(const QImage &a, const QImage &b)
{
    QRect where;
    const int differing = differingPixels(a, b, 2, &where);
    if (differing == 0)
        return QString();
    return QStringLiteral("%1 pixels differ within (%2, %3) %4 x %5: %6 for %7")
        .arg(differing)
        .arg(where.x())
        .arg(where.y())
        .arg(where.width())
        .arg(where.height())
        .arg(a.pixel(where.topLeft()), 0, 16)
        .arg(b.pixel(where.topLeft()), 0, 16);
}
} // namespace

// A text over the view that changes (the send buffer's line flips with each
// poll) paints the texts again over the scene the view kept from its last
// frame: no scene frame is drawn, and the picture is the one a whole frame
// gives, multisampled lines and all.
void TestGLBackends::textChangesPaintOverTheKeptScene()
{
    QFETCH(bool, deprecated);
    OverlaidView shown(deprecated);
    GLView &view = shown.view;
    TextOverlay &overlay = shown.overlay;
    QVERIFY(shown.show());
    const auto ticks = [&view](int count) { ::ticks(view, count); };
    ticks(3);
    QVERIFY(view.renderer->isSceneKept());
    const QImage before = view.frame().convertToFormat(QImage::Format_RGB32);
    const Renderer::FrameStatistics drawn = view.renderer->frameStatistics();

    overlay.setBufferLine(QStringLiteral("Buffer: 8 / 1 / 0"));
    QVERIFY(view.renderer->isTextFrameRequested());
    QVERIFY(!view.renderer->isFrameRequested());
    ticks(3);
    QCOMPARE(view.renderer->frameStatistics().frames, drawn.frames);
    QCOMPARE(view.renderer->frameStatistics().textFrames, drawn.textFrames + 1);
    const QImage text = view.frame().convertToFormat(QImage::Format_RGB32);
    view.save(text, QStringLiteral("text-frame-%1").arg(QLatin1String(QTest::currentDataTag())));
    // The same text again is no change.
    const Renderer::FrameStatistics same = view.renderer->frameStatistics();
    overlay.setBufferLine(QStringLiteral("Buffer: 8 / 1 / 0"));
    ticks(3);
    QCOMPARE(view.renderer->frameStatistics().textFrames, same.textFrames);
    QCOMPARE(view.renderer->frameStatistics().frames, same.frames);

    // What a whole frame draws now.
    view.renderer->requestFrame();
    const QImage whole = view.frame().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(view.renderer->frameStatistics().frames, same.frames + 1);
    view.save(whole, QStringLiteral("whole-frame-%1").arg(QLatin1String(QTest::currentDataTag())));

    QVERIFY(differingPixels(before, text) > 0);
    const QString differing = differences(text, whole);
    QVERIFY2(differing.isEmpty(), qPrintable(differing));
    const QPoint redLeft = toPixel(view.renderer, kRedStart);
    const QPoint redRight = toPixel(view.renderer, kRedEnd);
    QVERIFY(isColor(text.pixel((redLeft.x() + redRight.x()) / 2, redLeft.y()), Qt::red));

    // A new size has no kept scene of its size: the next frame draws it.
    view.window->resize(view.window->width() + 40, view.window->height());
    testsupport::drainPostedEvents();
    overlay.setBufferLine(QStringLiteral("Buffer: 0 / 0 / 0"));
    const QImage resized = view.frame().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(resized.width(), whole.width() + 40);
    QVERIFY(view.renderer->frameStatistics().frames > same.frames + 1);
}

void TestGLBackends::runProgressDrawsTextFramesOnlyAsItShows_data()
{
    backends();
}

// A run of a million lines hands the view its done line with every line:
// frame ticks between batches of lines draw a text frame only once the
// percentage or the bar shows more, and never the scene.
void TestGLBackends::runProgressDrawsTextFramesOnlyAsItShows()
{
    QFETCH(bool, deprecated);
    OverlaidView shown(deprecated);
    GLView &view = shown.view;
    TextOverlay &overlay = shown.overlay;
    QVERIFY(shown.show());
    view.renderer->setStreaming(true);
    constexpr int total = 1000000;
    overlay.setElapsed(4000);
    overlay.setEstimate(3600000);
    overlay.setProgressTotal(total);
    overlay.setProgressCurrent(0);
    const auto ticks = [&view](int count) { ::ticks(view, count); };
    ticks(3);
    QVERIFY(view.renderer->isSceneKept());
    const Renderer::FrameStatistics drawn = view.renderer->frameStatistics();

    // 2,000 lines in batches of 50 with a tick after each: the bar of some
    // hundred pixels fills no pixel of them.
    for (int line = 1; line <= 2000; ++line) {
        overlay.setProgressCurrent(line);
        if (line % 50 == 0)
            ticks(1);
    }
    QCOMPARE(view.renderer->frameStatistics().textFrames, drawn.textFrames);
    QCOMPARE(view.renderer->frameStatistics().frames, drawn.frames);

    // Past 1 %: one text frame, showing it.
    for (int line = 2001; line <= 10000; ++line)
        overlay.setProgressCurrent(line);
    ticks(3);
    QCOMPARE(view.renderer->frameStatistics().frames, drawn.frames);
    const int textFrames = view.renderer->frameStatistics().textFrames - drawn.textFrames;
    QVERIFY2(textFrames == 1, qPrintable(QString::number(textFrames)));
    const QImage text = view.frame().convertToFormat(QImage::Format_RGB32);
    view.save(text, QStringLiteral("run-progress-%1").arg(QLatin1String(QTest::currentDataTag())));
    view.renderer->requestFrame();
    const QImage whole = view.frame().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(differingPixels(text, whole), 0);
}

void TestGLBackends::streamingTextFramesKeepToTheTextsPace_data()
{
    backends();
}

// While a program streams, a text that changes again before the texts'
// pace has passed waits, however many ticks and reports come: a change of
// the scene is drawn at once and paints the waiting text with it. With no
// pace, or once the run is over, a text is painted at the next tick.
void TestGLBackends::streamingTextFramesKeepToTheTextsPace()
{
    QFETCH(bool, deprecated);
    OverlaidView shown(deprecated);
    GLView &view = shown.view;
    TextOverlay &overlay = shown.overlay;
    QVERIFY(shown.show());
    const auto ticks = [&view](int count) { ::ticks(view, count, true); };
    ticks(3);
    QVERIFY(view.renderer->isSceneKept());
    // A pace no test outlasts: a text that waits for it waits to the end.
    view.renderer->pacer().setTextInterval(std::numeric_limits<int>::max() / 2);
    view.renderer->setStreaming(true);
    const Renderer::FrameStatistics drawn = view.renderer->frameStatistics();

    overlay.setBufferLine(QStringLiteral("Buffer: 8 / 1 / 0"));
    ticks(5);
    QCOMPARE(view.renderer->frameStatistics().textFrames, drawn.textFrames);
    QVERIFY(view.renderer->isTextFrameRequested());

    shown.scene.setPosition(Vector3D(1, 0, 0));
    ticks(3);
    QCOMPARE(view.renderer->frameStatistics().frames, drawn.frames + 1);
    QVERIFY(!view.renderer->isTextFrameRequested());
    QCOMPARE(view.renderer->frameStatistics().textFrames, drawn.textFrames);

    view.renderer->pacer().setTextInterval(0);
    overlay.setBufferLine(QStringLiteral("Buffer: 16 / 2 / 0"));
    ticks(3);
    QCOMPARE(view.renderer->frameStatistics().textFrames, drawn.textFrames + 1);

    view.renderer->pacer().setTextInterval(std::numeric_limits<int>::max() / 2);
    view.renderer->setStreaming(false);
    overlay.setBufferLine(QStringLiteral("Buffer: 0 / 0 / 0"));
    ticks(3);
    QCOMPARE(view.renderer->frameStatistics().textFrames, drawn.textFrames + 2);
    QCOMPARE(view.renderer->frameStatistics().frames, drawn.frames + 1);
}

namespace {
// What a text frame is drawn after, and how the texts then change.
enum class TextChange {
    Shrinks,          // a text grows shorter: its old end is scene again
    Grows,            // a text grows longer (and, right-aligned, moves left)
    BarComesAndGoes,  // the job time's bar goes, then comes again
    Recoloured,       // the texts' colour: every text
    SwatchMoves,      // a text that fills its box moves
    SwatchRecoloured, // a text that fills its box changes colour
    AfterScene,       // the scene was drawn anew just before
    AfterResize,      // the view was resized just before
    AfterExpose,      // the window was hidden and shown again just before
    UnderAButton,     // a button lies over the view, as the view's own do
    WithVsync,        // vertical sync on
};

// A text of the painter pass that fills its whole box: a copy to the screen
// that misses a row or a column of the box leaves a stale one there (the
// overlay's texts keep a margin of scene around their ink, which hides it).
class Swatch : public ShaderDrawable
{
public:
    Swatch()
    {
        setGenerator([](Vertexes &v) { v.lines.clear(); });
    }
    void set(const QRect &box, const QColor &color)
    {
        m_box = box;
        m_color = color;
        notifyTextChanged();
    }
    QRect box() const { return m_box; }
    QRegion textChangeArea(const QFontMetrics &, int, int) override
    {
        if (m_box == m_painted && m_color == m_paintedColor)
            return QRegion();
        return QRegion(m_box) + m_painted;
    }

protected:
    void onPaint(QPainter *painter, const TMatrix &, double) override
    {
        painter->fillRect(m_box, m_color);
        m_painted = m_box;
        m_paintedColor = m_color;
    }

private:
    QRect m_box;
    QColor m_color;
    QRect m_painted;
    QColor m_paintedColor;
};

// What the view's window shows now, as the window system has it.
QImage shownOnScreen(QWidget *widget)
{
    QScreen *screen = widget->screen();
    return screen ? screen->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32) : QImage();
}
} // namespace

void TestGLBackends::partialTextFramesShowWhatWholeFramesShow_data()
{
    QTest::addColumn<bool>("deprecated");
    QTest::addColumn<int>("change");
    // Whether that text frame paints only where texts change: only a
    // QGLWidget's back buffer keeps the last frame, where it is shown
    // without a swap, which waits for nothing: not with vertical sync.
    QTest::addColumn<bool>("partial");
    const struct
    {
        const char *name;
        TextChange change;
    } rows[] = {
        {"shrinks", TextChange::Shrinks},
        {"grows", TextChange::Grows},
        {"bar comes and goes", TextChange::BarComesAndGoes},
        {"recoloured", TextChange::Recoloured},
        {"swatch moves", TextChange::SwatchMoves},
        {"swatch recoloured", TextChange::SwatchRecoloured},
        {"after a scene frame", TextChange::AfterScene},
        {"after a resize", TextChange::AfterResize},
        {"after an expose", TextChange::AfterExpose},
        {"under a button", TextChange::UnderAButton},
    };
    for (const auto &row : rows)
        QTest::addRow("QGLWidget %s", row.name) << true << int(row.change) << true;
    QTest::addRow("QGLWidget with vertical sync") << true << int(TextChange::WithVsync) << false;
    // QOpenGLWidget's text frames stay whole.
    QTest::addRow("QOpenGLWidget shrinks") << false << int(TextChange::Shrinks) << false;
    QTest::addRow("QOpenGLWidget swatch moves") << false << int(TextChange::SwatchMoves) << false;
}

// A text frame where the widget's back buffer still holds the last frame
// puts the scene back and paints the texts again only where they change
// (their old places included), and shows only that part: what the window
// shows, as the window system has it, is what a whole frame shows.
void TestGLBackends::partialTextFramesShowWhatWholeFramesShow()
{
    QFETCH(bool, deprecated);
    QFETCH(int, change);
    QFETCH(bool, partial);
    OverlaidView shown(deprecated);
    GLView &view = shown.view;
    TextOverlay &overlay = shown.overlay;
    Swatch swatch;
    view.renderer->addDrawable(&swatch);
    const auto how = TextChange(change);
    view.renderer->setVsync(how == TextChange::WithVsync);
    std::unique_ptr<QToolButton> button;
    if (how == TextChange::UnderAButton) {
        button = std::make_unique<QToolButton>(view.widget);
        button->setText(QStringLiteral("Fit"));
        button->move(150, 120);
    }
    QVERIFY(shown.show());
    const auto ticks = [&view](int count) { ::ticks(view, count); };
    overlay.setBufferLine(QStringLiteral("Buffer: 128 / 16 / 3"));
    overlay.setElapsed(65000);
    overlay.setEstimate(3600000);
    overlay.setProgressTotal(1000);
    overlay.setProgressCurrent(250);
    // An odd place and size, on either side of the middle row.
    swatch.set(QRect(101, 137, 37, 29), Qt::yellow);
    ticks(3);
    QVERIFY(view.renderer->isSceneKept());
    // The first text frame after a scene frame (which swaps) paints the
    // whole view.
    overlay.setFeedLine(QStringLiteral("F: 1000"));
    const Renderer::FrameStatistics first = view.renderer->frameStatistics();
    ticks(3);
    QCOMPARE(view.renderer->frameStatistics().textFrames, first.textFrames + 1);
    QCOMPARE(view.renderer->frameStatistics().partialTextFrames, first.partialTextFrames);

    // What the window system or a scene frame brings about is painted whole.
    const int partialBefore = view.renderer->frameStatistics().partialTextFrames;
    switch (how) {
    case TextChange::AfterScene:
        shown.scene.setPosition(Vector3D(5, 5, 0));
        ticks(3);
        overlay.setFeedLine(QStringLiteral("F: 500"));
        ticks(3);
        break;
    case TextChange::AfterResize:
        // An odd height: the window's rows and the back buffer's run the
        // other way.
        view.window->resize(view.window->width() + 30, view.window->height() - 21);
        testsupport::drainPostedEvents();
        ticks(3);
        break;
    case TextChange::AfterExpose:
        // A text changes while the window is away: what it shows again is
        // all to be painted.
        view.window->hide();
        testsupport::drainPostedEvents();
        swatch.set(swatch.box(), Qt::cyan);
        view.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.window.get()));
        testsupport::drainPostedEvents();
        ticks(3);
        break;
    default:
        break;
    }
    QCOMPARE(view.renderer->frameStatistics().partialTextFrames, partialBefore);
    QCOMPARE(view.renderer->isFrameKept(), partial);
    const Renderer::FrameStatistics before = view.renderer->frameStatistics();

    int changes = 1;
    switch (how) {
    case TextChange::Grows:
        overlay.setBufferLine(QStringLiteral("Buffer: 128 / 16 / 3 and a good deal more"));
        break;
    case TextChange::BarComesAndGoes:
        overlay.setElapsed(0);
        ticks(3);
        overlay.setElapsed(125000);
        changes = 2;
        break;
    case TextChange::Recoloured:
        overlay.setTextColor(Qt::cyan);
        break;
    case TextChange::SwatchMoves:
        swatch.set(swatch.box().translated(9, -7), Qt::yellow);
        break;
    case TextChange::SwatchRecoloured:
    case TextChange::AfterScene:
    case TextChange::AfterResize:
    case TextChange::AfterExpose:
        swatch.set(swatch.box(), Qt::magenta);
        break;
    case TextChange::UnderAButton:
        // The swatch and the buffer line under the button.
        swatch.set(QRect(140, 110, 60, 40), Qt::magenta);
        overlay.setBufferLine(QStringLiteral("Buffer: 0"));
        break;
    default:
        overlay.setBufferLine(QStringLiteral("Buffer: 0"));
        break;
    }
    ticks(3);
    QCOMPARE(view.renderer->frameStatistics().frames, before.frames);
    QCOMPARE(view.renderer->frameStatistics().textFrames, before.textFrames + changes);
    QCOMPARE(view.renderer->frameStatistics().partialTextFrames, before.partialTextFrames + (partial ? changes : 0));
    const QImage onScreen = shownOnScreen(view.widget);
    // QGLWidget's back buffer as the frame left it (no frame is painted to
    // read it); QOpenGLWidget paints a (whole) text frame to be read.
    const QImage held = (deprecated ? static_cast<QGLWidget *>(view.widget)->grabFrameBuffer() : view.frame())
                            .convertToFormat(QImage::Format_RGB32);
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    view.save(onScreen, QStringLiteral("partial-on-screen-%1").arg(tag));

    view.renderer->requestFrame();
    const QImage whole = view.frame().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(view.renderer->frameStatistics().frames, before.frames + 1);
    view.save(whole, QStringLiteral("partial-whole-frame-%1").arg(tag));
    const QString inBuffer = differences(held, whole);
    QVERIFY2(inBuffer.isEmpty(), qPrintable(QStringLiteral("in the frame: ") + inBuffer));
    if (deprecated) {
        // What the window system shows after the whole frame's swap.
        const QImage wholeOnScreen = shownOnScreen(view.widget);
        const QString shownThere = differences(onScreen, wholeOnScreen);
        QVERIFY2(shownThere.isEmpty(), qPrintable(QStringLiteral("on screen: ") + shownThere));
    }
}

QCNC_TEST(TestGLBackends)
#include "TestGLBackends.moc"
