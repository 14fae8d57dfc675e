/*
 * Checks the sequence tag in both directions with data-driven tests, where a result of -1 means
 * that no tag was found. The written side takes raw bytes, splits them into number and untagged
 * line, then rebuilds the bytes from those two parts. The received side takes text already decoded
 * and looks only for the number.
 */
#include "controller/SequenceTag.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

namespace tag = controller::sequence_tag;

// The one reading and writing of the sequence tag: on the bytes the host
// writes, and at the end of the lines the board sends back, decoded.
class TestSequenceTag : public QObject
{
    Q_OBJECT
private slots:
    void written_data();
    void written();
    void received_data();
    void received();
};

void TestSequenceTag::written_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("line");

    // The literal is split after \xC0 because a hex escape would otherwise take in the digits that
    // follow it.
    QTest::newRow("tagged") << QByteArray("$X\xC0" "007\xC0\r") << 7 << QByteArray("$X\r");
    QTest::newRow("tag alone") << QByteArray("\xC0" "255\xC0\r") << 255 << QByteArray("\r");
    QTest::newRow("untagged line") << QByteArray("G0X1\r") << -1 << QByteArray();
    QTest::newRow("byte command") << QByteArray("\x18") << -1 << QByteArray();
    QTest::newRow("no line end") << QByteArray("$X\xC0" "007\xC0") << -1 << QByteArray();
    QTest::newRow("letter among the digits") << QByteArray("$X\xC0" "0A7\xC0\r") << -1 << QByteArray();
    QTest::newRow("two digits") << QByteArray("$X\xC0" "07\xC0\r") << -1 << QByteArray();
}

void TestSequenceTag::written()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, number);
    QFETCH(QByteArray, line);
    QByteArray untagged;
    QCOMPARE(tag::numberOfWritten(bytes, &untagged), number);
    QCOMPARE(untagged, line);
    // Only rows with a tag can make the round trip: 7 and "$X\r" must give 007 between the
    // markers, before the carriage return.
    if (number >= 0)
        QCOMPARE(tag::tagged(line, number), bytes);
}

void TestSequenceTag::received_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number");
    // The marker byte 0xC0 is never valid in UTF-8, so decoding turns it into U+FFFD; a real
    // U+00C0 must not count as a marker.
    const QChar mark(0xFFFD);
    QTest::newRow("answer") << QStringLiteral("ok") + mark + "042" + mark << 42;
    // Zero is a valid tag number, so callers must test for a negative result, not for zero.
    QTest::newRow("error") << QStringLiteral("error:20") + mark + "000" + mark << 0;
    QTest::newRow("tag alone") << QString(mark) + "123" + mark << 123;
    QTest::newRow("untagged") << QStringLiteral("ok") << -1;
    QTest::newRow("undecoded marker") << QStringLiteral("ok\u00C0042\u00C0") << -1;
    QTest::newRow("tag not at the end") << QStringLiteral("ok") + mark + "042" + mark + "x" << -1;
    QTest::newRow("letter among the digits") << QStringLiteral("ok") + mark + "0x2" + mark << -1;
    QTest::newRow("too short") << QString(mark) + "12" + mark << -1;
}

void TestSequenceTag::received()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QCOMPARE(tag::numberOfReceived(line), number);
}

QCNC_TEST(TestSequenceTag)
#include "TestSequenceTag.moc"
