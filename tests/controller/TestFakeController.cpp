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
    fw.receive("G0\rG1 X1\rG2\r");
    // G0 takes the error (first command), G1 gets nothing, G2 its ok.
    QCOMPARE(out.lines, (QList<QByteArray>{"error:22", "ok"}));
    QCOMPARE(fw.bufferUsed(), 0);

    out.lines.clear();
    fw.holdReplies(1, "^M0");
    QSignalSpy held(&fw, &FakeFirmware::replyHeld);
    fw.receive(taggedBytes("G1", 1) + '\r' + taggedBytes("M0", 2) + '\r' + taggedBytes("G0", 3) + '\r');
    QCOMPARE(out.lines, QList<QByteArray>{taggedBytes("ok", 1)});
    QCOMPARE(held.count(), 1);
    QCOMPARE(held.at(0).at(0).toString(), QStringLiteral("M0"));
    fw.release();
    // The line behind the held one waited too; the next "M0" is not held again.
    QCOMPARE(out.lines, (QList<QByteArray>{taggedBytes("ok", 1), taggedBytes("ok", 2), taggedBytes("ok", 3)}));
    fw.receive(taggedBytes("M0", 4) + '\r');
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

    fw.receive("G10L1P2Z10.5R3T7\rG10L1P4Z1R1T1\rG10L1P3Z-1.25T9\r");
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

QCNC_TEST(TestFakeController)
#include "TestFakeController.moc"
