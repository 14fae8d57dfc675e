#include "tests/support/QueueLink.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace controller;
using command::Command;
using command::TCommand;
using testsupport::QueueLink;

// Streaming through the real link to the fake board over TCP and over a
// pseudo-terminal: the window keeps the board's receive buffer from
// overflowing, every command is answered exactly once, and real-time bytes
// overtake the commands that wait.
class TestQueueStreaming : public QObject
{
    Q_OBJECT
private slots:
    void tenThousandLines_data();
    void tenThousandLines();
    void windowFollowsTheBoardsBuffer();

private:
    bool open(QueueLink &link, const QString &transport);
};

bool TestQueueStreaming::open(QueueLink &link, const QString &transport)
{
    if (transport == QLatin1String("tcp"))
        return link.openTcp();
    return link.openPty();
}

void TestQueueStreaming::tenThousandLines_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("pty") << "pty";
}

void TestQueueStreaming::tenThousandLines()
{
    QFETCH(QString, transport);
    constexpr int count = 10000;
    QueueLink link;
    if (transport == QLatin1String("pty")) {
        testsupport::FakeController probe;
        if (!probe.openPty())
            QSKIP("no pseudo-terminal available");
    }
    QVERIFY(open(link, transport));

    // Each command counts its own completions; the test keeps no command, as
    // a streaming client does not.
    QVector<int> completions(count, 0);
    int completed = 0;
    int maxInFlight = 0;
    int writtenWhenRealTimeSent = -1;
    QStringList lines;
    QObject::connect(link.queue.events(), &QueueEvents::commandSent, &link.queue,
                     [&](const TCommand &) { maxInFlight = qMax(maxInFlight, link.queue.bytesInFlight()); });
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("G1X%1Y%2").arg(i % 500).arg(i % 7);
        lines << line;
        TCommand c = SharedPtrDelayedDelete::create<Command>(line, command::TCommandContext());
        QObject::connect(c.data(), &Command::receivedResponse, &link.queue, [&, i](const TCommand &done) {
            ++completions[i];
            ++completed;
            QVERIFY(done->isOk());
            // Half-way: a real-time byte goes straight to the link, ahead of every waiting command.
            if (completed == count / 2) {
                writtenWhenRealTimeSent = count - link.queue.pendingCount();
                QVERIFY(link.queue.pendingCount() > 0);
                link.link.sendRealTime(0x91);
            }
        });
        QVERIFY(link.queue.send(c));
    }
    QVERIFY(link.queue.pendingCount() > count / 2);

    QTRY_COMPARE_WITH_TIMEOUT(completed, count, 120000);
    QVERIFY2(!link.fake.overflowed(), qPrintable(link.fake.overflowDetail()));
    QVERIFY(completions == QVector<int>(count, 1));
    QCOMPARE(link.fake.receivedCommands(), lines);
    QCOMPARE(link.queue.sentCount(), 0);
    QCOMPARE(link.queue.bytesInFlight(), 0);
    QVERIFY(maxInFlight <= 127);
    QVERIFY(link.router.unclaimed.isEmpty());

    // The real-time byte arrived after the commands written before it and
    // before the ones that were still waiting.
    QCOMPARE(link.fake.realTimeBytes(), QByteArray("\x91"));
    const QByteArray &received = link.fake.receivedBytes();
    const int at = received.indexOf('\x91');
    QVERIFY(at > 0);
    const int linesBefore = received.left(at).count('\r');
    QVERIFY2(linesBefore <= writtenWhenRealTimeSent,
             qPrintable(QStringLiteral("%1 lines before the byte, %2 written when it was sent")
                            .arg(linesBefore)
                            .arg(writtenWhenRealTimeSent)));
    QVERIFY(linesBefore >= count / 2);
}

void TestQueueStreaming::windowFollowsTheBoardsBuffer()
{
    QueueLink link;
    link.fake.setBufferCapacity(256);
    QVERIFY(link.openTcp());
    link.link.sendRealTime('?'); // the Idle report shows 256 free bytes
    QTRY_COMPARE_WITH_TIMEOUT(link.status.maxBufferSize(), 256, 10000);
    QCOMPARE(link.queue.window(), 192);

    // The board answers slowly: the commands pile up to the window and no further.
    link.fake.setReplyDelay(20);
    int completed = 0;
    int maxInFlight = 0;
    for (int i = 0; i < 60; ++i) {
        TCommand c = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G1X%1").arg(i), command::TCommandContext());
        QObject::connect(c.data(), &Command::receivedResponse, &link.queue, [&]() { ++completed; });
        QVERIFY(link.queue.send(c));
        maxInFlight = qMax(maxInFlight, link.queue.bytesInFlight());
    }
    QObject::connect(link.queue.events(), &QueueEvents::commandSent, &link.queue,
                     [&](const TCommand &) { maxInFlight = qMax(maxInFlight, link.queue.bytesInFlight()); });
    QTRY_COMPARE_WITH_TIMEOUT(completed, 60, 60000);
    QVERIFY(!link.fake.overflowed());
    QVERIFY(maxInFlight > 127);
    QVERIFY(maxInFlight <= 192);
}

QCNC_TEST(TestQueueStreaming)
#include "TestQueueStreaming.moc"
