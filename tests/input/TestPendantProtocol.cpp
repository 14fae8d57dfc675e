/*
 * Checks the pendant's byte protocol in both directions, from reports to signals and from
 * coordinates to display packets. One test reads report sequences from a text file, hands them
 * straight to processReport() and compares the signals, which SignalLog keeps as text, and the
 * logged warnings. Another compares the output of displayPacket() byte by byte. The last runs the
 * same device object behind a started Usb with a FakeUsbBackend, where reports are queued and
 * control transfers collected, so it has to wait for results.
 */
#include "input/remote_control/XhcWhb04bDevice.h"
#include "tests/input/FakeUsbBackend.h"
#include "tests/support/EventDrain.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using namespace remote_control;
using inputtest::FakeUsbBackend;

namespace {

// One block of the data file. The members are filled by position in readCases(), so their order
// matters.
struct Case
{
    QString name;
    QList<QByteArray> reports;
    QStringList expected;
    // Pieces of text that must each occur in some "[rc]" message; an empty list means that no such
    // message may appear at all.
    QStringList warnings;
};

// Reads one entry per line: the first word says what it is, the rest is its value, so "expect jog
// -2" adds "jog -2" to the current case. Blank lines, lines starting with # and unknown words are
// skipped. A "case" line must come first, because the other entries go to the last case in the
// list. A file that does not open gives an empty list.
QList<Case> readCases()
{
    QList<Case> cases;
    QFile file(QStringLiteral(QCNC_INPUT_DATA "/pendant_reports.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return cases;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (word == QLatin1String("case"))
            cases << Case{rest, {}, {}, {}};
        else if (word == QLatin1String("report"))
            cases.last().reports << QByteArray::fromHex(rest.toLatin1());
        else if (word == QLatin1String("expect"))
            cases.last().expected << rest;
        else if (word == QLatin1String("warns"))
            cases.last().warnings << rest;
    }
    return cases;
}

// Gives an enumerator's name through Qt's meta-object data. A value without a name gives an empty
// string, so the log line then ends after the signal's name.
template<typename E>
QString keyOf(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(value));
}

// Every signal of the pendant as one line: "keyPressed FN", "jog -2".
struct SignalLog
{
    QStringList lines;
    // Holds one entry per entry of lines, taken at the moment the signal arrived.
    QList<bool> inGuiThread;
    explicit SignalLog(IXhcWhb04b *pendant)
    {
        auto note = [this](const QString &line) {
            lines << line;
            inGuiThread << (QThread::currentThread() == qApp->thread());
        };
        // With the pendant as context, the lambdas run in the thread the pendant lives in, even
        // when the signal is emitted from another one. They write into this object, so it must
        // exist for as long as signals can arrive.
        QObject::connect(pendant, &IXhcWhb04b::keyPressed, pendant,
                         [note](IXhcWhb04b::Key k) { note(QStringLiteral("keyPressed ") + keyOf(k)); });
        QObject::connect(pendant, &IXhcWhb04b::keyReleased, pendant,
                         [note](IXhcWhb04b::Key k) { note(QStringLiteral("keyReleased ") + keyOf(k)); });
        QObject::connect(pendant, &IXhcWhb04b::feedChanged, pendant,
                         [note](IXhcWhb04b::Feed f) { note(QStringLiteral("feedChanged ") + keyOf(f)); });
        QObject::connect(pendant, &IXhcWhb04b::axisChanged, pendant,
                         [note](IXhcWhb04b::Axis a) { note(QStringLiteral("axisChanged ") + keyOf(a)); });
        QObject::connect(pendant, &IXhcWhb04b::jog, pendant,
                         [note](int steps) { note(QStringLiteral("jog %1").arg(steps)); });
        QObject::connect(pendant, &IXhcWhb04b::stateReset, pendant, [note]() { note(QStringLiteral("stateReset")); });
    }
};

// Fills the values from the front and leaves the rest as RCDisplayData sets them. The order is X,
// Y, Z, A, B, C, so {0, 0, 0, 2.5f} sets A to 2.5.
RCDisplayData coordinates(std::initializer_list<float> values)
{
    RCDisplayData data;
    int i = 0;
    for (const float v : values)
        data.values[i++] = v;
    return data;
}

} // namespace

// The pendant's reports and display packets: report sequences from the
// data file, the display encoding, and the whole road through the USB
// layer with a fake device (reports in, signals in the GUI thread, the
// display out).
class TestPendantProtocol : public QObject
{
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
    void displayPackets_data();
    void displayPackets();
    void throughTheUsbLayer();
};

void TestPendantProtocol::reports_data()
{
    QTest::addColumn<QList<QByteArray>>("reports");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("warnings");
    const QList<Case> cases = readCases();
    // Without this check an unreadable data file would leave the test with no rows instead of a
    // clear failure.
    QVERIFY(cases.size() >= 10);
    for (const Case &c : cases)
        QTest::newRow(qPrintable(c.name)) << c.reports << c.expected << c.warnings;
}

// The Usb object is never started here; the reports go to the device directly, and draining the
// posted events delivers whatever was queued before the comparison.
void TestPendantProtocol::reports()
{
    QFETCH(QList<QByteArray>, reports);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, warnings);
    FakeUsbBackend backend;
    Usb usb(nullptr, &backend);
    XhcWhb04bDevice pendant(&usb);
    SignalLog log(&pendant);
    testsupport::MessageCapture messages;
    for (const QByteArray &report : reports)
        pendant.processReport(report);
    testsupport::drainPostedEvents();
    QCOMPARE(log.lines, expected);
    const QStringList logged = messages.startingWith(QStringLiteral("[rc]"));
    // With warnings expected, further "[rc]" messages are accepted; with none expected, a single
    // one fails the case.
    for (const QString &warning : warnings)
        QVERIFY2(!logged.filter(warning).isEmpty(), qPrintable(logged.join('\n')));
    if (warnings.isEmpty())
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join('\n')));
}

void TestPendantProtocol::displayPackets_data()
{
    QTest::addColumn<RCDisplayData>("data");
    QTest::addColumn<bool>("abc");
    QTest::addColumn<QString>("packet");
    QTest::newRow("x y z") << coordinates({12.5f, -0.25f, 100.f}) << false
                           << "06 fe fd 0d 00 0c 00 88 06 13 00 00 c4 89 64 00 06 00 00";
    // With abc set, the last three values are sent and the first three ignored: the whole part of
    // 45.5 appears as 2d, which is 45.
    QTest::newRow("a b c") << coordinates({1, 2, 3, 45.5f, 0, -360}) << true
                           << "06 fe fd 0d 00 2d 00 88 06 13 00 00 00 00 68 01 06 00 80";
    QTest::newRow("tiny negative") << coordinates({-0.00004f, 0, 0}) << false
                                   << "06 fe fd 0d 00 00 00 00 06 80 00 00 00 00 00 00 06 00 00";
    // 65537 is 65536 + 1, so the low 16 bits are 1 and the packet shows 01 00.
    QTest::newRow("above 16 bits keeps the low bits") << coordinates({65537.f, 0, 0}) << false
                                                      << "06 fe fd 0d 00 01 00 00 06 00 00 00 00 00 00 00 06 00 00";
}

void TestPendantProtocol::displayPackets()
{
    QFETCH(RCDisplayData, data);
    QFETCH(bool, abc);
    QFETCH(QString, packet);
    const QByteArray encoded = XhcWhb04bDevice::displayPacket(data, abc);
    QCOMPARE(encoded.size(), 19);
    QCOMPARE(QString::fromLatin1(encoded.toHex(' ')), packet);
}

void TestPendantProtocol::throughTheUsbLayer()
{
    FakeUsbBackend backend;
    auto usb = std::make_unique<Usb>(nullptr, &backend);
    auto pendant = std::make_unique<XhcWhb04bDevice>(usb.get());
    QCOMPARE(pendant->name(), QStringLiteral("XHC WHB04B"));
    SignalLog log(pendant.get());
    RCDisplayData shown = coordinates({12.5f, -0.25f, 100.f, 1.f, 2.f, 3.f});
    // The provider reads shown by reference, so assigning to it later changes what the next packet
    // holds. It must be set before open(), which already sends a packet.
    pendant->setDataProvider([&shown](RCDisplayData &data) { data = shown; });
    usb->start();
    pendant->open();
    // Opening shows the coordinates once.
    QVERIFY(testsupport::waitFor([&]() { return backend.controlTransfers().size() == 3; }, 10000));
    QStringList data;
    // A control transfer's buffer starts with the 8-byte setup packet, which mid(8) removes. The
    // 19 bytes of one display packet travel as 8, 8 and 3 bytes, the last piece filled up with
    // zeros to 8.
    for (const QByteArray &transfer : backend.controlTransfers())
        data << QString::fromLatin1(transfer.mid(8).toHex(' '));
    QCOMPARE(data, (QStringList{"06 fe fd 0d 00 0c 00 88", "06 13 00 00 c4 89 64 00", "06 00 00 00 00 00 00 00"}));

    // The axis knob on B: the display switches to A, B, C.
    backend.queueReport(QByteArray::fromHex("0410000000100000"));
    backend.queueReport(QByteArray::fromHex("041003000f150300"));
    QVERIFY(testsupport::waitFor([&]() { return log.lines.size() == 4; }, 10000));
    // The knobs are announced before the wheel, so a listener already knows the new axis and feed
    // when the steps arrive.
    QCOMPARE(log.lines, (QStringList{"feedChanged P10", "axisChanged B", "jog 3", "keyPressed START"}));
    QVERIFY(!log.inGuiThread.contains(false));
    // Each packet takes three transfers, so the second starts at index 3 and the third at index 6.
    // Waiting for all six here also keeps the new coordinates below out of the second packet.
    QVERIFY(testsupport::waitFor([&]() { return backend.controlTransfers().size() == 6; }, 10000));
    QCOMPARE(QString::fromLatin1(backend.controlTransfers().at(3).mid(8).toHex(' ')),
             QStringLiteral("06 fe fd 0d 00 01 00 00"));

    // A request from the GUI thread: the newest coordinates go out.
    shown = coordinates({0, 0, 0, 2.5f, 0, 0});
    pendant->requestUpdate();
    QVERIFY(testsupport::waitFor([&]() { return backend.controlTransfers().size() == 9; }, 10000));
    QCOMPARE(QString::fromLatin1(backend.controlTransfers().at(6).mid(8).toHex(' ')),
             QStringLiteral("06 fe fd 0d 00 02 00 88"));
    // The layer stops while the pendant still exists, and the pendant is then destroyed while log
    // and shown, which its callbacks refer to, are still alive.
    usb->stop();
    pendant.reset();
}

QCNC_TEST(TestPendantProtocol)
#include "TestPendantProtocol.moc"
