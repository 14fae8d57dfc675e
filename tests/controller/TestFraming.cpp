/*
 * Tests how a Connection cuts received bytes into lines and when it hands them out. Table rows go
 * through framingInMemory() chunk by chunk, and through runOver() for the two real links, where
 * chunks may merge or split on the way. The remaining tests feed a MemoryDevice directly and look
 * at order, unfinished input and the line length limit. A LineLog is attached before the first
 * byte is sent, so that no line is missed.
 */
#include "tests/controller/LinkHelpers.h"
#include "tests/controller/MemoryDevice.h"
#include "tests/support/FakeController.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace linktest;

// How received bytes become lines: cut at "\r\n", trimmed, ended at a NUL,
// empty lines dropped, one line per turn of the event loop. The same table
// runs over an in-memory device (exact chunks and turns), a TCP socket and a
// pseudo-terminal opened as a serial port.
class TestFraming : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a test with the slot of the same name plus _data, so three small slots forward
    // to one table. table() itself is private and no slot, and is therefore not run as a test.
    void framingInMemory_data() { table(); }
    void framingInMemory();
    void framingOverTcp_data() { table(); }
    void framingOverTcp();
    void framingOverSerial_data() { table(); }
    void framingOverSerial();

    void oneLinePerTurn();
    void bytesAfterLastLineEndWait();
    void overLongLineWithoutEndIsDroppedAndBounded();
    void overLongLineEndSplitAfterCr();
    void overLongCompleteLineIsDropped();
    void linesBeforeOverLongTailAreKept();
    void longestLineKeptHoweverSplit_data();
    void longestLineKeptHoweverSplit();

private:
    void table();
    static QStringList runOver(testsupport::FakeController &fake, Connection &link, LineLog &log,
                               const QList<QByteArray> &chunks);
};

using Chunks = QList<QByteArray>;

// Each row must finish with "\r\n": framingInMemory() expects no pending input at the end, and
// runOver() sends a line of its own afterwards, which would otherwise be glued to the unfinished
// text.
void TestFraming::table()
{
    QTest::addColumn<Chunks>("chunks");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("two lines in one chunk") << Chunks{"ok\r\nok\r\n"} << QStringList{"ok", "ok"};
    QTest::newRow("line end split after CR") << Chunks{"ok\r", "\n"} << QStringList{"ok"};
    QTest::newRow("line split inside text") << Chunks{"<Idle|MP", "os:0.000,0.000,0.000>\r\n"}
                                            << QStringList{"<Idle|MPos:0.000,0.000,0.000>"};
    QTest::newRow("empty line dropped") << Chunks{"\r\n", "ok\r\n"} << QStringList{"ok"};
    QTest::newRow("blank line dropped") << Chunks{"  \t \r\nok\r\n"} << QStringList{"ok"};
    QTest::newRow("surrounding blanks trimmed") << Chunks{"  ok \t\r\n"} << QStringList{"ok"};
    // The length is given because a plain literal would be cut at its first NUL: 2 + 1 + 4 + 2 = 9
    // bytes.
    QTest::newRow("text ends at NUL") << Chunks{QByteArray("ok\0junk\r\n", 9)} << QStringList{"ok"};
    // The NUL empties only its own line, which is then dropped; the line behind it still arrives.
    QTest::newRow("NUL first gives nothing") << Chunks{QByteArray("\0ok\r\nerror:2\r\n", 14)}
                                             << QStringList{"error:2"};
    QTest::newRow("lone LF does not end a line") << Chunks{"ok\nmore\r\n"} << QStringList{"ok\nmore"};
    QTest::newRow("lone CR does not end a line") << Chunks{"ok\rmore\r\n"} << QStringList{"ok\rmore"};
    // Text joins across chunks: "b" and "b" give bb, the empty line after it goes, and cc is
    // complete only when the fourth chunk brings the "\n" for the "\r" that ended the third.
    QTest::newRow("many lines across chunks") << Chunks{"a\r\nb", "b\r\n\r\nc", "c\r", "\nd\r\n"}
                                              << QStringList{"a", "bb", "cc", "d"};
    // 0xC0 never occurs in valid UTF-8, so each one decodes to U+FFFD. The literal is split
    // because the hex escape would otherwise swallow the digits 007.
    QTest::newRow("sequence tag bytes become replacement characters")
        << Chunks{"ok\xC0" "007\xC0\r\n"} << QStringList{QStringLiteral("ok\uFFFD007\uFFFD")};
    QTest::newRow("UTF-8 text decoded") << Chunks{"[MSG:\xD0\x9F\xD1\x80\xD0\xB8]\r\n"}
                                        << QStringList{QStringLiteral("[MSG:\u041F\u0440\u0438]")};
}

void TestFraming::framingInMemory()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, expected);
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    LineLog log(link);
    for (const QByteArray &chunk : chunks) {
        device->feed(chunk);
        // Hands out what is complete before the next chunk comes, so that the input is really seen
        // split as the row says.
        drainPostedEvents();
    }
    QCOMPARE(log.lines, expected);
    QCOMPARE(link.transport()->pendingInputSize(), 0);
}

QStringList TestFraming::runOver(testsupport::FakeController &fake, Connection &link, LineLog &log,
                                 const QList<QByteArray> &chunks)
{
    for (const QByteArray &chunk : chunks) {
        fake.sendRaw(chunk);
        // Gives the chunk a chance to arrive on its own; the result must not depend on it.
        QTest::qWait(5);
    }
    // Nothing else tells when a link has delivered everything. Lines keep their order, so once END
    // is the last one logged, the row's own lines are all there; END is cut off again below.
    fake.sendRaw("END\r\n");
    // On a timeout the marker goes in front of whatever did arrive, so the caller's comparison
    // fails and shows those lines.
    if (!QTest::qWaitFor([&]() { return !log.lines.isEmpty() && log.lines.last() == QLatin1String("END"); }, 10000))
        return QStringList{"<timed out>"} + log.lines;
    Q_UNUSED(link);
    return log.lines.mid(0, log.lines.size() - 1);
}

void TestFraming::framingOverTcp()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, expected);
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    Connection link;
    QSignalSpy opened(&link, &Connection::opened);
    useTcp(link, QStringLiteral("127.0.0.1"), fake.tcpPort());
    QVERIFY(opened.wait(10000));
    // The client side can report the link open before the server side has accepted it, and until
    // then the fake has no client to send to.
    QTRY_VERIFY_WITH_TIMEOUT(fake.hasTcpClient(), 10000);
    LineLog log(link);
    QCOMPARE(runOver(fake, link, log, chunks), expected);
}

void TestFraming::framingOverSerial()
{
    QFETCH(Chunks, chunks);
    QFETCH(QStringList, expected);
    testsupport::FakeController fake;
    if (!fake.openPty())
        QSKIP("no pseudo-terminal available");
    Connection link;
    QSignalSpy opened(&link, &Connection::opened);
    useSerial(link, fake.ptyPath());
    QVERIFY(opened.wait(10000));
    LineLog log(link);
    QCOMPARE(runOver(fake, link, log, chunks), expected);
}

void TestFraming::oneLinePerTurn()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    LineLog log(link);
    device->feed("ok\r\nerror:1\r\nok\r\n");
    // The first line is handed out within feed(), before the event loop runs; after that each
    // processEvents() brings exactly one more.
    QCOMPARE(log.lines, QStringList{"ok"});
    QCoreApplication::processEvents();
    QCOMPARE(log.lines, (QStringList{"ok", "error:1"}));
    QCoreApplication::processEvents();
    QCOMPARE(log.lines, (QStringList{"ok", "error:1", "ok"}));
    drainPostedEvents();
    QCOMPARE(log.lines.size(), 3);
}

void TestFraming::bytesAfterLastLineEndWait()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    LineLog log(link);
    device->feed("ok\r\n<Idle|MPos");
    drainPostedEvents();
    QCOMPARE(log.lines, QStringList{"ok"});
    // The unfinished "<Idle|MPos" is 10 bytes; "ok" and its line end no longer count.
    QCOMPARE(link.transport()->pendingInputSize(), 10);
    device->feed(":1>\r\n");
    drainPostedEvents();
    QCOMPARE(log.lines, (QStringList{"ok", "<Idle|MPos:1>"}));
}

void TestFraming::overLongLineWithoutEndIsDroppedAndBounded()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    LineLog log(link);
    const int limit = ConnectionImpl::maxLineLength;
    // ignoreMessage() also fails the test if the message never comes, so this demands the error
    // report as well as hiding it.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Received line exceeds"));
    // A peer that never ends its line: 64 chunks of 4 KiB.
    const QByteArray chunk(4096, 'x');
    // 64 * 4096 = 262144 bytes come without a line end. The bound is checked after each chunk,
    // since input that grew and was dropped later would pass a single check at the end.
    for (int i = 0; i < 64; ++i) {
        device->feed(chunk);
        QVERIFY2(link.transport()->pendingInputSize() <= limit, "input grows past the line limit");
    }
    // "tail" still belongs to the dropped line, as no line end came before it; "ok" is the first
    // line after.
    device->feed("tail\r\nok\r\n");
    drainPostedEvents();
    QCOMPARE(log.lines, QStringList{"ok"});
    QCOMPARE(link.transport()->pendingInputSize(), 0);
}

void TestFraming::overLongLineEndSplitAfterCr()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    LineLog log(link);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Received line exceeds"));
    // The "\r" arrives with the excess bytes and must be remembered when they are dropped.
    // Otherwise the "\n" of the next chunk would end nothing, and "ok" would be lost as part of
    // the long line.
    device->feed(QByteArray(ConnectionImpl::maxLineLength + 10, 'y') + '\r');
    device->feed("\nok\r\n");
    drainPostedEvents();
    QCOMPARE(log.lines, QStringList{"ok"});
}

void TestFraming::overLongCompleteLineIsDropped()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    LineLog log(link);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("exceeds"));
    // One byte over the limit is enough to drop a line even when its end is already there; its
    // neighbours in the same chunk stay.
    device->feed("first\r\n" + QByteArray(ConnectionImpl::maxLineLength + 1, 'z') + "\r\nlast\r\n");
    drainPostedEvents();
    QCOMPARE(log.lines, (QStringList{"first", "last"}));
}

void TestFraming::linesBeforeOverLongTailAreKept()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    LineLog log(link);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Received line exceeds"));
    // Only "a" goes out during this feed, so "b" is still waiting when the over-long tail is met:
    // dropping the tail must not take "b" along. The "w" fed next ends the dropped line and gives
    // no line itself.
    device->feed("a\r\nb\r\n" + QByteArray(ConnectionImpl::maxLineLength + 1, 'w'));
    device->feed("w\r\nc\r\n");
    drainPostedEvents();
    QCOMPARE(log.lines, (QStringList{"a", "b", "c"}));
}

void TestFraming::longestLineKeptHoweverSplit_data()
{
    // A line of the longest length taken, its end split at every place.
    QTest::addColumn<Chunks>("chunks");
    const QByteArray line(ConnectionImpl::maxLineLength, 'x');
    QTest::newRow("one chunk") << Chunks{line + "\r\nok\r\n"};
    QTest::newRow("before the line end") << Chunks{line, "\r\nok\r\n"};
    QTest::newRow("after CR") << Chunks{line + "\r", "\nok\r\n"};
    // After the second chunk maxLineLength + 1 bytes have come without a full line end. The last
    // is a "\r" that may begin one, so the line must not be dropped yet.
    QTest::newRow("CR alone") << Chunks{line, "\r", "\nok\r\n"};
}

void TestFraming::longestLineKeptHoweverSplit()
{
    QFETCH(Chunks, chunks);
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    LineLog log(link);
    for (const QByteArray &chunk : chunks) {
        device->feed(chunk);
        drainPostedEvents();
    }
    QCOMPARE(log.lines, (QStringList{QString(ConnectionImpl::maxLineLength, QLatin1Char('x')), "ok"}));
}

QCNC_TEST(TestFraming)
#include "TestFraming.moc"
