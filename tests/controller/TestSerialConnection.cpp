#include "tests/controller/LinkHelpers.h"
#include "tests/support/FakeController.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace linktest;

// The serial transport against a pseudo-terminal: the real serial stack opens
// it, and the fake board drops and restores it.
class TestSerialConnection : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void exchangesBytesBothWays();
    void missingPortReportsOpenErrorAndRetries();
    void lostPortClosesAndReopensAtTheSamePath();

private:
    testsupport::TempDir m_dir;
};

void TestSerialConnection::init()
{
    testsupport::FakeController probe;
    if (!probe.openPty())
        QSKIP("no pseudo-terminal available");
}

void TestSerialConnection::exchangesBytesBothWays()
{
    testsupport::FakeController fake;
    QVERIFY(fake.openPty());
    Connection link;
    QSignalSpy opened(&link, &Connection::opened);
    useSerial(link, fake.ptyPath(), 115200);
    QVERIFY(opened.wait(10000));
    LineLog log(link);
    // Bytes of every value pass unchanged: a tagged line and a real-time byte.
    link.write(QByteArray("$I\xC0" "042\xC0\r"));
    link.sendRealTime(0x85);
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), fake.buildInfo().size() + 1, 10000);
    QCOMPARE(fake.receivedBytes(), QByteArray("$I\xC0" "042\xC0\r\x85"));
    QCOMPARE(log.lines.last(), QStringLiteral("ok\uFFFD042\uFFFD"));
    QCOMPARE(fake.realTimeBytes(), QByteArray("\x85"));
}

void TestSerialConnection::missingPortReportsOpenErrorAndRetries()
{
    Connection link;
    link.setReopenDelay(50);
    QSignalSpy openError(&link, &Connection::openError);
    QSignalSpy closed(&link, &Connection::closed);
    useSerial(link, m_dir.filePath(QStringLiteral("ttyMissing")));
    QVERIFY(openError.wait(10000));
    const QString reason = openError.first().first().toString();
    QVERIFY2(reason.startsWith(QLatin1String("1: ")), qPrintable(reason)); // device not found
    QVERIFY(openError.wait(10000));                                         // and again after the delay
    QCOMPARE(closed.count(), 0);
}

void TestSerialConnection::lostPortClosesAndReopensAtTheSamePath()
{
    testsupport::FakeController fake;
    const QString path = m_dir.filePath(QStringLiteral("ttyFake"));
    QVERIFY(fake.openPty(path));
    Connection link;
    link.setReopenDelay(50);
    QSignalSpy opened(&link, &Connection::opened);
    QSignalSpy closed(&link, &Connection::closed);
    QSignalSpy openError(&link, &Connection::openError);
    useSerial(link, path);
    QVERIFY(opened.wait(10000));

    fake.closeLink(); // the board goes away
    QVERIFY(closed.wait(10000));
    QVERIFY(!link.isConnected());
    // It comes back under the same path; the next attempt finds it.
    QVERIFY(fake.openPty(path));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 2, 15000);
    QCOMPARE(closed.count(), 1);

    LineLog log(link);
    link.write("$G\r");
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 2, 10000);
    QCOMPARE(log.lines.last(), QStringLiteral("ok"));
    Q_UNUSED(openError);
}

QCNC_TEST(TestSerialConnection)
#include "TestSerialConnection.moc"
