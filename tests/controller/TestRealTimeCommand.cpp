/*
 * Drives the real-time command objects over a TCP link to a fake board on the local host and
 * compares the raw bytes the board records with the expected ones. A table pairs object paths and
 * method names with byte values; a small resolver turns each path into an object, and the method
 * is then invoked by name. Further tests cover the numbered output lists, a byte sent while a text
 * line waits unanswered, and a byte sent in the middle of a line. The link delivers
 * asynchronously, so the checks wait with a time-out before they compare what the board recorded.
 */
#include "controller/RealTimeCommand.h"
#include "tests/controller/LinkHelpers.h"
#include "tests/support/FakeController.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace linktest;

namespace {

// One expected mapping: resolve path to an object, invoke method on it without arguments, and byte
// must arrive at the board.
struct RealTimeCall
{
    const char *path; // as a macro reaches the object
    const char *method;
    // Held as an int because many values lie above 0x7F, which a signed char cannot take from a
    // braced initializer; the test narrows it when it builds the expected bytes.
    int byte;
};

// Every real-time byte the program sends, with the object and method that send it.
const RealTimeCall realTimeCalls[] = {
        {"rt", "reset", 0x18},
        {"rt", "stop", 0x19},
        {"rt", "start", 0x7E},
        {"rt", "hold", 0x21},
        {"rt", "jog_cancel", 0x85},
        {"rt.ov.feed", "reset", 0x90},
        {"rt.ov.feed", "coarse_plus", 0x91},
        {"rt.ov.feed", "coarse_minus", 0x92},
        {"rt.ov.feed", "fine_plus", 0x93},
        {"rt.ov.feed", "fine_minus", 0x94},
        {"rt.ov.spindle", "reset", 0x9E},
        {"rt.ov.spindle", "coarse_plus", 0x9A},
        {"rt.ov.spindle", "coarse_minus", 0x9B},
        {"rt.ov.spindle", "fine_plus", 0x9C},
        {"rt.ov.spindle", "fine_minus", 0x9D},
        {"rt.ov.coolant", "flood_toggle", 0xA0},
        {"rt.ov.coolant", "mist_toggle", 0xA1},
        {"rt.ov.thc", "rate_reset", 0xF0},
        {"rt.ov.thc", "rate_plus", 0xF1},
        {"rt.ov.thc", "rate_minus", 0xF2},
        {"rt.ov.thc", "min_feedrate_reset", 0xF3},
        {"rt.ov.thc", "min_feedrate_plus", 0xF4},
        {"rt.ov.thc", "min_feedrate_minus", 0xF5},
        {"rt.ov.thc", "min_height_reset", 0xF6},
        {"rt.ov.thc", "min_height_plus", 0xF7},
        {"rt.ov.thc", "min_height_minus", 0xF8},
        {"rt.ov.thc", "max_height_reset", 0xF9},
        {"rt.ov.thc", "max_height_plus", 0xFA},
        {"rt.ov.thc", "max_height_minus", 0xFB},
        {"rt.ov.thc", "toggle_mode", 0xFC},
        {"rt.output", "out1_toggle", 0xAB},
        {"rt.output", "out2_toggle", 0xAC},
        {"rt.output", "out3_toggle", 0xAD},
        {"rt.output", "out4_toggle", 0xAE},
        {"rt.output", "out5_toggle", 0xAF},
        {"rt.output", "out6_toggle", 0xB0},
        {"rt.output", "out7_toggle", 0xB1},
        {"rt.output", "out8_toggle", 0xB2},
        {"rt.output", "out9_toggle", 0xB3},
        {"rt.output", "out10_toggle", 0xB4},
        {"rt.output", "out11_toggle", 0xB5},
        {"rt.output", "out12_toggle", 0xB6},
        {"rt.output", "out13_toggle", 0xB7},
        {"rt.output", "out14_toggle", 0xB8},
        {"rt.output", "out15_toggle", 0xB9},
        {"rt.output", "out16_toggle", 0xBA},
        {"ext.rt.output", "out1_toggle", 0xC1},
        {"ext.rt.output", "out2_toggle", 0xC2},
        {"ext.rt.output", "out3_toggle", 0xC3},
        {"ext.rt.output", "out4_toggle", 0xC4},
        {"ext.rt.output", "out5_toggle", 0xC5},
        {"ext.rt.output", "out6_toggle", 0xC6},
        {"ext.rt.output", "out7_toggle", 0xC7},
        {"ext.rt.output", "out8_toggle", 0xC8},
        {"ext.rt.output", "out9_toggle", 0xC9},
        {"ext.rt.output", "out10_toggle", 0xCA},
        {"ext.rt.output", "out11_toggle", 0xCB},
        {"ext.rt.output", "out12_toggle", 0xCC},
        {"ext.rt.output", "out13_toggle", 0xCD},
        {"ext.rt.output", "out14_toggle", 0xCE},
        {"ext.rt.output", "out15_toggle", 0xCF},
        {"ext.rt.output", "out16_toggle", 0xD0},
        {"rt.move_on_hold", "z_plus_1mm", 0xA5},
        {"rt.move_on_hold", "z_plus_01mm", 0xA6},
        {"rt.move_on_hold", "z_plus_001mm", 0xA7},
        {"rt.move_on_hold", "z_minus_1mm", 0xA8},
        {"rt.move_on_hold", "z_minus_01mm", 0xA9},
        {"rt.move_on_hold", "z_minus_001mm", 0xAA},
        {"rt.move_on_hold", "x_plus_1mm", 0xD1},
        {"rt.move_on_hold", "x_plus_01mm", 0xD2},
        {"rt.move_on_hold", "x_plus_001mm", 0xD3},
        {"rt.move_on_hold", "x_minus_1mm", 0xD4},
        {"rt.move_on_hold", "x_minus_01mm", 0xD5},
        {"rt.move_on_hold", "x_minus_001mm", 0xD6},
        {"rt.move_on_hold", "y_plus_1mm", 0xD7},
        {"rt.move_on_hold", "y_plus_01mm", 0xD8},
        {"rt.move_on_hold", "y_plus_001mm", 0xD9},
        {"rt.move_on_hold", "y_minus_1mm", 0xDA},
        {"rt.move_on_hold", "y_minus_01mm", 0xDB},
        {"rt.move_on_hold", "y_minus_001mm", 0xDC},
};

// Walks a dotted path through QObject properties, starting at one of the two roots. For
// "rt.ov.feed" it starts at rt, reads property "ov", then "feed"; for "ext.rt.output" it starts at
// extRt and reads "output". A bare "rt" yields rt itself. The result is null when a property is
// missing or holds no QObject.
QObject *objectAt(const QString &path, QObject *rt, QObject *extRt)
{
    QStringList parts = path.split(QLatin1Char('.'));
    QObject *object = nullptr;
    if (parts.first() == QLatin1String("ext")) {
        parts.removeFirst(); // "ext.rt"
        object = extRt;
    } else {
        object = rt;
    }
    parts.removeFirst(); // "rt"
    for (const QString &property : qAsConst(parts)) {
        // An earlier step may have given null; a null from the last step leaves through the final
        // return instead.
        if (!object)
            return nullptr;
        object = object->property(property.toLatin1().constData()).value<QObject *>();
    }
    return object;
}

} // namespace

// Real-time bytes: each goes to the link as the single byte the firmware
// expects, at once, outside any flow control.
class TestRealTimeCommand : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so every case starts with a
    // fresh board and an empty record.
    void init();
    void cleanup();
    void everyMethodWritesItsByte();
    // Supplies the rows for controllerOutputList; Qt Test pairs the two by the _data suffix.
    void controllerOutputList_data();
    void controllerOutputList();
    void extBoardOutputList();
    void actsAheadOfTextWaitingAtTheBoard();
    void byteInsideAPartialLineStaysOutOfIt();

private:
    std::unique_ptr<testsupport::FakeController> m_fake;
    std::unique_ptr<Connection> m_link;
};

void TestRealTimeCommand::init()
{
    m_fake = std::make_unique<testsupport::FakeController>();
    QVERIFY(m_fake->listenTcp());
    m_link = std::make_unique<Connection>();
    // The spy must exist before the connection starts, or a quick opened signal would be missed.
    QSignalSpy opened(m_link.get(), &Connection::opened);
    useTcp(*m_link, QStringLiteral("127.0.0.1"), m_fake->tcpPort());
    QVERIFY(opened.wait(10000));
    // The client side can count as connected before the server has accepted it, so both ends are
    // awaited.
    QTRY_VERIFY_WITH_TIMEOUT(m_fake->hasTcpClient(), 10000);
}

void TestRealTimeCommand::cleanup()
{
    QVERIFY2(!m_fake || !m_fake->overflowed(), qPrintable(m_fake->overflowDetail()));
    // The link goes first, while the board it is connected to still exists.
    m_link.reset();
    m_fake.reset();
}

void TestRealTimeCommand::everyMethodWritesItsByte()
{
    // Both objects use the raw link pointer; as locals they are gone before cleanup destroys the
    // link.
    RealTimeCommand rt(m_link.get());
    BoardRealTimeCommand extRt(m_link.get());
    QByteArray expected;
    for (const RealTimeCall &call : realTimeCalls) {
        QObject *target = objectAt(QString::fromLatin1(call.path), &rt, &extRt);
        QVERIFY2(target, call.path);
        // Called by name, as a macro script calls it.
        QVERIFY2(QMetaObject::invokeMethod(target, call.method), call.method);
        expected.append(char(call.byte));
    }
    // Waiting on the length first lets the whole sequence arrive; the next comparison then checks
    // values and order together.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->receivedBytes().size(), expected.size(), 10000);
    QCOMPARE(m_fake->receivedBytes(), expected);
    QCOMPARE(m_fake->realTimeBytes(), expected); // nothing went into a line
    QVERIFY(m_fake->receivedCommands().isEmpty());

    // The five global methods are also the object's own.
    m_fake->clearRecord();
    for (const char *method : {"reset", "stop", "start", "hold", "jog_cancel"})
        QVERIFY(QMetaObject::invokeMethod(&rt, method));
    // The characters ~ and ! are 0x7E and 0x21, the start and hold values of the table.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->realTimeBytes(), QByteArray("\x18\x19~!\x85"), 10000);
}

void TestRealTimeCommand::controllerOutputList_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("byte");
    // With plain false, outputs 1, 3 and 4 send a byte the table lists under spindle reset, mist
    // and flood instead of their toggle. With plain true, output n sends 0xAB + n - 1, so 16 gives
    // 0xBA. Outputs 2 and 16 give the same byte either way.
    QTest::newRow("1 function") << 1 << false << 0x9E;
    QTest::newRow("1 plain") << 1 << true << 0xAB;
    QTest::newRow("2 function") << 2 << false << 0xAC;
    QTest::newRow("2 plain") << 2 << true << 0xAC;
    QTest::newRow("3 function") << 3 << false << 0xA1;
    QTest::newRow("3 plain") << 3 << true << 0xAD;
    QTest::newRow("4 function") << 4 << false << 0xA0;
    QTest::newRow("4 plain") << 4 << true << 0xAE;
    QTest::newRow("5") << 5 << false << 0xAF;
    QTest::newRow("16 function") << 16 << false << 0xBA;
    QTest::newRow("16 plain") << 16 << true << 0xBA;
    // Numbers outside 1 to 16 are expected to put a single zero byte on the link, not to stay
    // silent.
    QTest::newRow("0 has no byte") << 0 << true << 0x00;
    QTest::newRow("17 has no byte") << 17 << false << 0x00;
}

void TestRealTimeCommand::controllerOutputList()
{
    QFETCH(int, output);
    QFETCH(bool, plain);
    QFETCH(int, byte);
    RTControllerCommandList list(m_link.get());
    list.send(output, plain);
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->receivedBytes(), QByteArray(1, char(byte)), 10000);
}

void TestRealTimeCommand::extBoardOutputList()
{
    RTExtBoardCommandList list(m_link.get());
    list.send(1, false);
    list.send(16, true);
    list.send(17, false);
    // Output n maps to 0xC1 + n - 1, so 16 gives 0xD0, and 17 is out of range and gives zero. The
    // explicit length 3 is needed because the array would otherwise end at that zero.
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->receivedBytes(), QByteArray("\xC1\xD0\x00", 3), 10000);
}

void TestRealTimeCommand::actsAheadOfTextWaitingAtTheBoard()
{
    // Attached before the first write, so the line counts below include the replies to everything
    // this test sends.
    LineLog log(*m_link);
    m_fake->holdReplies(); // the dwell keeps its line in the board's buffer
    m_link->write("G4 P1.5\r");
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->receivedCommands(), QStringList{"G4 P1.5"}, 10000);
    QVERIFY(m_fake->bufferUsed() > 0);
    RealTimeCommand rt(m_link.get());
    rt.hold();
    // Sent after the hold, so the status report it asks for already shows the Hold state.
    m_link->writeByte('?');
    // The hold took effect, and was reported, before the waiting line was answered.
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 1, 10000);
    // Only now may the held "ok" come out, which makes it the second line logged, behind the
    // report.
    m_fake->release();
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 2, 10000);
    QVERIFY2(log.lines.first().startsWith(QLatin1String("<Hold:0|")), qPrintable(log.lines.first()));
    QCOMPARE(log.lines.last(), QStringLiteral("ok"));
    QCOMPARE(m_fake->realTimeBytes(), QByteArray("!?"));
}

void TestRealTimeCommand::byteInsideAPartialLineStaysOutOfIt()
{
    // No carriage return yet, so the board has an unfinished line when the real-time byte arrives.
    m_link->write("G1 X1");
    RealTimeCommand rt(m_link.get());
    rt.jog_cancel();
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->realTimeBytes(), QByteArray("\x85"), 10000);
    QVERIFY(m_fake->receivedCommands().isEmpty()); // acted on before the line ended
    m_link->write(" Y2\r");
    QTRY_COMPARE_WITH_TIMEOUT(m_fake->receivedCommands(), QStringList{"G1 X1 Y2"}, 10000);
    // The raw record keeps the byte where it fell in the stream, while the command assembled from
    // the same bytes reads "G1 X1 Y2" without it.
    QCOMPARE(m_fake->receivedBytes(), QByteArray("G1 X1\x85 Y2\r"));
}

QCNC_TEST(TestRealTimeCommand)
#include "TestRealTimeCommand.moc"
