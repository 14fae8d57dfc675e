/*
 * Drives a Connection against local fake boards and checks which signals it emits, and in what
 * order, as it opens, loses, replaces and reopens its transport. Posted settings take effect on a
 * later turn of the event loop, so the tests wait on spies or drain posted events before they look
 * at the result. Spies are attached before the settings are posted, or early signals would be
 * missed. Tests with addThreadModes() as their data run once on the caller's thread and once with
 * the link on its own. Some tests build a separate transport beside the link's own to watch its
 * states and errors directly.
 */
#include "controller/Controller.h"
#include "tests/controller/LinkHelpers.h"
#include "tests/controller/MemoryDevice.h"
#include "tests/support/FakeController.h"
#include "tests/support/HangingListener.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QPointer>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace linktest;
using controller::connection::SerialSettings;
using controller::connection::TcpSettings;

namespace {

// A port on 127.0.0.1 that nobody listens on.
quint16 freePort()
{
    QTcpServer server;
    // Port 0 lets the system choose. The number is read while the server still holds the port,
    // which is given up when the server goes out of scope.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Exposes the transport's error reporting.
class ProbeTransport : public ConnectionImpl
{
public:
    using ConnectionImpl::ConnectionImpl;
    using ConnectionImpl::errorText;
    using ConnectionImpl::setState;
};

} // namespace

// Opening, closing and reopening the link, and how settings changes reach it.
class TestConnectionLifecycle : public QObject
{
    Q_OBJECT
private slots:
    void opensOverTcpAndNamesTheLink_data();
    void opensOverTcpAndNamesTheLink();
    void refusedPortReportsOpenErrorAndRetries_data();
    void refusedPortReportsOpenErrorAndRetries();
    void openingThatHangsIsGivenUpAtItsTimeout_data();
    void openingThatHangsIsGivenUpAtItsTimeout();
    void reopensAfterPeerClosesWhileSettingsStay_data();
    void reopensAfterPeerClosesWhileSettingsStay();
    void settingsChangeCancelsPendingReopen();
    void replacedTransportIsALostLink_data();
    void replacedTransportIsALostLink();
    void linesReadOnTheReplacedTransportAreDropped();
    void lastOfSeveralPostedSettingsWins();
    void identicalSettingsKeepTheTransport();
    void switchingKindReplacesTransportUnlessDefaultValues();
    void closingWhileOpeningReportsOpenError();
    void closingClosedTransportEmitsNothing();
    void linesReadBeforeTheCloseComeBeforeIt();
    void sameErrorTwiceReportedOnce();
    void serialErrorZeroIgnored();
    void settingsAssignAndText_data();
    void settingsAssignAndText();
    void highTcpPortConnectsAndShowsUnsigned();
    void missingCreatorThrows();
};

// The link on the caller's thread, and on a thread of its own as the
// controller runs it.
static void addThreadModes()
{
    // The mode travels as an int, a type that test data can hold without registration; each test
    // casts it back to ThreadMode.
    QTest::addColumn<int>("mode");
    QTest::newRow("same thread") << int(Connection::SameThread);
    QTest::newRow("own thread") << int(Connection::OwnThread);
}

void TestConnectionLifecycle::opensOverTcpAndNamesTheLink_data()
{
    addThreadModes();
}

void TestConnectionLifecycle::opensOverTcpAndNamesTheLink()
{
    QFETCH(int, mode);
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    Connection link(nullptr, Connection::ThreadMode(mode));
    QSignalSpy opened(&link, &Connection::opened);
    QSignalSpy openError(&link, &Connection::openError);
    useTcp(link, QStringLiteral("127.0.0.1"), fake.tcpPort());
    QVERIFY(!link.isConnected()); // applied on a later turn
    QVERIFY(opened.wait(10000));
    QVERIFY(link.isConnected());
    QCOMPARE(openError.count(), 0);
    QCOMPARE(link.name(), QStringLiteral("127.0.0.1_%1").arg(fake.tcpPort()));

    // Bytes reach the board, and its lines come back: the reset first, which
    // a link on a thread of its own lets alone through until the board's
    // banner has answered it.
    LineLog log(link);
    link.writeByte(0x18);
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 1, 10000);
    link.write("$G\r");
    // "$G" is answered by two lines, the state and "ok", which with the banner make three.
    QTRY_COMPARE_WITH_TIMEOUT(log.lines.size(), 3, 10000);
    QCOMPARE(log.lines, (QStringList{fake.banner(), "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]", "ok"}));
    // The escape \x18 ends at "$", which is no hex digit, so the literal is the reset byte
    // followed by "$G" and a carriage return. Nothing else may have reached the board.
    QCOMPARE(fake.receivedBytes(), QByteArray("\x18$G\r"));
}

void TestConnectionLifecycle::refusedPortReportsOpenErrorAndRetries_data()
{
    addThreadModes();
}

void TestConnectionLifecycle::refusedPortReportsOpenErrorAndRetries()
{
    QFETCH(int, mode);
    // The fake board listens on this same port later, so the link can succeed without new
    // settings.
    const quint16 port = freePort();
    Connection link(nullptr, Connection::ThreadMode(mode));
    // A short delay, so that the second attempt comes soon after the first one fails.
    link.setReopenDelay(50);
    QSignalSpy opened(&link, &Connection::opened);
    QSignalSpy openError(&link, &Connection::openError);
    QSignalSpy closed(&link, &Connection::closed);
    useTcp(link, QStringLiteral("127.0.0.1"), port);
    QVERIFY(openError.wait(10000));
    // The text is the error's number, a colon and its message. For a socket, 0 is
    // ConnectionRefusedError and so a real error, while for a serial port 0 means no error.
    QCOMPARE(openError.first().first().toString(), QStringLiteral("0: Connection refused"));
    QCOMPARE(link.lastError(), QStringLiteral("0: Connection refused"));
    QCOMPARE(closed.count(), 0); // it never was open
    // A fresh transport tries again after the delay, and again.
    QVERIFY(openError.wait(10000));
    QCOMPARE(openError.count(), 2);

    // Once the board listens, the next attempt opens the link.
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp(port));
    // The settings have not been touched since the refusals, so this opening comes from the link's
    // own retry.
    QVERIFY(opened.wait(10000));
    QVERIFY(link.isConnected());
}

void TestConnectionLifecycle::openingThatHangsIsGivenUpAtItsTimeout_data()
{
    addThreadModes();
}

// A connect that neither succeeds nor is refused: the link says it opens,
// gives the opening up after its own time-out as an opening error, and
// tries again after its delay. Ten seconds unless set.
void TestConnectionLifecycle::openingThatHangsIsGivenUpAtItsTimeout()
{
    QFETCH(int, mode);
    testsupport::HangingListener listener;
    QVERIFY(listener.port() != 0);
    Connection link(nullptr, Connection::ThreadMode(mode));
    QCOMPARE(link.openTimeout(), 10000);
    // Set before the settings are posted, so that it holds for the first attempt. The error text
    // gives it in seconds: 200 ms appears as "0.2 s".
    link.setOpenTimeout(200);
    link.setReopenDelay(50);
    QSignalSpy opening(&link, &Connection::opening);
    QSignalSpy opened(&link, &Connection::opened);
    QSignalSpy openError(&link, &Connection::openError);
    QSignalSpy closed(&link, &Connection::closed);
    useTcp(link, QStringLiteral("127.0.0.1"), listener.port());
    QVERIFY(opening.wait(10000));
    // wait() returns on a signal that arrives after the call; the 200 ms time-out lies between the
    // opening and its error.
    QVERIFY(openError.wait(10000));
    QCOMPARE(openError.first().first().toString(), QStringLiteral("No answer in 0.2 s"));
    QCOMPARE(link.lastError(), QStringLiteral("No answer in 0.2 s"));
    QVERIFY(!link.isConnected());
    // As with a refused port, a link that never was open reports no close.
    QCOMPARE(closed.count(), 0);
    QCOMPARE(opened.count(), 0);
    // The next attempt, on a fresh transport, says so again.
    QVERIFY(testsupport::waitFor([&]() { return opening.count() >= 2 && openError.count() >= 2; }));
    // Where a board answers, the next opening opens.
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    // The link is still retrying the silent port. New settings take over from there, without a
    // close() first.
    useTcp(link, QStringLiteral("127.0.0.1"), fake.tcpPort());
    QVERIFY(opened.wait(10000));
    QVERIFY(link.isConnected());
}

void TestConnectionLifecycle::reopensAfterPeerClosesWhileSettingsStay_data()
{
    addThreadModes();
}

void TestConnectionLifecycle::reopensAfterPeerClosesWhileSettingsStay()
{
    QFETCH(int, mode);
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    Connection link(nullptr, Connection::ThreadMode(mode));
    link.setReopenDelay(50);
    QSignalSpy opened(&link, &Connection::opened);
    QSignalSpy closed(&link, &Connection::closed);
    useTcp(link, QStringLiteral("127.0.0.1"), fake.tcpPort());
    QVERIFY(opened.wait(10000));
    // The client side can report the connection before the board has accepted it. Without this
    // wait closeLink() might find no client to close.
    QTRY_VERIFY_WITH_TIMEOUT(fake.hasTcpClient(), 10000);

    fake.closeLink();
    QVERIFY(closed.wait(10000));
    QVERIFY(!closed.first().first().toString().isEmpty()); // the reason
    QVERIFY(!link.isConnected());
    // Nothing has been posted since the loss: the link reopens by itself after its 50 ms.
    QVERIFY(opened.wait(10000));
    QCOMPARE(opened.count(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(fake.hasTcpClient(), 10000);
    QCOMPARE(closed.count(), 1);
}

void TestConnectionLifecycle::settingsChangeCancelsPendingReopen()
{
    const quint16 refused = freePort();
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    Connection link;
    int created = 0;
    // Counts each transport the link builds through its creator, which tells a reopen that ran
    // from one that was cancelled.
    link.registerCreator<ConnectionImpl, Connection *>(std::function<QObject *(Connection *)>([&](Connection *c) {
        ++created;
        return static_cast<ConnectionImpl *>(new controller::connection::TCPConnection(c));
    }));
    // Default settings, put in place before any are posted. They build no transport: the count is
    // 1 only after the first posted settings have failed.
    link.setSettings(std::make_unique<TcpSettings>());
    // Long enough for the new settings to arrive while the reopen is still pending.
    link.setReopenDelay(300);
    QSignalSpy openError(&link, &Connection::openError);
    QSignalSpy opened(&link, &Connection::opened);
    link.postSettings(std::make_unique<TcpSettings>(QStringLiteral("127.0.0.1"), short(refused)));
    QVERIFY(openError.wait(10000));
    QCOMPARE(created, 1);
    // Within the delay before the reopen, the settings change.
    link.postSettings(std::make_unique<TcpSettings>(QStringLiteral("127.0.0.1"), short(fake.tcpPort())));
    QVERIFY(opened.wait(10000));
    QCOMPARE(created, 2);
    // Waits 400 ms in all. Had the pending reopen survived the change, it would have run by now
    // and made the count 3.
    QTest::qWait(link.reopenDelay() + 100); // past the cancelled reopen
    QCOMPARE(created, 2);
    QCOMPARE(opened.count(), 1);
    QVERIFY(link.isConnected());
}

void TestConnectionLifecycle::replacedTransportIsALostLink_data()
{
    addThreadModes();
}

// The settings change while the link is open: whoever used the old board
// hears that it is gone before the new transport opens.
void TestConnectionLifecycle::replacedTransportIsALostLink()
{
    QFETCH(int, mode);
    testsupport::FakeController first, second;
    QVERIFY(first.listenTcp());
    QVERIFY(second.listenTcp());
    Connection link(nullptr, Connection::ThreadMode(mode));
    testsupport::SignalRecorder recorder;
    recorder.watch(&link, &Connection::opened, "opened");
    recorder.watch(&link, &Connection::closed, "closed");
    // Starts as true, so that the check below also fails if the handler never runs.
    bool connectedAtClose = true;
    // The state is sampled inside the handler, because by the time the test looks again the second
    // transport is already open.
    QObject::connect(&link, &Connection::closed, &link, [&]() { connectedAtClose = link.isConnected(); });
    useTcp(link, QStringLiteral("127.0.0.1"), first.tcpPort());
    QVERIFY(QTest::qWaitFor([&]() { return recorder.events().size() == 1; }, 10000));
    useTcp(link, QStringLiteral("127.0.0.1"), second.tcpPort());
    // Three events in all: the first opening, the loss of the old board and the opening of the new
    // one.
    QVERIFY(QTest::qWaitFor([&]() { return recorder.events().size() == 3; }, 10000));
    QCOMPARE(recorder.events(), (QStringList{"opened", "closed", "opened"}));
    QVERIFY(!connectedAtClose);
    QTRY_VERIFY_WITH_TIMEOUT(second.hasTcpClient(), 10000);
    // The old socket must really be closed, so that the first board sees its client go.
    QTRY_VERIFY_WITH_TIMEOUT(!first.hasTcpClient(), 10000);
    // Closed once: the old transport says nothing of its own end.
    drainPostedEvents();
    QCOMPARE(recorder.events().count(QStringLiteral("closed")), 1);
}

// Lines the link's thread read on the old transport and had not passed on
// when the settings changed never reach the host: they would meet the
// session of the new board.
void TestConnectionLifecycle::linesReadOnTheReplacedTransportAreDropped()
{
    testsupport::FakeController old, next;
    if (!old.openPty())
        QSKIP("no pseudo-terminal available");
    QVERIFY(next.openPty());
    Connection link(nullptr, Connection::OwnThread);
    QSignalSpy opened(&link, &Connection::opened);
    useSerial(link, old.ptyPath());
    QVERIFY(opened.wait(10000));
    LineLog log(link);
    // -1 tells a close that was never reported from one that came with no lines, which gives 0.
    int atClose = -1;
    QObject::connect(&link, &Connection::closed, &link, [&]() { atClose = log.lines.size(); });
    // Written to the terminal at once; the link's thread reads them while
    // this thread turns no event loop, so that they wait here to be passed on.
    for (int i = 0; i < 20; ++i)
        old.sendLine(QStringLiteral("[MSG:old %1]").arg(i));
    // Each call returns once the link's thread has run the empty function, which gives that thread
    // 40 turns to read the lines. The blocking call needs a transport on another thread; on this
    // one it would wait for itself for ever.
    for (int turn = 0; turn < 40; ++turn)
        QMetaObject::invokeMethod(link.transport(), []() {}, Qt::BlockingQueuedConnection);
    // Applied directly and not posted: "closed" must be emitted before this call returns, since
    // the next line reads the count without a turn of the event loop in between.
    link.applySettings(controller::connection::SerialSettings(next.ptyPath(), 115200));
    QCOMPARE(atClose, 0);
    QVERIFY(opened.wait(10000));
    next.sendLine(QStringLiteral("[MSG:new]"));
    QTRY_VERIFY_WITH_TIMEOUT(!log.lines.isEmpty(), 10000);
    // The twenty old lines must still be missing after the event loop has run again, not only at
    // the close.
    QCOMPARE(log.lines, QStringList{"[MSG:new]"});
}

void TestConnectionLifecycle::lastOfSeveralPostedSettingsWins()
{
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    Connection link;
    int created = 0;
    link.registerCreator<ConnectionImpl, Connection *>(std::function<QObject *(Connection *)>([&](Connection *c) {
        ++created;
        return static_cast<ConnectionImpl *>(new controller::connection::TCPConnection(c));
    }));
    link.setSettings(std::make_unique<TcpSettings>());
    QSignalSpy opened(&link, &Connection::opened);
    QSignalSpy openError(&link, &Connection::openError);
    // The three posts follow each other without a turn of the event loop. Only the last may reach
    // a transport: one is created, and neither the refused port nor the unknown host name produces
    // an opening error.
    link.postSettings(std::make_unique<TcpSettings>(QStringLiteral("127.0.0.1"), short(freePort())));
    link.postSettings(std::make_unique<TcpSettings>(QStringLiteral("localhost.invalid"), short(1)));
    link.postSettings(std::make_unique<TcpSettings>(QStringLiteral("127.0.0.1"), short(fake.tcpPort())));
    QVERIFY(opened.wait(10000));
    QCOMPARE(created, 1);
    QCOMPARE(openError.count(), 0);
    QCOMPARE(link.settings()->toString(), QStringLiteral("{ 127.0.0.1, %1 }").arg(fake.tcpPort()));
}

void TestConnectionLifecycle::identicalSettingsKeepTheTransport()
{
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    controller::Controller controller;
    Connection *link = controller.connection();
    QVERIFY(link);
    QSignalSpy opened(link, &Connection::opened);
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), fake.tcpPort());
    QVERIFY(opened.wait(10000));
    // A QPointer turns null when its object is deleted. A plain pointer could match a new
    // transport that happened to be placed at the same address.
    QPointer<ConnectionImpl> transport = link->transport();
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), fake.tcpPort());
    // Gives the second, identical settings their turn; without it the comparison would pass before
    // they had been looked at.
    drainPostedEvents();
    QCOMPARE(link->transport(), transport.data());
    QVERIFY(link->isConnected());
}

void TestConnectionLifecycle::switchingKindReplacesTransportUnlessDefaultValues()
{
    testsupport::FakeController fake;
    if (!fake.openPty())
        QSKIP("no pseudo-terminal available");
    QVERIFY(fake.listenTcp());
    controller::Controller controller;
    Connection *link = controller.connection();
    QSignalSpy opened(link, &Connection::opened);
    controller.setSerialSettings(fake.ptyPath(), 115200);
    QVERIFY(opened.wait(10000));
    QPointer<ConnectionImpl> serial = link->transport();
    // QSerialPort may shorten a path, for instance by dropping "/dev/". The expected name is
    // therefore taken from a port given the same path, not from the path itself.
    QSerialPort sameName;
    sameName.setPortName(fake.ptyPath());
    QCOMPARE(link->name(), sameName.portName());

    // The TCP defaults equal the posted values: nothing changes, the serial link stays.
    controller.setTcpSettings(QString(), 0);
    drainPostedEvents();
    QCOMPARE(link->transport(), serial.data());
    // The settings are now of the TCP kind although the transport is still the serial one. A
    // change of kind alone replaces nothing; the address posted next differs from the empty
    // default and does.
    QVERIFY(link->settingsAs<TcpSettings>());

    controller.setTcpSettings(QStringLiteral("127.0.0.1"), fake.tcpPort());
    QVERIFY(opened.wait(10000));
    QVERIFY(serial.isNull()); // deleted, without closed or openError
    QCOMPARE(link->name(), QStringLiteral("127.0.0.1_%1").arg(fake.tcpPort()));
}

void TestConnectionLifecycle::closingWhileOpeningReportsOpenError()
{
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    Connection link;
    // The transport gets nothing but the link, from which it takes host and port, so the settings
    // must be there before it is built.
    link.setSettings(std::make_unique<TcpSettings>(QStringLiteral("127.0.0.1"), short(fake.tcpPort())));
    controller::connection::TCPConnection transport(&link);
    // A transport of its own, not the link's: its signals are its own.
    QSignalSpy opened(&transport, &ConnectionImpl::opened);
    QSignalSpy openError(&transport, &ConnectionImpl::openError);
    QSignalSpy closed(&transport, &ConnectionImpl::closed);
    // Both steps are posted in this order and run back to back, before the
    // socket can report the connection.
    transport.open();
    transport.close();
    // Closing during the opening counts as an opening that failed, so it ends in openError and not
    // in closed.
    QVERIFY(openError.wait(10000));
    QCOMPARE(closed.count(), 0);
    QCOMPARE(transport.state(), ConnectionImpl::CLOSED);
    // Lets any late report of the socket arrive, so that the check also covers a connection
    // completed after the close.
    drainPostedEvents();
    QCOMPARE(opened.count(), 0);
}

void TestConnectionLifecycle::closingClosedTransportEmitsNothing()
{
    Connection link;
    testsupport::SignalRecorder recorder;
    recorder.watch(&link, &Connection::opened, "opened");
    recorder.watch(&link, &Connection::closed, "closed");
    recorder.watch(&link, &Connection::openError, "openError");
    link.close();
    // Signals could also come from posted steps, so these run before the recorder is read.
    drainPostedEvents();
    QVERIFY(recorder.events().isEmpty());
    QCOMPARE(link.transport()->state(), ConnectionImpl::CLOSED);
}

// Lines are delivered one per turn; the board's last lines, read before the
// link went, still come, and before "closed": after it they would meet the
// next session. An unfinished line is dropped.
void TestConnectionLifecycle::linesReadBeforeTheCloseComeBeforeIt()
{
    Connection link;
    ProbeTransport transport(&link);
    auto *device = new MemoryDevice;
    transport.setDevice(device);
    // There is no real opening here, so the states are walked by hand. The transport has to be
    // OPEN for close() to end in "closed" and not in "openError".
    transport.setState(ConnectionImpl::OPENING);
    transport.setState(ConnectionImpl::OPEN);
    // A transport of its own, not the link's: its signals are its own.
    QStringList lines;
    QObject::connect(&transport, &ConnectionImpl::lineReceived, &link, [&](const QString &line) { lines << line; });
    // A copy of the lines taken at the moment of the close. Comparing it with the final list shows
    // that nothing was delivered afterwards.
    QStringList atClose;
    QObject::connect(&transport, &ConnectionImpl::closed, &link, [&]() { atClose = lines; });
    // The byte C0 is never valid in UTF-8, so each one arrives as U+FFFD. The literals are split
    // because a hex escape takes in every hex digit that follows: written together, C0 and 001
    // would be read as one number.
    device->feed("ok\xC0" "001\xC0\r\nrun\xC0" "002\xC0\r\nok\xC0" "002\xC0\r\nunfinished");
    // Feeding delivers the first line at once; the other two complete lines are still waiting when
    // close() is called.
    QCOMPARE(lines.size(), 1);
    transport.close();
    drainPostedEvents();
    const QStringList all{QStringLiteral("ok\uFFFD001\uFFFD"), QStringLiteral("run\uFFFD002\uFFFD"),
                          QStringLiteral("ok\uFFFD002\uFFFD")};
    QCOMPARE(atClose, all);
    QCOMPARE(lines, all);
    // The ten bytes of "unfinished" are discarded and not kept as pending input.
    QCOMPARE(transport.pendingInputSize(), 0);
}

void TestConnectionLifecycle::sameErrorTwiceReportedOnce()
{
    Connection link;
    ProbeTransport transport(&link);
    auto *device = new MemoryDevice;
    transport.setDevice(device);
    QSignalSpy errors(&transport, &ConnectionImpl::onError);
    device->setError(QStringLiteral("Resource error"));
    transport.errorText(9);
    transport.errorText(9);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().toString(), QStringLiteral("9: Resource error"));
    // The number stays 9 and only the text changes, yet this is reported: a repeat is judged by
    // the whole text, not by the number alone.
    device->setError(QStringLiteral("Other"));
    transport.errorText(9);
    QCOMPARE(errors.count(), 2);
    QCOMPARE(transport.lastError(), QStringLiteral("9: Other"));
}

void TestConnectionLifecycle::serialErrorZeroIgnored()
{
    Connection link;
    // The device does not exist, and the port is never opened; its parameters can be read all the
    // same.
    link.setSettings(std::make_unique<SerialSettings>(QStringLiteral("/nonexistent/ttyQuorvel"), 115200));
    controller::connection::SerialConnection transport(&link);
    QSignalSpy errors(&transport, &ConnectionImpl::onError);
    auto *port = qobject_cast<QSerialPort *>(transport.device());
    QVERIFY(port);
    port->clearError(); // reports NoError
    QCOMPARE(errors.count(), 0);
    // Only the name and the speed come from the settings. The frame is eight data bits, no parity
    // and one stop bit, without flow control.
    QCOMPARE(port->baudRate(), 115200);
    QCOMPARE(port->parity(), QSerialPort::NoParity);
    QCOMPARE(port->dataBits(), QSerialPort::Data8);
    QCOMPARE(port->stopBits(), QSerialPort::OneStop);
    QCOMPARE(port->flowControl(), QSerialPort::NoFlowControl);
    QCOMPARE(transport.name(), QStringLiteral("/nonexistent/ttyQuorvel"));
}

void TestConnectionLifecycle::settingsAssignAndText_data()
{
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("text");
    QTest::newRow("serial") << false << "COM3" << 115200 << "{ COM3, 115200 }";
    // An empty name is left out together with its comma, which leaves "{ 0 }".
    QTest::newRow("serial default") << false << "" << 0 << "{ 0 }";
    QTest::newRow("tcp") << true << "192.168.1.10" << 1030 << "{ 192.168.1.10, 1030 }";
    QTest::newRow("tcp high port") << true << "10.0.0.2" << 40000 << "{ 10.0.0.2, 40000 }";
}

void TestConnectionLifecycle::settingsAssignAndText()
{
    QFETCH(bool, tcp);
    QFETCH(QString, first);
    QFETCH(int, second);
    QFETCH(QString, text);
    std::unique_ptr<controller::connection::ConnectionSettings> current, given, other;
    if (tcp) {
        current = std::make_unique<TcpSettings>();
        // The port is kept in a signed 16-bit number. 40000 becomes -25536 in it, and toString()
        // must show it as 40000 again.
        given = std::make_unique<TcpSettings>(first, short(second));
        other = std::make_unique<SerialSettings>(first, second);
    } else {
        current = std::make_unique<SerialSettings>();
        given = std::make_unique<SerialSettings>(first, second);
        other = std::make_unique<TcpSettings>(first, short(second));
    }
    QCOMPARE(given->toString(), text);
    // The target starts with default values, so only the row with an empty name and 0 is no
    // change; assign() returns true for the others.
    const bool differs = !first.isEmpty() || second != 0;
    QCOMPARE(current->assign(given.get()), differs);
    QCOMPARE(current->toString(), text);
    QVERIFY(!current->assign(given.get())); // now equal
    QVERIFY(!current->assign(other.get())); // another kind changes nothing
    // Null is accepted and reported as no change.
    QVERIFY(!current->assign(nullptr));
    QCOMPARE(current->toString(), text);
}

void TestConnectionLifecycle::highTcpPortConnectsAndShowsUnsigned()
{
    testsupport::FakeController fake;
    quint16 port = 0;
    // Takes the first of the 77 ports from 40123 to 40199 that can be listened on. All lie above
    // 32767, the largest value of a signed 16-bit number; port stays 0 if none is free.
    for (quint16 candidate = 40123; candidate < 40200 && !port; ++candidate) {
        if (fake.listenTcp(candidate))
            port = candidate;
    }
    if (!port)
        QSKIP("no free port above 32767");
    controller::Controller controller;
    QSignalSpy opened(controller.connection(), &Connection::opened);
    controller.setTcpSettings(QStringLiteral("127.0.0.1"), port);
    QVERIFY(opened.wait(10000));
    // The link's name and the text of its settings are formed separately, so both are checked for
    // an unsigned port.
    QCOMPARE(controller.connection()->name(), QStringLiteral("127.0.0.1_%1").arg(port));
    QCOMPARE(controller.connection()->settings()->toString(), QStringLiteral("{ 127.0.0.1, %1 }").arg(port));
}

void TestConnectionLifecycle::missingCreatorThrows()
{
    Connection link;
    // The link has a transport from the start, even with no creator registered.
    ConnectionImpl *bare = link.transport();
    // With no creator for its settings the link cannot build a new transport. It must throw before
    // it lets go of the old one.
    QVERIFY_EXCEPTION_THROWN(link.recreate(), std::runtime_error);
    QCOMPARE(link.transport(), bare); // the link keeps working
    // The transport that was kept must still accept a close and carry out its posted steps.
    link.close();
    drainPostedEvents();
}

QCNC_TEST(TestConnectionLifecycle)
#include "TestConnectionLifecycle.moc"
