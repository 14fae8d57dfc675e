/*
 * Exercises a Connection's output path, mostly against an in-memory device that records each write
 * and, last, against a fake controller over local TCP. The tests queue bytes, drain posted events
 * so that the writer runs, then compare what reached the device. Confirming bytes by hand stands
 * for the device finishing a write, and another drain lets the gathered bytes follow.
 */
#include "tests/controller/LinkHelpers.h"
#include "tests/controller/MemoryDevice.h"
#include "tests/support/FakeController.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace linktest;

// The writer keeps one device write in flight; what is written meanwhile
// gathers and goes out in the next single write, in order.
class TestConnectionWriter : public QObject
{
    Q_OBJECT
private slots:
    void writeIsPostedNotImmediate();
    void oneWriteInFlightGathersTheRest();
    void partialConfirmationsWaitForTheWholeWrite();
    void writeByteQueuesBehindWaitingBytes();
    void realTimeMasksToLowByte();
    void writeOnUnopenedDeviceIsDroppedWithWarning();
    void manyWritesOverTcpArriveInOrder();
};

void TestConnectionWriter::writeIsPostedNotImmediate()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    link.write("G0\r");
    QVERIFY(device->writes.isEmpty());
    drainPostedEvents();
    QCOMPARE(device->writes, QList<QByteArray>{"G0\r"});
}

void TestConnectionWriter::oneWriteInFlightGathersTheRest()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    link.write("G0 X1\r");
    drainPostedEvents();
    QVERIFY(link.transport()->isWriteInFlight());
    link.write("G0 X2\r");
    link.writeByte('?');
    link.write("G0 X3\r");
    drainPostedEvents();
    QCOMPARE(device->writes.size(), 1); // nothing more while the first is in flight
    // 6 is the full length of "G0 X1\r"; the gathered write confirmed below has 6 + 1 + 6 = 13
    // bytes.
    device->confirm(6);
    drainPostedEvents();
    QCOMPARE(device->writes, (QList<QByteArray>{"G0 X1\r", "G0 X2\r?G0 X3\r"}));
    device->confirm(13);
    drainPostedEvents();
    QVERIFY(!link.transport()->isWriteInFlight());
    QCOMPARE(link.transport()->pendingOutputSize(), 0);
}

void TestConnectionWriter::partialConfirmationsWaitForTheWholeWrite()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    link.write("$$\r");
    drainPostedEvents();
    link.write("$G\r");
    // Were -1 counted, the sum would end at -1 + 1 + 2 = 2, short of the 3 bytes of "$$\r", and
    // "$G\r" would stay queued.
    device->confirm(0);  // ignored
    device->confirm(-1); // ignored
    device->confirm(1);
    drainPostedEvents();
    QCOMPARE(device->writes.size(), 1);
    device->confirm(2);
    drainPostedEvents();
    // The bytes already handed over are never handed over again.
    QCOMPARE(device->writes, (QList<QByteArray>{"$$\r", "$G\r"}));
}

void TestConnectionWriter::writeByteQueuesBehindWaitingBytes()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    link.write("G1 X10 F100\r");
    // 0x21 is '!'. It must not overtake the line queued before it.
    link.writeByte(0x21);
    link.write("G1 X20\r");
    drainPostedEvents();
    QCOMPARE(device->writes, QList<QByteArray>{QByteArray("G1 X10 F100\r!G1 X20\r")});
}

void TestConnectionWriter::realTimeMasksToLowByte()
{
    Connection link;
    auto *device = new MemoryDevice;
    link.transport()->setDevice(device);
    // 0x185 & 0xFF is 0x85; 0x9E already fits and must pass unchanged although its high bit is
    // set.
    link.sendRealTime(0x185);
    link.sendRealTime(0x9E);
    drainPostedEvents();
    QCOMPARE(device->writes, QList<QByteArray>{QByteArray("\x85\x9E")});
}

void TestConnectionWriter::writeOnUnopenedDeviceIsDroppedWithWarning()
{
    Connection link; // the bare transport: an unopened buffer
    // Must be registered before the write; the test also fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Link not open"));
    link.write("G0\r");
    drainPostedEvents();
    QVERIFY(!link.transport()->isWriteInFlight());
    QCOMPARE(link.transport()->pendingOutputSize(), 0);
}

void TestConnectionWriter::manyWritesOverTcpArriveInOrder()
{
    testsupport::FakeController fake;
    // 1048576, far above the 16890 bytes the loop sends.
    fake.setBufferCapacity(1 << 20);
    QVERIFY(fake.listenTcp());
    Connection link;
    // Created before the link is opened, so the signal cannot be missed.
    QSignalSpy opened(&link, &Connection::opened);
    useTcp(link, QStringLiteral("127.0.0.1"), fake.tcpPort());
    QVERIFY(opened.wait(10000));
    QByteArray expected;
    for (int i = 0; i < 2000; ++i) {
        const QByteArray line = "G1 X" + QByteArray::number(i) + "\r";
        link.write(line);
        expected += line;
        // Lets events run at i = 0, 100, 200 and so on, so sending overlaps with queueing.
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(fake.receivedBytes().size(), expected.size(), 10000);
    QCOMPARE(fake.receivedBytes(), expected);
    // The peer can have all bytes before the local side has handled its last confirmation, hence
    // the retry.
    QTRY_VERIFY(!link.transport()->isWriteInFlight());
}

QCNC_TEST(TestConnectionWriter)
#include "TestConnectionWriter.moc"
