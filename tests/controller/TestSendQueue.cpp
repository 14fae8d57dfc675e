#include "controller/CncStatus.h"
#include "controller/SendQueue.h"
#include "core/Format.h"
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
using testsupport::taggedReply;
using testsupport::textCommand;

namespace {

// The tag of written bytes, -1 for none.
int tagOf(const QByteArray &bytes)
{
    const int n = bytes.size();
    if (n < 6 || uchar(bytes.at(n - 6)) != 0xC0 || uchar(bytes.at(n - 2)) != 0xC0 || !bytes.endsWith('\r'))
        return -1;
    return bytes.mid(n - 5, 3).toInt();
}

// A command of exactly n bytes with its "\r" (n - 1 characters).
QString ofLength(int n)
{
    return QStringLiteral("G4P") + QString(n - 4, QLatin1Char('1'));
}

struct Fixture
{
    CncStatus status;
    SendQueue queue{&status};
    QList<QByteArray> written;

    Fixture()
    {
        QObject::connect(&queue, &SendQueue::actualSend, &queue, [this](const QByteArray &b) { written << b; });
    }
    // Answers the last written command with "ok".
    bool ok(const QString &line = QStringLiteral("ok")) { return queue.handleResponseLine(taggedReply(line, tagOf(written.last()))); }
};

// A run of lines that ends at its first refused line, as an executor's.
class Run : public CommandContext
{
public:
    using CommandContext::CommandContext;
    bool endsAtFirstError() const override { return true; }
};

} // namespace

// The send queue: sequence tags on the wire, the character-counting window,
// completion by tag, who may send, and what removes commands.
class TestSendQueue : public QObject
{
    Q_OBJECT
private slots:
    void taggedBytesOnTheWire();
    void tagsRunFromOneAndSkipHeldNumbers();
    void windowCountsTaggedBytes();
    void completionByTagNotByAge();
    void intermediateLinesAndCaseSensitivePrefixes_data();
    void intermediateLinesAndCaseSensitivePrefixes();
    void repliesTheQueueDoesNotTake();
    void windowGrowsFromIdleReports();
    void windowGrowthWritesWaitingCommands();
    void commandAcceptedUnderALargerWindowGoesAlone();
    void pendantFilter();
    void unknownModeDropsEverything();
    void blockersAllMustGo();
    void clearAllDropsWithoutReplies();
    void removeCommandsByContext();
    void refusedCommands_data();
    void refusedCommands();
    void allTagsHeldWaitsForARelease();
    void heldCompletedCommandDoesNotStall();
    void timedOutCommandFreesItsBytesAndStaysCompletable();
    void droppedCommandsKeepTheirNumbersUntilAnswered();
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
    void forgottenLinesLeaveTheQueue();
};

void TestSendQueue::taggedBytesOnTheWire()
{
    Fixture f;
    QSignalSpy sentSignal(f.queue.events(), &QueueEvents::commandSent);
    for (int i = 0; i < 6; ++i) {
        QVERIFY(f.queue.send(textCommand("G0")));
        QVERIFY(f.ok());
    }
    TCommand unlock = textCommand("$x");
    QSignalSpy sent(unlock.data(), &Command::sent);
    QVERIFY(f.queue.send(unlock));
    QCOMPARE(f.written.last(), QByteArray::fromHex("2458C0303037C00D"));
    QVERIFY(unlock->isSent());
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sentSignal.count(), 7);
    QCOMPARE(sentSignal.last().first().value<TCommand>(), unlock);
    QCOMPARE(f.queue.bytesInFlight(), 3 + 5);
    QCOMPARE(f.queue.sentCount(), 1);

    QSignalSpy answered(unlock.data(), &Command::receivedResponse);
    QVERIFY(f.queue.handleResponseLine(QString::fromUtf8("ok\xEF\xBF\xBD" "007\xEF\xBF\xBD")));
    QCOMPARE(answered.count(), 1);
    QCOMPARE(unlock->responses(), QStringList{"ok"});
    QVERIFY(unlock->isOk());
    QCOMPARE(f.queue.sentCount(), 0);
}

void TestSendQueue::tagsRunFromOneAndSkipHeldNumbers()
{
    Fixture f;
    QList<int> tags;
    TCommand first;
    auto sendAndAnswer = [&](TCommand *keep) {
        TCommand c = textCommand("G1X1");
        QVERIFY(f.queue.send(c));
        tags << tagOf(f.written.last());
        QVERIFY(f.ok());
        if (keep)
            *keep = c;
    };
    sendAndAnswer(&first); // tag 1, held by this test
    for (int i = 0; i < 254; ++i)
        sendAndAnswer(nullptr);
    QCOMPARE(tags.mid(0, 3), (QList<int>{1, 2, 3}));
    QCOMPARE(tags.last(), 255);
    testsupport::drainPostedEvents(); // the released commands give their numbers back
    sendAndAnswer(nullptr);
    QCOMPARE(tags.last(), 0); // after 255 comes 000
    sendAndAnswer(nullptr);
    QCOMPARE(tags.last(), 2); // 1 is still held
    QVERIFY(f.queue.isHeld(1));
}

void TestSendQueue::windowCountsTaggedBytes()
{
    Fixture f;
    QCOMPARE(f.queue.window(), 127);
    TCommand exact = textCommand(ofLength(122));
    QCOMPARE(exact->data().size(), 122);
    QVERIFY(f.queue.send(exact)); // 122 + 5 = 127: fits exactly
    QCOMPARE(f.written.size(), 1);
    QCOMPARE(f.queue.bytesInFlight(), 127);

    QVERIFY(f.queue.send(textCommand("G0"))); // no room left: waits
    QCOMPARE(f.queue.pendingCount(), 1);
    QCOMPARE(f.written.size(), 1);
    QVERIFY(f.ok());
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 2);
    QCOMPARE(f.queue.pendingCount(), 0);

    // Later commands never overtake one that waits for room.
    Fixture g;
    QVERIFY(g.queue.send(textCommand(ofLength(60))));
    QVERIFY(g.queue.send(textCommand(ofLength(70)))); // 65 + 75 > 127
    QVERIFY(g.queue.send(textCommand("G0")));         // would fit, but stays behind
    QCOMPARE(g.written.size(), 1);
    QCOMPARE(g.queue.pendingCount(), 2);
}

void TestSendQueue::completionByTagNotByAge()
{
    Fixture f;
    TCommand a = textCommand("G0X1");
    TCommand b = textCommand("G0X2");
    QVERIFY(f.queue.send(a));
    QVERIFY(f.queue.send(b));
    QCOMPARE(tagOf(f.written.at(0)), 1);
    QCOMPARE(tagOf(f.written.at(1)), 2);
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", 2)));
    QVERIFY(b->isOk());
    QVERIFY(a->responses().isEmpty());
    QCOMPARE(f.queue.sentCommands(), QList<TCommand>{a});
    QVERIFY(f.queue.handleResponseLine(taggedReply("error:20", 1)));
    QVERIFY(a->isError());
    QCOMPARE(f.queue.sentCount(), 0);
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
    Fixture f;
    TCommand c = textCommand("$$");
    QVERIFY(f.queue.send(c));
    QSignalSpy answered(c.data(), &Command::receivedResponse);
    for (int i = 0; i < lines.size(); ++i) {
        QVERIFY(f.queue.handleResponseLine(taggedReply(lines.at(i), 1)));
        QCOMPARE(answered.count(), i >= completedAt && completedAt >= 0 ? 1 : 0);
        if (completedAt < 0 || i < completedAt) {
            QCOMPARE(f.queue.sentCount(), 1); // still counting its bytes
            QCOMPARE(f.queue.bytesInFlight(), 3 + 5);
        }
    }
    QCOMPARE(c->responses(), lines);
}

void TestSendQueue::repliesTheQueueDoesNotTake()
{
    Fixture f;
    QVERIFY(!f.queue.handleResponseLine(taggedReply("ok", 1))); // nothing sent
    TCommand c = textCommand("G0");
    QVERIFY(f.queue.send(c));
    QVERIFY(!f.queue.handleResponseLine("ok"));             // untagged
    QVERIFY(!f.queue.handleResponseLine(taggedReply("ok", 99)));  // a number nobody holds
    QVERIFY(!f.queue.handleResponseLine(QString("ok") + QChar(0xFFFD) + "01" + QChar(0xFFFD)));
    QVERIFY(!f.queue.handleResponseLine(QString("ok") + QChar(0xFFFD) + "001" + QChar(0xFFFD) + " "));
    QVERIFY(!f.queue.handleResponseLine(QString("ok") + QChar(0xFFFD) + "1x1" + QChar(0xFFFD)));
    QVERIFY(c->responses().isEmpty());
    QCOMPARE(f.queue.sentCount(), 1);
}

void TestSendQueue::windowGrowsFromIdleReports()
{
    Fixture f;
    testsupport::MessageCapture log;
    f.status.handleResponseLine("<Idle|Bf:15,128>"); // 96 is below the first window
    QCOMPARE(f.queue.window(), 127);
    f.status.handleResponseLine("<Idle|Bf:15,255>");
    QCOMPARE(f.queue.window(), 191);
    QVERIFY(log.contains("[queue] SendQueue::updateBufferSize 191"));
    f.status.handleResponseLine("<Idle|Bf:15,100>");
    QCOMPARE(f.queue.window(), 191);
    f.status.handleResponseLine("<Run|Bf:15,500>"); // not an Idle report
    QCOMPARE(f.queue.window(), 191);
    f.status.reset(); // state undetermined, maximum back to 0
    QCOMPARE(f.queue.window(), 127);
}

void TestSendQueue::windowGrowthWritesWaitingCommands()
{
    Fixture f;
    TCommand big = textCommand(ofLength(100));
    QVERIFY(f.queue.send(big));
    QVERIFY(f.queue.send(textCommand(ofLength(60))));
    QCOMPARE(f.queue.pendingCount(), 1);
    f.status.handleResponseLine("<Idle|Bf:15,255>"); // window 191 >= 105 + 65
    QCOMPARE(f.written.size(), 1); // deferred to the event loop
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 2);
    QCOMPARE(f.queue.bytesInFlight(), 170);
}

void TestSendQueue::commandAcceptedUnderALargerWindowGoesAlone()
{
    Fixture f;
    f.status.handleResponseLine("<Idle|Bf:15,255>"); // window 191
    QVERIFY(f.queue.send(textCommand(ofLength(100))));
    QVERIFY(f.queue.send(textCommand(ofLength(150)))); // fits 191, not beside the first
    QCOMPARE(f.queue.pendingCount(), 1);
    f.status.reset(); // the link was reset: back to 127
    QCOMPARE(f.queue.window(), 127);
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 1); // never beside anything else
    QVERIFY(f.ok());
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 2); // alone: the board has shown that its buffer holds it
    QCOMPARE(f.queue.bytesInFlight(), 155);
    QVERIFY(!f.queue.send(textCommand(ofLength(150)))); // a new one is measured against the window of now
}

void TestSendQueue::pendantFilter()
{
    Fixture f;
    f.status.handleResponseLine("<Idle|MPG:1>");
    testsupport::MessageCapture log;
    QVERIFY(f.queue.send(textCommand("$MPG=0")));
    QVERIFY(f.queue.send(textCommand("$bt")));
    QVERIFY(!f.queue.send(textCommand("$X")));
    QVERIFY(!f.queue.send(textCommand("$MPG=1")));
    QCOMPARE(f.written.size(), 2);
    QVERIFY2(log.messages().isEmpty(), qPrintable(log.all()));
    f.status.handleResponseLine("<Idle|MPG:0>");
    QVERIFY(f.queue.send(textCommand("$X")));
}

void TestSendQueue::unknownModeDropsEverything()
{
    Fixture f;
    TCommand sent = textCommand(ofLength(100));
    TCommand waiting = textCommand(ofLength(60));
    QVERIFY(f.queue.send(sent));
    QVERIFY(f.queue.send(waiting));
    f.status.handleResponseLine("<Idle|MPG:2>");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(\[queue\] Unknown app mode, ignore command \[ "G0" \]!)"));
    QVERIFY(!f.queue.send(textCommand("G0")));
    QCOMPARE(f.queue.sentCount(), 0);
    QCOMPARE(f.queue.pendingCount(), 0);
    QCOMPARE(f.queue.bytesInFlight(), 0);
}

void TestSendQueue::blockersAllMustGo()
{
    Fixture f;
    f.queue.setBlocked(true, false, 0);
    f.queue.setBlocked(true, false, 1);
    QVERIFY(!f.queue.send(textCommand("G0")));
    f.queue.setBlocked(false, false, 0);
    QVERIFY(f.queue.isBlocked());
    QVERIFY(!f.queue.send(textCommand("G0")));
    f.queue.setBlocked(false, false, 1);
    QVERIFY(f.queue.send(textCommand("G0")));

    std::function<void()> restore = f.queue.scopedUnblock(1); // was not blocked
    restore();
    QVERIFY(!f.queue.isBlocked());
    f.queue.setBlocked(true, false, 1);
    restore = f.queue.scopedUnblock(1);
    QVERIFY(!f.queue.isBlocked());
    QVERIFY(f.queue.send(textCommand("G1")));
    restore();
    QVERIFY(f.queue.isBlocked());
    QCOMPARE(f.queue.sentCount(), 2); // restoring never clears

    // A restore that outlives the queue does nothing.
    std::function<void()> late;
    {
        Fixture g;
        late = g.queue.scopedUnblock(0);
    }
    late();
}

void TestSendQueue::clearAllDropsWithoutReplies()
{
    Fixture f;
    TCommand sent = textCommand(ofLength(100));
    TCommand waiting = textCommand(ofLength(60));
    QVERIFY(f.queue.send(sent));
    QVERIFY(f.queue.send(waiting));
    QSignalSpy answered(sent.data(), &Command::receivedResponse);
    QSignalSpy timedOut(sent.data(), &Command::responseTimeout);
    QSignalSpy sentDone(sent.data(), &Command::done);
    QSignalSpy waitingDone(waiting.data(), &Command::done);
    f.queue.setBlocked(false, true, 0); // the reset's way: key 0 removed, both lists dropped
    QCOMPARE(f.queue.sentCount(), 0);
    QCOMPARE(f.queue.pendingCount(), 0);
    QCOMPARE(answered.count(), 0);
    QCOMPARE(timedOut.count(), 0);
    QCOMPARE(sentDone.count(), 0); // still held here
    waiting.reset();
    QCOMPARE(waitingDone.count(), 1);
    QVERIFY(!f.queue.isBlocked());
    // A late reply still finds its command while anything else is in flight.
    QVERIFY(f.queue.send(textCommand("G0")));
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", 1)));
    QVERIFY(sent->isOk());
}

void TestSendQueue::removeCommandsByContext()
{
    Fixture f;
    auto mine = SharedPtrDelayedDelete::create<InternalContext>();
    auto other = SharedPtrDelayedDelete::create<InternalContext>();
    TCommand mineSent = textCommand(ofLength(100), mine);
    TCommand otherSent = textCommand("G0", other);
    QVERIFY(f.queue.send(mineSent));
    QVERIFY(f.queue.send(otherSent));
    QList<TCommand> pending{textCommand(ofLength(30), other), textCommand("G1", mine), textCommand("G2", other), textCommand("G3", mine)};
    for (const TCommand &c : pending)
        QVERIFY(f.queue.send(c));
    QCOMPARE(f.queue.pendingCount(), 4);
    QCOMPARE(f.queue.pendingCount(mine.data()), 2);

    f.queue.removeCommands(false, mine.data());
    QCOMPARE(f.queue.pendingCommands(), (QList<TCommand>{pending.at(0), pending.at(2)}));
    QCOMPARE(f.queue.sentCount(), 2);

    f.queue.removeCommands(true, mine.data());
    QCOMPARE(f.queue.sentCommands(), QList<TCommand>{otherSent});
    // The removed one's bytes no longer count, so the next pending one goes out.
    testsupport::drainPostedEvents();
    QCOMPARE(f.queue.pendingCount(), 0);
    QCOMPARE(f.queue.sentCount(), 3);

    f.queue.removeCommands(true);
    QCOMPARE(f.queue.sentCount(), 0);
    QCOMPARE(f.queue.bytesInFlight(), 0);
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
    Fixture f;
    testsupport::MessageCapture log;
    TCommand c = textCommand(command);
    QVERIFY(!f.queue.send(c));
    QVERIFY(!c->isSent());
    QVERIFY(f.written.isEmpty());
    QCOMPARE(f.queue.pendingCount(), 0);
    if (logged.isEmpty())
        QVERIFY(log.messages().isEmpty());
    else
        QVERIFY2(log.contains(logged), qPrintable(log.all()));
    // Well-typed writes go out.
    QVERIFY(f.queue.send(textCommand("$110=5000.5")));
    QVERIFY(f.queue.send(textCommand("$32=1")));
}

void TestSendQueue::allTagsHeldWaitsForARelease()
{
    Fixture f;
    QList<TCommand> held;
    for (int i = 0; i < 256; ++i) {
        TCommand c = textCommand("G0");
        QVERIFY(f.queue.send(c));
        QVERIFY(f.ok());
        held << c;
    }
    QCOMPARE(f.queue.heldCount(), 256);
    QVERIFY(f.queue.send(textCommand("G1"))); // accepted, but no number is free
    QVERIFY(f.queue.send(textCommand("G2")));
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 256);
    QCOMPARE(f.queue.pendingCount(), 2);

    held.removeAt(41); // tag 42 is released
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 257);
    QCOMPARE(tagOf(f.written.last()), 42);
    QCOMPARE(f.queue.pendingCount(), 1);
}

void TestSendQueue::heldCompletedCommandDoesNotStall()
{
    Fixture f;
    TCommand a = textCommand(ofLength(100));
    QVERIFY(f.queue.send(a));
    QVERIFY(f.queue.send(textCommand(ofLength(60))));
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", 1)));
    testsupport::drainPostedEvents();
    // The client still holds the completed command; the next one went out anyway.
    QCOMPARE(f.written.size(), 2);
    QVERIFY(a->isOk());
}

void TestSendQueue::timedOutCommandFreesItsBytesAndStaysCompletable()
{
    Fixture f;
    TCommand slow = textCommand(ofLength(100));
    slow->setTimeout(30);
    QSignalSpy timedOut(slow.data(), &Command::responseTimeout);
    QVERIFY(f.queue.send(slow));
    QVERIFY(f.queue.send(textCommand(ofLength(60))));
    QVERIFY(timedOut.wait(5000));
    QCOMPARE(f.queue.sentCount(), 0);
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 2);
    QCOMPARE(f.queue.bytesInFlight(), 65);
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", 1))); // the late reply
    QVERIFY(slow->isOk());
    QCOMPARE(f.queue.sentCount(), 1);
}

void TestSendQueue::droppedCommandsKeepTheirNumbersUntilAnswered()
{
    Fixture f;
    // Three commands written (tags 1, 2, 3) and one waiting; the run is
    // aborted: the queue lets them all go, and their clients too.
    QList<TCommand> run;
    for (const char *text : {"G1X1", "$G", "G1X3"}) {
        run << textCommand(QString::fromLatin1(text));
        QVERIFY(f.queue.send(run.last()));
    }
    run << textCommand(ofLength(120));
    QVERIFY(f.queue.send(run.last()));
    QCOMPARE(f.written.size(), 3);
    f.queue.removeCommands(true, nullptr);
    run.clear();
    testsupport::drainPostedEvents();
    QCOMPARE(f.queue.abandonedCount(), 3);
    QVERIFY(f.queue.isHeld(1) && f.queue.isHeld(2) && f.queue.isHeld(3));

    // The board read them and answers them all the same: expected lines,
    // taken quietly. A completing answer frees its number.
    testsupport::MessageCapture messages;
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", 1)));
    QVERIFY(f.queue.handleResponseLine(taggedReply("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", 2)));
    QVERIFY(f.queue.isHeld(2));
    QVERIFY(f.queue.handleResponseLine(taggedReply("error:9", 2)));
    QVERIFY(messages.messages(QtWarningMsg).isEmpty());
    QVERIFY(!f.queue.isHeld(1) && !f.queue.isHeld(2));

    // Tag 3, not answered yet, is no new command's while the numbers come
    // round: its late answer must not complete a command the board has not read.
    QList<int> tags;
    for (int i = 0; i < 256; ++i) {
        QVERIFY(f.queue.send(textCommand("G0")));
        tags << tagOf(f.written.last());
        QVERIFY(f.ok());
        testsupport::drainPostedEvents();
    }
    QVERIFY(!tags.contains(3));
    QVERIFY(tags.contains(1) && tags.contains(2));
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", 3)));
    QVERIFY(!f.queue.isHeld(3));

    // A reset of the board answers nothing of what went before.
    QVERIFY(f.queue.send(textCommand("G1X4")));
    const int last = tagOf(f.written.last());
    f.queue.removeCommands(true, nullptr);
    testsupport::drainPostedEvents();
    QVERIFY(f.queue.isHeld(last));
    f.queue.forgetAbandoned();
    QVERIFY(!f.queue.isHeld(last));
    QVERIFY(!f.queue.handleResponseLine(taggedReply("ok", last)));
}

void TestSendQueue::byteCommandStaysInSent()
{
    Fixture f;
    TCommand reset = SharedPtrDelayedDelete::create<Command>(char(0x18), QStringLiteral("[CTRL+X]"), TCommandContext());
    QVERIFY(f.queue.send(reset));
    QCOMPARE(f.written.last(), QByteArray("\x18"));
    QCOMPARE(f.queue.bytesInFlight(), 1);
    QCOMPARE(f.queue.heldCount(), 0);
    QVERIFY(!f.queue.handleResponseLine("ok"));
    QCOMPARE(f.queue.sentCommands(), QList<TCommand>{reset});
    QVERIFY(f.queue.send(textCommand("G0"))); // a number goes to the text command only
    QCOMPARE(tagOf(f.written.last()), 1);
}

void TestSendQueue::commandsSentFromReplyHandlersKeepTheirOrder()
{
    Fixture f;
    QStringList order;
    int remaining = 30;
    std::function<void()> next = [&]() {
        TCommand c = textCommand(QStringLiteral("G1X%1").arg(remaining));
        QObject::connect(c.data(), &Command::receivedResponse, &f.queue, [&]() {
            if (--remaining > 0)
                next();
        });
        f.queue.send(c);
        f.queue.send(textCommand(QStringLiteral("G2X%1").arg(remaining)));
    };
    next();
    // The fake board: answer whatever was written, in order.
    for (int i = 0; i < 200 && f.queue.sentCount() > 0; ++i) {
        const int tag = tagOf(f.written.at(order.size()));
        order << QString::fromLatin1(f.written.at(order.size()).left(f.written.at(order.size()).indexOf('\xC0')));
        QVERIFY(f.queue.handleResponseLine(taggedReply("ok", tag)));
        testsupport::drainPostedEvents();
    }
    QCOMPARE(remaining, 0);
    QCOMPARE(order.size(), 60);
    QCOMPARE(order.mid(0, 4), (QStringList{"G1X30", "G2X30", "G1X29", "G2X29"}));
}

void TestSendQueue::dumpListsBothLists()
{
    Fixture f;
    QVERIFY(f.queue.send(textCommand(ofLength(120))));
    QVERIFY(f.queue.send(textCommand("G0 X5")));
    testsupport::MessageCapture log;
    f.queue.dump();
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
    Fixture f;
    // A line in flight before it is in the board's buffer already: the
    // storing line does not wait for its answer.
    QVERIFY(f.queue.send(textCommand("G0 X1")));
    QVERIFY(f.queue.send(textCommand(line)));
    QCOMPARE(f.written.size(), 2);
    QCOMPARE(f.queue.storingNumber(), stores ? 2 : -1);
    // What comes behind it (a poll, a program line) waits for its answer.
    QVERIFY(f.queue.send(textCommand("$G")));
    QVERIFY(f.queue.send(textCommand("G1 X2")));
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), stores ? 2 : 4);
    QCOMPARE(f.queue.pendingCount(), stores ? 2 : 0);
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", 1)));
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), stores ? 2 : 4);
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", 2)));
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 4);
    QVERIFY(f.written.at(2).startsWith("$G\xC0"));
    QVERIFY(f.written.at(3).startsWith("G1 X2\xC0"));
    QCOMPARE(f.queue.storingNumber(), -1);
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
    Fixture f;
    auto run = SharedPtrDelayedDelete::create<CommandContext>();
    TCommand store = textCommand("$110=500", run);
    QVERIFY(f.queue.send(store));
    const int tag = tagOf(f.written.last());
    QVERIFY(f.queue.send(textCommand("G0 X1")));
    // A real-time byte is no line: nothing holds it.
    TCommand reset = SharedPtrDelayedDelete::create<Command>(char(0x18), QStringLiteral("[CTRL+X]"), TCommandContext());
    QCOMPARE(f.written.size(), 1);

    if (end == QLatin1String("ok") || end == QLatin1String("error")) {
        QVERIFY(f.queue.handleResponseLine(taggedReply(end == QLatin1String("ok") ? "ok" : "error:3", tag)));
    } else if (end == QLatin1String("time-out")) {
        // Nobody waits for an answer any more: the others go on.
        QSignalSpy timedOut(store.data(), &Command::responseTimeout);
        store->setTimeout(20);
        QVERIFY(timedOut.wait(5000));
    } else {
        // The board still reads the removed line and stores it.
        f.queue.removeCommands(true, run.data());
        store.reset();
        testsupport::drainPostedEvents();
        QCOMPARE(f.written.size(), 1);
        QCOMPARE(f.queue.pendingCount(), 1);
        if (end == QLatin1String("removed, answered"))
            QVERIFY(f.queue.handleResponseLine(taggedReply("ok", tag)));
        else
            f.queue.forgetAbandoned();
    }
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 2);
    QVERIFY(f.written.last().startsWith("G0 X1\xC0"));
    QCOMPARE(f.queue.storingNumber(), -1);

    // Held again by the next storing line; the reset byte is not.
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", tagOf(f.written.last()))));
    QVERIFY(f.queue.send(textCommand("G10 L2 P1 X0")));
    testsupport::drainPostedEvents();
    QVERIFY(f.queue.send(reset));
    QCOMPARE(f.written.last(), QByteArray("\x18"));
}

void TestSendQueue::runStopsAtItsFirstRefusedLine_data()
{
    QTest::addColumn<bool>("readFirst");
    QTest::addColumn<bool>("nested");
    QTest::newRow("answer handled") << false << false;
    // The link delivers the answer; the lines before it are handled first.
    QTest::newRow("answer read, handled later") << true << false;
    // A line bound to a macro: the macro's refused line stops the program too.
    QTest::newRow("a nested run's line") << false << true;
}

void TestSendQueue::runStopsAtItsFirstRefusedLine()
{
    QFETCH(bool, readFirst);
    QFETCH(bool, nested);
    Fixture f;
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
        QVERIFY(f.queue.send(c));
    QCOMPARE(f.written.size(), 3);
    const QString error = taggedReply("error:26", tagOf(f.written.at(0)));
    if (readFirst) {
        f.queue.lineRead(error);
        QCOMPARE(f.queue.pendingCommands(), QList<TCommand>{other});
        QVERIFY(f.queue.isStopped(run.data()));
        // Read, not yet handled: the run may not know yet.
        QVERIFY(!f.queue.runStop(run.data()).answered);
    }
    QVERIFY(f.queue.handleResponseLine(error));
    QVERIFY(refused->isError());
    // What was written after it is the board's; nothing else of the run goes.
    QCOMPARE(refused->linesInBuffer(), QStringList({second->text(), third->text()}));
    QCOMPARE(f.queue.pendingCommands(), QList<TCommand>{other});
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", tagOf(f.written.at(1)))));
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", tagOf(f.written.at(2)))));
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 4);
    QVERIFY(f.written.last().startsWith("G4 P0\xC0"));
    QVERIFY(!waiting->isSent() && !waitingNested->isSent());

    // A later line of the run is not taken either; the reason names the line.
    const TCommand late = textCommand("G1 X6", nested ? TCommandContext(macro) : TCommandContext(run));
    const ISendQueue::RunStop stop = f.queue.runStop(late->context().data());
    QVERIFY2(stop.reason.contains(refused->text()) && stop.reason.contains(QLatin1String("error:26")),
             qPrintable(stop.reason));
    QVERIFY(stop.answered);
    QVERIFY(f.queue.refusal(*late).isEmpty()); // not for ever
    QVERIFY(!f.queue.send(late));
    QVERIFY(!late->isSent());
    // The run's stop removes its commands: its own stop lines go again.
    f.queue.removeCommands(true, run.data());
    QVERIFY(f.queue.runStop(late->context().data()).reason.isEmpty());
    QVERIFY(f.queue.send(late));
    QVERIFY(late->isSent());
}

void TestSendQueue::refusedLineOfNoRunStopsNothing()
{
    Fixture f;
    // A console's lines, and the controller's own: each answer for itself.
    auto console = SharedPtrDelayedDelete::create<InternalContext>();
    const TCommand refused = textCommand(ofLength(100), console);
    const TCommand next = textCommand(ofLength(40), console);
    QVERIFY(f.queue.send(refused));
    QVERIFY(f.queue.send(next));
    QCOMPARE(f.queue.pendingCount(), 1);
    QVERIFY(f.queue.handleResponseLine(taggedReply("error:20", tagOf(f.written.at(0)))));
    QVERIFY(refused->linesInBuffer().isEmpty());
    testsupport::drainPostedEvents();
    QVERIFY(next->isSent());
}

// The board emptied its buffer (a stop byte): the lines it held never get
// an answer, so they stop counting and holding the others at once; their
// numbers stay held until the link knows no late answer can come.
void TestSendQueue::forgottenLinesLeaveTheQueue()
{
    Fixture f;
    auto run = SharedPtrDelayedDelete::create<Run>();
    // One line the host let go of already, a line and a setting on the
    // board, and a line held back behind the setting.
    QVERIFY(f.queue.send(textCommand("G1X0", run)));
    const int letGo = tagOf(f.written.last());
    f.queue.removeCommands(true, run.data());
    TCommand line = textCommand(ofLength(40));
    TCommand setting = textCommand("$110=500");
    const TCommand behind = textCommand("G1X3");
    for (const TCommand &c : {line, setting, behind})
        QVERIFY(f.queue.send(c));
    QCOMPARE(f.written.size(), 3);
    const int lineNumber = tagOf(f.written.at(1)), settingNumber = tagOf(f.written.at(2));
    QCOMPARE(f.queue.storingNumber(), settingNumber);

    f.queue.takeForgotten({letGo, lineNumber, settingNumber});
    QCOMPARE(f.queue.sentCount(), 0);
    QCOMPARE(f.queue.storingNumber(), -1);
    testsupport::drainPostedEvents();
    QCOMPARE(f.written.size(), 4);
    QCOMPARE(f.queue.bytesInFlight(), SendQueue::wireLength(behind->data()));
    // Never answered; the clients let go of them.
    QVERIFY(line->responses().isEmpty() && setting->responses().isEmpty());
    line.reset();
    setting.reset();
    testsupport::drainPostedEvents();
    for (int number : {letGo, lineNumber, settingNumber})
        QVERIFY(f.queue.isHeld(number));

    // An answer the board gave before it forgot arrives late: taken quietly.
    testsupport::MessageCapture messages;
    QVERIFY(f.queue.handleResponseLine(taggedReply("ok", lineNumber)));
    QVERIFY(messages.messages(QtWarningMsg).isEmpty());
    QVERIFY(!f.queue.isHeld(lineNumber));
    // No answer can come any more: the others are free. A number answered
    // since is none of the forgotten ones, whatever holds it now.
    f.queue.abandon(lineNumber);
    f.queue.settleForgotten({letGo, lineNumber, settingNumber});
    QVERIFY(!f.queue.isHeld(letGo) && !f.queue.isHeld(settingNumber));
    QVERIFY(f.queue.isHeld(lineNumber));

    // Numbers the queue forgot itself (the link closed) are no longer its own.
    f.queue.forgetAbandoned();
    f.queue.takeForgotten({lineNumber});
    QVERIFY(!f.queue.isHeld(lineNumber));
    QVERIFY(f.ok());
}

// The link's flow stops on every tagged error answer; the queue's resume,
// once the answer was handled, names the answer it ends.
QCNC_TEST(TestSendQueue)
#include "TestSendQueue.moc"
