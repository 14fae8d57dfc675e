/*
 * Each test writes grid settings into the height map of a fresh ProbeProgram, drains the posted
 * events and only then reads back lines, grid points or heights. The settings are the single
 * input: the expected text, the header length and the mapping from line to point all follow from
 * them. Keep the drain between a change of settings and the next read, or the read may see the
 * state before the change.
 */
#include "probing/ProbeProgram.h"
#include "probing/ProgramGenerator.h"
#include "program/HeightMapData.h"
#include "program/ProgramData.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>

// The probing G-code of a height map's grid: its text in work and machine
// coordinates, the grid point of each line, and how the program follows
// the map's settings.
class TestProbeProgram : public QObject
{
    Q_OBJECT
private slots:
    void generatedText_data();
    void generatedText();
    void pointsOfLines_data();
    void pointsOfLines();
    void followsTheSettingsAndKeepsHeightsOnAFeedChange();
    void truncatedCountsSpaceThePoints();
};

namespace {

// The defaults give 3 columns and 2 rows spaced 20 / (3 - 1) = 10 and 10 / (2 - 1) = 10, so 6
// points. The counts are doubles so that a test can pass a fractional one.
struct Grid
{
    double gridX = 3;
    double gridY = 2;
    QRectF area{0, 0, 20, 10};
    int coordType = 0;
    int feed = 50;
};

// The Z limits 1 and -1 set here reappear as literals in point() and in the expected headers;
// change them together.
void define(ProbeSettings &s, const Grid &g)
{
    s.feed.setValue(g.feed);
    s.area.setValue(g.area);
    s.gridX.setValue(g.gridX);
    s.gridY.setValue(g.gridY);
    s.zTop.setValue(1);
    s.zBottom.setValue(-1);
    s.coordType.setValue(g.coordType);
    s.refPointX.setValue(0);
    s.refPointY.setValue(0);
}

QStringList programLines(const ProbeProgram &program)
{
    QStringList lines;
    const ProgramData *data = program.programData();
    // Null program data yields an empty list, so a comparison fails instead of the test crashing.
    for (int i = 0; data && i < data->lineCount(); ++i)
        lines << data->line(i)->toString();
    return lines;
}

QStringList point(const QString &move)
{
    return {move, QStringLiteral("G38.2Z-1"), QStringLiteral("G0Z1")};
}

} // namespace

void TestProbeProgram::generatedText_data()
{
    QTest::addColumn<int>("coordType");
    QTest::addColumn<int>("feed");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("header");
    // The first four entries are the header: its reference probe at X0Y0 is separate from the grid
    // point at the same place. The grid then runs to the right on row 0 and back to the left on
    // row 1.
    const QStringList work = QStringList{"G21G90F50G0Z1", "G0X0Y0", "G38.2Z-1", "G0Z1"}
                             + point("G0X0Y0") + point("G0X10Y0") + point("G0X20Y0")
                             + point("G0X20Y10") + point("G0X10Y10") + point("G0X0Y10");
    QTest::newRow("work coordinates") << 0 << 50 << work << 4;
    // G53 holds for one line only, so each XY move repeats it. The closing G54 makes this header
    // five lines long.
    const QStringList machine =
        QStringList{"G21G90F0G0Z1", "G53G0X0Y0", "G38.2Z-1", "G0Z1", "G54"}
        + point("G53G0X0Y0") + point("G53G0X10Y0") + point("G53G0X20Y0")
        + point("G53G0X20Y10") + point("G53G0X10Y10") + point("G53G0X0Y10");
    QTest::newRow("machine coordinates, no feed") << 1 << 0 << machine << 5;
}

void TestProbeProgram::generatedText()
{
    QFETCH(int, coordType);
    QFETCH(int, feed);
    QFETCH(QStringList, lines);
    QFETCH(int, header);
    ProbeProgram program;
    Grid grid;
    grid.coordType = coordType;
    grid.feed = feed;
    define(program.heightMapData()->probeSettings(), grid);
    testsupport::drainPostedEvents();

    QCOMPARE(programLines(program), lines);
    QCOMPARE(program.headerLineCount(), header);
    QCOMPARE(program.linesPerPoint(), 3);
    QVERIFY(program.programData()->isLoaded());
    QCOMPARE(program.programData()->fileName(), QString());
    // Every line of the text ends with CR LF.
    ProgramGenerator generator(program.heightMapData()->probeSettings());
    QCOMPARE(generator.generate(), lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
}

void TestProbeProgram::pointsOfLines_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Work coordinates: 4 header lines, 3 lines a point, 3 columns.
    QTest::newRow("reference probe") << 2 << -1 << -1;
    QTest::newRow("first move") << 4 << 0 << 0;
    QTest::newRow("first probe") << 5 << 0 << 0;
    QTest::newRow("third point") << 10 << 0 << 2;
    QTest::newRow("line 13, back along row 1") << 13 << 1 << 2;
    QTest::newRow("last line") << 21 << 1 << 0;
    QTest::newRow("past the grid") << 22 << -1 << -1;
}

void TestProbeProgram::pointsOfLines()
{
    QFETCH(int, line);
    QFETCH(int, row);
    QFETCH(int, column);
    ProbeProgram program;
    define(program.heightMapData()->probeSettings(), Grid());
    testsupport::drainPostedEvents();
    int r = -1;
    int c = -1;
    QCOMPARE(program.pointOfLine(line, &r, &c), row >= 0);
    if (row < 0)
        return;
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    // Storing by line and reading by row and column checks that both agree on the mapping.
    program.storeMeasuredZ(line, 0.75);
    QCOMPARE(program.heightMapData()->values().value(row, column), 0.75);
}

void TestProbeProgram::followsTheSettingsAndKeepsHeightsOnAFeedChange()
{
    ProbeProgram program;
    HeightMapData *map = program.heightMapData();
    define(map->probeSettings(), Grid());
    testsupport::drainPostedEvents();
    program.storeMeasuredZ(4, 0.5);
    program.storeMeasuredZ(2, 9.0);
    QCOMPARE(map->values().value(0, 0), 0.5);
    int measured = 0;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c)
            measured += map->values().hasValue(r, c) ? 1 : 0;
    }
    QCOMPARE(measured, 1);

    map->probeSettings().feed.setValue(120);
    testsupport::drainPostedEvents();
    QCOMPARE(programLines(program).first(), QStringLiteral("G21G90F120G0Z1"));
    QCOMPARE(map->values().value(0, 0), 0.5);

    // A third row changes the grid itself, so the old heights no longer apply and read as NaN.
    // Point 6 opens row 2, an even row, and therefore starts at X0.
    map->probeSettings().gridY.setValue(3);
    testsupport::drainPostedEvents();
    QCOMPARE(programLines(program).size(), 4 + 9 * 3);
    QVERIFY(std::isnan(map->values().value(0, 0)));
    QCOMPARE(programLines(program).at(4 + 6 * 3), QStringLiteral("G0X0Y10"));

    // No points along an axis: the start block alone.
    map->probeSettings().gridX.setValue(0);
    testsupport::drainPostedEvents();
    QCOMPARE(programLines(program).size(), 4);
}

void TestProbeProgram::truncatedCountsSpaceThePoints()
{
    ProbeProgram program;
    Grid grid;
    // Truncated to 2, the spacing is 20 / (2 - 1) = 20; spacing by the raw 2.7 would put the
    // second column near X11.76.
    grid.gridX = 2.7;
    grid.gridY = 1;
    define(program.heightMapData()->probeSettings(), grid);
    testsupport::drainPostedEvents();
    QCOMPARE(program.heightMapData()->values().columnCount(), 2);
    // Two columns, one at each end of the area; one row at its y.
    QCOMPARE(programLines(program).mid(4),
             point("G0X0Y0") + point("G0X20Y0"));
}

QCNC_TEST(TestProbeProgram)
#include "TestProbeProgram.moc"
