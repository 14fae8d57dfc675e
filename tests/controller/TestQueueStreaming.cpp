#include "tests/support/ControllerBoard.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace controller;
using command::Command;
using command::TCommand;
using testsupport::ControllerBoard;

// Streaming through the controller's link to the fake board over TCP and
// over a pseudo-terminal: the window keeps the board's receive buffer from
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
    bool open(ControllerBoard &board, const QString &transport);
};

bool TestQueueStreaming::open(ControllerBoard &board, const QString &transport)
{
    if (transport == QLatin1String("tcp"))
        return board.openReady();
    return board.openPty() && board.settle() && board.report(QStringLiteral("Idle"));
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
    if (transport == QLatin1String("pty")) {
        testsupport::FakeController probe;
        if (!probe.openPty())
            QSKIP("no pseudo-terminal available");
    }
    ControllerBoard board;
    QVERIFY(open(board, transport));
    SendQueue *queue = board.queue();
    testsupport::MessageCapture log;

    // Each command counts its own completions; the test keeps no command, as
    // a streaming client does not.
    QVector<int> completions(count, 0);
    int completed = 0;
    int completedWhenRealTimeSent = -1;
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("G1X%1Y%2").arg(i % 500).arg(i % 7);
        lines << line;
        TCommand c = SharedPtrDelayedDelete::create<Command>(line, command::TCommandContext());
        QObject::connect(c.data(), &Command::receivedResponse, queue, [&, i](const TCommand &done) {
            ++completions[i];
            ++completed;
            QVERIFY(done->isOk());
            // Half-way: a real-time byte goes straight to the board, ahead
            // of every line the link has not written yet.
            if (completed == count / 2) {
                completedWhenRealTimeSent = completed;
                board.link()->sendRealTime(0x91);
            }
        });
        QVERIFY(queue->send(c));
    }
    QVERIFY(queue->pendingCount() > count / 2);

    QVERIFY(board.waitFor([&]() { return completed == count; }, 120000));
    QVERIFY2(!board.fake.overflowed(), qPrintable(board.fake.overflowDetail()));
    QVERIFY(completions == QVector<int>(count, 1));
    QCOMPARE(board.fake.receivedCommands(), lines);
    QCOMPARE(queue->sentCount(), 0);
    QCOMPARE(queue->bytesInFlight(), 0);
    QVERIFY2(!log.contains(QStringLiteral("Unhandled")), qPrintable(log.all()));

    // The real-time byte arrived after the lines answered before it and
    // long before the last ones: it did not wait for the lines behind.
    QCOMPARE(board.fake.realTimeBytes().count('\x91'), 1);
    const QByteArray &received = board.fake.receivedBytes();
    const int at = received.indexOf('\x91');
    QVERIFY(at > 0);
    const int linesBefore = received.left(at).count('\r');
    QVERIFY2(linesBefore >= completedWhenRealTimeSent && linesBefore < count,
             qPrintable(QStringLiteral("%1 lines before the byte, %2 answered when it was sent")
                            .arg(linesBefore)
                            .arg(completedWhenRealTimeSent)));
}

void TestQueueStreaming::windowFollowsTheBoardsBuffer()
{
    ControllerBoard board;
    board.fake.setBufferCapacity(256);
    QVERIFY(board.openReady()); // the Idle report shows 256 free bytes
    QVERIFY(board.waitFor([&]() { return board.status()->maxBufferSize() == 256; }));
    QCOMPARE(board.queue()->window(), 192);

    // The board holds its first answer: the link fills its buffer up to the
    // window and no further.
    board.fake.holdReplies(1, QStringLiteral("^G1X0$"));
    int completed = 0;
    for (int i = 0; i < 60; ++i) {
        TCommand c = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G1X%1").arg(i), command::TCommandContext());
        QObject::connect(c.data(), &Command::receivedResponse, board.queue(), [&]() { ++completed; });
        QVERIFY(board.queue()->send(c));
    }
    QVERIFY(board.waitFor([&]() { return board.fake.bufferUsed() > 127; }));
    QVERIFY(board.waitPolls());
    QVERIFY2(board.fake.bufferUsed() <= 192, qPrintable(QString::number(board.fake.bufferUsed())));
    board.fake.release();
    QVERIFY(board.waitFor([&]() { return completed == 60; }, 60000));
    QVERIFY(!board.fake.overflowed());
}

QCNC_TEST(TestQueueStreaming)
#include "TestQueueStreaming.moc"
