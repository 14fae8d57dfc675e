#include "core/AsyncTask.h"
#include "settings/MainSettings.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/ToolpathFixture.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/ToolpathVertexBuilder.h"

#include <QTest>

#include <cmath>
#include <cstring>
#include <vector>
#include <memory>

using namespace toolpath;

namespace {

// The colours of the default settings.
ToolpathStyle style()
{
    const std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    return toolpathColors(*settings);
}


QList<int> firstVertices(const GCodeGeometry &g)
{
    QList<int> result;
    for (int i = 0; i < g.segmentFlags().count(); ++i)
        result << g.segmentFlags().item(i)->firstVertex();
    return result;
}

QList<int> types(const QVector<VertexData> &vertices)
{
    QList<int> result;
    for (const VertexData &v : vertices)
        result << int(v.type);
    return result;
}

// A job as a CAM program starts it: the move from the unknown position
// (Z first, then X Y), a rapid, a plunge, a cut and a retract.
std::unique_ptr<GCodeGeometry> smallJob()
{
    const float nan = std::nanf("");
    return geometry({
        unknownStart(Vector3D(nan, nan, 5)),
        {Vector3D(nan, nan, 5), Vector3D(0, 0, 5), Rapid},
        {Vector3D(0, 0, 5), Vector3D(10, 0, 5), Rapid},
        {Vector3D(10, 0, 5), Vector3D(10, 0, -1), ZOnly},
        {Vector3D(10, 0, -1), Vector3D(20, 5, -1), Feed},
        {Vector3D(20, 5, -1), Vector3D(20, 5, 5), Rapid},
    });
}

// Five 1 mm cuts, a 5 mm rapid, two more cuts.
std::unique_ptr<GCodeGeometry> shortMoves()
{
    return geometry({
        unknownStart(Vector3D(0, 0, 0)),
        {Vector3D(0, 0, 0), Vector3D(1, 0, 0)},
        {Vector3D(1, 0, 0), Vector3D(2, 0, 0)},
        {Vector3D(2, 0, 0), Vector3D(3, 0, 0)},
        {Vector3D(3, 0, 0), Vector3D(4, 0, 0)},
        {Vector3D(4, 0, 0), Vector3D(5, 0, 0)},
        {Vector3D(5, 0, 0), Vector3D(5, 5, 0), Rapid},
        {Vector3D(5, 5, 0), Vector3D(6, 5, 0)},
        {Vector3D(6, 5, 0), Vector3D(7, 5, 0)},
    });
}

// A long mixed toolpath: moves from the unknown position (one with Z only),
// rapids, plunges, cuts of several spindle speeds, moves whose end Z is
// unknown in the middle, a prefix drawn, segments marked drawn and
// highlighted after it; it ends with a rapid when asked.
std::unique_ptr<GCodeGeometry> mixedJob(int count, bool endsWithRapid, bool unknownZ)
{
    const float nan = std::nanf("");
    std::vector<Segment> segments{unknownStart(Vector3D(nan, nan, 5)),
                                  {Vector3D(nan, nan, 5), Vector3D(nan, nan, 5), Rapid}};
    Vector3D at(0, 0, 5);
    segments.push_back({Vector3D(nan, nan, 5), at, Rapid});
    for (int i = 0; int(segments.size()) < count; ++i) {
        const int pick = (i * 7919) % 23;
        Vector3D to(at[0] + float(pick % 5), at[1] + float(pick % 3), pick % 4 == 0 ? -1.0f : 5.0f);
        Kind kind = pick < 5 ? Rapid : (pick % 4 == 0 ? ZOnly : Feed);
        if (unknownZ && (pick == 11 || pick == 12))
            to[2] = nan;
        if (i % 997 == 0) // a long run of hidden rapids where rapids are hidden
            for (int r = 0; r < 5; ++r)
                segments.push_back({at, at, Rapid});
        segments.push_back({at, to, kind, float(100 * (pick % 7))});
        if (!std::isnan(to[2]))
            at = to;
    }
    segments.push_back({at, Vector3D(at[0], at[1], 10), endsWithRapid ? Rapid : Feed});
    auto g = geometryOf(segments);
    SegmentFlags &flags = g->segmentFlags();
    flags.resetDrawn(count / 3);
    for (int i = count / 3; i < flags.count(); i += 13)
        flags.setDrawn(i, true);
    for (int i = 0; i < flags.count(); i += 17)
        flags.setHighlighted(i, true);
    return g;
}

// Where two vertex arrays differ first: -1 when they are the same.
int firstDifference(const QVector<VertexData> &a, const QVector<VertexData> &b)
{
    for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
        const VertexData &x = a.at(i);
        const VertexData &y = b.at(i);
        if (std::memcmp(&x, &y, sizeof(VertexData)) != 0)
            return i;
    }
    return a.size() == b.size() ? -1 : std::min(a.size(), b.size());
}

// The build of several threads for every toolpath while it is alive.
struct ParallelBuilds
{
    ParallelBuilds() { setToolpathParallelSegments(1); }
    ~ParallelBuilds() { setToolpathParallelSegments(0); }
};

} // namespace

// The toolpath of a geometry as the vertices of the 3D view: which segments
// are drawn and how, the colour rules, merged runs of short moves, the
// raster image of laser programs and the colour patches of a run. No GL is
// needed here: without a GL buffer a patch writes into the vertex arrays.
class TestToolpathVertexBuilder : public QObject
{
    Q_OBJECT
private slots:
    void vectorsWithMarkersAndRapids_data();
    void vectorsWithMarkersAndRapids();
    void colourPrecedence_data();
    void colourPrecedence();
    void greyScale_data();
    void greyScale();
    void shortMovesMerge_data();
    void shortMovesMerge();
    void mergedRunTakesItsLastSegmentsColour();
    void geometryWithoutFlagsIsDrawnAllTheSame();
    void dirtyRangesMerge_data();
    void dirtyRangesMerge();
    void patchRecoloursTheSegmentsVertices();
    void drawerDefaultsAndGeometryLifetime();
    void rasterSizeAndPixels();
    void rasterThatCannotBeMadeFallsBackToVectors_data();
    void rasterThatCannotBeMadeFallsBackToVectors();
    void firstBuildTakesMatchingPreparedVertices_data();
    void firstBuildTakesMatchingPreparedVertices();
    void cancelledJobStopsTheBuild();
    void severalThreadsBuildWhatTheWalkBuilds_data();
    void severalThreadsBuildWhatTheWalkBuilds();
};

void TestToolpathVertexBuilder::vectorsWithMarkersAndRapids_data()
{
    QTest::addColumn<bool>("showRapids");
    QTest::addColumn<QList<int>>("lineTypes");
    QTest::addColumn<QList<int>>("firstVertex");
    QTest::addColumn<int>("markers");
    QTest::newRow("rapids dashed") << true << QList<int>{1, 1, 0, 0, 0, 0, 1, 1} << QList<int>{-1, -1, 0, 2, 4, 6}
                                   << 2;
    // The last move is a hidden rapid: no end marker.
    QTest::newRow("rapids hidden") << false << QList<int>{0, 0, 0, 0} << QList<int>{-1, -1, -1, 0, 2, -1} << 1;
}

void TestToolpathVertexBuilder::vectorsWithMarkersAndRapids()
{
    QFETCH(bool, showRapids);
    QFETCH(QList<int>, lineTypes);
    QFETCH(QList<int>, firstVertex);
    QFETCH(int, markers);
    auto g = smallJob();
    ToolpathStyle s = style();
    s.showRapids = showRapids;
    Vertexes v;
    buildToolpathVectors(*g, s, 6.0f, v);

    QCOMPARE(types(v.lines), lineTypes);
    QCOMPARE(firstVertices(*g), firstVertex);
    QVERIFY(v.triangles.isEmpty());
    QCOMPARE(v.points.size(), markers);
    // The program starts where the first move with X and Y ends.
    QCOMPARE(v.points.first().position, Vector3D(0, 0, 5));
    QCOMPARE(v.points.first().color, colorVector(s.start));
    QCOMPARE(v.points.first().data, Vector3D(6, 0, 0));
    QCOMPARE(int(v.points.first().type), int(DATA_TYPE_POINT));
    if (markers == 2) {
        QCOMPARE(v.points.last().position, Vector3D(20, 5, 5));
        QCOMPARE(v.points.last().color, colorVector(s.end));
        // A dash carries its line's start for the shader's pattern.
        QCOMPARE(v.lines.at(0).data, Vector3D(0, 0, 5));
        QCOMPARE(v.lines.at(1).data, Vector3D(0, 0, 5));
        QCOMPARE(v.lines.at(1).position, Vector3D(10, 0, 5));
        QCOMPARE(v.lines.at(0).color, colorVector(s.normal));
        QCOMPARE(v.lines.at(2).color, colorVector(s.zMovement));
    }
}

void TestToolpathVertexBuilder::colourPrecedence_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<bool>("colorZMoves");
    QTest::addColumn<bool>("grayscale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("drawn beats highlight") << int(ZOnly) << true << true << true << true << "#00ffff";
    QTest::newRow("highlight beats the kind") << int(Rapid) << false << true << true << true << "#9182e6";
    QTest::newRow("rapid is normal, never grey") << int(Rapid) << false << false << true << true << "#c3c3c3";
    QTest::newRow("Z-only move") << int(ZOnly) << false << false << true << true << "#ff0000";
    QTest::newRow("Z colour off: grey") << int(ZOnly) << false << false << false << true << "#7f7f7f";
    QTest::newRow("cut in grey") << int(Feed) << false << false << true << true << "#7f7f7f";
    QTest::newRow("cut, no grey scale") << int(Feed) << false << false << true << false << "#c3c3c3";
}

void TestToolpathVertexBuilder::colourPrecedence()
{
    QFETCH(int, kind);
    QFETCH(bool, drawn);
    QFETCH(bool, highlighted);
    QFETCH(bool, colorZMoves);
    QFETCH(bool, grayscale);
    QFETCH(QString, expected);
    auto g = geometry({{Vector3D(0, 0, 0), Vector3D(0, 0, -1), Kind(kind), 128.0f}});
    g->segmentFlags().setDrawn(0, drawn);
    g->segmentFlags().setHighlighted(0, highlighted);
    ToolpathStyle s = style();
    s.colorZMoves = colorZMoves;
    s.grayscale = grayscale;
    const ToolpathColors colors(s);
    // S 128 of 0..255: lightness 255 - 128 = 127.
    QCOMPARE(colors.qcolor(*g->lines().at(0), g->segmentFlags().state(0)).name(), expected);
    QCOMPARE(colors.color(*g->lines().at(0), g->segmentFlags().state(0)),
             colorVector(colors.qcolor(*g->lines().at(0), g->segmentFlags().state(0))));
}

void TestToolpathVertexBuilder::greyScale_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("lightness");
    QTest::newRow("S 0 is white") << 0 << 0 << 255 << 0.0f << 255;
    QTest::newRow("S 255 is black") << 0 << 0 << 255 << 255.0f << 0;
    QTest::newRow("S 100 of 255") << 0 << 0 << 255 << 100.0f << 155;
    QTest::newRow("above the range clamps") << 0 << 0 << 255 << 300.0f << 0;
    QTest::newRow("below the range clamps") << 0 << 0 << 255 << -10.0f << 255;
    // The scale starts at the minimum: a laser node from 100 to 200 W.
    QTest::newRow("minimum is white") << 0 << 100 << 200 << 100.0f << 255;
    QTest::newRow("middle of 100..200") << 0 << 100 << 200 << 150.0f << 127;
    QTest::newRow("power of a node 0..1000") << 0 << 0 << 1000 << 800.0f << 51;
    // A node whose power cannot vary: one grey, no division by zero.
    QTest::newRow("flat range, low") << 0 << 500 << 500 << 0.0f << ToolpathColors::flatRangeLightness;
    QTest::newRow("flat range, high") << 0 << 500 << 500 << 1000.0f << ToolpathColors::flatRangeLightness;
    QTest::newRow("by start Z") << 1 << 0 << 10 << 5.0f << 127;
}

void TestToolpathVertexBuilder::greyScale()
{
    QFETCH(int, source);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(float, value);
    QFETCH(int, lightness);
    const Vector3D start(0, 0, source == 1 ? value : 0.0f);
    auto g = geometry({{start, Vector3D(5, 0, start[2]), Feed, source == 0 ? value : 0.0f}});
    ToolpathStyle s = style();
    s.grayscale = true;
    s.grayscaleSource = source;
    s.greyMinimum = minimum;
    s.greyMaximum = maximum;
    const ToolpathColors colors(s);
    QCOMPARE(colors.lightness(source == 0 ? value : start[2]), lightness);
    const QColor c = colors.qcolor(*g->lines().at(0), g->segmentFlags().state(0));
    QCOMPARE(c.lightness(), lightness);
    QCOMPARE(c.saturation(), 0);
    const float f = float(lightness) / 255.0f;
    QCOMPARE(colors.color(*g->lines().at(0), g->segmentFlags().state(0)), Vector3D(f, f, f));
}

void TestToolpathVertexBuilder::shortMovesMerge_data()
{
    QTest::addColumn<double>("precision");
    QTest::addColumn<QList<float>>("xs");
    QTest::addColumn<QList<int>>("firstVertex");
    // Every run is one segment: the length is never below 0.
    QTest::newRow("precision 0") << 0.0 << QList<float>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 5, 6, 6, 7}
                                 << QList<int>{-1, 0, 2, 4, 6, 8, 10, 12, 14};
    // Runs end before they reach 3.5 mm and where the move kind changes;
    // the rapid stays alone.
    QTest::newRow("precision 3.5") << 3.5 << QList<float>{0, 3, 3, 5, 5, 5, 5, 7}
                                   << QList<int>{-1, 0, 0, 0, 2, 2, 4, 6, 6};
    QTest::newRow("precision 100") << 100.0 << QList<float>{0, 5, 5, 5, 5, 7} << QList<int>{-1, 0, 0, 0, 0, 0, 2, 4, 4};
}

void TestToolpathVertexBuilder::shortMovesMerge()
{
    QFETCH(double, precision);
    QFETCH(QList<float>, xs);
    QFETCH(QList<int>, firstVertex);
    auto g = shortMoves();
    ToolpathStyle s = style();
    s.simplify = true;
    s.simplifyPrecision = precision;
    Vertexes v;
    buildToolpathVectors(*g, s, 6.0f, v);
    QList<float> actual;
    for (const VertexData &vertex : qAsConst(v.lines))
        actual << vertex.position[0];
    QCOMPARE(actual, xs);
    QCOMPARE(firstVertices(*g), firstVertex);
    QCOMPARE(v.points.size(), 2);
    QCOMPARE(v.points.last().position, Vector3D(7, 5, 0));
}

void TestToolpathVertexBuilder::mergedRunTakesItsLastSegmentsColour()
{
    auto g = shortMoves();
    ToolpathStyle s = style();
    s.simplify = true;
    s.simplifyPrecision = 3.5;
    Vertexes v;
    g->segmentFlags().setDrawn(1, true);
    buildToolpathVectors(*g, s, 6.0f, v);
    QCOMPARE(v.lines.at(0).color, colorVector(s.normal));
    g->segmentFlags().setDrawn(3, true);
    buildToolpathVectors(*g, s, 6.0f, v);
    QCOMPARE(v.lines.at(0).color, colorVector(s.drawn));
    QCOMPARE(v.lines.at(1).color, colorVector(s.drawn));
    QCOMPARE(v.lines.at(2).color, colorVector(s.normal));
}

void TestToolpathVertexBuilder::geometryWithoutFlagsIsDrawnAllTheSame()
{
    // Loaded while the view was off: the toolpath has no flag records.
    auto g = geometry({unknownStart(Vector3D(0, 0, 0)), {Vector3D(0, 0, 0), Vector3D(1, 1, 0)}}, false);
    Vertexes v;
    buildToolpathVectors(*g, style(), 6.0f, v);
    QCOMPARE(v.lines.size(), 2);
    QCOMPARE(v.points.size(), 2);
    QCOMPARE(g->segmentFlags().count(), 0);
}

void TestToolpathVertexBuilder::dirtyRangesMerge_data()
{
    using Ranges = QList<QPair<int, int>>;
    QTest::addColumn<Ranges>("marked");
    QTest::addColumn<Ranges>("expected");
    QTest::newRow("apart") << Ranges{{0, 2}, {5, 7}} << Ranges{{0, 2}, {5, 7}};
    QTest::newRow("touching") << Ranges{{0, 2}, {2, 4}} << Ranges{{0, 4}};
    QTest::newRow("overlapping") << Ranges{{3, 6}, {1, 4}} << Ranges{{1, 6}};
    QTest::newRow("bridging two") << Ranges{{0, 2}, {5, 7}, {2, 5}} << Ranges{{0, 7}};
    QTest::newRow("inside") << Ranges{{0, 8}, {2, 3}} << Ranges{{0, 8}};
    QTest::newRow("empty range ignored") << Ranges{{4, 4}, {6, 5}} << Ranges{};
}

void TestToolpathVertexBuilder::dirtyRangesMerge()
{
    using Ranges = QList<QPair<int, int>>;
    QFETCH(Ranges, marked);
    QFETCH(Ranges, expected);
    auto g = shortMoves();
    GcodeDrawer drawer;
    drawer.setGeometry(g.get());
    // Before the first build there is nothing to patch.
    drawer.markDirty(0, 3);
    QVERIFY(drawer.dirtyRanges().isEmpty());
    drawer.updateData();
    QVERIFY(drawer.isBuilt());
    for (const auto &r : marked)
        drawer.markDirty(r.first, r.second);
    QCOMPARE(Ranges(drawer.dirtyRanges().begin(), drawer.dirtyRanges().end()), expected);
    // A full rebuild forgets them.
    drawer.update();
    QVERIFY(drawer.dirtyRanges().isEmpty());
    QVERIFY(!drawer.isBuilt());
}

void TestToolpathVertexBuilder::patchRecoloursTheSegmentsVertices()
{
    auto g = shortMoves();
    GcodeDrawer drawer;
    drawer.setColors(style());
    drawer.setSimplify(true);
    drawer.setSimplifyPrecision(3.5);
    drawer.setGeometry(g.get());
    drawer.updateData();
    const QVector<VertexData> before = drawer.lines;

    // The run s4..s5 shares vertices 2 and 3; s7 is alone at 6 and 7 (in the
    // run s7..s8).
    for (int i : {5, 8})
        g->segmentFlags().setDrawn(i, true);
    drawer.markDirty(5, 6);
    drawer.markDirty(8, 9);
    QVERIFY(drawer.updateData());
    QVERIFY(drawer.dirtyRanges().isEmpty());
    QCOMPARE(drawer.lines.size(), before.size());
    const Vector3D drawn = colorVector(style().drawn);
    for (int k = 0; k < drawer.lines.size(); ++k) {
        const bool patched = k == 2 || k == 3 || k == 6 || k == 7;
        QCOMPARE(drawer.lines.at(k).color, patched ? drawn : before.at(k).color);
        QCOMPARE(drawer.lines.at(k).position, before.at(k).position);
    }
    // Segments out of the geometry are skipped.
    drawer.markDirty(7, 40);
    QVERIFY(drawer.updateData());
}

void TestToolpathVertexBuilder::drawerDefaultsAndGeometryLifetime()
{
    GcodeDrawer drawer;
    QCOMPARE(drawer.refreshInterval(), 100);
    QCOMPARE(drawer.pointSize(), 6.0);
    QCOMPARE(drawer.drawMode(), int(GcodeDrawer::Vectors));
    QVERIFY(drawer.showRapids());
    QVERIFY(!drawer.simplify());
    QVERIFY(!drawer.grayscale());
    QCOMPARE(drawer.greyMinimum(), 0);
    QCOMPARE(drawer.greyMaximum(), 255);
    QVERIFY(drawer.colorZMoves());
    QVERIFY(!drawer.normalColor().isValid());
    // Without a geometry: the drawer's own empty one.
    QVERIFY(drawer.updateData());
    QVERIFY(drawer.lines.isEmpty() && drawer.points.isEmpty());

    auto g = shortMoves();
    drawer.setGeometry(g.get());
    QCOMPARE(drawer.localBounds(), g->info().bounds());
    // Another draw mode builds nothing.
    drawer.setDrawMode(7);
    QVERIFY(drawer.updateData());
    QVERIFY(drawer.lines.isEmpty());
    drawer.setGeometry(nullptr);

    // Emptied flags: nothing left to draw or patch; the drawer goes.
    QPointer<GcodeDrawer> guard(new GcodeDrawer());
    guard->setGeometry(g.get());
    g->segmentFlags().clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard.isNull());
    QPointer<GcodeDrawer> second(new GcodeDrawer());
    second->setGeometry(g.get());
    g.reset();
    QCOMPARE(second->geometry()->lines().count(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(second.isNull());
}

void TestToolpathVertexBuilder::rasterSizeAndPixels()
{
    // A laser job on a 0.5 mm pitch: X 10 .. 12, Y 20 .. 21.
    auto g = geometry({
        unknownStart(Vector3D(10, 20, 0)),
        {Vector3D(10, 20, 0), Vector3D(10.5f, 20, 0), Feed, 1000},
        {Vector3D(10.5f, 20, 0), Vector3D(12, 20, 0), Feed, 0},
        {Vector3D(12, 20, 0), Vector3D(12, 21, 0), Rapid},
    });
    ToolpathStyle s = style();
    s.grayscale = true;
    s.greyMaximum = 1000;
    g->segmentFlags().setDrawn(3, true);
    const ToolpathRaster raster(*g);
    QVERIFY(raster.isPossible());
    QCOMPARE(raster.cellSize(), 0.5);
    QCOMPARE(raster.size(), QSize(5, 3));
    const QImage image = raster.build(*g, s);
    QCOMPARE(image.format(), QImage::Format_RGB888);
    QCOMPARE(image.size(), QSize(5, 3));
    // Pixel (column, row) = ((x - min x) / cell, (y - min y) / cell).
    // The move to the first point is a rapid: the normal colour.
    QCOMPARE(image.pixelColor(0, 0), s.normal);
    QCOMPARE(image.pixelColor(1, 0), QColor(Qt::black));
    QCOMPARE(image.pixelColor(4, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(4, 2), s.drawn);
    QCOMPARE(image.pixelColor(2, 1), QColor(Qt::white));
}

void TestToolpathVertexBuilder::rasterThatCannotBeMadeFallsBackToVectors_data()
{
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("pitch");
    // 9000 pixels wide: over the 8192 limit.
    QTest::newRow("too wide") << 9000.0f << 1.0f;
    // Only moves of no length: no pixel size at all.
    QTest::newRow("no segment of positive length") << 0.0f << 0.0f;
}

void TestToolpathVertexBuilder::rasterThatCannotBeMadeFallsBackToVectors()
{
    QFETCH(float, width);
    QFETCH(float, pitch);
    auto g = geometry({
        unknownStart(Vector3D(0, 0, 0)),
        {Vector3D(0, 0, 0), Vector3D(pitch, 0, 0)},
        {Vector3D(pitch, 0, 0), Vector3D(width, 0, 0)},
    });
    QVERIFY(!ToolpathRaster(*g).isPossible());
    QVERIFY(ToolpathRaster(*g).build(*g, style()).isNull());

    GcodeDrawer drawer;
    drawer.setColors(style());
    drawer.setGeometry(g.get());
    drawer.setDrawMode(GcodeDrawer::Raster);
    QVERIFY(drawer.updateData());
    QCOMPARE(drawer.builtMode(), int(GcodeDrawer::Vectors));
    QVERIFY(drawer.rasterImage().isNull());
    QVERIFY(drawer.triangles.isEmpty());
    QCOMPARE(types(drawer.lines), QList<int>({0, 0, 0, 0}));
    QCOMPARE(drawer.points.size(), 2);
    // And it patches as vectors.
    g->segmentFlags().setDrawn(2, true);
    drawer.markDirty(2, 3);
    QVERIFY(drawer.updateData());
    QCOMPARE(drawer.lines.at(2).color, colorVector(style().drawn));
}

// Vertices built with the model stand in for the drawer's first build only
// when the drawer would build exactly those: same geometry, style and point
// size, and no segment drawn or highlighted since.
void TestToolpathVertexBuilder::firstBuildTakesMatchingPreparedVertices_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("taken");
    QTest::newRow("nothing changed") << QString() << true;
    QTest::newRow("not finished") << "not ready" << false;
    QTest::newRow("another geometry") << "geometry" << false;
    QTest::newRow("another style") << "style" << false;
    QTest::newRow("another point size") << "point size" << false;
    QTest::newRow("a segment drawn") << "drawn" << false;
    QTest::newRow("a segment highlighted") << "highlighted" << false;
}

void TestToolpathVertexBuilder::firstBuildTakesMatchingPreparedVertices()
{
    QFETCH(QString, change);
    QFETCH(bool, taken);
    auto g = smallJob();
    auto other = smallJob();
    auto prepared = std::make_shared<PreparedToolpath>();
    prepared->style = style();
    prepared->pointSize = float(GcodeDrawer::defaultPointSize);
    buildToolpathVectors(*g, prepared->style, prepared->pointSize, prepared->vertexes);
    prepared->geometry = change == "geometry" ? other.get() : g.get();
    prepared->ready = change != "not ready";
    // Marked so that a build of the drawer's own shows apart from them.
    for (VertexData &v : prepared->vertexes.lines)
        v.data = Vector3D(7.0f, 7.0f, 7.0f);

    GcodeDrawer drawer;
    drawer.setStyle(style());
    if (change == "style")
        drawer.setShowRapids(false);
    if (change == "point size")
        drawer.setPointSize(3.0);
    drawer.setGeometry(g.get());
    if (change == "drawn")
        g->segmentFlags().setDrawn(4, true);
    if (change == "highlighted")
        g->segmentFlags().setHighlighted(4, true);
    drawer.setPrepared(prepared);
    drawer.updateData();
    QCOMPARE(drawer.tookPrepared(), taken);
    QVERIFY(!drawer.lines.isEmpty());
    QCOMPARE(drawer.lines.first().data == Vector3D(7.0f, 7.0f, 7.0f), taken);

    // Held for one build only: a rebuild builds anew.
    drawer.update();
    drawer.updateData();
    QVERIFY(!drawer.tookPrepared());
    QVERIFY(!(drawer.lines.first().data == Vector3D(7.0f, 7.0f, 7.0f)));
}

void TestToolpathVertexBuilder::cancelledJobStopsTheBuild()
{
    auto g = smallJob();
    Vertexes whole;
    buildToolpathVectors(*g, style(), 6.0f, whole);
    QVERIFY(!whole.lines.isEmpty());

    ThreadTask job;
    job.cancel();
    Vertexes stopped;
    buildToolpathVectors(*g, style(), 6.0f, stopped, &job);
    QVERIFY(stopped.lines.isEmpty());
}

void TestToolpathVertexBuilder::severalThreadsBuildWhatTheWalkBuilds_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("showRapids");
    QTest::addColumn<bool>("grayscale");
    QTest::addColumn<bool>("endsWithRapid");
    QTest::addColumn<bool>("withIndex");
    QTest::addColumn<bool>("unknownZ");
    QTest::addColumn<int>("maxLines");
    QTest::newRow("rapids shown, index") << 5000 << true << false << true << true << true << 0;
    // Every segment after the start is drawn: the lines are placed without
    // counting them first.
    QTest::newRow("rapids shown, every Z known, index") << 5000 << true << false << true << true << false << 0;
    QTest::newRow("rapids hidden, ends hidden, index") << 5000 << false << false << true << true << true << 0;
    QTest::newRow("rapids hidden, ends with a cut") << 5000 << false << true << false << false << true << 0;
    QTest::newRow("grey scale, fewer segments than pieces") << 40 << true << true << false << true << true << 0;
    QTest::newRow("nothing after the start") << 3 << true << false << false << true << true << 0;
    // Thinned: with every segment after the start drawn, runs of the
    // factor's length from the start on, built in pieces; otherwise the
    // walk builds them.
    QTest::newRow("thinned, every Z known, index") << 5000 << true << false << true << true << false << 700;
    QTest::newRow("thinned, last run short, grey") << 5000 << true << true << false << true << false << 1999;
    QTest::newRow("thinned to fewer lines than pieces") << 5000 << true << false << false << true << false << 40;
    QTest::newRow("thinned, a Z unknown") << 5000 << true << false << true << true << true << 700;
    QTest::newRow("thinned, rapids hidden") << 5000 << false << false << true << true << false << 700;
    QTest::newRow("limit above the segments") << 5000 << true << false << true << true << false << 6000;
}

// Big toolpaths are built by several threads in pieces: the vertices, the
// markers, every segment's first vertex and the line index are those of the
// walk, across the pieces' borders too.
void TestToolpathVertexBuilder::severalThreadsBuildWhatTheWalkBuilds()
{
    QFETCH(int, segments);
    QFETCH(bool, showRapids);
    QFETCH(bool, grayscale);
    QFETCH(bool, endsWithRapid);
    QFETCH(bool, withIndex);
    QFETCH(bool, unknownZ);
    QFETCH(int, maxLines);
    ToolpathStyle s = style();
    s.showRapids = showRapids;
    s.grayscale = grayscale;
    s.greyMaximum = 600;

    auto walked = mixedJob(segments, endsWithRapid, unknownZ);
    Vertexes walk;
    ToolpathLineIndex walkIndex;
    const int factor = buildToolpathVectors(*walked, s, 6.0f, walk, nullptr, maxLines, withIndex ? &walkIndex : nullptr);
    QCOMPARE(factor > 1, maxLines > 0 && maxLines < segments);
    QVERIFY(walk.lines.size() > 0 || segments <= 3);

    auto parallel = mixedJob(segments, endsWithRapid, unknownZ);
    Vertexes pieces;
    ToolpathLineIndex piecesIndex;
    {
        const ParallelBuilds several;
        QCOMPARE(buildToolpathVectors(*parallel, s, 6.0f, pieces, nullptr, maxLines,
                                      withIndex ? &piecesIndex : nullptr),
                 factor);
    }
    QCOMPARE(firstDifference(pieces.lines, walk.lines), -1);
    QCOMPARE(pieces.lines.size(), walk.lines.size());
    QCOMPARE(firstDifference(pieces.points, walk.points), -1);
    QVERIFY(pieces.triangles.isEmpty());
    QCOMPARE(firstVertices(*parallel), firstVertices(*walked));
    QCOMPARE(piecesIndex.ends, walkIndex.ends);
    QCOMPARE(piecesIndex.continues, walkIndex.continues);
    if (withIndex && segments > 40)
        QVERIFY(walkIndex.continues.contains(false) && walkIndex.continues.contains(true));

    // A cancelled job leaves the arrays for the caller to drop.
    ThreadTask job;
    job.cancel();
    Vertexes stopped;
    const ParallelBuilds several;
    buildToolpathVectors(*parallel, s, 6.0f, stopped, &job, maxLines);
    QVERIFY(stopped.lines.isEmpty());
}

QCNC_TEST(TestToolpathVertexBuilder)
#include "TestToolpathVertexBuilder.moc"
