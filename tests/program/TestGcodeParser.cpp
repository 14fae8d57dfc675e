/*
 * Runs short G-code programs through the parser and checks the target points, feeds, tools,
 * dwells, modal attributes and arc words that come out. Table-driven tests and several others hand
 * the text to parse() and read the collected Run; targets are compared as text so that missing
 * axes can be matched too. Tests that need control over single lines build the chain themselves:
 * ProgramData holds the text, ParserLineSource reads it, and GcodeParser gets that source before
 * nextLine() is called. Within a line, nextPoint() then hands out pairs of previous and current
 * target.
 */
#include "ParseHelpers.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using parsetest::parse;
using parsetest::Run;

namespace {

// NaN is unequal to itself, so a missing axis is spelled "nan" to make it comparable. Six
// significant digits also absorb float rounding: the float nearest 25.4 prints as 25.4.
QString coords(const TargetPoint &p)
{
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << (std::isnan(p.axis(i)) ? QStringLiteral("nan") : QString::number(double(p.axis(i)), 'g', 6));
    return parts.join(',');
}

// Points are separated by semicolons; a run without points gives an empty text, not a lone
// separator.
QString targetsOf(const Run &run)
{
    QStringList list;
    for (const parsetest::Point &p : run.points)
        list << coords(p.point);
    return list.join(';');
}

} // namespace

class TestGcodeParser : public QObject
{
    Q_OBJECT
private slots:
    void emptyProgramHasNoLine();
    void targets_data();
    void targets();
    void feedFollowsUnits_data();
    void feedFollowsUnits();
    void zOnlyBit_data();
    void zOnlyBit();
    void toolFromTAndD();
    void dwellAndNonMotionCodes();
    void modalStateReachesAttributes();
    void motionKinds();
    void arcWords();
    void pairsChainAcrossLines();
    void cancelledTaskEndsParse();
    void progressFollowsLines();
};

void TestGcodeParser::emptyProgramHasNoLine()
{
    ProgramData data;
    QVERIFY(data.setText(QString()).isNull());
    ParserLineSource source(&data, nullptr);
    GcodeParser parser;
    parser.setLineSource(&source);
    QVERIFY(!parser.nextLine());
    QVERIFY(parser.errorText().isEmpty());

    // Without a line source nextLine() has to report the end instead of reaching for a source.
    GcodeParser withoutSource;
    QVERIFY(!withoutSource.nextLine());
}

void TestGcodeParser::targets_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    // The bare X1 lines already make points, although no motion word came before them. Linear axes
    // start at 0, rotary ones at nan.
    QTest::newRow("incremental") << "G91\nX1\nX1" << "1,0,0,nan,nan,nan;2,0,0,nan,nan,nan";
    // An increment on an unknown angle stays unknown: nan + 10 is nan. The absolute A10 sets 10,
    // and from there the increment of 5 gives 15.
    QTest::newRow("rotary missing until absolute")
        << "G91\nG1 A10\nG90\nG1 A10\nG91\nG1 A5"
        << "0,0,0,nan,nan,nan;0,0,0,10,nan,nan;0,0,0,15,nan,nan";
    QTest::newRow("inch") << "G20\nG1 X1 F10" << "25.4,0,0,nan,nan,nan";
    // The position is kept in millimetres, so switching units leaves X at 25.4 while the new Y1
    // becomes 25.4.
    QTest::newRow("units switch keeps position") << "G21 G0 X25.4\nG20\nG1 Y1"
                                                 << "25.4,0,0,nan,nan,nan;25.4,25.4,0,nan,nan,nan";
    QTest::newRow("back to millimetres") << "G20\nG0 X1\nG21\nG1 Y5\nG91 X1"
                                         << "25.4,0,0,nan,nan,nan;25.4,5,0,nan,nan,nan;26.4,5,0,nan,nan,nan";
    // A units word acts on the coordinates of its own line: 1 inch and 1 inch make 50.8, then G21
    // X1 adds 1 mm for 51.8.
    QTest::newRow("inch incremental") << "G20 G91\nG1 X1\nX1\nG21 X1"
                                      << "25.4,0,0,nan,nan,nan;50.8,0,0,nan,nan,nan;51.8,0,0,nan,nan,nan";
    QTest::newRow("inch never scales angles") << "G20 G1 A90 Z1" << "0,0,25.4,90,nan,nan";
    // The point after G92 X0 still has X at 5: the new offset does not shift the drawn position.
    QTest::newRow("G92 makes no move") << "G0 X5\nG92 X0\nG1 Y1" << "5,0,0,nan,nan,nan;5,1,0,nan,nan,nan";
    // A line gives one point for each of its two motion codes. In absolute mode both land on the
    // same target; in incremental mode, as in the next row, the step is applied twice.
    QTest::newRow("two motion codes") << "G0 X1 G1" << "1,0,0,nan,nan,nan;1,0,0,nan,nan,nan";
    QTest::newRow("two motion codes incremental") << "G91 G0 X1 G1" << "1,0,0,nan,nan,nan;2,0,0,nan,nan,nan";
    // Three points from two lines: G0 alone, the probe, and the modal G0 repeated at the probe's
    // target.
    QTest::newRow("probe then modal rapid") << "G0\nG38.2 Z-5" << "0,0,0,nan,nan,nan;0,0,-5,nan,nan,nan;0,0,-5,nan,nan,nan";
    QTest::newRow("modal arc") << "G2 X0 I1\nX5" << "0,0,0,nan,nan,nan;5,0,0,nan,nan,nan";
    // The words of the cycle do not move the position either: after G80 the rapid starts from the
    // origin, so Y and Z are still 0 and not 1 and -2.
    QTest::newRow("canned cycle draws nothing") << "G81 X1 Y1 Z-2 R1\nX5\nG80\nG0 X7" << "7,0,0,nan,nan,nan";
    // Z1 and Z2 leave Z at 0, and G53 G0 X4 is drawn like an ordinary move to 4.
    QTest::newRow("home and offsets draw nothing") << "G28 X0\nG30 Z1\nG10 L20 P1 X3\nG43.1 Z2\nG53 G0 X4"
                                                   << "4,0,0,nan,nan,nan";
    QTest::newRow("blank and comment lines") << "G0 X1\n\n(comment)\n; note\nX2"
                                             << "1,0,0,nan,nan,nan;2,0,0,nan,nan,nan";
    QTest::newRow("motion word alone") << "G1 X3\nG1" << "3,0,0,nan,nan,nan;3,0,0,nan,nan,nan";
}

void TestGcodeParser::targets()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);
    const Run run = parse(program);
    QVERIFY(run.finished);
    QVERIFY(run.error.isEmpty());
    QCOMPARE(targetsOf(run), expected);
}

void TestGcodeParser::feedFollowsUnits_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<float>("feed");
    QTest::newRow("metric") << "G1 X1 F100" << 100.0f;
    QTest::newRow("F after G20") << "G20\nG1 X1 F10" << 254.0f;
    // Unlike coordinates, F is scaled by the units in force before its line: 10 stays 10 beside
    // G20, and beside G21 after G20 it still becomes 10 * 25.4 = 254.
    QTest::newRow("F on the G20 line") << "G20 G1 X1 F10" << 10.0f;
    // A feed already set is not converted when the units change later.
    QTest::newRow("F stays after switch") << "F100\nG20\nG1 X1" << 100.0f;
    QTest::newRow("F on the G21 line") << "G20\nG21 G1 X1 F10" << 254.0f;
}

void TestGcodeParser::feedFollowsUnits()
{
    QFETCH(QString, program);
    QFETCH(float, feed);
    const Run run = parse(program);
    // Lines with nothing but F or a units word make no point, so each program here gives exactly
    // one.
    QCOMPARE(run.points.size(), 1);
    QCOMPARE(run.points[0].point.attrs().feed(), feed);
}

void TestGcodeParser::zOnlyBit_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("zOnly");
    QTest::newRow("plunge") << "G1 Z-1" << true;
    QTest::newRow("rapid retract") << "G0 Z5" << true;
    QTest::newRow("probe") << "G38.2 Z-5" << true;
    QTest::newRow("with X") << "G1 X1 Z-1" << false;
    // An arc never counts as a pure Z move, even when Z is the one axis named.
    QTest::newRow("arc") << "G2 Z-1 I1" << false;
    QTest::newRow("no Z change") << "G1 Z0" << false;
    // A is first set to 0 so that the second line really changes it, from 0 to 5. In the next row
    // A stays at 5 and the bit is set.
    QTest::newRow("with A") << "G1 A0\nG1 Z-1 A5" << false;
    QTest::newRow("A unchanged") << "G1 A5\nG1 Z-1" << true;
    QTest::newRow("tiny XY change ignored") << "G1 X0.00000001 Z-1" << true;
}

void TestGcodeParser::zOnlyBit()
{
    QFETCH(QString, program);
    QFETCH(bool, zOnly);
    const Run run = parse(program);
    QVERIFY(!run.points.isEmpty());
    // The first point of the last line (a probe line also repeats the modal motion).
    int first = run.points.size() - 1;
    // A repeated modal motion starts where the probe ended, so Z no longer changes in it. With
    // points 0 and 1 on the last line, the walk goes from 1 back to 0.
    while (first > 0 && run.points[first - 1].line == run.points.last().line)
        --first;
    QCOMPARE(run.points[first].point.attrs().isZMovement(), zOnly);
}

void TestGcodeParser::toolFromTAndD()
{
    const Run run = parse("G0 X1\nT3\nG0 X2\nD7\nG0 X3\nT4\nG0 X4");
    QCOMPARE(run.points.size(), 4);
    QVERIFY(!run.points[0].point.attrs().hasTool());
    QCOMPARE(run.points[1].point.attrs().tool(), 3);
    QCOMPARE(run.points[2].point.attrs().tool(), 7);
    QCOMPARE(run.points[3].point.attrs().tool(), 7); // a D word wins for the rest of the program
    QVERIFY(run.points[3].point.attrs().hasTool());

    // The tool number is cut, not rounded: 2.9 gives 2.
    const Run fractional = parse("T2.9 M6\nG0 X1");
    QCOMPARE(fractional.points[0].point.attrs().tool(), 2);
}

void TestGcodeParser::dwellAndNonMotionCodes()
{
    const Run run = parse("G4 P1.5\nG0 X1\nG4 P0.25 (short)");
    QCOMPARE(run.points.size(), 1);
    // Every line has an entry, with 0 for the one that does not dwell.
    QCOMPARE(run.dwells, QVector<double>({1.5, 0.0, 0.25}));
}

void TestGcodeParser::modalStateReachesAttributes()
{
    // Words before a motion are stored and copied into the next point. The closing M3 follows the
    // last motion and therefore shows in no point.
    const Run run = parse("G18 G42 M8 M7 M4 S1200\nG1 X1\nM9 M5 G40 G19\nG91 G1 X2\nM3");
    QCOMPARE(run.points.size(), 2);
    const SegmentAttributes &a = run.points[0].point.attrs();
    QCOMPARE(a.plane(), int(GcodeParser::PlaneZX));
    QCOMPARE(a.radiusCompensation(), 3);
    QVERIFY(a.isMist());
    QVERIFY(a.isFlood());
    QCOMPARE(a.spindleState(), 3);
    QVERIFY(a.hasSpindleSpeed());
    QCOMPARE(a.spindleSpeed(), 1200.0f);
    QVERIFY(a.isAbsolute());
    QVERIFY(a.isMetric());
    const SegmentAttributes &b = run.points[1].point.attrs();
    QCOMPARE(b.plane(), int(GcodeParser::PlaneYZ));
    // 1 means switched off by G40, as 1 below means a spindle stopped by M5. A program that never
    // names them has 0, checked with the fresh run.
    QCOMPARE(b.radiusCompensation(), 1);
    QVERIFY(!b.isMist());
    QVERIFY(!b.isFlood());
    QCOMPARE(b.spindleState(), 1);
    QVERIFY(!b.isAbsolute());

    const Run fresh = parse("G1 X1");
    const SegmentAttributes &c = fresh.points[0].point.attrs();
    QCOMPARE(c.plane(), 0);
    QCOMPARE(c.spindleState(), 0);
    QVERIFY(!c.hasSpindleSpeed());
    QCOMPARE(c.radiusCompensation(), 0);
}

void TestGcodeParser::motionKinds()
{
    // Points by index: 0 rapid, 1 feed, 2 probe, 3 its repeat, 4 and 5 the two arcs.
    const Run run = parse("G0 X1\nG1 X2\nG38.2 Z-1\nG2 X3 I1\nG3 X4 I1");
    QCOMPARE(run.points.size(), 6); // the probe line repeats the modal G1
    QCOMPARE(run.points[0].point.attrs().motion(), int(SegmentAttributes::Rapid));
    QCOMPARE(run.points[1].point.attrs().motion(), int(SegmentAttributes::Feed));
    QCOMPARE(run.points[2].point.attrs().motion(), int(SegmentAttributes::Feed));
    QCOMPARE(run.points[3].point.attrs().motion(), int(SegmentAttributes::Feed));
    // Arcs keep motion 0 in the point; the arc words tell the direction.
    QCOMPARE(run.points[4].point.attrs().motion(), 0);
    QVERIFY(run.points[4].hasArc && run.points[4].arc.isClockwise());
    QVERIFY(run.points[5].hasArc && !run.points[5].arc.isClockwise());
    QVERIFY(!run.points[0].hasArc && !run.points[2].hasArc);
}

void TestGcodeParser::arcWords()
{
    // G91.1 already applies to the arc on its own line. A word given as 0 stays 0, while one left
    // out is NaN, so the two can be told apart.
    const Run run = parse("G90.1 G17\nG2 X10 Y0 I5 J0\nG91.1 G3 X0 Y0 R5\nG20 G2 X1 I0.5 J-0.25");
    QCOMPARE(run.points.size(), 3);
    const ArcParams &a = run.points[0].arc;
    QVERIFY(a.isAbsoluteCenter());
    QCOMPARE(a.i(), 5.0f);
    QCOMPARE(a.j(), 0.0f);
    QVERIFY(std::isnan(a.k()));
    QVERIFY(std::isnan(a.r()));
    const ArcParams &b = run.points[1].arc;
    QVERIFY(!b.isAbsoluteCenter());
    QCOMPARE(b.r(), 5.0f);
    QVERIFY(std::isnan(b.i()));
    const ArcParams &inch = run.points[2].arc;
    // Arc offsets scale like coordinates: 0.5 * 25.4 = 12.7 and -0.25 * 25.4 = -6.35.
    QVERIFY(parsetest::same(inch.i(), 12.7f));
    QVERIFY(parsetest::same(inch.j(), -6.35f));
    QVERIFY(parsetest::same(run.points[2][0], 25.4f));
    QVERIFY(!run.points[2].point.attrs().isMetric());

    // G2 without centre or radius words is still marked as an arc, with all four centre values
    // NaN.
    const Run bare = parse("G2 X5");
    QVERIFY(bare.points[0].hasArc);
    const Vector4D centre = bare.points[0].arc.center();
    for (int i = 0; i < 4; ++i)
        QVERIFY(std::isnan(centre[i]));
}

void TestGcodeParser::pairsChainAcrossLines()
{
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G0 X1 G1 Y2\n(no words)\nM3\nG2 X5 I1\nG1 Z-1")).isNull());
    ParserLineSource source(&data, nullptr);
    GcodeParser parser;
    parser.setLineSource(&source);

    QVector<QPair<QString, QString>> pairs;
    while (parser.nextLine()) {
        const TargetPoint *previous = nullptr;
        const TargetPoint *current = nullptr;
        while (parser.nextPoint(previous, current)) {
            // Pairs are stored as text, so the comparison after the loop does not depend on the
            // parser's pointers.
            pairs.append({coords(*previous), coords(*current)});
            if (current->arc()) // the arc words stay with the point while its line is walked
                QCOMPARE(current->arc()->i(), 1.0f);
        }
        // Asking again after the last pair of a line must keep giving false.
        QVERIFY(!parser.nextPoint(previous, current));
    }
    // Each pair starts where the one before it ended, also across the comment line and M3, which
    // give no pairs. The first starts at the origin.
    const QVector<QPair<QString, QString>> expected{
        // Both motion codes of the first line go to the same target.
        {"0,0,0,nan,nan,nan", "1,2,0,nan,nan,nan"},
        {"1,2,0,nan,nan,nan", "1,2,0,nan,nan,nan"},
        {"1,2,0,nan,nan,nan", "5,2,0,nan,nan,nan"},
        {"5,2,0,nan,nan,nan", "5,2,-1,nan,nan,nan"},
    };
    QCOMPARE(pairs, expected);
}

void TestGcodeParser::cancelledTaskEndsParse()
{
    parsetest::IdleTask task;
    // Cancelled before the parse starts, the task yields a finished run with no points and no
    // error text: cancelling is not reported as a failure.
    task.cancel();
    const Run run = parse("G0 X1\nG0 X2", 100, &task);
    QVERIFY(run.finished);
    QVERIFY(run.points.isEmpty());
    QVERIFY(run.error.isEmpty());
}

void TestGcodeParser::progressFollowsLines()
{
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G0 X1\n\nG0 X2\nM30")).isNull());
    parsetest::IdleTask task;
    task.setMaximum(data.lineCount());
    ParserLineSource source(&data, &task);
    GcodeParser parser;
    parser.setLineSource(&source);
    QVector<int> progress;
    while (parser.nextLine())
        progress << parser.progress();
    // Progress counts lines read, including the blank one and the one without motion, so it ends
    // at the line count of 4.
    QCOMPARE(progress, QVector<int>({1, 2, 3, 4}));
    QCOMPARE(task.progress(), 4);
}

QCNC_TEST(TestGcodeParser)
#include "TestGcodeParser.moc"
