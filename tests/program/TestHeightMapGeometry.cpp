/*
 * Checks how HeightMapSegmentList cuts program moves into pieces no longer than a grid cell, how
 * HeightMapInterpolator gives heights between the points of a DoubleTable, and how that table
 * treats cells without a value. segment() and grid() build the input, while ends(), near() and
 * text() reduce the pieces to end points, compare them with a tolerance and print them on failure.
 * A list needs its X and Y steps from initSegmentList() before segments are added. An interpolator
 * is given a pointer to its table, so the tests keep the table alive beside it.
 */
#include "ParseHelpers.h"
#include "program/DoubleTable.h"
#include "program/GCodeModel.h"
#include "program/HeightMapInterpolator.h"
#include "program/HeightMapSegmentList.h"
#include "tests/support/MessageCapture.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// Gives every state field a recognisable value, so a piece that loses or mixes up one of them is
// noticed. zOnly sets the Z movement mark regardless of the coordinates.
LineSegment segment(const Vector3D &from, const Vector3D &to, bool zOnly = false)
{
    LineSegment s(from, to);
    s.setStartABC(Vector3D(5, 6, 7));
    s.setEndABC(Vector3D(8, 9, 10));
    s.attrs().setFeed(321);
    s.attrs().setSpindleSpeed(12000);
    s.attrs().setMotion(SegmentAttributes::Feed);
    s.attrs().setMist(true);
    s.attrs().setZMovement(zOnly);
    return s;
}

// Float pieces add up their steps: equal within a few float roundings.
bool near(const QList<Vector3D> &a, const QList<Vector3D> &b)
{
    // Has to come first: the loop indexes both lists by the length of a.
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // Near 4, neighbouring floats lie about 5e-7 apart, so 1e-5 leaves room for some twenty
        // such steps.
        if ((a.at(i) - b.at(i)).length() > 1e-5f)
            return false;
    }
    return true;
}

QString text(const QList<Vector3D> &points)
{
    QStringList all;
    for (const Vector3D &p : points)
        all << QString::fromStdString(p.toString());
    return all.join(' ');
}

QList<Vector3D> ends(const HeightMapSegmentList &list)
{
    QList<Vector3D> points;
    for (const LineSegment &piece : list.segments())
        points << piece.end();
    return points;
}

// A grid whose heights are a known function of the point.
DoubleTable grid(int rows, int columns, double (*height)(int row, int column))
{
    // The height function is a plain function pointer, so only lambdas without captures can be
    // passed.
    DoubleTable table(rows, columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            table.setValue(r, c, height(r, c));
    }
    return table;
}

} // namespace

// What the height map needs of the program geometry: segments cut to the
// grid, and heights between the grid points.
class TestHeightMapGeometry : public QObject
{
    Q_OBJECT
private slots:
    void subdivision_data();
    void subdivision();
    void piecesKeepTheSegmentsState();
    void zeroLengthSegmentStaysWhole();
    void loadRangeOfAParsedLine();
    void gridPointsGiveTheirCells();
    void flatGridIsFlat();
    void twoColumnsUseEachCellTwice();
    void pointsBeyondTheGrid_data();
    void pointsBeyondTheGrid();
    void missingHeights();
    void degenerateGrids();
    void tableBasics();
};

void TestHeightMapGeometry::subdivision_data()
{
    QTest::addColumn<float>("stepX");
    QTest::addColumn<float>("stepY");
    QTest::addColumn<Vector3D>("from");
    QTest::addColumn<Vector3D>("to");
    QTest::addColumn<bool>("zOnly");
    QTest::addColumn<QList<Vector3D>>("ends");
    QTest::newRow("three whole cells") << 1.0f << 1.0f << Vector3D(0, 0, 0) << Vector3D(3, 0, 0) << false
                                       << QList<Vector3D>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // 2.5 cells give two pieces of a full step and a last one of 0.5; the remainder is not spread
    // over the others.
    QTest::newRow("remainder") << 1.0f << 1.0f << Vector3D(0, 0, 0) << Vector3D(2.5, 0, 0) << false
                               << QList<Vector3D>{{1, 0, 0}, {2, 0, 0}, {2.5, 0, 0}};
    // The axis that crosses more cells sets the cuts. X travels 1 / 2 = 0.5 cells and Y 3.5 / 1 =
    // 3.5, so there are three pieces of 1 along Y, each moving 1 / 3.5 along X, and a rest of 0.5.
    QTest::newRow("Y decides") << 2.0f << 1.0f << Vector3D(0, 0, 0) << Vector3D(1, 3.5, 0) << false
                               << QList<Vector3D>{{1 / 3.5, 1, 0}, {2 / 3.5, 2, 0}, {3 / 3.5, 3, 0}, {1, 3.5, 0}};
    QTest::newRow("backwards along Y") << 1.0f << 0.5f << Vector3D(0, 1, 0) << Vector3D(0, 0, 0) << false
                                       << QList<Vector3D>{{0, 0.5, 0}, {0, 0, 0}};
    // Z has no part in choosing the cuts: four cells along X share the drop of 3, which is 0.75
    // each.
    QTest::newRow("Z follows linearly") << 1.0f << 1.0f << Vector3D(0, 0, 0) << Vector3D(4, 0, -3) << false
                                        << QList<Vector3D>{{1, 0, -0.75}, {2, 0, -1.5}, {3, 0, -2.25}, {4, 0, -3}};
    QTest::newRow("shorter than a cell") << 5.0f << 5.0f << Vector3D(0, 0, 0) << Vector3D(1, 1, 0) << false
                                         << QList<Vector3D>{{1, 1, 0}};
    // Without X Y travel there are no cells to cross, so the segment stays in one piece even
    // though it is not marked as Z-only.
    QTest::newRow("Z with A, no X Y travel") << 1.0f << 1.0f << Vector3D(1, 1, 0) << Vector3D(1, 1, -5) << false
                                             << QList<Vector3D>{{1, 1, -5}};
    // The mark decides, not the coordinates: 2 mm along X at a step of 0.1 would otherwise give 20
    // pieces.
    QTest::newRow("Z-only copied whole") << 0.1f << 0.1f << Vector3D(1, 1, 0) << Vector3D(3, 1, -5) << true
                                         << QList<Vector3D>{{3, 1, -5}};
}

void TestHeightMapGeometry::subdivision()
{
    QFETCH(float, stepX);
    QFETCH(float, stepY);
    QFETCH(Vector3D, from);
    QFETCH(Vector3D, to);
    QFETCH(bool, zOnly);
    // This local variable hides the helper of the same name, which is why the helper is called as
    // ::ends below.
    QFETCH(QList<Vector3D>, ends);
    HeightMapSegmentList list;
    list.initSegmentList(stepX, stepY);
    // Before the first segment last() gives a null pointer, so callers have to check it on an
    // empty list.
    QCOMPARE(list.last(), nullptr);
    list.addSegment(segment(from, to, zOnly));
    QVERIFY2(near(::ends(list), ends), qPrintable(text(::ends(list))));
    // The pieces join up from the segment's start, and the last one ends exactly at the end.
    Vector3D previous = from;
    for (const LineSegment &piece : list.segments()) {
        QCOMPARE(piece.start(), previous);
        previous = piece.end();
    }
    QCOMPARE(list.last()->end(), to);
}

void TestHeightMapGeometry::piecesKeepTheSegmentsState()
{
    HeightMapSegmentList list;
    list.initSegmentList(1, 1);
    const LineSegment original = segment(Vector3D(0, 0, 1), Vector3D(4, 0, 1));
    list.addSegment(original);
    list.addSegment(segment(Vector3D(4, 0, 1), Vector3D(4, 2, 1)));
    // 4 pieces along X and 2 along Y: the second segment is added to the list and does not replace
    // the first.
    QCOMPARE(list.segments().count(), 6);
    for (const LineSegment &piece : list.segments()) {
        QCOMPARE(piece.attrs().flags(), original.attrs().flags());
        QCOMPARE(piece.attrs().feed(), 321.0f);
        QCOMPARE(piece.attrs().spindleSpeed(), 12000.0f);
        // A B C are not interpolated.
        QCOMPARE(piece.startABC(), Vector3D(5, 6, 7));
        QCOMPARE(piece.endABC(), Vector3D(8, 9, 10));
    }
    QCOMPARE(list.last()->end(), Vector3D(4, 2, 1));

    // Releasing drops the blocks as well as the segments, in contrast to loadRange(), which keeps
    // its block for the next range.
    list.releaseSegmentList();
    QCOMPARE(list.segments().count(), 0);
    QCOMPARE(list.segments().blockCount(), 0);
}

void TestHeightMapGeometry::zeroLengthSegmentStaysWhole()
{
    // Must exist before addSegment() is called, so that the message is caught.
    testsupport::MessageCapture log;
    HeightMapSegmentList list;
    list.initSegmentList(1, 1);
    list.addSegment(segment(Vector3D(2, 2, 2), Vector3D(2, 2, 2)));
    // The zero length is logged as an error, but the segment is still kept as one piece.
    QCOMPARE(list.segments().count(), 1);
    QVERIFY(log.contains("[subXY] ERROR length:"));
}

void TestHeightMapGeometry::loadRangeOfAParsedLine()
{
    visfixture::Fixture program;
    // Leaves the tool at X1, X4, then Z-1, and back at X1. Ranges count lines from 0, so range 1
    // is the G1 from X1 to X4.
    QVERIFY(program.data.setText(QStringLiteral("G0 X1\nG1 X4 Y0 F100\nG0 Z-1\nG1 X1")).isNull());
    const GCodeModel &model = *program.vis->model();
    HeightMapSegmentList list;
    list.initSegmentList(1, 1);
    // Ten pieces that must be gone after the next loadRange(); any left over would show up in the
    // list of ends.
    list.addSegment(segment(Vector3D(9, 9, 9), Vector3D(19, 9, 9)));
    // Each range starts a fresh list that keeps its blocks.
    list.loadRange(program.vis->geometry()->lines(), SegmentRange(model, 1));
    QCOMPARE(::ends(list), (QList<Vector3D>{{2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    QCOMPARE(list.segments().blockCount(), 1);
    // The line with Z alone comes out as a single piece at (4, 0, -1), with nothing left of the
    // range before it.
    list.loadRange(program.vis->geometry()->lines(), SegmentRange(model, 2));
    QCOMPARE(::ends(list), (QList<Vector3D>{{4, 0, -1}}));
}

void TestHeightMapGeometry::gridPointsGiveTheirCells()
{
    // The heights differ along rows and columns, so swapping the two indexes would give wrong
    // values.
    const DoubleTable table = grid(4, 5, [](int r, int c) { return std::sin(r * 1.3 + c * 0.7) * 2.0 + r - c; });
    const double origin[2] = {-10.0, 5.0};
    // Note the order: the interpolator takes columns before rows, the table rows before columns.
    const HeightMapInterpolator interpolator(origin, &table, 5, 4, 20.0, 9.0);
    QVERIFY(interpolator.isValid());
    // A step is the size divided by the gaps between points, not by the points: 20 / (5 - 1) = 5
    // and 9 / (4 - 1) = 3.
    QCOMPARE(interpolator.stepX(), 5.0);
    QCOMPARE(interpolator.stepY(), 3.0);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) {
            const double z = interpolator.value(origin[0] + c * 5.0, origin[1] + r * 3.0);
            // The surface has to pass through the grid points themselves, so only rounding errors
            // are allowed.
            QVERIFY2(std::fabs(z - table.value(r, c)) < 1e-12, qPrintable(QStringLiteral("cell %1,%2").arg(r).arg(c)));
        }
    }
    // Between the points the surface is smooth: near a point, near its height.
    QVERIFY(std::fabs(interpolator.value(-10.0 + 5.0 + 0.001, 5.0 + 3.0) - table.value(1, 1)) < 0.01);
}

void TestHeightMapGeometry::flatGridIsFlat()
{
    const DoubleTable table = grid(3, 3, [](int, int) { return 1.25; });
    const double origin[2] = {0.0, 0.0};
    const HeightMapInterpolator interpolator(origin, &table, 3, 3, 10.0, 10.0);
    // Takes points on the grid, between its points and on its edges. Weights that do not add up to
    // 1 would change the constant height.
    for (double x : {0.0, 1.3, 4.9, 5.0, 7.77, 10.0})
        for (double y : {0.0, 2.2, 6.1, 9.99})
            QCOMPARE(interpolator.value(x, y), 1.25);
}

void TestHeightMapGeometry::twoColumnsUseEachCellTwice()
{
    // Along X only two points a and b: a + (b - a)(t/2 + 3t^2/2 - t^3).
    DoubleTable table(2, 2);
    // Both rows are equal, so the Y of 1.0 used below has no influence and only the curve along X
    // is tested.
    table.setValue(0, 0, 1.0);
    table.setValue(0, 1, 3.0);
    table.setValue(1, 0, 1.0);
    table.setValue(1, 1, 3.0);
    const double origin[2] = {0.0, 0.0};
    const HeightMapInterpolator interpolator(origin, &table, 2, 2, 4.0, 4.0);
    // At t = 0.25 the bracket is 0.125 + 0.09375 - 0.015625 = 0.203125, so 1.40625 is expected
    // where a straight line would give 1.5.
    for (double t : {0.1, 0.25, 0.5, 0.8}) {
        const double expected = 1.0 + 2.0 * (t / 2 + 1.5 * t * t - t * t * t);
        QVERIFY(std::fabs(interpolator.value(4.0 * t, 1.0) - expected) < 1e-12);
    }
}

void TestHeightMapGeometry::pointsBeyondTheGrid_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("expected");
    // Heights 10 * column along X.
    QTest::newRow("four columns, at the last") << 4 << 3.0 << 30.0;
    // Past the last column the height stays that of the last point: X 7.5 gives 30, as X 3 does.
    QTest::newRow("four columns, beyond") << 4 << 7.5 << 30.0;
    QTest::newRow("two columns, at the last") << 2 << 1.0 << 10.0;
    QTest::newRow("three columns, beyond") << 3 << 100.0 << 20.0;
}

void TestHeightMapGeometry::pointsBeyondTheGrid()
{
    QFETCH(int, columns);
    QFETCH(double, x);
    QFETCH(double, expected);
    DoubleTable table(2, columns);
    for (int c = 0; c < columns; ++c) {
        table.setValue(0, c, 10.0 * c);
        table.setValue(1, c, 10.0 * c);
    }
    const double origin[2] = {0.0, 0.0};
    // A width of columns - 1 makes the step 1, so x is directly the column number.
    const HeightMapInterpolator interpolator(origin, &table, columns, 2, columns - 1.0, 1.0);
    QVERIFY(std::fabs(interpolator.value(x, 0.5) - expected) < 1e-9);
    // Before the origin the surface is extrapolated, finite.
    QVERIFY(std::isfinite(interpolator.value(-0.5, -3.0)));
    // A position that is not a number must give NaN and not a height from some cell.
    QVERIFY(std::isnan(interpolator.value(noValue, 0.5)));
}

void TestHeightMapGeometry::missingHeights()
{
    DoubleTable table = grid(5, 5, [](int, int) { return 2.0; });
    table.setValue(0, 0, noValue);
    const double origin[2] = {0.0, 0.0};
    const HeightMapInterpolator strict(origin, &table, 5, 5, 4.0, 4.0);
    // The last argument makes missing heights count as 0; without it they spread as NaN to each
    // point that reads them.
    const HeightMapInterpolator lenient(origin, &table, 5, 5, 4.0, 4.0, true);
    // (0.5, 0.5) reads the missing point in its neighbourhood, (3.5, 3.5) does not.
    QVERIFY(std::isnan(strict.value(0.5, 0.5)));
    // Between points 1 and 2 the curve also reads their outer neighbours, 0 and 3, so the missing
    // corner still matters one cell away.
    QVERIFY(std::isnan(strict.value(1.5, 1.5)));
    QCOMPARE(strict.value(3.5, 3.5), 2.0);
    QVERIFY(std::isfinite(lenient.value(0.5, 0.5)));
    // The corner counts as 0 among neighbours of 2, which pulls the surface below 2.
    QVERIFY(lenient.value(0.5, 0.5) < 2.0);
    QCOMPARE(lenient.value(0.0, 0.0), 0.0);
    QCOMPARE(lenient.value(3.5, 3.5), 2.0);
}

void TestHeightMapGeometry::degenerateGrids()
{
    DoubleTable single(1, 1);
    single.setValue(0, 0, 0.75);
    const double origin[2] = {0.0, 0.0};
    const HeightMapInterpolator oneColumn(origin, &single, 1, 1, 10.0, 10.0);
    QVERIFY(!oneColumn.isValid());
    // A single point is no valid grid, yet its height is returned for every position asked for.
    QCOMPARE(oneColumn.value(3, 4), 0.75);
    const DoubleTable flat = grid(3, 3, [](int r, int c) { return double(r + c); });
    // A width of 0 leaves a step of 0 between the columns. The grid is reported as not valid and
    // value() gives 0, whatever heights the table holds.
    const HeightMapInterpolator zeroWidth(origin, &flat, 3, 3, 0.0, 10.0);
    QVERIFY(!zeroWidth.isValid());
    QCOMPARE(zeroWidth.value(8, 8), 0.0);

    // Nothing is set here: the cell of a new table starts without a value, so it reads as NaN, or
    // as 0 when missing heights count as 0.
    DoubleTable unprobed(1, 1);
    QVERIFY(std::isnan(HeightMapInterpolator(origin, &unprobed, 1, 1, 1, 1).value(0, 0)));
    QCOMPARE(HeightMapInterpolator(origin, &unprobed, 1, 1, 1, 1, true).value(0, 0), 0.0);
    // A table with no point at all answers nothing rather than reading past it.
    const DoubleTable empty;
    QVERIFY(std::isnan(HeightMapInterpolator(origin, &empty, 3, 3, 10, 10).value(1, 1)));
}

void TestHeightMapGeometry::tableBasics()
{
    DoubleTable table;
    QCOMPARE(table.rowCount(), 0);
    QVERIFY(!table.hasValues());
    QVERIFY(table == DoubleTable());
    table.resize(3, 4);
    QVERIFY(table.isSize(3, 4));
    QVERIFY(!table.hasValues());
    table.setValue(2, 3, 1.5);
    QVERIFY(table.hasValues());
    QVERIFY(table.hasValue(2, 3));
    QVERIFY(!table.hasValue(0, 0));
    DoubleTable copy = table;
    // 11 of the 12 cells are empty in both tables. Equality has to treat two empty cells as equal,
    // which a plain comparison of NaN would not.
    QVERIFY(copy == table);
    // A difference of 1e-9 is enough to make tables unequal, and changing the copy leaves the
    // first table as it was.
    copy.setValue(2, 3, 1.5 + 1e-9);
    QVERIFY(copy != table);
    // Writing NaN empties the cell; it was the only one filled, so the table has no values any
    // more.
    copy.setValue(2, 3, noValue);
    QVERIFY(!copy.hasValues());
    // Clearing empties the cells but keeps the 3 x 4 size.
    table.clear();
    QVERIFY(table.isSize(3, 4));
    QVERIFY(!table.hasValues());
    // A table may have columns but no rows; it then has no cells, and asking for values must still
    // work.
    DoubleTable zeroRows(0, 5);
    QVERIFY(!zeroRows.hasValues());
    QVERIFY(zeroRows == DoubleTable(0, 5));
}

QCNC_TEST(TestHeightMapGeometry)
#include "TestHeightMapGeometry.moc"
