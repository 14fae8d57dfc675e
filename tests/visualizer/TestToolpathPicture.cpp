#include "controller/config/ConfigKeys.h"
#include "execution/GCodeProgram.h"
#include "program/GCodeModel.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/GLView.h"
#include "tests/visualizer/SceneRig.h"
#include "visualizer/GCodeProgramDrawer.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/MainScene.h"
#include "visualizer/ProgramToolpathDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/Renderer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"

#include <QFile>
#include <QFontMetrics>
#include <QTest>

#include <cmath>

using controller::config::ConfigKeys;
using scenetest::OpenProgram;
using scenetest::SceneRig;

namespace {

const QColor kBackground(0x20, 0x30, 0x40);

QString fixture(const char *name)
{
    QFile file(QStringLiteral(QCNC_PROGRAM_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

bool isColor(QRgb pixel, const QColor &color, int tolerance = 10)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance
        && std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

QByteArray describe(QRgb pixel, const QColor &expected, const Vector3D &at)
{
    return QStringLiteral("%1 at (%2, %3) instead of %4")
        .arg(QColor(pixel).name())
        .arg(double(at[0]))
        .arg(double(at[1]))
        .arg(expected.name())
        .toUtf8();
}

} // namespace

// A real CAM program drawn by the 3D view on Mesa's software renderer, seen
// from the top: the toolpath's colours at known points of the picture as it
// is drawn, highlighted and run, the bounds the view shows, and a laser
// engraving drawn as a raster image. The pictures are kept beside the test.
class TestToolpathPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void camProgramFromTheTop();
    void laserProgramAsRaster();

private:
    // The view of the main window, shown, with the program in it, fitted
    // and turned to the top view.
    std::unique_ptr<VisualizerWidget> showView(OpenProgram &p);
    QImage frame(VisualizerWidget &view) { return GLView::frameOf(view.glWidget()).convertToFormat(QImage::Format_RGB32); }
    QPoint pixelOf(VisualizerWidget &view, const Vector3D &p) const;

    std::unique_ptr<SceneRig> m_rig;
    std::unique_ptr<testsupport::RecordingUserInterface> m_ui;
};

void TestToolpathPicture::initTestCase()
{
    setDefaultGLFormat(0);
}

void TestToolpathPicture::init()
{
    m_rig = std::make_unique<SceneRig>();
    m_ui = std::make_unique<testsupport::RecordingUserInterface>();
    m_rig->provider.userInterfaceObject = m_ui.get();
    m_rig->setColor("VisualizerBackground", kBackground.name());
    m_rig->settings->useDeprecatedGLWidget.setValue(false);
    m_rig->settings->lineWidth.setValue(3.0);
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 0);
}

void TestToolpathPicture::cleanup()
{
    m_rig.reset();
    m_ui.reset();
}

std::unique_ptr<VisualizerWidget> TestToolpathPicture::showView(OpenProgram &p)
{
    auto view = std::make_unique<VisualizerWidget>();
    MainProviderInheritable().handDownTo(view.get());
    view->setup(m_rig->settings.get());
    view->applySettings();
    view->resize(640, 480);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    view->scene()->programs()->onProgram(&p.program);
    view->renderer()->setRotation({90.0, 0.0});
    view->scene()->fitModel();
    return view;
}

QPoint TestToolpathPicture::pixelOf(VisualizerWidget &view, const Vector3D &p) const
{
    const Vector3D w = view.renderer()->worldToWindow().mapPoint(p);
    return QPoint(int(std::floor(w[0])), int(std::floor(w[1])));
}

void TestToolpathPicture::camProgramFromTheTop()
{
    OpenProgram p(fixture("grbl_contour_crlf.nc"));
    QVERIFY(p.loaded);
    auto view = showView(p);
    QVERIFY(view);
    auto *drawer = qobject_cast<GCodeProgramDrawer *>(view->scene()->programs()->activeDrawable());
    QVERIFY(drawer && drawer->toolpathDrawer());
    const GCodeGeometry *geometry = VisualizerProgramData::of(&p.data)->geometry();

    // The bounds the view shows are the program's.
    const BoundingBox model = geometry->info().bounds();
    QCOMPARE(view->renderer()->focusLocalBounds(), model);
    const TextOverlay::Layout layout = view->overlay()->layout(QFontMetrics(view->font()), 640, 480);
    QStringList texts;
    for (const TextOverlay::Text &t : layout.texts)
        texts << t.text;
    const auto range = [](float lo, float hi) {
        return QStringLiteral("%1 ... %2").arg(double(lo), 0, 'f', 3).arg(double(hi), 0, 'f', 3);
    };
    QVERIFY2(texts.contains(QStringLiteral("X: ") + range(model.min()[0], model.max()[0])), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("Y: ") + range(model.min()[1], model.max()[1])));
    QVERIFY(texts.contains(QStringLiteral("Z: ") + range(model.min()[2], model.max()[2])));
    QCOMPARE(model.min()[0], 10.0f);
    QCOMPARE(model.max()[0], 45.0f);

    // The cuts along Y 5 and X 45 in the normal colour, the background
    // around them.
    const QColor normal("#c3c3c3"), drawn("#00ffff"), highlight("#9182e6");
    const Vector3D bottomCut(25, 5, -2), sideCut(45, 20, -2), inside(27, 20, -2);
    QImage image = frame(*view);
    GLView::save(image, QStringLiteral("contour-top"));
    QVERIFY(view->renderer()->verticesDrawn() > 0);
    for (const auto &[at, colour] : {std::pair{bottomCut, normal}, {sideCut, normal}, {inside, kBackground}}) {
        const QRgb pixel = image.pixel(pixelOf(*view, at));
        QVERIFY2(isColor(pixel, colour), describe(pixel, colour, at).constData());
    }

    // The program table's current row on the bottom cut: the cuts up to it
    // are highlighted in place (the GPU buffer is patched, not rebuilt).
    ProgramToolpathDrawer *toolpath = drawer->toolpathDrawer();
    GcodeDrawer *gcode = toolpath->gcodeDrawer();
    gcode->setRefreshInterval(0);
    int bottomLine = -1;
    for (int line = 0; line < p.data.lineCount() && bottomLine < 0; ++line) {
        if (p.data.line(line)->toString() == QLatin1String("G1 X40 F600"))
            bottomLine = line;
    }
    QVERIFY(bottomLine > 0);
    toolpath->moveHighlight(bottomLine, 0);
    QVERIFY(!gcode->dirtyRanges().isEmpty());
    QCoreApplication::processEvents();
    image = frame(*view);
    GLView::save(image, QStringLiteral("contour-highlighted"));
    QVERIFY(gcode->dirtyRanges().isEmpty());
    QVERIFY(gcode->isBuilt());
    QVERIFY2(isColor(image.pixel(pixelOf(*view, bottomCut)), highlight),
             describe(image.pixel(pixelOf(*view, bottomCut)), highlight, bottomCut).constData());
    QVERIFY(isColor(image.pixel(pixelOf(*view, sideCut)), normal));

    // A completed run: everything in the drawn colour.
    toolpath->setAllDrawn(true);
    image = frame(*view);
    GLView::save(image, QStringLiteral("contour-drawn"));
    for (const Vector3D &at : {bottomCut, sideCut})
        QVERIFY2(isColor(image.pixel(pixelOf(*view, at)), drawn),
                 describe(image.pixel(pixelOf(*view, at)), drawn, at).constData());
}

void TestToolpathPicture::laserProgramAsRaster()
{
    // A laser set to draw rasters: the engraving becomes an image.
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 1);
    m_rig->settings->drawModeVectors.setValue(false);
    OpenProgram p(fixture("laser_lightburn.gcode"));
    QVERIFY(p.loaded);
    auto view = showView(p);
    QVERIFY(view);
    auto *drawer = qobject_cast<GCodeProgramDrawer *>(view->scene()->programs()->activeDrawable());
    QVERIFY(drawer && drawer->toolpathDrawer());
    GcodeDrawer *gcode = drawer->toolpathDrawer()->gcodeDrawer();
    QCOMPARE(gcode->drawMode(), int(GcodeDrawer::Raster));
    const QImage image = frame(*view);
    GLView::save(image, QStringLiteral("laser-raster"));
    QCOMPARE(gcode->builtMode(), int(GcodeDrawer::Raster));
    // Moves of 10 mm over X 0 .. 30 and Y 0 .. 20: 4 x 3 pixels, stretched
    // over the program's extent. The cut at S800 ends at (30, 10): black;
    // no move ends at (20, 0): white.
    const QImage &raster = gcode->rasterImage();
    QCOMPARE(raster.size(), QSize(4, 3));
    QCOMPARE(raster.pixelColor(3, 1), QColor(Qt::black));
    QCOMPARE(raster.pixelColor(2, 0), QColor(Qt::white));
    const auto texelCentre = [](int column, int row) {
        return Vector3D((column + 0.5f) / 4 * 30, (row + 0.5f) / 3 * 20, 0);
    };
    for (const auto &[at, colour] : {std::pair{texelCentre(3, 1), QColor(Qt::black)},
                                     {texelCentre(2, 0), QColor(Qt::white)},
                                     {Vector3D(-3, 12, 0), kBackground}}) {
        const QRgb pixel = image.pixel(pixelOf(*view, at));
        QVERIFY2(isColor(pixel, colour, 24), describe(pixel, colour, at).constData());
    }
}

QCNC_TEST(TestToolpathPicture)
#include "TestToolpathPicture.moc"
