#include "tests/support/CommandReplies.h"
#include "tests/support/FakeFirmware.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using testsupport::FakeFirmware;
using testsupport::taggedReply;
using testsupport::taggedBytes;

namespace {
// The board's output cut into lines.
struct Output
{
    explicit Output(FakeFirmware &fw)
    {
        QObject::connect(&fw, &FakeFirmware::output, &fw, [this](const QByteArray &bytes) {
            buffer += bytes;
            int end;
            while ((end = buffer.indexOf("\r\n")) >= 0) {
                lines << buffer.left(end);
                buffer.remove(0, end + 2);
            }
        });
    }
    QList<QByteArray> lines;
    QByteArray buffer;
};

} // namespace

// The fake board that the controller tests talk to must speak the dialect
// exactly; these pin down what the other tests rely on.
class TestFakeController : public QObject
{
    Q_OBJECT
private slots:
    void tagEchoedOnEveryReplyLine();
    void untaggedCommandGetsUntaggedReply();
    void bufferAccountAndOverflow();
    void statusReportOnDemand();
    void resetEmptiesBufferAndAnswersWithBanner();
    void faultsAndOrder();
    void dollarCommands();
    void toolChangerLines();
    void dwellLastsItsScaledTime();
    void plannerModelPlansAWaitingLineAfterTheCancel();
    void lineArrivingWhileStoringIsLost_data();
    void lineArrivingWhileStoringIsLost();
    void hostFaultFailsTheRunningTest();
    void programEndKeepsTheUnits_data();
    void programEndKeepsTheUnits();
    void dwellWaitsForThePlannerToRunEmpty();
    void numberWithExponentIsRefused_data();
    void numberWithExponentIsRefused();
    void arcWithoutAxisWordsIsRefused_data();
    void arcWithoutAxisWordsIsRefused();
    void runReportsFollowThePlanner();
    void programPauseIsAnsweredAtTheResume_data();
    void programPauseIsAnsweredAtTheResume();
    void programPauseEndsWithAStop();
};

void TestFakeController::tagEchoedOnEveryReplyLine()
{
    FakeFirmware fw;
    Output out(fw);
    fw.receive(taggedBytes("$$", 7) + '\r');
    QCOMPARE(out.lines.size(), fw.settings().size() + 1);
    for (const QByteArray &line : qAsConst(out.lines))
        QVERIFY2(line.endsWith(QByteArray("\xC0" "007\xC0")), line.constData());
    QCOMPARE(out.lines.last(), taggedBytes("ok", 7));
    QCOMPARE(fw.receivedCommands(), QStringList{"$$"});
    QCOMPARE(fw.receivedLines().first(), taggedBytes("$$", 7));
    QCOMPARE(FakeFirmware::tagOf(taggedBytes("G0", 255)), 255);
    QCOMPARE(FakeFirmware::tagOf("G0"), -1);
}

void TestFakeController::untaggedCommandGetsUntaggedReply()
{
    FakeFirmware fw;
    Output out(fw);
    fw.receive("$458\r");
    QCOMPARE(out.lines, (QList<QByteArray>{"$458=1234567", "ok"}));
}

void TestFakeController::bufferAccountAndOverflow()
{
    FakeFirmware fw;
    fw.setBufferCapacity(20);
    fw.holdReplies(); // the first line waits: its bytes stay counted
    fw.receive("G1 X100 Y100\r");   // 13 bytes
    QCOMPARE(fw.bufferUsed(), 13);
    fw.receive("G1 X1?");            // "?" takes no room
    QCOMPARE(fw.bufferUsed(), 18);
    QVERIFY(!fw.overflowed());
    QSignalSpy overflow(&fw, &FakeFirmware::overflow);
    // Provoked here: the test reads the overflow itself.
    fw.setHostFaultsFailTest(false);
    fw.receive("\r");
    QCOMPARE(fw.bufferUsed(), 19);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("receive buffer overflow"));
    fw.receive("G0\r");
    QVERIFY(fw.overflowed());
    QCOMPARE(overflow.count(), 1);
}

void TestFakeController::statusReportOnDemand()
{
    FakeFirmware fw;
    Output out(fw);
    fw.receive("?");
    QCOMPARE(out.lines.last(), QByteArray("<Idle|MPos:0.000,0.000,0.000,0.000|Bf:15,128|FS:0,0|MPG:0|Ov:100,100,100>"));
    fw.setState("Door:1");
    fw.setStatusField("MPos", "1.000,2.000,3.000");
    fw.setStatusField("Ov", "100,100,100");
    fw.removeStatusField("FS");
    fw.holdReplies();
    fw.receive("G0 X1\r");
    fw.receive("?");
    QCOMPARE(out.lines.last(), QByteArray("<Door:1|MPos:1.000,2.000,3.000|Bf:15,122|MPG:0|Ov:100,100,100>"));
    QCOMPARE(fw.statusRequests(), 2);
}

void TestFakeController::resetEmptiesBufferAndAnswersWithBanner()
{
    FakeFirmware fw;
    Output out(fw);
    fw.holdReplies();
    fw.receive("G4 P100\rG0 X");
    QVERIFY(fw.bufferUsed() > 0);
    QVERIFY(fw.isHolding());
    fw.setStateAfterReset("Alarm");
    fw.receive("\x18");
    QCOMPARE(fw.bufferUsed(), 0);
    QCOMPARE(out.lines, QList<QByteArray>{"Grbl 1.1h ['$' for help]"});
    QCOMPARE(fw.state(), QStringLiteral("Alarm"));
    QVERIFY(!fw.isHolding()); // the waiting reply died with the reset
    QCOMPARE(out.lines.size(), 1);
    fw.receive("G0 X1\r");
    QCOMPARE(out.lines.last(), QByteArray("error:9")); // locked while in alarm
    fw.receive("$X\r");
    QCOMPARE(out.lines.last(), QByteArray("ok"));
    QCOMPARE(fw.state(), QStringLiteral("Idle"));
}

void TestFakeController::faultsAndOrder()
{
    FakeFirmware fw;
    Output out(fw);
    fw.dropReplies(1, "^G1");
    fw.failCommands(22, 1);
    fw.receive("G0\rG1 X1\rG0 X2\r");
    // G0 takes the error (first command), G1 gets nothing, G0 X2 its ok.
    QCOMPARE(out.lines, (QList<QByteArray>{"error:22", "ok"}));
    QCOMPARE(fw.bufferUsed(), 0);

    out.lines.clear();
    fw.holdReplies(1, "^M8");
    QSignalSpy held(&fw, &FakeFirmware::replyHeld);
    fw.receive(taggedBytes("G1", 1) + '\r' + taggedBytes("M8", 2) + '\r' + taggedBytes("G0", 3) + '\r');
    QCOMPARE(out.lines, QList<QByteArray>{taggedBytes("ok", 1)});
    QCOMPARE(held.count(), 1);
    QCOMPARE(held.at(0).at(0).toString(), QStringLiteral("M8"));
    fw.release();
    // The line behind the held one waited too; the next "M8" is not held again.
    QCOMPARE(out.lines, (QList<QByteArray>{taggedBytes("ok", 1), taggedBytes("ok", 2), taggedBytes("ok", 3)}));
    fw.receive(taggedBytes("M8", 4) + '\r');
    QCOMPARE(out.lines.last(), taggedBytes("ok", 4));
    QCOMPARE(held.count(), 1);

    out.lines.clear();
    fw.sendAlarm(1);
    fw.sendBanner();
    fw.setReply("^\\$BT$", {"[BLUETOOTH: off]", "ok"});
    fw.receive("$BT\r");
    QCOMPARE(out.lines, (QList<QByteArray>{"ALARM:1", "Grbl 1.1h ['$' for help]", "[BLUETOOTH: off]", "ok"}));
    QSignalSpy close(&fw, &FakeFirmware::closeRequested);
    fw.closeLink();
    QCOMPARE(close.count(), 1);
}

void TestFakeController::dollarCommands()
{
    FakeFirmware fw;
    Output out(fw);
    fw.receive("$130=250.5\r");
    QCOMPARE(out.lines.last(), QByteArray("ok"));
    QCOMPARE(fw.setting(130), QStringLiteral("250.5"));
    fw.receive("$999=1\r");
    QCOMPARE(out.lines.last(), QByteArray("error:3"));
    fw.receive("$NOPE\r");
    QCOMPARE(out.lines.last(), QByteArray("error:3"));
    fw.receive("$MPG=1\r");
    QCOMPARE(out.lines.last(), QByteArray("ok"));
    fw.receive("?");
    QVERIFY(out.lines.last().contains("|MPG:1"));
    out.lines.clear();
    fw.receive("$I\r");
    QCOMPARE(out.lines.size(), fw.buildInfo().size() + 1);
    QVERIFY(out.lines.contains("[CNC_FW_VER:v4.4.40]"));
    out.lines.clear();
    fw.receive("$G\r$#\r");
    QCOMPARE(out.lines.first(), QByteArray("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    QVERIFY(out.lines.contains("[TLO:0.000]"));
    QCOMPARE(out.lines.last(), QByteArray("ok"));
}

void TestFakeController::toolChangerLines()
{
    FakeFirmware fw;
    Output out(fw);
    // Off by default: the lines are only acknowledged.
    fw.receive("M64P16\rG10L1P1Z5R1T2\r");
    QCOMPARE(fw.fieldValue("Op"), QString());
    QCOMPARE(fw.outputMask(), 0u);

    fw.setToolChanger(true);
    fw.setBuildInfo({"[VER:1.1h.20190825:]", "[OPT:VNMHL,35,254,3]", "[ATC]"});
    out.lines.clear();
    fw.receive("M64P16\rM64P4\rM65P16\r");
    QCOMPARE(fw.outputMask(), 4u);
    QCOMPARE(fw.fieldValue("Op"), QString("O3"));
    fw.receive("M65P4\r");
    QCOMPARE(fw.fieldValue("Op"), QString());

    // Each entry is stored before the next arrives.
    for (const char *line : {"G10L1P2Z10.5R3T7\r", "G10L1P4Z1R1T1\r", "G10L1P3Z-1.25T9\r"})
        fw.receive(line);
    QCOMPARE(out.lines.mid(4), (QList<QByteArray>{"ok", "error:3", "ok"}));
    QCOMPARE(fw.toolTable(), (QList<FakeFirmware::ToolEntry>{{0, 0, 0}, {10.5, 3, 7}, {-1.25, 0, 9}}));

    out.lines.clear();
    fw.receive("$#\r");
    QVERIFY(out.lines.contains("[T:2,0.000,0.000,10.500,3.000,7]"));
    QVERIFY(out.lines.contains("[T:3,0.000,0.000,-1.250,0.000,9]"));
    QVERIFY(!out.lines.contains("[T:1,0.000,0.000,25.400,1.500,3]"));
    QCOMPARE(out.lines.indexOf("[T:1,0.000,0.000,0.000,0.000,0]") + 3, out.lines.indexOf("[PRB:0.000,0.000,0.000,0.000:0]"));

    fw.receive("T7 M6\r");
    QCOMPARE(fw.fieldValue("T"), QString("7,2"));
    fw.receive("G0X1T5\r");
    QCOMPARE(fw.fieldValue("T"), QString("5"));
}

void TestFakeController::dwellLastsItsScaledTime()
{
    FakeFirmware fw;
    Output out(fw);
    fw.receive("G4P100\r");
    QCOMPARE(out.lines, QList<QByteArray>{"ok"});

    out.lines.clear();
    fw.setDwellScale(0.001); // 0.1 s per 100 s
    fw.receive("G4P100\rG0X1\r?");
    QCOMPARE(out.lines.size(), 1);
    QVERIFY(out.lines.first().startsWith("<Idle"));
    QTRY_COMPARE(out.lines.size(), 3);
    QCOMPARE(out.lines.mid(1), (QList<QByteArray>{"ok", "ok"}));
}

// GRBL's jog cancel empties the planner, not the receive buffer: a jog line
// that was waiting for planner room runs after the cancel, to the target it
// was given from the end of the queue before the cancel.
void TestFakeController::plannerModelPlansAWaitingLineAfterTheCancel()
{
    FakeFirmware fw;
    Output out(fw);
    fw.setPlannerModel(true);
    fw.setManualClock(true);
    fw.setPlannerBlocks(2);
    fw.setSetting(110, QStringLiteral("6000")); // 100 mm/s
    fw.setSetting(120, QStringLiteral("1000")); // mm/s²

    fw.receive("$J=G91X20F6000\r$J=G91X20F6000\r$J=G91X20F6000\r");
    // Two lines fill the planner and are answered; the third waits unanswered.
    QCOMPARE(out.lines, (QList<QByteArray>{"ok", "ok"}));
    QVERIFY(fw.isLineWaitingForPlanner());
    fw.receive("?");
    QVERIFY2(out.lines.last().startsWith("<Jog|MPos:0.000,") && out.lines.last().contains("|Bf:0,"),
             out.lines.last().constData());

    // From rest at 1000 mm/s²: 100 mm/s and 5 mm after 100 ms.
    fw.advanceClock(100);
    QVERIFY2(std::abs(fw.position().at(0) - 5.0) < 0.1, qPrintable(QString::number(fw.position().at(0))));
    QVERIFY(std::abs(fw.speed() - 6000.0) < 100.0);

    // The cancel brakes over 5 mm, still in Jog, with the line still waiting.
    fw.receive("\x85");
    fw.advanceClock(50);
    QCOMPARE(fw.state(), QStringLiteral("Jog"));
    QCOMPARE(out.lines.size(), 3);
    QVERIFY(fw.isLineWaitingForPlanner());
    fw.advanceClock(60);
    // Stopped near X10, the planner emptied, and the waiting line planned: answered and moving.
    QCOMPARE(out.lines.size(), 4);
    QCOMPARE(out.lines.last(), QByteArray("ok"));
    QVERIFY(!fw.isLineWaitingForPlanner());
    QCOMPARE(fw.state(), QStringLiteral("Jog"));
    QVERIFY(fw.position().at(0) < 10.5);
    fw.advanceClock(2000);
    QCOMPARE(fw.state(), QStringLiteral("Idle"));
    QCOMPARE(fw.position().at(0), 60.0);
    fw.receive("?");
    QVERIFY2(out.lines.last().startsWith("<Idle|MPos:60.000,") && out.lines.last().contains("|Bf:2,128|"),
             out.lines.last().constData());
}

void TestFakeController::lineArrivingWhileStoringIsLost_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QStringList>("lost");
    // A storing line answered late: the next arrival comes while it is stored.
    QTest::newRow("setting, then the poll") << "^\\$111=" << QByteArray("$111=5000.000000\r") << QByteArray("$G\r")
                                            << QStringList{"$G"};
    QTest::newRow("restore, then a program line") << "^\\$RST" << QByteArray("$RST=#\r")
                                                  << QByteArray("G0 X1\rG0 X2\r") << QStringList{"G0 X1", "G0 X2"};
    QTest::newRow("start-up line") << "^\\$N0" << QByteArray("$N0=G20\r") << QByteArray("$$\r") << QStringList{"$$"};
    QTest::newRow("build info") << "^\\$I=" << QByteArray("$I=MINE\r") << QByteArray("$I\r") << QStringList{"$I"};
    QTest::newRow("tool entry run together") << "^G10" << QByteArray("G10L1P1Z-3\r") << QByteArray("G0X1\r")
                                             << QStringList{"G0X1"};
    QTest::newRow("offset among other words") << "G10" << QByteArray("N5 G90 G10 P1 L20 X0 (zero)\r")
                                              << QByteArray("G0 X1\r") << QStringList{"G0 X1"};
    QTest::newRow("G28.1") << "^G28" << QByteArray("G28.1\r") << QByteArray("G0 Z5\r") << QStringList{"G0 Z5"};
    QTest::newRow("G30.1") << "^G30" << QByteArray("G30.1\r") << QByteArray("G0 Z5\r") << QStringList{"G0 Z5"};
    // In the bytes of the same arrival the next line came while it was stored.
    QTest::newRow("same arrival") << QString() << QByteArray("$111=5000\r$$\r") << QByteArray() << QStringList{"$$"};
    QTest::newRow("same arrival, line cut") << QString() << QByteArray("G10 L2 P1 X0\rG0") << QByteArray(" X1\r")
                                            << QStringList{"G0 X1"};
    // Lines before a storing line are in the buffer already; it holds those
    // that come after it while it waits behind them.
    QTest::newRow("behind a held line") << "^G0" << QByteArray("G0 X1\rG10 L2 P1 X0\r") << QByteArray("G1 X2\r")
                                        << QStringList{"G1 X2"};
    // Nothing lost.
    QTest::newRow("answered before the next arrival") << QString() << QByteArray("$111=5000\r") << QByteArray("$$\r")
                                                      << QStringList();
    QTest::newRow("real-time bytes are no lines") << "^\\$111=" << QByteArray("$111=1\r") << QByteArray("?!~\x85")
                                                  << QStringList();
    QTest::newRow("G28 stores nothing") << "^G28" << QByteArray("G28 G91 Z0\r") << QByteArray("G0 X1\r")
                                        << QStringList();
    QTest::newRow("G10 in a comment") << "^G0" << QByteArray("G0 X1 (G10 L2 P1)\r") << QByteArray("G1 X1\r")
                                      << QStringList();
    QTest::newRow("jog") << QString() << QByteArray("$J=G91X1F100\r$G\r") << QByteArray() << QStringList();
}

void TestFakeController::lineArrivingWhileStoringIsLost()
{
    QFETCH(QString, held);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, then);
    QFETCH(QStringList, lost);
    FakeFirmware fw;
    Output out(fw);
    fw.setHostFaultsFailTest(false);
    for (int i = 0; i < lost.size(); ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lost: it arrived while the board stored")));
    if (!held.isEmpty())
        fw.holdReplies(1, held);
    QSignalSpy lostSignal(&fw, &FakeFirmware::lineLost);
    fw.receive(first);
    fw.receive(then);
    QCOMPARE(fw.lostLines(), lost);
    QCOMPARE(lostSignal.count(), lost.size());
    if (!lost.isEmpty())
        QVERIFY2(fw.lostDetail().contains(QStringLiteral("\"%1\"").arg(lost.first())), qPrintable(fw.lostDetail()));
    // A lost line is answered all the same: the host does not hang on it.
    if (fw.isHolding())
        fw.release();
    QCOMPARE(fw.bufferUsed(), 0);
    QCOMPARE(out.lines.count(QByteArray("ok")) + out.lines.count(QByteArray("error:3")),
             fw.receivedCommands().size());
}

void TestFakeController::hostFaultFailsTheRunningTest()
{
    FakeFirmware fw;
    fw.holdReplies(1, "^\\$111=");
    fw.receive("$111=5000.000000\r");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\"\\$G\" lost")));
    QEXPECT_FAIL("", "a line sent while the board stores is lost: the board fails the test", Continue);
    fw.receive("$G\r");
    QCOMPARE(fw.lostLines(), QStringList{"$G"});
    fw.release();

    fw.setBufferCapacity(10);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("receive buffer overflow")));
    QEXPECT_FAIL("", "an overflow of the receive buffer fails the test", Continue);
    fw.receive("G1 X100 Y100\r");
    QVERIFY(fw.overflowed());
}

void TestFakeController::programEndKeepsTheUnits_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("M30") << "M30";
    QTest::newRow("M2") << "M2";
    QTest::newRow("M02 among other words") << "G0 Z5 M02";
    QTest::newRow("m30 in lower case") << "m30";
}

void TestFakeController::programEndKeepsTheUnits()
{
    QFETCH(QString, end);
    FakeFirmware fw;
    Output out(fw);
    fw.setCoordinateSystems(true);
    for (const char *line : {"G20", "G91", "G18", "G93", "G55", "M3 S1000", "M8", "G0 X1"})
        fw.receive(QByteArray(line) + '\r');
    fw.receive("$G\r");
    const QStringList before = QString::fromLatin1(out.lines.at(out.lines.size() - 2)).split(QLatin1Char(' '));
    for (const char *word : {"[GC:G0", "G55", "G18", "G20", "G91", "G93", "M3", "M8"})
        QVERIFY2(before.contains(QLatin1String(word)), qPrintable(before.join(QLatin1Char(' '))));
    QCOMPARE(fw.fieldValue("A"), QStringLiteral("S"));

    fw.receive(end.toLatin1() + '\r');
    fw.receive("$G\r");
    // Motion, plane, distance, feed mode, system, spindle and coolant as a
    // program starts them; the units as they were.
    const QStringList after = QString::fromLatin1(out.lines.at(out.lines.size() - 2)).split(QLatin1Char(' '));
    for (const char *word : {"[GC:G1", "G54", "G17", "G20", "G90", "G94", "M5", "M9"})
        QVERIFY2(after.contains(QLatin1String(word)), qPrintable(after.join(QLatin1Char(' '))));
    QCOMPARE(fw.activeCoordinateSystem(), QStringLiteral("G54"));
    QCOMPARE(fw.fieldValue("A"), QString());
}

void TestFakeController::dwellWaitsForThePlannerToRunEmpty()
{
    FakeFirmware fw;
    Output out(fw);
    fw.setManualClock(true);
    fw.setSetting(110, QStringLiteral("6000"));
    // 10 mm at 600 mm/min: a second of motion.
    fw.receive("$J=G91X10F600\r");
    QCOMPARE(out.lines, QList<QByteArray>{"ok"});
    fw.receive("G4 P0\rG0 X1\r");
    fw.advanceClock(500);
    QCOMPARE(fw.state(), QStringLiteral("Jog"));
    QCOMPARE(out.lines, QList<QByteArray>{"ok"});
    fw.receive("?");
    QVERIFY(out.lines.last().startsWith("<Jog"));
    fw.advanceClock(600);
    QCOMPARE(fw.state(), QStringLiteral("Idle"));
    // The dwell, then the line behind it.
    QCOMPARE(out.lines.mid(2), (QList<QByteArray>{"ok", "ok"}));

    // With nothing planned a dwell is answered at once.
    out.lines.clear();
    fw.receive("G4P0.1\r");
    QCOMPARE(out.lines, QList<QByteArray>{"ok"});
}

void TestFakeController::numberWithExponentIsRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("offset, clamped and written with an exponent") << QByteArray("G10 L2 P1 X1E+06 Y0") << QByteArray("error:20");
    QTest::newRow("small number") << QByteArray("G1 X1e-5 F100") << QByteArray("error:20");
    QTest::newRow("exponent without sign") << QByteArray("G0X1.5E3") << QByteArray("error:20");
    QTest::newRow("jog") << QByteArray("$J=G91X1E2F100") << QByteArray("error:20");
    QTest::newRow("setting") << QByteArray("$110=1E+03") << QByteArray("error:3");
    // Fixed notation is read, however large; a comment is no number.
    QTest::newRow("fixed") << QByteArray("G10 L2 P1 X150000.500 Y0") << QByteArray("ok");
    QTest::newRow("in a comment") << QByteArray("G0 X1 (1E5)") << QByteArray("ok");
    QTest::newRow("the rotation's own E word") << QByteArray("G68 X0 Y0 R5.000 Q0.996 E0.087") << QByteArray("ok");
}

void TestFakeController::numberWithExponentIsRefused()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    FakeFirmware fw;
    Output out(fw);
    fw.setCoordinateSystems(true);
    fw.receive(line + '\r');
    QCOMPARE(out.lines, QList<QByteArray>{reply});
    // A refused line changes nothing.
    if (reply != "ok") {
        QCOMPARE(fw.coordinateOffset("G54"), (QList<double>{0, 0, 0, 0}));
        QCOMPARE(fw.setting(110), QStringLiteral("500.000000"));
        QCOMPARE(fw.jogLinesPlanned(), 0);
        QCOMPARE(fw.position().at(0), 0.0);
    }
}

void TestFakeController::arcWithoutAxisWordsIsRefused_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("an arc mode on a line of its own") << QByteArray("G17 G21 G90 G2 F1200") << QByteArray("error:26");
    QTest::newRow("centre words only") << QByteArray("N104 G17 G02 I.5 J.5") << QByteArray("error:26");
    QTest::newRow("G3") << QByteArray("G3") << QByteArray("error:26");
    QTest::newRow("an arc with its end point") << QByteArray("G2 X2 Y0 I1 J0 F100") << QByteArray("ok");
    QTest::newRow("a line relying on the arc mode") << QByteArray("X4 Y0 I1 J0") << QByteArray("ok");
    QTest::newRow("G20 and G21 are no arcs") << QByteArray("G20") << QByteArray("ok");
    QTest::newRow("nor is G28") << QByteArray("G28") << QByteArray("ok");
}

// As a stock board: an arc word needs axis words of the line's own; the
// refused line leaves the motion mode as it was.
void TestFakeController::arcWithoutAxisWordsIsRefused()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    FakeFirmware fw;
    Output out(fw);
    const QString before = fw.parserState();
    fw.receive(line + '\r');
    QCOMPARE(out.lines, QList<QByteArray>{reply});
    if (reply != "ok")
        QCOMPARE(fw.parserState(), before);
}

// With a lag, a line is reported started only once that many later lines
// have been answered, and a program end reports every line before it.
void TestFakeController::runReportsFollowThePlanner()
{
    FakeFirmware fw;
    Output out(fw);
    fw.setRunReports(true);
    fw.setRunReportLag(2);
    fw.receive(taggedBytes("G1 X1", 1) + '\r' + taggedBytes("G1 X2", 2) + '\r' + taggedBytes("G1 X3", 3) + '\r');
    QCOMPARE(out.lines, (QList<QByteArray>{taggedBytes("ok", 1), taggedBytes("ok", 2), taggedBytes("run", 1),
                                           taggedBytes("ok", 3)}));
    QCOMPARE(fw.lastRunLine(), QStringLiteral("G1 X1"));
    out.lines.clear();
    fw.receive(taggedBytes("M30", 4) + '\r');
    QCOMPARE(out.lines, (QList<QByteArray>{taggedBytes("run", 2), taggedBytes("run", 3), taggedBytes("run", 4),
                                           taggedBytes("ok", 4)}));
    QCOMPARE(fw.lastRunLine(), QStringLiteral("M30"));
    // A reset forgets the lines not yet reported.
    out.lines.clear();
    fw.receive(taggedBytes("G1 X5", 5) + '\r');
    fw.receive("\x18");
    fw.receive(taggedBytes("G1 X6", 6) + '\r');
    fw.receive(taggedBytes("G1 X7", 7) + '\r');
    fw.receive(taggedBytes("G1 X8", 8) + '\r');
    QVERIFY(!out.lines.contains(taggedBytes("run", 5)));
    QCOMPARE(fw.lastRunLine(), QStringLiteral("G1 X6"));
}

void TestFakeController::programPauseIsAnsweredAtTheResume_data()
{
    QTest::addColumn<QByteArray>("pause");
    QTest::newRow("M0") << QByteArray("M0");
    QTest::newRow("M00 with a comment") << QByteArray("M00 (turn the part over)");
    QTest::newRow("among other words") << QByteArray("G0 Z5 M0");
}

// As a board runs an M0: the moves before it first, then it holds at the
// line (Hold:0, its "run" line) and answers it only at the cycle start; the
// lines behind it wait.
void TestFakeController::programPauseIsAnsweredAtTheResume()
{
    QFETCH(QByteArray, pause);
    FakeFirmware fw;
    Output out(fw);
    fw.setRunReports(true);
    fw.setManualClock(true);
    fw.setSetting(110, QStringLiteral("6000"));
    QSignalSpy paused(&fw, &FakeFirmware::pausedAtProgramStop);
    fw.receive("$J=G91X10F600\r");
    fw.receive(taggedBytes("G1 X1", 1) + '\r' + taggedBytes(pause, 2) + '\r' + taggedBytes("G0 X2", 3) + '\r');
    QCOMPARE(out.lines, (QList<QByteArray>{"ok", taggedBytes("run", 1), taggedBytes("ok", 1)}));
    // The jog before it still moves: no hold yet.
    QVERIFY(!fw.isPausedAtProgramStop());
    fw.advanceClock(1100);
    QVERIFY(fw.isPausedAtProgramStop());
    QCOMPARE(paused.count(), 1);
    QCOMPARE(fw.state(), QStringLiteral("Hold:0"));
    QCOMPARE(out.lines.mid(3), QList<QByteArray>{taggedBytes("run", 2)});
    // A feed hold and a status request change nothing.
    fw.receive("!?");
    QVERIFY(out.lines.last().startsWith("<Hold:0"));
    QCOMPARE(out.lines.size(), 5);
    fw.receive("~");
    QVERIFY(!fw.isPausedAtProgramStop());
    QCOMPARE(fw.state(), QStringLiteral("Idle"));
    QCOMPARE(out.lines.mid(5), (QList<QByteArray>{taggedBytes("ok", 2), taggedBytes("run", 3), taggedBytes("ok", 3)}));
}

void TestFakeController::programPauseEndsWithAStop()
{
    FakeFirmware fw;
    Output out(fw);
    fw.receive("M0\rG0 X1\r");
    QVERIFY(fw.isPausedAtProgramStop());
    QVERIFY(out.lines.isEmpty());
    fw.receive("\x19");
    QVERIFY(!fw.isPausedAtProgramStop());
    // Nothing of what waited is answered, and the next line is.
    fw.receive("~G0 X3\r");
    QCOMPARE(out.lines, QList<QByteArray>{"ok"});
    QCOMPARE(fw.bufferUsed(), 0);
    // A reset ends it too; in Alarm an M0 is refused as any G-code line.
    fw.receive("M0\r");
    QVERIFY(fw.isPausedAtProgramStop());
    fw.setStateAfterReset(QStringLiteral("Alarm"));
    fw.receive("\x18");
    QVERIFY(!fw.isPausedAtProgramStop());
    out.lines.clear();
    fw.receive("M0\r");
    QCOMPARE(out.lines, QList<QByteArray>{"error:9"});
}

QCNC_TEST(TestFakeController)
#include "TestFakeController.moc"
