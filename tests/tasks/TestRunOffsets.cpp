#include "program/GcodeViewParse.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tasks/RunOffsets.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>

namespace {

// A program with the toolpath the 3D view parses for it: the positions a
// G92 or a G10 L20 takes.
struct Program
{
    explicit Program(const QString &text)
    {
        provider.userInterfaceObject = &ui;
        data.setChildInitializer<VisualizerProgramData>([](VisualizerProgramData *vis) {
            vis->setVisibleCheck([]() { return false; });
            vis->setParserConfigurator([](GcodeViewParse *parse) { parse->setArcStep(1.0, false); });
        });
        data.ensureChild<VisualizerProgramData>();
        loaded = data.setText(text).isNull();
    }
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    ProgramData data;
    bool loaded = false;
};

// The run starts in G54 (at -100, -50, -20) with G55 at (-300, -200, -30),
// no shift, the machine at work (5, 6, 7) in G54.
RunOffsetsReader::Start startInG54(int line = 0)
{
    RunOffsetsReader::Start start;
    start.offsets.stored = {{QStringLiteral("G54"), Vector4D(-100, -50, -20, 0)},
                            {QStringLiteral("G55"), Vector4D(-300, -200, -30, 0)}};
    start.offsets.system = QStringLiteral("G54");
    start.position = Vector4D(5, 6, 7, 0);
    start.line = line;
    return start;
}

QString text(const Vector4D &v)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(double(v[0]), 0, 'f', 3)
        .arg(double(v[1]), 0, 'f', 3)
        .arg(double(v[2]), 0, 'f', 3)
        .arg(double(v[3]), 0, 'f', 3);
}

} // namespace

// The offsets a board holds at a line of a run, followed from the run's
// start over the program's own lines, as the board's parser takes them:
// what the record of an interrupted run keeps and a resume puts back.
class TestRunOffsets : public QObject
{
    Q_OBJECT
private slots:
    void offsetsBeforeALine_data();
    void offsetsBeforeALine();
    void positionNotKnownAfterAReturn();
    void readsOnOrStartsAgain();
    void namedSystems_data();
    void namedSystems();
};

void TestRunOffsets::offsetsBeforeALine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("startLine");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("g54"); // the stored offsets
    QTest::addColumn<QString>("g55");
    QTest::addColumn<QString>("g92");
    QTest::addColumn<double>("tlo");

    const QString g54 = QStringLiteral("-100.000 -50.000 -20.000 0.000");
    const QString g55 = QStringLiteral("-300.000 -200.000 -30.000 0.000");
    const QString none = QStringLiteral("0.000 0.000 0.000 0.000");
    QTest::newRow("nothing changes") << "G0 X1\nG1 X2 F100" << 0 << 2 << "G54" << g54 << g55 << none << 0.0;
    // A system change the board read ahead of its motion is not in effect
    // at a line before it.
    QTest::newRow("the system at a line before the change")
        << "G0 X1\nG1 X2 F100\nG55\nG0 X3" << 0 << 2 << "G54" << g54 << g55 << none << 0.0;
    QTest::newRow("the system after the change") << "G0 X1\nG55\nG0 X3" << 0 << 2 << "G55" << g54 << g55 << none << 0.0;
    QTest::newRow("with other words, in lower case") << "g21 g90 g59.1 g0 x1\nG1 X2" << 0 << 1 << "G59.1" << g54 << g55
                                                     << none << 0.0;
    QTest::newRow("a comment says nothing") << "G55\n(G56 G92 X0) G0 X1 ; G57\nG1 X2" << 0 << 2 << "G55" << g54 << g55
                                            << none << 0.0;
    QTest::newRow("a program end selects G54") << "G56\nG0 X1\nM30\nG0 X2" << 0 << 3 << "G54" << g54 << g55 << none << 0.0;
    // The program's own offset writes count from their line on.
    QTest::newRow("G10 L2 of G55") << "G10 L2 P2 X-310 Z-31\nG0 X1" << 0 << 1 << "G54" << g54
                                   << "-310.000 -200.000 -31.000 0.000" << none << 0.0;
    QTest::newRow("G10 L2 after the line") << "G0 X1\nG1 X2 F100\nG10 L2 P2 X-310" << 0 << 2 << "G54" << g54 << g55
                                           << none << 0.0;
    QTest::newRow("G10 L2 P0: the system in effect, in inches")
        << "G55\nG20 G10 L2 P0 X-10\nG21" << 0 << 3 << "G55" << g54 << "-254.000 -200.000 -30.000 0.000" << none
        << 0.0;
    // G10 L20 makes the position the value: X at work 1 in G54 is machine
    // -99, so G54's X becomes -99 - 4.
    QTest::newRow("G10 L20 at a position") << "G0 X1\nG10 L20 P1 X4\nG0 X2" << 0 << 2 << "G54"
                                           << "-103.000 -50.000 -20.000 0.000" << g55 << none << 0.0;
    QTest::newRow("G43.1 and G49") << "G43.1 Z-5\nG0 X1\nG49\nG0 X2" << 0 << 2 << "G54" << g54 << g55 << none << -5.0;
    QTest::newRow("G43.1 in inches") << "G20\nG43.1 Z-0.5\nG0 X1" << 0 << 3 << "G54" << g54 << g55 << none << -12.7;
    QTest::newRow("tool length cleared") << "G43.1 Z-5\nG49\nG0 X1" << 0 << 2 << "G54" << g54 << g55 << none << 0.0;
    // "G92 X0 Y0" with X at 20 (placed by the program) and Y where the run
    // found it (6): the shift is the position.
    QTest::newRow("G92 at a position") << "G0 X20\nG92 X0 Y0\nG0 X1" << 0 << 2 << "G54" << g54 << g55
                                       << "20.000 6.000 0.000 0.000" << 0.0;
    // A second G92 counts from the first one's frame: X is at 0 there.
    QTest::newRow("G92 twice") << "G0 X20\nG92 X0\nG92 X-5\nG0 X1" << 0 << 3 << "G54" << g54 << g55
                               << "25.000 0.000 0.000 0.000" << 0.0;
    QTest::newRow("G92 after an incremental move") << "G91 G0 X3\nG90 G92 X0\nG0 X1" << 0 << 2 << "G54" << g54 << g55
                                                   << "8.000 0.000 0.000 0.000" << 0.0;
    // In G55 the machine's X -99 (work 1 in G54) is work 201.
    QTest::newRow("G92 after a system change") << "G0 X1\nG55\nG92 X0\nG0 X2" << 0 << 3 << "G55" << g54 << g55
                                               << "201.000 0.000 0.000 0.000" << 0.0;
    QTest::newRow("G92 in Z with a tool length") << "G43.1 Z-5\nG0 Z2\nG92 Z0\nG0 X1" << 0 << 3 << "G54" << g54 << g55
                                                 << "0.000 0.000 2.000 0.000" << -5.0;
    QTest::newRow("G92.1") << "G0 X20\nG92 X0\nG92.1\nG0 X1" << 0 << 3 << "G54" << g54 << g55 << none << 0.0;
    // A run from a later line starts with the board's offsets of its start:
    // the program's G92 before that line never ran.
    QTest::newRow("a run from a later line") << "G0 X20\nG92 X0\nG0 X1\nG0 X2" << 2 << 3 << "G54" << g54 << g55
                                             << none << 0.0;
    QTest::newRow("a run from a later line, a G92 after its start")
        << "G0 X20\nG92 X0\nG0 X1\nG92 X5\nG0 X2" << 2 << 4 << "G54" << g54 << g55 << "-4.000 0.000 0.000 0.000" << 0.0;
}

void TestRunOffsets::offsetsBeforeALine()
{
    QFETCH(QString, program);
    QFETCH(int, startLine);
    QFETCH(int, line);
    QFETCH(QString, system);
    QFETCH(QString, g54);
    QFETCH(QString, g55);
    QFETCH(QString, g92);
    QFETCH(double, tlo);
    Program p(program);
    QVERIFY(p.loaded);
    RunOffsetsReader reader;
    reader.setStart(startInG54(startLine));
    const WorkOffsets at = reader.before(p.data, line);
    QVERIFY2(reader.known(), qPrintable(QString::number(reader.unknownAt())));
    QCOMPARE(at.system, system);
    QCOMPARE(text(at.stored.value(QStringLiteral("G54"))), g54);
    QCOMPARE(text(at.stored.value(QStringLiteral("G55"))), g55);
    QCOMPARE(text(at.g92), g92);
    QVERIFY2(std::fabs(double(at.tlo) - tlo) < 1e-4, qPrintable(QString::number(double(at.tlo))));
}

// After G28 the machine stands at a stored position the toolpath does not
// follow: a G92 there cannot be told, until a line places the axis again.
void TestRunOffsets::positionNotKnownAfterAReturn()
{
    Program p(QStringLiteral("G0 X1\nG28\nG92 X0\nG0 X2\nG92 Y0\nG0 X3"));
    QVERIFY(p.loaded);
    RunOffsetsReader reader;
    reader.setStart(startInG54());
    reader.before(p.data, 2);
    QVERIFY(reader.known());
    reader.before(p.data, 3);
    QVERIFY(!reader.known());
    QCOMPARE(reader.unknownAt(), 2);
    // Not known from there on, also where X was placed again.
    reader.before(p.data, 6);
    QVERIFY(!reader.known());
    QCOMPARE(reader.unknownAt(), 2);
    // Placed again before the G92: known.
    Program placed(QStringLiteral("G0 X1\nG28\nG0 X2\nG92 X0\nG0 X3"));
    QVERIFY(placed.loaded);
    reader.setStart(startInG54());
    QCOMPARE(text(reader.before(placed.data, 5).g92), QStringLiteral("2.000 0.000 0.000 0.000"));
    QVERIFY(reader.known());
}

// Asked every second while a run goes on, for a line further on each time:
// it reads on; asked for an earlier line, after an edit or a new start, it
// reads the lines again.
void TestRunOffsets::readsOnOrStartsAgain()
{
    Program p(QStringLiteral("G0 X0\nG55\nG0 X1\nG56\nG0 X2\nG0 X3"));
    QVERIFY(p.loaded);
    RunOffsetsReader reader;
    reader.setStart(startInG54());
    QCOMPARE(reader.before(p.data, 1).system, QStringLiteral("G54"));
    QCOMPARE(reader.before(p.data, 3).system, QStringLiteral("G55"));
    QCOMPARE(reader.before(p.data, 5).system, QStringLiteral("G56"));
    QCOMPARE(reader.before(p.data, 2).system, QStringLiteral("G55"));
    p.data.setLineText(1, QStringLiteral("G57"));
    QCOMPARE(reader.before(p.data, 3).system, QStringLiteral("G57"));
    RunOffsetsReader::Start inG58 = startInG54();
    inG58.offsets.system = QStringLiteral("G58");
    reader.setStart(inG58);
    QCOMPARE(reader.before(p.data, 1).system, QStringLiteral("G58"));
}

void TestRunOffsets::namedSystems_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("systems");
    QTest::newRow("none") << "G0 X1\nG1 X5 F100\nM30" << QStringList();
    QTest::newRow("selections in order") << "G56 G0 X1\nG55\ng0 x1\nG56\nG59.2" << QStringList{"G56", "G55", "G59.2"};
    QTest::newRow("written ones") << "G10 L2 P3 X0\nG10 L20 P8 Y0\nG10 L2 P0 X0\nG10 L1 P2 Z5" << QStringList{"G56", "G59.2"};
    QTest::newRow("a comment names none") << "(G55) G0 X1 ; G56" << QStringList();
}

void TestRunOffsets::namedSystems()
{
    QFETCH(QString, program);
    QFETCH(QStringList, systems);
    ProgramData data;
    QVERIFY(data.setText(program).isNull());
    QCOMPARE(RunOffsetsReader::namedSystems(data), systems);
}

QCNC_TEST(TestRunOffsets)
#include "TestRunOffsets.moc"
