#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "execution/ActiveProgramHolder.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/TempDir.h"
#include "ui/MainView.h"
#include "visualizer/MainScene.h"
#include "visualizer/ProgramDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/Renderer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"

#include <QDir>
#include <QFontMetrics>
#include <QRectF>

#include <algorithm>
#include <cmath>

using uitest::WindowRig;

// A program opened in the window is drawn to fill the 3D view, clear of the
// overlay's texts, without the operator pressing "Fit toolpath": a CAM
// program of a usual part and a long one alike, in the window as it comes on
// the screen.
class TestProgramFitsView : public QObject
{
    Q_OBJECT
private slots:
    void loadedProgramFillsTheView_data();
    void loadedProgramFillsTheView();
};

namespace {

// A CAM program's look: a head of comments and modes, then the part's
// outline of width by height millimetres, many passes of it.
QByteArray camProgram(double width, double height, int passes)
{
    QByteArray text = "(part 7, 6 mm flat end mill)\n(stock 150 x 100 x 10)\n%\nG90 G94 G17 G21\nT1 M6\nS12000 M3\n"
                      "G0 Z15\nG0 X0 Y0\n";
    for (int pass = 0; pass < passes; ++pass) {
        const double depth = -0.1 * (pass % 20 + 1);
        text += QByteArray("G1 Z") + QByteArray::number(depth, 'f', 3) + " F300\n";
        const int steps = 50;
        for (int i = 1; i <= steps; ++i)
            text += "G1 X" + QByteArray::number(width * i / steps, 'f', 3) + " Y0 F1500\n";
        text += "G1 Y" + QByteArray::number(height, 'f', 3) + "\nG1 X0\nG1 Y0\n";
    }
    return text + "G0 Z15\nM5\nM30\n";
}

bool hasExtent(const BoundingBox &box)
{
    const Vector3D size = box.size();
    return std::isfinite(size[0]) && std::isfinite(size[1]) && size.length() > 0;
}

} // namespace

void TestProgramFitsView::loadedProgramFillsTheView_data()
{
    QTest::addColumn<int>("passes");
    QTest::newRow("a part") << 1;
    QTest::newRow("a long program") << 4000;
}

void TestProgramFitsView::loadedProgramFillsTheView()
{
    QFETCH(int, passes);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), camProgram(139, 80, passes)));
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    rig.drain();
    VisualizerWidget *view = w->centralView()->visualizer();
    QVERIFY(view);
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    Renderer *renderer = view->renderer();
    ADrawable *drawer = nullptr;
    QVERIFY(rig.waitFor([&]() {
        ProgramData *data = w->programHolder()->activeProgramData();
        const VisualizerProgramData *toolpath = data ? VisualizerProgramData::of(data) : nullptr;
        drawer = view->scene()->programs()->activeDrawable();
        return toolpath && toolpath->isLoaded() && drawer && hasExtent(drawer->bounds()) && renderer->verticesDrawn() > 0;
    }));
    rig.drain();

    // The program's box as the view draws it, in the widget's pixels.
    const BoundingBox bounds = drawer->bounds();
    const TMatrix toWindow = renderer->worldToWindow();
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3D point((corner & 1) ? bounds.max()[0] : bounds.min()[0], (corner & 2) ? bounds.max()[1] : bounds.min()[1],
                             (corner & 4) ? bounds.max()[2] : bounds.min()[2]);
        const Vector3D pixel = toWindow.mapPoint(point);
        left = std::min(left, double(pixel[0]));
        right = std::max(right, double(pixel[0]));
        top = std::min(top, double(pixel[1]));
        bottom = std::max(bottom, double(pixel[1]));
    }
    const QRectF drawn(QPointF(left, top), QPointF(right, bottom));
    const int width = renderer->width();
    const int height = renderer->height();
    const QRect free = view->overlay()->freeArea(QFontMetrics(view->font()), width, height);
    const QString detail = QStringLiteral("drawn %1,%2 %3x%4 in a view of %5x%6, free %7,%8 %9x%10")
                               .arg(drawn.x(), 0, 'f', 0)
                               .arg(drawn.y(), 0, 'f', 0)
                               .arg(drawn.width(), 0, 'f', 0)
                               .arg(drawn.height(), 0, 'f', 0)
                               .arg(width)
                               .arg(height)
                               .arg(free.x())
                               .arg(free.y())
                               .arg(free.width())
                               .arg(free.height());
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    w->grab().save(folder + QStringLiteral("/program-fits-view-%1.png").arg(passes));
    // All of it on the view, clear of the texts, and filling one side of it
    // within a margin.
    QVERIFY2(QRectF(free).adjusted(-2, -2, 2, 2).contains(drawn), qPrintable(detail));
    const double filled = std::max(drawn.width() / free.width(), drawn.height() / free.height());
    QVERIFY2(filled >= 0.6, qPrintable(detail));
}

QCNC_TEST(TestProgramFitsView)
#include "TestProgramFitsView.moc"
