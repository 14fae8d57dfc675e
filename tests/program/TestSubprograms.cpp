/*
 * Runs short G-code programs through parse() and checks, from the recorded Run, which lines are
 * parsed or skipped, which points come out and which labels are registered. Line indexes count
 * from zero. A label with an end makes the main pass skip its body, so that body runs only when
 * called, and its points carry the index of the calling line in the main program. A label without
 * an end skips nothing. Further tests cover the limits on nesting, repeats and label searches; two
 * of them drive GcodeParser directly because they need the parser itself.
 */
#include "ParseHelpers.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using parsetest::parse;
using parsetest::Run;

namespace {

// A program with the given lines at the given indexes and comments elsewhere.
QString programOf(const QMap<int, QString> &lines, int count)
{
    // Joining without a final newline gives exactly count lines, so a key of the map is the index
    // the parser reports. Entries at or beyond count are dropped.
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << lines.value(i, QStringLiteral("(line %1)").arg(i));
    return all.join('\n');
}

QString xsWithLines(const Run &run)
{
    QStringList list;
    for (const parsetest::Point &p : run.points)
        list << QStringLiteral("%1@%2").arg(double(p[0])).arg(p.line);
    return list.join(' ');
}

// The first entry with the number decides. An endLine of -1 stands for a label that has no end
// after it.
bool hasLabel(const Run &run, int number, int line, int endLine)
{
    for (const SubprogramEntry &e : run.labels) {
        if (e.number == number)
            return e.line == line && e.endLine == endLine;
    }
    return false;
}

} // namespace

class TestSubprograms : public QObject
{
    Q_OBJECT
private slots:
    void callRepeatsAndReturns();
    void bodyBeforeMainProgram();
    void missingLabelIsIgnored();
    void nonPositiveRepeatIsIgnored_data();
    void nonPositiveRepeatIsIgnored();
    void nestedCallsReturnInOrder();
    void stackOfNestedRepeats();
    void endWithoutCallIsIgnored();
    void g65CallsLikeM98();
    void selfCallStopsAtDepthLimit_data();
    void selfCallStopsAtDepthLimit();
    void deepLegalNestingRuns();
    void callWithoutEndReturnsAtProgramEnd();
    void takeLabelsMovesTable();
    void longProgramsAreScannedOnce_data();
    void longProgramsAreScannedOnce();
    void repeatCountIsBounded();
};

void TestSubprograms::callRepeatsAndReturns()
{
    const Run run = parse("M98 P100 L2\nM30\nO100\nG0 X1\nM17");
    QVERIFY(run.finished);
    QVERIFY(run.error.isEmpty());
    QCOMPARE(run.parsedLines, QVector<int>({0, 3, 4, 3, 4, 1, 2}));
    QCOMPARE(run.skippedLines, QVector<int>({3, 4}));
    QCOMPARE(xsWithLines(run), QStringLiteral("1@0 1@0"));
    QCOMPARE(run.labels.size(), 1);
    QVERIFY(hasLabel(run, 100, 2, 4));
    QCOMPARE(run.progress, 5);
}

void TestSubprograms::bodyBeforeMainProgram()
{
    // The call on the last line must still run its body.
    const Run run = parse("O100\nG0 X1\nM17\nM98 P100");
    QVERIFY(run.finished);
    QCOMPARE(run.parsedLines, QVector<int>({0, 3, 1, 2}));
    QCOMPARE(run.skippedLines, QVector<int>({1, 2}));
    QCOMPARE(xsWithLines(run), QStringLiteral("1@3"));
    QVERIFY(hasLabel(run, 100, 0, 2));
    QCOMPARE(run.progress, 4);
}

void TestSubprograms::missingLabelIsIgnored()
{
    const Run run = parse("M98 P7\nG0 X5\nO5\nG0 X1\nO6 (no end)\nM30");
    QVERIFY(run.finished);
    QVERIFY(run.error.isEmpty());
    QCOMPARE(xsWithLines(run), QStringLiteral("5@1 1@3"));
    // Every label from the call on was registered by the search.
    QVERIFY(hasLabel(run, 5, 2, -1));
    QVERIFY(hasLabel(run, 6, 4, -1));
}

void TestSubprograms::nonPositiveRepeatIsIgnored_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("L0") << "M98 P100 L0";
    QTest::newRow("L-1") << "M98 P100 L-2";
    // A fraction below one counts as no repeat; it is not rounded up to one.
    QTest::newRow("L0.5") << "M98 P100 L0.5";
    // "GP1" was read as G321, whose low 16 bits are G65.
    QTest::newRow("letters in the code word") << "GP1 P100";
}

void TestSubprograms::nonPositiveRepeatIsIgnored()
{
    QFETCH(QString, call);
    const Run run = parse(call + "\nM30\nO100\nG0 X1\nM17");
    QVERIFY(run.finished);
    QVERIFY(run.points.isEmpty());
    QCOMPARE(run.parsedLines, QVector<int>({0, 1, 2}));
    QCOMPARE(run.skippedLines, QVector<int>({3, 4}));
}

void TestSubprograms::nestedCallsReturnInOrder()
{
    const QString program = programOf({{0, "M98 P100"},
                                        {1, "G0 X99"},
                                        {2, "M30"},
                                        {10, "O100"},
                                        {11, "M98 P200"},
                                        {12, "G0 X12"},
                                        {13, "M17"},
                                        {20, "O200"},
                                        {21, "G0 X21"},
                                        {22, "M17"}},
                                       25);
    const Run run = parse(program);
    QVERIFY(run.finished);
    QCOMPARE(xsWithLines(run), QStringLiteral("21@0 12@0 99@1"));
    QCOMPARE(run.parsedLines.mid(0, 8), QVector<int>({0, 11, 21, 22, 12, 13, 1, 2}));
    QCOMPARE(run.skippedLines, QVector<int>({11, 12, 13, 21, 22}));
    QVERIFY(hasLabel(run, 100, 10, 13));
    QVERIFY(hasLabel(run, 200, 20, 22));
    QCOMPARE(run.progress, 25);
}

void TestSubprograms::stackOfNestedRepeats()
{
    // A pocket grid in the style of our firmware's subprograms: three rows of
    // two squares, moved incrementally.
    const Run run = parse("G0 X0 Y0\n"
                          "M98 P200 L3\n"
                          "M30\n"
                          "O200\n"
                          "G91 G1 X0\n"
                          "M98 P300 L2\n"
                          "G90 G0 X0\n"
                          "G91 G0 Y10\n"
                          "M17\n"
                          "O300\n"
                          "G1 X5\n"
                          "G1 X5\n"
                          "M17");
    QVERIFY(run.finished);
    QVERIFY(run.error.isEmpty());
    // Per row: X0 (no move), +5, +5, +5, +5, back to X0, up by 10.
    QStringList expected{"0,0"};
    // Each row gives seven points, so with the starting point there are 1 + 3 * 7 = 22. The
    // incremental X0 goes nowhere but still makes a point, and the last point of row 0, at 0,10,
    // is repeated as the first of row 1.
    for (int row = 0; row < 3; ++row) {
        const int y = row * 10;
        for (int x : {0, 5, 10, 15, 20, 0})
            expected << QStringLiteral("%1,%2").arg(x).arg(y);
        expected << QStringLiteral("0,%1").arg(y + 10);
    }
    QStringList got;
    for (const parsetest::Point &p : run.points)
        got << QStringLiteral("%1,%2").arg(double(p[0])).arg(double(p[1]));
    QCOMPARE(got, expected);
    for (int i = 1; i < run.points.size(); ++i)
        QCOMPARE(run.points[i].line, 1);
}

void TestSubprograms::endWithoutCallIsIgnored()
{
    const Run run = parse("G0 X1\nM17\nG0 X2");
    QVERIFY(run.finished);
    QCOMPARE(xsWithLines(run), QStringLiteral("1@0 2@2"));
}

// The incremental move makes the repeats visible: three passes give X 1, 2 and 3, where an
// absolute move would repeat one value.
void TestSubprograms::g65CallsLikeM98()
{
    const Run run = parse("G65 P1 L3\nM30\nO1\nG91 G0 X1\nM17");
    QVERIFY(run.finished);
    QCOMPARE(xsWithLines(run), QStringLiteral("1@0 2@0 3@0"));
}

// Each call level makes one point before it calls again, so the number of points equals the depth
// reached.
void TestSubprograms::selfCallStopsAtDepthLimit_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("pointsBeforeStop");
    QTest::newRow("direct") << "M98 P1\nM30\nO1\nG0 X1\nM98 P1\nM17" << SubprogramsProcessor::maxCallDepth;
    QTest::newRow("through another") << "M98 P1\nM30\nO1\nG0 X1\nM98 P2\nM17\nO2\nG0 X2\nM98 P1\nM17"
                                     << SubprogramsProcessor::maxCallDepth;
    // Hitting the limit also drops the pending repeats. If the levels went on with their 1000
    // repeats, there would be far more points than levels.
    QTest::newRow("with repeats") << "O1\nG0 X1\nM98 P1 L1000\nM17\nM98 P1 L1000" << SubprogramsProcessor::maxCallDepth;
}

void TestSubprograms::selfCallStopsAtDepthLimit()
{
    QFETCH(QString, program);
    QFETCH(int, pointsBeforeStop);
    const Run run = parse(program, 1000000);
    QVERIFY(run.finished); // ended by itself, not by the line budget of the test
    QVERIFY2(run.error.contains(QString::number(SubprogramsProcessor::maxCallDepth)), qPrintable(run.error));
    QVERIFY2(run.error.contains("calls itself"), qPrintable(run.error));
    QCOMPARE(run.points.size(), pointsBeforeStop);
}

void TestSubprograms::deepLegalNestingRuns()
{
    // Twenty subprograms, each calling the next: deep, but finite.
    QStringList lines{"M98 P1", "M30"};
    // Each level moves X by 1, so X ends at 20. O20 has no call line, which makes 2 + 19 * 4 + 3 =
    // 81 lines.
    for (int n = 1; n <= 20; ++n) {
        lines << QStringLiteral("O%1").arg(n) << QStringLiteral("G91 G0 X1");
        if (n < 20)
            lines << QStringLiteral("M98 P%1").arg(n + 1);
        lines << "M17";
    }
    const Run run = parse(lines.join('\n'));
    QVERIFY(run.finished);
    QVERIFY(run.error.isEmpty());
    QCOMPARE(run.points.size(), 20);
    QCOMPARE(run.points.last()[0], 20.0f);
    QCOMPARE(run.progress, lines.size());
}

void TestSubprograms::callWithoutEndReturnsAtProgramEnd()
{
    // No M17 after the label: the end of the program returns from the call,
    // and no line beyond the end is read.
    const Run run = parse("M98 P100 L2\nG0 X5\nO100\nG0 X1");
    QVERIFY(run.finished);
    QVERIFY(run.error.isEmpty());
    QCOMPARE(xsWithLines(run), QStringLiteral("1@0 1@0 5@1 1@3"));
    QCOMPARE(run.parsedLines, QVector<int>({0, 3, 3, 1, 2, 3}));
    QVERIFY(hasLabel(run, 100, 2, -1));
    QCOMPARE(run.progress, 4);
}

// O200 is never called and is still in the table, because the pass through the main program
// registers labels too.
void TestSubprograms::takeLabelsMovesTable()
{
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("M98 P100\nM30\nO100\nG0 X1\nM17\nO200\nM17")).isNull());
    ParserLineSource source(&data, nullptr);
    GcodeParser parser;
    parser.setLineSource(&source);
    while (parser.nextLine()) {
    }
    sequential_storage<SubprogramEntry> labels = parser.subprograms().takeLabels();
    QCOMPARE(labels.count(), 2);
    QCOMPARE(labels[0].number, 100);
    QCOMPARE(labels[0].endLine, 4);
    QCOMPARE(labels[1].number, 200);
    QCOMPARE(labels[1].line, 5);
    QCOMPARE(labels[1].endLine, 6);
    QCOMPARE(parser.subprograms().labels().count(), 0);
}

void TestSubprograms::longProgramsAreScannedOnce_data()
{
    // Each of these scanned the rest of the program once per line (35 s for
    // 40,000 lines); the index of labels and ends makes them linear.
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("labels");
    QTest::addColumn<int>("parsedLines");
    QTest::newRow("labels without end") << QStringLiteral("O1\n").repeated(40000) << 1 << 40000;
    QTest::newRow("calls of an unknown label") << QStringLiteral("M98 P7\n").repeated(40000) << 0 << 40000;
    QStringList bodies;
    for (int n = 1; n <= 20000; ++n)
        bodies << QStringLiteral("O%1\nM17").arg(n);
    QTest::newRow("many labels") << bodies.join('\n') << 20000 << 20000;
    // Calls of labels that stand before the call: each searched from the
    // call on, through every label after it.
    QStringList calls;
    // The calls ask for 100001 to 120000 while the labels run from 1 to 20000, so no search finds
    // a match and none can stop early.
    for (int n = 1; n <= 20000; ++n)
        calls << QStringLiteral("M98 P%1").arg(n + 100000) << QStringLiteral("O%1").arg(n);
    QTest::newRow("calls searching through labels") << calls.join('\n') << 20000 << 40000;
}

void TestSubprograms::longProgramsAreScannedOnce()
{
    QFETCH(QString, program);
    QFETCH(int, labels);
    QFETCH(int, parsedLines);
    const Run run = parse(program, 1000000);
    QVERIFY(run.finished);
    QVERIFY(run.error.isEmpty());
    QCOMPARE(run.labels.size(), labels);
    QCOMPARE(run.parsedLines.size(), parsedLines);
    QVERIFY(run.points.isEmpty());
}

void TestSubprograms::repeatCountIsBounded()
{
    // 68 bytes that ran for ever: a body without M17 repeated 2^31 - 1 times.
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("M98 P1 L2147483647\nM30\nO1\nG4 P0\nM17")).isNull());
    ParserLineSource source(&data, nullptr);
    GcodeParser parser;
    QCOMPARE(parser.limits().callLines, qint64(50000000));
    ParseLimits limits;
    limits.callLines = 3000;
    parser.setLimits(limits);
    parser.setLineSource(&source);
    int lines = 0;
    while (parser.nextLine())
        ++lines;
    // Each pass parses two lines, G4 P0 and M17, so the limit is reached after 1500 passes. The
    // error ends the whole run: reading on to M30 would raise the count.
    QCOMPARE(lines, 3001); // the calling line, then 3000 lines of the body
    QVERIFY2(parser.errorText().contains(QLatin1String("line 1 ")), qPrintable(parser.errorText()));
    QVERIFY2(parser.errorText().contains(QLatin1String("3000")), qPrintable(parser.errorText()));
}

// The Q_OBJECT class is declared in a .cpp file, so its moc output has to be included here;
// without it the meta-object code would be missing at link time.
QCNC_TEST(TestSubprograms)
#include "TestSubprograms.moc"
