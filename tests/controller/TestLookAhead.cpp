#include "controller/CncStatus.h"
#include "controller/SendQueue.h"
#include "tests/support/CommandReplies.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>

using namespace controller;
using command::TCommand;
using testsupport::taggedReply;
using testsupport::textCommand;

namespace {

// The send queue handing its lines to a link with its own line flow, the
// link played by the test: it writes what it was handed when told, and the
// board answers the oldest line written. The queue's clock is the test's.
struct HandOnRig
{
    CncStatus status;
    SendQueue queue{&status};
    qint64 now = 0;
    struct Handed
    {
        QByteArray bytes;
        int number;
    };
    QList<Handed> handed;
    int writtenCount = 0;
    std::deque<int> onWire;

    HandOnRig()
    {
        queue.setLookAhead(4096);
        queue.setClock([this]() { return now; });
        QObject::connect(&queue, &SendQueue::handOn, &queue,
                         [this](const QByteArray &bytes, int number) { handed.append({bytes, number}); });
    }

    // The link wrote the next lines handed to it.
    void write(int count)
    {
        QVector<int> numbers;
        for (; count > 0 && writtenCount < handed.size(); --count) {
            numbers << handed.at(writtenCount).number;
            onWire.push_back(handed.at(writtenCount).number);
            ++writtenCount;
        }
        queue.takeWritten(numbers);
    }
    // The board answers the oldest line written; the link names it, and
    // its tag is the link's own (any here).
    bool answer(const QString &reply = QStringLiteral("ok"))
    {
        if (onWire.empty())
            return false;
        const int number = onWire.front();
        onWire.pop_front();
        return queue.handleLinkLine(taggedReply(reply, 1), number);
    }
};

} // namespace

// The send queue in front of a link with its own line flow: it hands lines
// on untagged, each with a number of its own, as far ahead as the board
// takes in a while, measured; a line is sent only once the link wrote it.
class TestLookAhead : public QObject
{
    Q_OBJECT
private slots:
    void lineIsSentOnceTheLinkWroteIt();
    void lookAheadFollowsWhatTheBoardTakes_data();
    void lookAheadFollowsWhatTheBoardTakes();
    void answerOfALineLetGoIsTakenQuietly();
    void errorAnswerResumesTheLinkUnderItsNumber();
};

void TestLookAhead::lineIsSentOnceTheLinkWroteIt()
{
    HandOnRig rig;
    QSignalSpy sent(rig.queue.events(), &QueueEvents::commandSent);
    const TCommand a = textCommand("G1X1"), b = textCommand("G1X2"), c = textCommand("G1X3");
    for (const TCommand &command : {a, b, c})
        QVERIFY(rig.queue.send(command));
    // Handed on at once, untagged: the link tags what it writes.
    QCOMPARE(rig.handed.size(), 3);
    QCOMPARE(rig.handed.at(0).bytes, QByteArray("G1X1\r"));
    QCOMPARE(rig.handed.at(1).number, rig.handed.at(0).number + 1);
    QCOMPARE(rig.queue.sentCount(), 3);
    QVERIFY(!a->isSent());
    QCOMPARE(sent.count(), 0);
    QVERIFY(!a->isTimeoutRunning());

    rig.write(2);
    QVERIFY(a->isSent() && b->isSent() && !c->isSent());
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent.at(0).at(0).value<TCommand>(), a);
    QCOMPARE(sent.at(1).at(0).value<TCommand>(), b);

    // The answer the link names completes its line, whatever its tag.
    QVERIFY(rig.answer());
    QVERIFY(a->isOk());
    QVERIFY(!b->isOk());
    QCOMPARE(rig.queue.sentCount(), 2);
    // An untagged line, or one of no line the link wrote, is not the queue's.
    QVERIFY(!rig.queue.handleLinkLine(QStringLiteral("ok"), -1));
    QVERIFY(!rig.queue.handleLinkLine(taggedReply(QStringLiteral("ok"), 9), -1));
}

void TestLookAhead::lookAheadFollowsWhatTheBoardTakes_data()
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

void TestLookAhead::lookAheadFollowsWhatTheBoardTakes()
{
    QFETCH(int, linesPerSecond);
    QFETCH(int, expected);
    HandOnRig rig;
    QCOMPARE(rig.queue.handOnLimit(), 4096);
    // Three seconds of a board that takes that many lines a second, the link
    // writing what the board has room for, lines always waiting.
    const int perStep = linesPerSecond / 100;
    int mostHanded = 0;
    for (int step = 0; step < 300; ++step) {
        while (rig.queue.pendingCount() == 0)
            QVERIFY(rig.queue.send(textCommand("G1X1")));
        rig.write(perStep + 8 - int(rig.onWire.size()));
        rig.now += 10;
        for (int i = 0; i < perStep; ++i)
            QVERIFY(rig.answer());
        testsupport::drainPostedEvents();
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
    QCOMPARE(rig.queue.handOnLimit(), 4096);
    rig.queue.removeCommands(true);
}

void TestLookAhead::answerOfALineLetGoIsTakenQuietly()
{
    HandOnRig rig;
    QSignalSpy withdrawn(&rig.queue, &SendQueue::withdrawFromLink);
    TCommand a = textCommand("G1X1");
    QVERIFY(rig.queue.send(a));
    TCommand b = textCommand("G1X2");
    QVERIFY(rig.queue.send(b));
    rig.write(1);
    const int first = rig.handed.at(0).number;
    const int second = rig.handed.at(1).number;
    // Both go back to the link: the written one stays counted there until
    // its answer, the other one is dropped.
    rig.queue.removeCommands(true);
    QCOMPARE(withdrawn.count(), 1);
    QCOMPARE(withdrawn.at(0).at(0).value<QVector<int>>(), (QVector<int>{first, second}));
    a.reset();
    b.reset();
    testsupport::drainPostedEvents();
    // The board answers the line it has: nobody waits for it.
    QVERIFY(rig.answer());
    QCOMPARE(rig.queue.sentCount(), 0);
}

void TestLookAhead::errorAnswerResumesTheLinkUnderItsNumber()
{
    HandOnRig rig;
    QSignalSpy resumed(&rig.queue, &SendQueue::resumeOnLink);
    QVERIFY(rig.queue.send(textCommand("G4P0")));
    QVERIFY(rig.queue.send(textCommand("G1X1")));
    rig.write(2);
    const int refused = rig.handed.at(0).number;
    QVERIFY(rig.answer(QStringLiteral("error:20")));
    // Only once the refused line's run has reacted, on a later turn, and
    // under the number the link knows the refused line by.
    QCOMPARE(resumed.count(), 0);
    testsupport::drainPostedEvents();
    QCOMPARE(resumed.count(), 1);
    QCOMPARE(resumed.at(0).at(0).toInt(), refused);
    rig.queue.removeCommands(true);
}

QCNC_TEST(TestLookAhead)
#include "TestLookAhead.moc"
