#include "settings/MainSettings.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/ToolpathFixture.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/ToolpathVertexBuilder.h"

#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace toolpath;

namespace {

ToolpathStyle style()
{
    const std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    return toolpathColors(*settings);
}

// The move from the unknown position to (0, 0, 0), then `count` 1 mm moves
// along a zigzag in X and Y; every `rapidEvery`-th move (counted from 1) is
// a rapid, the others are cuts.
std::unique_ptr<GCodeGeometry> zigzag(int count, int rapidEvery = 0)
{
    std::vector<Segment> segments{unknownStart(Vector3D(0, 0, 0))};
    Vector3D p(0, 0, 0);
    for (int i = 1; i <= count; ++i) {
        const Vector3D q = i % 2 ? p + Vector3D(1, 0, 0) : p + Vector3D(0, 1, 0);
        segments.push_back({p, q, rapidEvery > 0 && i % rapidEvery == 0 ? Rapid : Feed});
        p = q;
    }
    return geometryOf(segments);
}

// Whether a rapid lies between two segments a line stands for (its first
// and its last).
bool spansARapid(const GCodeGeometry &g, int first, int last)
{
    for (int i = first; i <= last; ++i) {
        if (g.lines().at(i)->attrs().isRapid())
            return true;
    }
    return false;
}

// The first segment of each line of a build: the first that records the
// line's vertex.
QVector<int> firstSegments(const GCodeGeometry &g, int lines)
{
    QVector<int> first(lines, -1);
    for (int i = 0; i < g.segmentFlags().count(); ++i) {
        const int v = g.segmentFlags().item(i)->firstVertex();
        if (v >= 0 && first.at(v / 2) < 0)
            first[v / 2] = i;
    }
    return first;
}

} // namespace

// A huge toolpath on a view that cannot draw it in time is drawn thinned: a
// line stands for a run of segments, so many that the lines keep to a limit.
// Built from the segments, or merged from the lines already built when the
// view asks for fewer; colour patches then go by the lines. No GL is needed:
// without a GL buffer a patch writes into the vertex arrays.
class TestToolpathThinning : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void buildKeepsToTheLimit_data();
    void buildKeepsToTheLimit();
    void hiddenRapidsBreakRunsUnlessTooMany_data();
    void hiddenRapidsBreakRunsUnlessTooMany();
    void mergeKeepsToTheLimitAndTheBreaks_data();
    void mergeKeepsToTheLimitAndTheBreaks();
    void drawerMergesForASmallerBudgetAndBuildsForALarger();
    void patchColoursTheLinesWhoseRunsEnd();
};

void TestToolpathThinning::cleanup()
{
    setToolpathArrayLines(0);
}

void TestToolpathThinning::buildKeepsToTheLimit_data()
{
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("limit");
    // The lines a vertex array holds (0: its own, some 26 million).
    QTest::addColumn<int>("arrayLines");
    QTest::addColumn<int>("factor");
    QTest::newRow("under the limit: every segment a line") << 100 << 100 << 0 << 1;
    QTest::newRow("no limit") << 100 << 0 << 0 << 1;
    QTest::newRow("twice the limit") << 100 << 50 << 0 << 2;
    QTest::newRow("not a multiple") << 1000 << 7 << 0 << 143;
    QTest::newRow("one line") << 1000 << 1 << 0 << 1000;
    // A toolpath past what one vertex array holds is thinned to half of it
    // rather than failing for want of memory (a program stopped at the
    // piece ceiling has 50 million segments).
    QTest::newRow("no limit, past the array") << 100 << 0 << 40 << 5;
    QTest::newRow("a limit above the array") << 100 << 60 << 40 << 5;
    QTest::newRow("a limit below the array") << 100 << 10 << 40 << 10;
}

void TestToolpathThinning::buildKeepsToTheLimit()
{
    QFETCH(int, segments);
    QFETCH(int, limit);
    QFETCH(int, arrayLines);
    QFETCH(int, factor);
    setToolpathArrayLines(arrayLines);
    auto g = zigzag(segments);
    Vertexes v;
    ToolpathLineIndex index;
    QCOMPARE(buildToolpathVectors(*g, style(), 6.0f, v, nullptr, limit, &index), factor);
    if (arrayLines > 0)
        limit = limit > 0 ? std::min(limit, arrayLines / 2) : arrayLines / 2;

    const int lines = v.lines.size() / 2;
    QVERIFY2(limit == 0 || lines <= limit, qPrintable(QString::number(lines)));
    QCOMPARE(index.count(), lines);
    QCOMPARE(index.continues.size(), lines);
    // The lines run from the program's start to its end without a gap: each
    // starts where the one before ended, and its index says so.
    QCOMPARE(v.lines.first().position, Vector3D(0, 0, 0));
    QCOMPARE(v.lines.last().position, g->lines().at(segments)->end());
    for (int k = 1; k < lines; ++k) {
        QCOMPARE(v.lines.at(2 * k).position, v.lines.at(2 * k - 1).position);
        QVERIFY(index.continues.at(k));
        QVERIFY(index.ends.at(k) > index.ends.at(k - 1));
    }
    QVERIFY(!index.continues.first());
    QCOMPARE(index.ends.last(), segments);
    // Both markers stay; every segment of a run records the run's vertex.
    QCOMPARE(v.points.size(), 2);
    for (int k = 0; k < lines; ++k)
        QCOMPARE(g->segmentFlags().item(index.ends.at(k))->firstVertex(), 2 * k);
}

void TestToolpathThinning::hiddenRapidsBreakRunsUnlessTooMany_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("bridged");
    // 400 moves, every 10th a hidden rapid: 39 places where a run breaks.
    QTest::newRow("few breaks: runs end at rapids") << 100 << false;
    QTest::newRow("breaks take half the limit: runs go on over them") << 60 << true;
}

void TestToolpathThinning::hiddenRapidsBreakRunsUnlessTooMany()
{
    QFETCH(int, limit);
    QFETCH(bool, bridged);
    auto g = zigzag(400, 10);
    ToolpathStyle s = style();
    s.showRapids = false;
    Vertexes v;
    ToolpathLineIndex index;
    QVERIFY(buildToolpathVectors(*g, s, 6.0f, v, nullptr, limit, &index) > 1);
    const int lines = v.lines.size() / 2;
    QVERIFY2(lines <= limit, qPrintable(QString::number(lines)));
    const QVector<int> first = firstSegments(*g, lines);
    bool anySpans = false;
    for (int k = 0; k < lines; ++k)
        anySpans = anySpans || spansARapid(*g, first.at(k), index.ends.at(k));
    QCOMPARE(anySpans, bridged);
    // A hidden rapid is never a line of its own, nor a run's end.
    for (int end : qAsConst(index.ends))
        QVERIFY(!g->lines().at(end)->attrs().isRapid());
}

void TestToolpathThinning::mergeKeepsToTheLimitAndTheBreaks_data()
{
    QTest::addColumn<int>("rapidEvery");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("bridged");
    QTest::newRow("one stretch") << 0 << 30 << false;
    QTest::newRow("stretches between hidden rapids") << 10 << 100 << false;
    QTest::newRow("too many stretches") << 10 << 50 << true;
}

void TestToolpathThinning::mergeKeepsToTheLimitAndTheBreaks()
{
    QFETCH(int, rapidEvery);
    QFETCH(int, limit);
    QFETCH(bool, bridged);
    auto g = zigzag(400, rapidEvery);
    ToolpathStyle s = style();
    s.showRapids = false;
    // Drawn up to segment 200: the lines ending there and before are drawn.
    for (int i = 0; i <= 200; ++i)
        g->segmentFlags().setDrawn(i, true);
    Vertexes v;
    ToolpathLineIndex index;
    QCOMPARE(buildToolpathVectors(*g, s, 6.0f, v, nullptr, 0, &index), 1);
    const Vertexes full = v;
    // Unthinned: a line is a segment.
    const QVector<int> segmentOfLine = index.ends;

    QVERIFY(mergeToolpathLines(v.lines, index, limit) > 1);
    const int lines = v.lines.size() / 2;
    QVERIFY2(lines <= limit, qPrintable(QString::number(lines)));
    QCOMPARE(index.count(), lines);
    bool anySpans = false;
    for (int k = 0; k < lines; ++k) {
        // A merged line starts with the line after the one the last merged line ended with.
        const int first = k == 0 ? segmentOfLine.first()
                                 : *std::upper_bound(segmentOfLine.cbegin(), segmentOfLine.cend(), index.ends.at(k - 1));
        anySpans = anySpans || spansARapid(*g, first, index.ends.at(k));
        // A merged line takes its last segment's colour.
        const Vector3D expected = index.ends.at(k) <= 200 ? colorVector(s.drawn) : colorVector(s.normal);
        QCOMPARE(v.lines.at(2 * k).color, expected);
        QCOMPARE(v.lines.at(2 * k + 1).color, expected);
    }
    QCOMPARE(anySpans, bridged);
    QCOMPARE(v.lines.first().position, full.lines.first().position);
    QCOMPARE(v.lines.last().position, full.lines.last().position);
    // Merging what fits already changes nothing.
    const QVector<VertexData> before = v.lines;
    QCOMPARE(mergeToolpathLines(v.lines, index, lines), 1);
    QCOMPARE(v.lines.size(), before.size());
}

void TestToolpathThinning::drawerMergesForASmallerBudgetAndBuildsForALarger()
{
    auto g = zigzag(1000);
    GcodeDrawer drawer;
    drawer.setStyle(style());
    drawer.setGeometry(g.get());
    drawer.setVertexBudget(402); // 200 lines
    QVERIFY(drawer.updateData());
    QVERIFY(drawer.isThinned());
    QCOMPARE(drawer.lines.size(), 400);

    // Fewer: the lines there are merge; the build stands.
    drawer.setVertexBudget(102);
    QVERIFY(drawer.isBuilt());
    QVERIFY(drawer.isDirty());
    QVERIFY(drawer.updateData());
    QCOMPARE(drawer.lines.size(), 100);
    QCOMPARE(drawer.lineIndex().count(), 50);
    QCOMPARE(drawer.lines.last().position, g->lines().at(1000)->end());

    // More: built again from the segments.
    drawer.setVertexBudget(1002);
    QVERIFY(!drawer.isBuilt());
    QVERIFY(drawer.updateData());
    QCOMPARE(drawer.lines.size(), 1000);
    // A budget that lets the whole toolpath in draws every segment.
    drawer.setVertexBudget(1 << 20);
    QVERIFY(drawer.updateData());
    QVERIFY(!drawer.isThinned());
    QCOMPARE(drawer.lines.size(), 2000);
    // A budget a short toolpath never reaches changes nothing.
    drawer.setVertexBudget(1 << 21);
    QVERIFY(drawer.isBuilt());
}

void TestToolpathThinning::patchColoursTheLinesWhoseRunsEnd()
{
    auto g = zigzag(100);
    const ToolpathStyle s = style();
    GcodeDrawer drawer;
    drawer.setStyle(s);
    drawer.setGeometry(g.get());
    drawer.setVertexBudget(22); // 10 lines of 10 segments: segments 1-10, 11-20 ...
    QVERIFY(drawer.updateData());
    QCOMPARE(drawer.lines.size(), 20);

    // The run drawn up to segment 55: the lines ending at 10 .. 50 turn; the
    // one of 51 .. 60 waits for its last segment. One patch of the whole
    // program, as a run's start makes, touches each line once.
    for (int i = 0; i <= 55; ++i)
        g->segmentFlags().setDrawn(i, true);
    drawer.markDirty(0, g->lines().count());
    QVERIFY(drawer.updateData()); // no GL buffer: the arrays take the colours
    QVERIFY(drawer.dirtyRanges().isEmpty());
    for (int k = 0; k < 10; ++k) {
        const Vector3D expected = k < 5 ? colorVector(s.drawn) : colorVector(s.normal);
        QCOMPARE(drawer.lines.at(2 * k).color, expected);
        QCOMPARE(drawer.lines.at(2 * k + 1).color, expected);
    }
    for (int i = 56; i <= 60; ++i)
        g->segmentFlags().setDrawn(i, true);
    drawer.markDirty(56, 61);
    QVERIFY(drawer.updateData());
    QCOMPARE(drawer.lines.at(10).color, colorVector(s.drawn));
    QCOMPARE(drawer.lines.at(12).color, colorVector(s.normal));
}

QCNC_TEST(TestToolpathThinning)
#include "TestToolpathThinning.moc"
