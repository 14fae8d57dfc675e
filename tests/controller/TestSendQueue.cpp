#include "controller/CncStatus.h"
#include "controller/SendQueue.h"
#include "core/Format.h"
#include "tests/controller/QueueRig.h"
#include "tests/support/CommandReplies.h"
#include "tests/support/EventDrain.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace controller;
using command::Command;
using command::CommandContext;
using command::InternalContext;
using command::TCommand;
using command::TCommandContext;
using testsupport::QueueRig;
using testsupport::taggedReply;
using testsupport::textCommand;

namespace {

// A command of exactly n bytes with its "\r" (n - 1 characters).
QString ofLength(int n)
{
    return QStringLiteral("G4P") + QString(n - 4, QLatin1Char('1'));
}

// A run of lines that ends at its first refused line, as an executor's.
class Run : public CommandContext
{
public:
    using CommandContext::CommandContext;
    bool endsAtFirstError() const override { return true; }
};

} // namespace

// The send queue in front of the link's line flow: what it hands on and how
// far ahead, the tags the flow writes, completion by the line the link
// names, who may send, what removes commands, the hold after a storing line
// and the stop of a run at its first refused line.
class TestSendQueue : public QObject
{
    Q_OBJECT
private slots:
    void lineIsSentOnceTheLinkWroteIt();
    void tagsRunFromOneAndSkipTagsOnTheWire();
    void moreLinesThanTagsWaitAtTheLink();
    void handOnCountsTaggedBytes();
    void lookAheadFollowsWhatTheBoardTakes_data();
    void lookAheadFollowsWhatTheBoardTakes();
    void completionByTheLineNotByAge();
    void intermediateLinesAndCaseSensitivePrefixes_data();
    void intermediateLinesAndCaseSensitivePrefixes();
    void repliesTheQueueDoesNotTake_data();
    void repliesTheQueueDoesNotTake();
    void windowGrowsFromIdleReports();
    void windowGrowthHandsOnWaitingCommands();
    void commandAcceptedUnderALargerWindowGoesAlone();
    void pendantFilter();
    void unknownModeDropsEverything();
    void blockersAllMustGo();
    void clearAllDropsWithoutReplies();
    void removeCommandsByContext();
    void refusedCommands_data();
    void refusedCommands();
    void heldCompletedCommandDoesNotStall();
    void timedOutCommandFreesItsBytesAndStaysCompletable();
    void answersToLinesLetGoAreTakenQuietly();
    void byteCommandStaysInSent();
    void commandsSentFromReplyHandlersKeepTheirOrder();
    void dumpListsBothLists();
    void storingLineGoesAlone_data();
    void storingLineGoesAlone();
    void storingLineHoldsUntil_data();
    void storingLineHoldsUntil();
    void runStopsAtItsFirstRefusedLine_data();
    void runStopsAtItsFirstRefusedLine();
    void refusedLineOfNoRunStopsNothing();
    void errorAnswerResumesTheLinkUnderItsNumber();
    void forgottenLinesLeaveTheQueue();
};

void TestSendQueue::lineIsSentOnceTheLinkWroteIt()
{
    QueueRig rig;
    QSignalSpy sentSignal(rig.queue.events(), &QueueEvents::commandSent);
    for (int i = 0; i < 6; ++i) {
        QVERIFY(rig.queue.send(textCommand("G0")));
        QVERIFY(rig.answer());
    }
    // Handed on at once, untagged: the link tags what it writes.
    rig.flow.setWindow(8);
    TCommand unlock = textCommand("$x");
    TCommand next = textCommand("G1X1");
    QSignalSpy sent(unlock.data(), &Command::sent);
    QVERIFY(rig.queue.send(unlock));
    QVERIFY(rig.queue.send(next));
    QCOMPARE(rig.handed.size(), 8);
    QCOMPARE(rig.handed.at(6).bytes, QByteArray("$X\r"));
    QCOMPARE(rig.handed.at(7).number, rig.handed.at(6).number + 1);
    QCOMPARE(rig.queue.sentCount(), 2);
    QVERIFY(!unlock->isSent());
    QVERIFY(!unlock->isTimeoutRunning());
    QCOMPARE(sentSignal.count(), 6);

    // Sent once the link wrote it; the line behind it waits at the link for room.
    rig.settle();
    QVERIFY(rig.wire.endsWith(QByteArray::fromHex("2458C0303037C00D")));
    QVERIFY(unlock->isSent() && !next->isSent());
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sentSignal.count(), 7);
    QCOMPARE(sentSignal.last().first().value<TCommand>(), unlock);
    QCOMPARE(rig.queue.bytesInFlight(), (3 + 5) + (5 + 5));

    // The answer the link names completes its line, whatever its tag.
    QSignalSpy answered(unlock.data(), &Command::receivedResponse);
    QVERIFY(rig.answer());
    QCOMPARE(answered.count(), 1);
    QCOMPARE(unlock->responses(), QStringList{"ok"});
    QVERIFY(unlock->isOk());
    QCOMPARE(rig.queue.sentCount(), 1);
    QVERIFY(next->isSent());
    QVERIFY(rig.answer());
    QCOMPARE(rig.queue.sentCount(), 0);
}

// Tags run 1, 2 ... 255, 0, skipping those of lines on the wire; the
// numbers the queue hands lines on with are not bounded by them.
void TestSendQueue::tagsRunFromOneAndSkipTagsOnTheWire()
{
    QueueRig rig;
    QList<int> tags;
    const auto sendLine = [&]() {
        QVERIFY(rig.queue.send(textCommand("G1X1")));
        rig.settle();
        tags << rig.written.last().tag;
    };
    sendLine(); // tag 1 stays on the wire, unanswered
    for (int i = 0; i < 254; ++i) {
        sendLine();
        QVERIFY(rig.deliver(taggedReply("ok", tags.last())));
    }
    QCOMPARE(tags.mid(0, 3), (QList<int>{1, 2, 3}));
    QCOMPARE(tags.last(), 255);
    sendLine();
    QCOMPARE(tags.last(), 0); // after 255 comes 000
    QVERIFY(rig.deliver(taggedReply("ok", 0)));
    sendLine();
    QCOMPARE(tags.last(), 2); // 1 is still on the wire
    QCOMPARE(rig.handed.last().number, 256);
}

void TestSendQueue::moreLinesThanTagsWaitAtTheLink()
{
    QueueRig rig;
    rig.flow.setWindow(100000);
    for (int i = 0; i < 258; ++i)
        QVERIFY(rig.queue.send(textCommand("G0")));
    rig.settle();
    // All handed on; every tag on the wire, the rest waits for one.
    QCOMPARE(rig.handed.size(), 258);
    QCOMPARE(rig.queue.pendingCount(), 0);
    QCOMPARE(rig.written.size(), 256);
    QCOMPARE(rig.flow.waitingCount(), 2);

    // The 42nd written is answered: its tag goes to the next line.
    const QueueRig::Line answered = rig.written.at(41);
    QVERIFY(rig.deliver(taggedReply("ok", answered.tag)));
    QCOMPARE(rig.written.size(), 257);
    QCOMPARE(rig.written.last().tag, answered.tag);
    QCOMPARE(rig.flow.waitingCount(), 1);
    rig.queue.removeCommands(true);
}

void TestSendQueue::handOnCountsTaggedBytes()
{
    QueueRig rig;
    rig.windowOnly();
    QCOMPARE(rig.queue.window(), 127);
    TCommand exact = textCommand(ofLength(122));
    QCOMPARE(exact->data().size(), 122);
    QVERIFY(rig.queue.send(exact)); // 122 + 5 = 127: fits exactly
    QCOMPARE(rig.handed.size(), 1);
    QCOMPARE(rig.queue.bytesInFlight(), 127);

    QVERIFY(rig.queue.send(textCommand("G0"))); // no room left: waits
    QCOMPARE(rig.queue.pendingCount(), 1);
    QCOMPARE(rig.handed.size(), 1);
    QVERIFY(rig.answer());
    QCOMPARE(rig.handed.size(), 2);
    QCOMPARE(rig.queue.pendingCount(), 0);

    // Later commands never overtake one that waits for room.
    QueueRig other;
    other.windowOnly();
    QVERIFY(other.queue.send(textCommand(ofLength(60))));
    QVERIFY(other.queue.send(textCommand(ofLength(70)))); // 65 + 75 > 127
    QVERIFY(other.queue.send(textCommand("G0")));         // would fit, but stays behind
    QCOMPARE(other.handed.size(), 1);
    QCOMPARE(other.queue.pendingCount(), 2);
}

void TestSendQueue::lookAheadFollowsWhatTheBoardTakes_data()
{
    QTest::addColumn<int>("linesPerSecond");
    QTest::addColumn<int>("expected");
    // Lines of "G1X1" take 10 bytes with their tag: two seconds of them,
    // never less than the look-ahead set, never more than memory allows.
    QTest::newRow("a slow board: the least look-ahead") << 100 << 4096;
    QTest::newRow("a fast board") << 2000 << 40000;
    QTest::newRow("a faster one: far more lines than tags") << 5000 << 100000;
    QTest::newRow("beyond what memory allows") << 20000 << SendQueue::maxLookAheadBytes;
}

void TestSendQueue::lookAheadFollowsWhatTheBoardTakes()
{
    QFETCH(int, linesPerSecond);
    QFETCH(int, expected);
    QueueRig rig;
    // The board's buffer is not what this measures: the link writes
    // whatever it is handed.
    rig.flow.setWindow(1 << 24);
    QCOMPARE(rig.queue.handOnLimit(), SendQueue::defaultLookAheadBytes);
    // Three seconds of a board that takes that many lines a second, lines
    // always waiting.
    const int perStep = linesPerSecond / 100;
    int mostHanded = 0;
    for (int step = 0; step < 300; ++step) {
        while (rig.queue.pendingCount() == 0)
            QVERIFY(rig.queue.send(textCommand("G1X1")));
        rig.settle();
        rig.now += 10;
        for (int i = 0; i < perStep; ++i)
            rig.answerNow();
        rig.settle();
        mostHanded = std::max(mostHanded, rig.queue.sentCount());
    }
    const int limit = rig.queue.handOnLimit();
    QVERIFY2(std::abs(limit - expected) <= expected / 10, qPrintable(QString::number(limit)));
    // The queue handed on what the look-ahead holds (and the window beside it).
    const int lines = (limit + rig.queue.window()) / 10;
    QVERIFY2(std::abs(mostHanded - lines) <= lines / 10 + 2, qPrintable(QString::number(mostHanded)));
    // A board that stops taking lines: two seconds later the look-ahead is
    // the least again.
    rig.now += 2100;
    QCOMPARE(rig.queue.handOnLimit(), SendQueue::defaultLookAheadBytes);
    rig.queue.removeCommands(true);
}

void TestSendQueue::completionByTheLineNotByAge()
{
    QueueRig rig;
    TCommand a = textCommand("G0X1");
    TCommand b = textCommand("G0X2");
    QVERIFY(rig.queue.send(a));
    QVERIFY(rig.queue.send(b));
    rig.settle();
    QCOMPARE(rig.written.size(), 2);
    QVERIFY(rig.deliver(taggedReply("ok", rig.written.at(1).tag)));
    QVERIFY(b->isOk());
    QVERIFY(a->responses().isEmpty());
    QCOMPARE(rig.queue.sentCommands(), QList<TCommand>{a});
    QVERIFY(rig.deliver(taggedReply("error:20", rig.written.at(0).tag)));
    QVERIFY(a->isError());
    QCOMPARE(rig.queue.sentCount(), 0);
}

void TestSendQueue::intermediateLinesAndCaseSensitivePrefixes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("completedAt"); // -1: still waiting
    QTest::newRow("setting lines then ok") << QStringList{"$0=10", "$1=25", "ok"} << 2;
    QTest::newRow("OK in capitals is not completion") << QStringList{"OK", "ok"} << 1;
    QTest::newRow("Error in capitals neither") << QStringList{"Error:3"} << -1;
    QTest::newRow("error completes") << QStringList{"[MSG:x]", "error:3"} << 1;
    QTest::newRow("prefix only at the start") << QStringList{"[ok]", "okay"} << 1;
}

void TestSendQueue::intermediateLinesAndCaseSensitivePrefixes()
{
    QFETCH(QStringList, lines);
    QFETCH(int, completedAt);
    QueueRig rig;
    TCommand c = textCommand("$$");
    QVERIFY(rig.queue.send(c));
    QSignalSpy answered(c.data(), &Command::receivedResponse);
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY(rig.answer(lines.at(i)));
        QCOMPARE(answered.count(), i >= completedAt && completedAt >= 0 ? 1 : 0);
        if (completedAt < 0 || i < completedAt) {
            QCOMPARE(rig.queue.sentCount(), 1); // still counting its bytes
            QCOMPARE(rig.queue.bytesInFlight(), 3 + 5);
        }
    }
    QCOMPARE(c->responses(), lines);
}

void TestSendQueue::repliesTheQueueDoesNotTake_data()
{
    QTest::addColumn<QString>("line");
    const QChar mark(0xFFFD);
    QTest::newRow("untagged") << "ok";
    QTest::newRow("a tag no line on the wire holds") << taggedReply("ok", 99);
    QTest::newRow("two digits") << QString("ok") + mark + "01" + mark;
    QTest::newRow("anything after the tag") << QString("ok") + mark + "001" + mark + " ";
    QTest::newRow("no digit") << QString("ok") + mark + "1x1" + mark;
}

void TestSendQueue::repliesTheQueueDoesNotTake()
{
    QFETCH(QString, line);
    QueueRig rig;
    QVERIFY(!rig.deliver(line)); // nothing sent
    TCommand c = textCommand("G0");
    QVERIFY(rig.queue.send(c));
    rig.settle();
    QVERIFY(!rig.deliver(line));
    // A line the link names no line of, or an untagged one it names.
    QVERIFY(!rig.queue.handleLinkLine(taggedReply("ok", 1), -1));
    QVERIFY(!rig.queue.handleLinkLine(QStringLiteral("ok"), rig.handed.last().number));
    QVERIFY(c->responses().isEmpty());
    QCOMPARE(rig.queue.sentCount(), 1);
}

void TestSendQueue::windowGrowsFromIdleReports()
{
    QueueRig rig;
    QSignalSpy told(&rig.queue, &SendQueue::windowChanged);
    testsupport::MessageCapture log;
    rig.status.handleResponseLine("<Idle|Bf:15,128>"); // 96 is below the first window
    QCOMPARE(rig.queue.window(), 127);
    rig.status.handleResponseLine("<Idle|Bf:15,255>");
    QCOMPARE(rig.queue.window(), 191);
    QVERIFY(log.contains("[queue] SendQueue::updateBufferSize 191"));
    QCOMPARE(told.last().at(0).toInt(), 191);
    rig.status.handleResponseLine("<Idle|Bf:15,100>");
    QCOMPARE(rig.queue.window(), 191);
    rig.status.handleResponseLine("<Run|Bf:15,500>"); // not an Idle report
    QCOMPARE(rig.queue.window(), 191);
    rig.status.reset(); // state undetermined, maximum back to 0
    QCOMPARE(rig.queue.window(), 127);
    QCOMPARE(told.last().at(0).toInt(), 127);
}

void TestSendQueue::windowGrowthHandsOnWaitingCommands()
{
    QueueRig rig;
    rig.windowOnly();
    QVERIFY(rig.queue.send(textCommand(ofLength(100))));
    QVERIFY(rig.queue.send(textCommand(ofLength(60))));
    QCOMPARE(rig.queue.pendingCount(), 1);
    rig.status.handleResponseLine("<Idle|Bf:15,255>"); // window 191 >= 105 + 65
    QCOMPARE(rig.handed.size(), 1); // deferred to the event loop
    rig.settle();
    QCOMPARE(rig.handed.size(), 2);
    QCOMPARE(rig.queue.bytesInFlight(), 170);
    // The link's flow follows the window: both are on the wire.
    QCOMPARE(rig.written.size(), 2);
}

void TestSendQueue::commandAcceptedUnderALargerWindowGoesAlone()
{
    QueueRig rig;
    rig.windowOnly();
    rig.status.handleResponseLine("<Idle|Bf:15,255>"); // window 191
    QVERIFY(rig.queue.send(textCommand(ofLength(100))));
    QVERIFY(rig.queue.send(textCommand(ofLength(150)))); // fits 191, not beside the first
    QCOMPARE(rig.queue.pendingCount(), 1);
    rig.status.reset(); // the link was reset: back to 127
    QCOMPARE(rig.queue.window(), 127);
    rig.settle();
    QCOMPARE(rig.handed.size(), 1); // never beside anything else
    QVERIFY(rig.answer());
    QCOMPARE(rig.handed.size(), 2); // alone: the board has shown that its buffer holds it
    QCOMPARE(rig.queue.bytesInFlight(), 155);
    QCOMPARE(rig.written.size(), 2);
    QVERIFY(!rig.queue.send(textCommand(ofLength(150)))); // a new one is measured against the window of now
}

void TestSendQueue::pendantFilter()
{
    QueueRig rig;
    rig.status.handleResponseLine("<Idle|MPG:1>");
    testsupport::MessageCapture log;
    QVERIFY(rig.queue.send(textCommand("$MPG=0")));
    QVERIFY(rig.queue.send(textCommand("$bt")));
    QVERIFY(!rig.queue.send(textCommand("$X")));
    QVERIFY(!rig.queue.send(textCommand("$MPG=1")));
    QCOMPARE(rig.handed.size(), 2);
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.all()));
    rig.status.handleResponseLine("<Idle|MPG:0>");
    QVERIFY(rig.queue.send(textCommand("$X")));
}

void TestSendQueue::unknownModeDropsEverything()
{
    QueueRig rig;
    rig.windowOnly();
    QVERIFY(rig.queue.send(textCommand(ofLength(100))));
    QVERIFY(rig.queue.send(textCommand(ofLength(60))));
    rig.settle();
    QSignalSpy withdrawn(&rig.queue, &SendQueue::withdrawFromLink);
    rig.status.handleResponseLine("<Idle|MPG:2>");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(\[queue\] Unknown app mode, ignore command \[ "G0" \]!)"));
    QVERIFY(!rig.queue.send(textCommand("G0")));
    QCOMPARE(rig.queue.sentCount(), 0);
    QCOMPARE(rig.queue.pendingCount(), 0);
    QCOMPARE(rig.queue.bytesInFlight(), 0);
    // Everything the link still holds goes too.
    QCOMPARE(withdrawn.count(), 1);
    QVERIFY(withdrawn.at(0).at(1).toBool());
}

void TestSendQueue::blockersAllMustGo()
{
    QueueRig rig;
    rig.queue.setBlocked(true, false, 0);
    rig.queue.setBlocked(true, false, 1);
    QVERIFY(!rig.queue.send(textCommand("G0")));
    rig.queue.setBlocked(false, false, 0);
    QVERIFY(rig.queue.isBlocked());
    QVERIFY(!rig.queue.send(textCommand("G0")));
    rig.queue.setBlocked(false, false, 1);
    QVERIFY(rig.queue.send(textCommand("G0")));

    std::function<void()> restore = rig.queue.scopedUnblock(1); // was not blocked
    restore();
    QVERIFY(!rig.queue.isBlocked());
    rig.queue.setBlocked(true, false, 1);
    restore = rig.queue.scopedUnblock(1);
    QVERIFY(!rig.queue.isBlocked());
    QVERIFY(rig.queue.send(textCommand("G1")));
    restore();
    QVERIFY(rig.queue.isBlocked());
    QCOMPARE(rig.queue.sentCount(), 2); // restoring never clears

    // A restore that outlives the queue does nothing.
    std::function<void()> late;
    {
        QueueRig other;
        late = other.queue.scopedUnblock(0);
    }
    late();
}

void TestSendQueue::clearAllDropsWithoutReplies()
{
    QueueRig rig;
    rig.windowOnly();
    TCommand sent = textCommand(ofLength(100));
    TCommand waiting = textCommand(ofLength(60));
    QVERIFY(rig.queue.send(sent));
    QVERIFY(rig.queue.send(waiting));
    rig.settle();
    QSignalSpy answered(sent.data(), &Command::receivedResponse);
    QSignalSpy timedOut(sent.data(), &Command::responseTimeout);
    QSignalSpy sentDone(sent.data(), &Command::done);
    QSignalSpy waitingDone(waiting.data(), &Command::done);
    rig.queue.setBlocked(false, true, 0); // the reset's way: key 0 removed, both lists dropped
    QCOMPARE(rig.queue.sentCount(), 0);
    QCOMPARE(rig.queue.pendingCount(), 0);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(timedOut.count(), 0);
    QCOMPARE(sentDone.count(), 0); // still held here
    waiting.reset();
    QCOMPARE(waitingDone.count(), 1);
    QVERIFY(!rig.queue.isBlocked());
    // A late reply still finds its command while it lives.
    QVERIFY(rig.answer());
    QVERIFY(sent->isOk());
}

void TestSendQueue::removeCommandsByContext()
{
    QueueRig rig;
    rig.windowOnly();
    auto mine = SharedPtrDelayedDelete::create<InternalContext>();
    auto other = SharedPtrDelayedDelete::create<InternalContext>();
    TCommand mineSent = textCommand(ofLength(100), mine);
    TCommand otherSent = textCommand("G0", other);
    QVERIFY(rig.queue.send(mineSent));
    QVERIFY(rig.queue.send(otherSent));
    QList<TCommand> pending{textCommand(ofLength(30), other), textCommand("G1", mine), textCommand("G2", other),
                            textCommand("G3", mine)};
    for (const TCommand &c : pending)
        QVERIFY(rig.queue.send(c));
    QCOMPARE(rig.queue.pendingCount(), 4);
    QCOMPARE(rig.queue.pendingCount(mine.data()), 2);

    rig.queue.removeCommands(false, mine.data());
    QCOMPARE(rig.queue.pendingCommands(), (QList<TCommand>{pending.at(0), pending.at(2)}));
    QCOMPARE(rig.queue.sentCount(), 2);

    rig.queue.removeCommands(true, mine.data());
    QCOMPARE(rig.queue.sentCommands(), QList<TCommand>{otherSent});
    // The removed one's bytes no longer count, so the next pending one goes out.
    rig.settle();
    QCOMPARE(rig.queue.pendingCount(), 0);
    QCOMPARE(rig.queue.sentCount(), 3);

    rig.queue.removeCommands(true);
    QCOMPARE(rig.queue.sentCount(), 0);
    QCOMPARE(rig.queue.bytesInFlight(), 0);
}

void TestSendQueue::refusedCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("logged");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("real-time byte outside a comment") << "G0 X1 !" << "refused: \"!\" (0x21)";
    // A number the formatter could not write: the line goes whole or not at all.
    QTest::newRow("a number that is not finite")
        << QStringLiteral("G10 L2 P1 X%1Y0").arg(formatGcodeNumber(qInf())) << "a number of it is not finite";
    QTest::newRow("setting of the wrong type") << "$110=fast" << "a decimal number is expected";
    QTest::newRow("integer setting with a fraction") << "$32=1.5" << "an integer is expected";
    QTest::newRow("setting number out of range") << "$99999999999=1" << "Invalid setting number";
    QTest::newRow("longer than the window") << ofLength(123) << "128 bytes with its sequence tag";
}

void TestSendQueue::refusedCommands()
{
    QFETCH(QString, command);
    QFETCH(QString, logged);
    QueueRig rig;
    testsupport::MessageCapture log;
    TCommand c = textCommand(command);
    QVERIFY(!rig.queue.send(c));
    QVERIFY(!c->isSent());
    QVERIFY(rig.handed.isEmpty());
    QCOMPARE(rig.queue.pendingCount(), 0);
    if (logged.isEmpty())
        QVERIFY(log.messages().isEmpty());
    else
        QVERIFY2(log.contains(logged), qPrintable(log.all()));
    // Well-typed writes go out.
    QVERIFY(rig.queue.send(textCommand("$110=5000.5")));
    QVERIFY(rig.queue.send(textCommand("$32=1")));
}

void TestSendQueue::heldCompletedCommandDoesNotStall()
{
    QueueRig rig;
    rig.windowOnly();
    TCommand a = textCommand(ofLength(100));
    QVERIFY(rig.queue.send(a));
    QVERIFY(rig.queue.send(textCommand(ofLength(60))));
    QVERIFY(rig.answer());
    // The client still holds the completed command; the next one went out anyway.
    QCOMPARE(rig.handed.size(), 2);
    QCOMPARE(rig.written.size(), 2);
    QVERIFY(a->isOk());
}

void TestSendQueue::timedOutCommandFreesItsBytesAndStaysCompletable()
{
    QueueRig rig;
    rig.windowOnly();
    TCommand slow = textCommand(ofLength(100));
    slow->setTimeout(30);
    QSignalSpy timedOut(slow.data(), &Command::responseTimeout);
    QVERIFY(rig.queue.send(slow));
    QVERIFY(rig.queue.send(textCommand(ofLength(60))));
    rig.settle();
    QVERIFY(timedOut.wait(5000));
    QCOMPARE(rig.queue.sentCount(), 0);
    rig.settle();
    // The queue no longer waits for it; the link counts it while the board
    // may hold it still.
    QCOMPARE(rig.handed.size(), 2);
    QCOMPARE(rig.written.size(), 1);
    QCOMPARE(rig.queue.bytesInFlight(), 65);
    QVERIFY(rig.answer()); // the late reply
    QVERIFY(slow->isOk());
    QCOMPARE(rig.written.size(), 2);
    QCOMPARE(rig.queue.sentCount(), 1);
}

void TestSendQueue::answersToLinesLetGoAreTakenQuietly()
{
    QueueRig rig;
    // Three lines written and one held back by the link; the run is
    // aborted: the queue lets them all go, and their clients too.
    QList<TCommand> run;
    for (const char *text : {"G1X1", "$G", "G1X3"}) {
        run << textCommand(QString::fromLatin1(text));
        QVERIFY(rig.queue.send(run.last()));
    }
    run << textCommand(ofLength(120));
    QVERIFY(rig.queue.send(run.last()));
    rig.settle();
    QCOMPARE(rig.written.size(), 3);
    QSignalSpy withdrawn(&rig.queue, &SendQueue::withdrawFromLink);
    rig.queue.removeCommands(true, nullptr);
    run.clear();
    rig.settle();
    // Every line goes back to the link, which drops the one it held.
    QCOMPARE(withdrawn.count(), 1);
    QCOMPARE(withdrawn.at(0).at(0).value<QVector<int>>(), (QVector<int>{0, 1, 2, 3}));
    QCOMPARE(rig.flow.waitingCount(), 0);
    QCOMPARE(rig.written.size(), 3);

    // The board read them and answers them all the same: expected lines,
    // taken quietly.
    testsupport::MessageCapture messages;
    QVERIFY(rig.answer("ok"));
    QVERIFY(rig.answer("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    QVERIFY(rig.answer("error:9"));
    QVERIFY(messages.messages(QtWarningMsg).isEmpty());
    QCOMPARE(rig.queue.sentCount(), 0);

    // The third is still in the board's buffer; its answer comes behind a
    // new line's and is taken as quietly.
    const TCommand fourth = textCommand("G1X4");
    QVERIFY(rig.queue.send(fourth));
    rig.settle();
    QVERIFY(rig.answer());
    QVERIFY(fourth->responses().isEmpty());
    QVERIFY(rig.answer());
    QVERIFY(fourth->isOk());
    QVERIFY(messages.messages(QtWarningMsg).isEmpty());

    // A reset of the board answers nothing of what went before.
    QVERIFY(rig.queue.send(textCommand("G1X5")));
    rig.settle();
    const int last = rig.written.last().tag;
    rig.queue.removeCommands(true, nullptr);
    rig.queue.forgetAbandoned();
    rig.settle();
    QVERIFY(!rig.deliver(taggedReply("ok", last)));
}

void TestSendQueue::byteCommandStaysInSent()
{
    QueueRig rig;
    TCommand reset = SharedPtrDelayedDelete::create<Command>(char(0x18), QStringLiteral("[CTRL+X]"), TCommandContext());
    QVERIFY(rig.queue.send(reset));
    rig.settle();
    QCOMPARE(rig.wire, QByteArray("\x18"));
    QVERIFY(reset->isSent());
    QVERIFY(rig.handed.isEmpty()); // no line: nothing handed on
    QCOMPARE(rig.queue.bytesInFlight(), 1);
    QVERIFY(!rig.deliver("ok"));
    QCOMPARE(rig.queue.sentCommands(), QList<TCommand>{reset});
    QVERIFY(rig.queue.send(textCommand("G0"))); // a tag goes to the text command only
    rig.settle();
    // The board reads nothing until its banner has answered the reset.
    QVERIFY(rig.written.isEmpty());
    rig.deliver(QStringLiteral("Grbl 1.1h ['$' for help]"));
    QCOMPARE(rig.written.size(), 1);
    QCOMPARE(rig.written.last().tag, 1);
}

void TestSendQueue::commandsSentFromReplyHandlersKeepTheirOrder()
{
    QueueRig rig;
    int remaining = 30;
    std::function<void()> next = [&]() {
        TCommand c = textCommand(QStringLiteral("G1X%1").arg(remaining));
        QObject::connect(c.data(), &Command::receivedResponse, &rig.queue, [&]() {
            if (--remaining > 0)
                next();
        });
        rig.queue.send(c);
        rig.queue.send(textCommand(QStringLiteral("G2X%1").arg(remaining)));
    };
    next();
    // The board: answer whatever was written, in order.
    for (int i = 0; i < 200 && rig.queue.sentCount() > 0; ++i)
        QVERIFY(rig.answer());
    QCOMPARE(remaining, 0);
    const QStringList order = rig.writtenTexts();
    QCOMPARE(order.size(), 60);
    QCOMPARE(order.mid(0, 4), (QStringList{"G1X30", "G2X30", "G1X29", "G2X29"}));
}

void TestSendQueue::dumpListsBothLists()
{
    QueueRig rig;
    rig.windowOnly();
    QVERIFY(rig.queue.send(textCommand(ofLength(120))));
    QVERIFY(rig.queue.send(textCommand("G0 X5")));
    testsupport::MessageCapture log;
    rig.queue.dump();
    const QStringList &m = log.messages();
    QCOMPARE(m.size(), 6);
    QCOMPARE(m.first(), QString("[queue] SendQueue::dump() start"));
    QCOMPARE(m.at(1), QString("[queue] Sent command count:  1"));
    QVERIFY(m.at(2).startsWith("[queue] Cmd:  \"this = 0x"));
    QCOMPARE(m.at(3), QString("[queue] Commands in queue:  1"));
    QVERIFY(m.at(4).contains("command = G0 X5, sent = 0"));
    QCOMPARE(m.last(), QString("[queue] SendQueue::dump() end"));
}

void TestSendQueue::storingLineGoesAlone_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("stores");
    // Lines that make the board write its non-volatile memory.
    QTest::newRow("setting") << "$110=500" << true;
    QTest::newRow("setting as the properties dialog writes it") << "$111=5000.000000" << true;
    QTest::newRow("restore of the defaults") << "$RST=*" << true;
    QTest::newRow("first start-up line") << "$N0=G20 G54" << true;
    QTest::newRow("second start-up line, emptied") << "$N1=" << true;
    QTest::newRow("build info") << "$I=SPINDLE 2" << true;
    QTest::newRow("work offset") << "G10 L2 P1 X7 Y9" << true;
    QTest::newRow("work offset in lower case") << "g10 l2 p2 x1" << true;
    QTest::newRow("offset from the position") << "G10 L20 P1 X0 Y0" << true;
    QTest::newRow("tool entry run together") << "G10L1P1Z-3" << true;
    QTest::newRow("among other words, L after P") << "N20 G90 G10 P3 L20 X0 (zero)" << true;
    QTest::newRow("leading zeros") << "G010 L02 P1 Z0" << true;
    QTest::newRow("spaces inside the words") << "G1 0 L 2 0 P1 X0" << true;
    QTest::newRow("stored position G28.1") << "G28.1" << true;
    QTest::newRow("stored position G30.1 behind G91") << "G91G30.1" << true;
    QTest::newRow("G28.10 is G28.1") << "G28.10" << true;
    // Lines that look alike and store nothing.
    QTest::newRow("jog") << "$J=G91 X10 F100" << false;
    QTest::newRow("settings read") << "$$" << false;
    QTest::newRow("parser state read") << "$G" << false;
    QTest::newRow("offsets read") << "$#" << false;
    QTest::newRow("start-up lines read") << "$N" << false;
    QTest::newRow("pendant mode") << "$MPG=0" << false;
    QTest::newRow("calibration mode") << "$M=1" << false;
    QTest::newRow("move to the stored position") << "G28 G91 Z0" << false;
    QTest::newRow("G30") << "G30" << false;
    QTest::newRow("G10 without L") << "G10 P1 X0" << false;
    QTest::newRow("G10 L10") << "G10 L10 P1 Z0" << false;
    QTest::newRow("L word without G10") << "G1 X10 L2" << false;
    QTest::newRow("coordinate 28.1") << "G1 X28.1 Y10 L20" << false;
    QTest::newRow("G10 in a comment") << "G0 X1 (G10 L2 P1 X0)" << false;
    QTest::newRow("G10 after a semicolon") << "G0 X1 ; G10 L2 P1 X0" << false;
}

void TestSendQueue::storingLineGoesAlone()
{
    QFETCH(QString, line);
    QFETCH(bool, stores);
    QueueRig rig;
    // A line in flight before it is in the board's buffer already: the
    // storing line does not wait for its answer.
    QVERIFY(rig.queue.send(textCommand("G0 X1")));
    QVERIFY(rig.queue.send(textCommand(line)));
    // What comes behind it (a poll, a program line) waits for its answer,
    // at the link: the queue hands every line on.
    QVERIFY(rig.queue.send(textCommand("$G")));
    QVERIFY(rig.queue.send(textCommand("G1 X2")));
    rig.settle();
    QCOMPARE(rig.handed.size(), 4);
    QCOMPARE(rig.queue.pendingCount(), 0);
    // The same query asked again waits for the answer to the first.
    const int written = stores || line == QLatin1String("$G") ? 2 : 4;
    QCOMPARE(rig.written.size(), written);
    QVERIFY(rig.answer());
    QCOMPARE(rig.written.size(), written);
    QVERIFY(rig.answer());
    QCOMPARE(rig.writtenTexts().mid(2), (QStringList{"$G", "G1 X2"}));
}

void TestSendQueue::storingLineHoldsUntil_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("its ok") << "ok";
    QTest::newRow("its error") << "error";
    QTest::newRow("its time-out") << "time-out";
    QTest::newRow("the late answer of the removed line") << "removed, answered";
    QTest::newRow("the board's reset after the removal") << "removed, reset";
}

void TestSendQueue::storingLineHoldsUntil()
{
    QFETCH(QString, end);
    QueueRig rig;
    auto run = SharedPtrDelayedDelete::create<CommandContext>();
    TCommand store = textCommand("$110=500", run);
    QVERIFY(rig.queue.send(store));
    QVERIFY(rig.queue.send(textCommand("G0 X1")));
    rig.settle();
    QCOMPARE(rig.writtenTexts(), QStringList{"$110=500"});

    if (end == QLatin1String("ok") || end == QLatin1String("error")) {
        QVERIFY(rig.answer(end == QLatin1String("ok") ? "ok" : "error:3"));
    } else if (end == QLatin1String("time-out")) {
        // Nobody waits for an answer any more; the board may still be
        // storing it until it shows it is at rest: then the others go on.
        QSignalSpy timedOut(store.data(), &Command::responseTimeout);
        store->setTimeout(20);
        QVERIFY(timedOut.wait(5000));
        rig.settle();
        QCOMPARE(rig.writtenTexts(), QStringList{"$110=500"});
        rig.deliver(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|FS:0,0>"));
    } else {
        // The board still reads the removed line and stores it.
        rig.queue.removeCommands(true, run.data());
        store.reset();
        rig.settle();
        QCOMPARE(rig.written.size(), 1);
        QCOMPARE(rig.flow.waitingCount(), 1);
        if (end == QLatin1String("removed, answered"))
            QVERIFY(rig.answer());
        else
            rig.queue.forgetAbandoned();
    }
    rig.settle();
    QCOMPARE(rig.writtenTexts(), (QStringList{"$110=500", "G0 X1"}));

    // Held again by the next storing line; a byte command is no line: the
    // queue writes it at once.
    QVERIFY(rig.deliver(taggedReply("ok", rig.written.last().tag)));
    QVERIFY(rig.queue.send(textCommand("G10 L2 P1 X0")));
    QVERIFY(rig.queue.send(textCommand("G0 X2")));
    rig.settle();
    QCOMPARE(rig.written.last().text(), QStringLiteral("G10 L2 P1 X0"));
    QSignalSpy bytes(&rig.queue, &SendQueue::actualSend);
    TCommand reset = SharedPtrDelayedDelete::create<Command>(char(0x18), QStringLiteral("[CTRL+X]"), TCommandContext());
    QVERIFY(rig.queue.send(reset));
    QVERIFY(reset->isSent());
    QCOMPARE(bytes.count(), 1);
}

void TestSendQueue::runStopsAtItsFirstRefusedLine_data()
{
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<bool>("nested");
    QTest::addColumn<bool>("aheadAtTheLink");
    QTest::newRow("answer handled") << false << false << false;
    // The link delivers the answer; the lines before it are handled first.
    QTest::newRow("answer read, handled later") << true << false << false;
    // A line bound to a macro: the macro's refused line stops the program too.
    QTest::newRow("a nested run's line") << false << true << false;
    // The run's later lines were handed on and wait at the link: taken back.
    QTest::newRow("later lines at the link") << false << false << true;
    QTest::newRow("later lines at the link, answer read first") << true << true << true;
}

void TestSendQueue::runStopsAtItsFirstRefusedLine()
{
    QFETCH(bool, readFirst);
    QFETCH(bool, nested);
    QFETCH(bool, aheadAtTheLink);
    QueueRig rig;
    if (!aheadAtTheLink)
        rig.windowOnly();
    auto run = SharedPtrDelayedDelete::create<Run>();
    auto macro = SharedPtrDelayedDelete::create<Run>(run);
    auto console = SharedPtrDelayedDelete::create<InternalContext>();
    // Three lines of 40 bytes on the wire fill the window of 127; the rest waits.
    const TCommand refused = textCommand(ofLength(35), nested ? TCommandContext(macro) : TCommandContext(run));
    const TCommand second = textCommand(ofLength(35), macro);
    const TCommand third = textCommand(ofLength(35).replace('1', '2'), run);
    const TCommand waiting = textCommand("G1 X4", run);
    const TCommand waitingNested = textCommand("G1 X5", macro);
    const TCommand other = textCommand("G4 P0", console);
    for (const TCommand &c : {refused, second, third, waiting, waitingNested, other})
        QVERIFY(rig.queue.send(c));
    rig.settle();
    QCOMPARE(rig.written.size(), 3);
    QCOMPARE(rig.queue.pendingCount(), aheadAtTheLink ? 0 : 3);
    rig.holdHandling = readFirst;
    const bool taken = rig.answer("error:26");
    QCOMPARE(taken, !readFirst);
    if (readFirst) {
        QVERIFY(rig.queue.isStopped(run.data()));
        if (!aheadAtTheLink)
            QCOMPARE(rig.queue.pendingCommands(), QList<TCommand>{other});
        // Read, not yet handled: the run may not know yet.
        QVERIFY(!rig.queue.runStop(run.data()).answered);
        rig.holdHandling = false;
        rig.handleRead();
    }
    QVERIFY(refused->isError());
    // What was written after it is the board's; nothing else of the run goes.
    QCOMPARE(refused->linesInBuffer(), QStringList({second->text(), third->text()}));
    QVERIFY(rig.queue.pendingCommands().isEmpty());
    QVERIFY(rig.answer());
    QVERIFY(rig.answer());
    rig.settle();
    QCOMPARE(rig.written.size(), 4);
    QCOMPARE(rig.written.last().text(), QStringLiteral("G4 P0"));
    QVERIFY(!waiting->isSent() && !waitingNested->isSent());
    QCOMPARE(rig.flow.waitingCount(), 0);

    // A later line of the run is not taken either; the reason names the line.
    const TCommand late = textCommand("G1 X6", nested ? TCommandContext(macro) : TCommandContext(run));
    const ISendQueue::RunStop stop = rig.queue.runStop(late->context().data());
    QVERIFY2(stop.reason.contains(refused->text()) && stop.reason.contains(QLatin1String("error:26")),
             qPrintable(stop.reason));
    QVERIFY(stop.answered);
    QVERIFY(rig.queue.refusal(*late).isEmpty()); // not for ever
    QVERIFY(!rig.queue.send(late));
    rig.settle();
    QVERIFY(!late->isSent());
    // The run's stop removes its commands: its own stop lines go again.
    rig.queue.removeCommands(true, run.data());
    QVERIFY(rig.queue.runStop(late->context().data()).reason.isEmpty());
    QVERIFY(rig.queue.send(late));
    rig.settle();
    QVERIFY(late->isSent());
}

void TestSendQueue::refusedLineOfNoRunStopsNothing()
{
    QueueRig rig;
    rig.windowOnly();
    // A console's lines, and the controller's own: each answer for itself.
    auto console = SharedPtrDelayedDelete::create<InternalContext>();
    const TCommand refused = textCommand(ofLength(100), console);
    const TCommand next = textCommand(ofLength(40), console);
    QVERIFY(rig.queue.send(refused));
    QVERIFY(rig.queue.send(next));
    QCOMPARE(rig.queue.pendingCount(), 1);
    QVERIFY(rig.answer("error:20"));
    QVERIFY(refused->linesInBuffer().isEmpty());
    rig.settle();
    QVERIFY(next->isSent());
}

void TestSendQueue::errorAnswerResumesTheLinkUnderItsNumber()
{
    QueueRig rig;
    QSignalSpy resumed(&rig.queue, &SendQueue::resumeOnLink);
    QVERIFY(rig.queue.send(textCommand("G4P0")));
    QVERIFY(rig.queue.send(textCommand("G1X1")));
    rig.settle();
    const int refused = rig.written.at(0).number;
    rig.holdHandling = true;
    rig.answer("error:20");
    // Only once the refused line's run has reacted, on a later turn, and
    // under the number the link knows the refused line by.
    QCOMPARE(resumed.count(), 0);
    QVERIFY(rig.queue.send(textCommand("G1X2")));
    rig.settle();
    QVERIFY(rig.flow.isStopped());
    QCOMPARE(rig.written.size(), 2);
    rig.holdHandling = false;
    rig.handleRead();
    QCOMPARE(resumed.count(), 1);
    QCOMPARE(resumed.at(0).at(0).toInt(), refused);
    QVERIFY(!rig.flow.isStopped());
    QCOMPARE(rig.written.last().text(), QStringLiteral("G1X2"));
    rig.queue.removeCommands(true);
}

// The board emptied its buffer (a stop byte): the lines it held never get
// an answer, so they stop counting and holding the others at once; their
// tags stay held at the link until no late answer can come.
void TestSendQueue::forgottenLinesLeaveTheQueue()
{
    QueueRig rig;
    auto run = SharedPtrDelayedDelete::create<Run>();
    // One line the host let go of already, a line and a setting on the
    // board, and a line held back behind the setting.
    QVERIFY(rig.queue.send(textCommand("G1X0", run)));
    rig.settle();
    rig.queue.removeCommands(true, run.data());
    TCommand line = textCommand(ofLength(40));
    TCommand setting = textCommand("$110=500");
    const TCommand behind = textCommand("G1X3");
    for (const TCommand &c : {line, setting, behind})
        QVERIFY(rig.queue.send(c));
    rig.settle();
    QCOMPARE(rig.written.size(), 3);
    QCOMPARE(rig.queue.sentCount(), 3);
    const int lineTag = rig.written.at(1).tag;

    rig.onBoard.clear();
    rig.flow.writeNow(QByteArray(1, '\x19'));
    rig.settle();
    QCOMPARE(rig.queue.sentCount(), 1);
    QCOMPARE(rig.writtenTexts().last(), QStringLiteral("G1X3"));
    QCOMPARE(rig.queue.bytesInFlight(), sequence_tag::wireLength(behind->data()));
    // Never answered; the clients let go of them.
    QVERIFY(line->responses().isEmpty() && setting->responses().isEmpty());
    line.reset();
    setting.reset();
    rig.settle();

    // An answer the board gave before it forgot arrives late: taken quietly.
    testsupport::MessageCapture messages;
    QVERIFY(rig.deliver(taggedReply("ok", lineTag)));
    QVERIFY(messages.messages(QtWarningMsg).isEmpty());
    QVERIFY(behind->responses().isEmpty());
    QVERIFY(rig.answer());
    QVERIFY(behind->isOk());
}

QCNC_TEST(TestSendQueue)
#include "TestSendQueue.moc"
