#include "controller/CncInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/SendQueue.h"
#include "controller/config/Config.h"
#include "controller/run/StringExecutor.h"
#include "controller/connection/Connection.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "controller/CommandCategory.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace controller;
using command::TCommand;

namespace {

constexpr int longWait = 20000;

// The controller and a user interface that records what the user is told.
struct Board : testsupport::ControllerBoard
{
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;

    Board() { provider.userInterfaceObject = &ui; }

    int count(const QString &command) const { return fake.receivedCommands().count(command); }
};

} // namespace

// The open sequence against the fake board: reset, identification, the
// configuration read and the session; resets, failures and the reads
// requested by others.
class TestOpenSequence : public QObject
{
    Q_OBJECT
private slots:
    void timingDefaults();
    void transport_data();
    void wireOrderAndLog_data() { transport_data(); }
    void wireOrderAndLog();
    void inactiveStateAwaited_data();
    void inactiveStateAwaited();
    void tooOldFirmwareIsRefused();
    void errorReplyEndsTheIdentification();
    void stockFirmwareIsNotIdentified();
    void failedConfigReadStillMakesTheSession();
    void changeDuringReadIsNotOverwritten();
    void readRequestsDuringReadShareTheNextRead();
    void readImpossibleOrLinkLost();
    void resetDuringIdentificationStartsAfresh();
    void boardThatResetsItselfInARunGetsItsHandshakeFirst();
    void busyBoardIsAskedAgainNotGivenUp();
};

void TestOpenSequence::timingDefaults()
{
    // The program's values; every other test runs with its own short ones.
    Controller controller;
    QCOMPARE(controller.statusInterval(), 100);
    QCOMPARE(controller.resetTimeout(), 5000);
    QCOMPARE(controller.connection()->reopenDelay(), 1000);
    const IdentificationTimings &identification = controller.identificationTimings();
    QCOMPARE(identification.commandTimeoutMs, 1000);
    QCOMPARE(identification.retryDelayMs, 1000);
    QCOMPARE(identification.maxRetries, 15);
    const ConfigReadTimings &read = controller.configReadTimings();
    QCOMPARE(read.commandTimeoutMs, 2000);
    QCOMPARE(read.retryDelayMs, 1000);
    QCOMPARE(read.maxRetries, 3);
}

void TestOpenSequence::transport_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("tcp") << false;
    QTest::newRow("pseudo-terminal") << true;
}

void TestOpenSequence::wireOrderAndLog()
{
    QFETCH(bool, serial);
    Board board;
    testsupport::SignalRecorder order;
    Controller *c = board.controller.get();
    connect(c, &Controller::reseting, &order, [&](bool s) { order.note(QStringLiteral("reseting %1").arg(s)); });
    connect(c, &Controller::reseted, &order, [&](bool s) { order.note(QStringLiteral("reseted %1").arg(s)); });
    connect(c, &Controller::readingConfigChanged, &order,
            [&](bool r) { order.note(QStringLiteral("reading %1").arg(r)); });
    connect(c, &Controller::newSession, &order, [&]() { order.note(QStringLiteral("session")); });
    testsupport::MessageCapture log;
    QCOMPARE(c->cncStatus()->analogChannelLimit(), int(CncStatus::defaultAnalogChannels));
    QVERIFY(serial ? board.openPty() : board.openTcp());
    // The session comes with the read's answer, the reading state ends when the read is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!c->isReadingConfig(), longWait);

    // 0x18 first; the queries one after the other once a status report came; no "$G" or "$#".
    const QByteArray &bytes = board.fake.receivedBytes();
    QCOMPARE(bytes.at(0), char(0x18));
    QVERIFY(bytes.indexOf('?') < bytes.indexOf("$458"));
    QCOMPARE(board.fake.receivedCommands(), (QStringList{"$458", "$459", "$I", "$$"}));
    for (const QByteArray &line : board.fake.receivedLines())
        QVERIFY2(testsupport::FakeFirmware::tagOf(line) >= 0, line.constData());
    QCOMPARE(order.events(), (QStringList{"reseting 0", "reseted 0", "reading 1", "session", "reading 0"}));

    CncInfo *info = c->cncInfo();
    QVERIFY(info->isInitialized());
    QCOMPARE(info->serialNumber(), 1234567u);
    QCOMPARE(info->deviceId(), 4);
    QCOMPARE(info->boardName(), QStringLiteral("SERA-4B"));
    QCOMPARE(info->firmwareVersion(), QStringLiteral("4.4.40"));
    // The status takes as many analog values as the board has ("[ADC_CHAN:2]").
    QCOMPARE(c->cncStatus()->analogChannelLimit(), 2);
    QCOMPARE(c->config()->value(110), QStringLiteral("500.000000")); // from the board's "$$"
    QVERIFY(c->session());
    QCOMPARE(c->session()->controller(), c);

    for (const char *line :
         {"[ctrl] onResetDone", "[info_prog] State: SERIAL_NUM_READING ( Retries 0 )",
          "[info_prog] State: MODEL_ID_READING ( Retries 0 )", "[info_prog] State: VERSION_READING ( Retries 0 )",
          "[info_prog] Reading info is finished!", "[ctrl] onCncInfoProgramDone success. Need to read config.",
          "[config_prog] State: READING ( Retries 0 )",
          "[config_prog] Start reading configuration from controller by $$", "[config_prog] Config successfully readed",
          "[ctrl] Configuration is fetched!"})
        QVERIFY2(log.messages().contains(QString::fromLatin1(line)), line);
    // The configuration from the board is not written back to it.
    QVERIFY(board.waitPolls());
    QCOMPARE(board.fake.receivedCommands().size(), 4);
    QVERIFY(board.ui.dialogs.isEmpty());
}

void TestOpenSequence::inactiveStateAwaited_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("waits");
    QTest::newRow("door") << "Door:1" << true;
    QTest::newRow("hold") << "Hold:0" << true;
    QTest::newRow("run") << "Run" << true;
    QTest::newRow("alarm") << "Alarm" << false;
    QTest::newRow("check") << "Check" << false;
}

void TestOpenSequence::inactiveStateAwaited()
{
    QFETCH(QString, state);
    QFETCH(bool, waits);
    Board board;
    board.fake.setStateAfterReset(state);
    QSignalSpy sessions(board.controller.get(), &Controller::newSession);
    QVERIFY(board.openTcp(false));
    if (waits) {
        QTRY_VERIFY_WITH_TIMEOUT(board.controller->cncStatus()->isValid(), longWait);
        QVERIFY(board.waitPolls(5));
        QCOMPARE(board.fake.receivedCommands(), QStringList());
        board.fake.setState(QStringLiteral("Idle"));
    }
    QVERIFY(sessions.count() == 1 || sessions.wait(longWait));
    QCOMPARE(board.fake.receivedCommands(), (QStringList{"$458", "$459", "$I", "$$"}));
}

void TestOpenSequence::tooOldFirmwareIsRefused()
{
    Board board;
    board.fake.setBuildInfo({"[VER:1.1h.20190825:]", "[CNC_FW_VER:v4.4.39]", "[CNC_FW_REV:g1a2b3c4]",
                             "[CNC_FW_BUILD_DATE:2024-03-15_10:20:30UTC]", "[BOARD NAME:SERA-4B]"});
    // The board's own time-out, so that only a refusal could end the
    // identification; a retry would come within the polls waited for below.
    IdentificationTimings timings = board.controller->identificationTimings();
    timings.retryDelayMs = 10;
    board.controller->setIdentificationTimings(timings);
    QSignalSpy bad(board.controller.get(), &Controller::badFwVersion);
    QSignalSpy sessions(board.controller.get(), &Controller::newSession);
    testsupport::MessageCapture log;
    QVERIFY(board.openTcp(false));
    QVERIFY(bad.wait(longWait));
    QCOMPARE(bad.at(0), (QList<QVariant>{4, 4, 39}));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("firmware is too old")), longWait);
    CncInfo *info = board.controller->cncInfo();
    QVERIFY(!info->isInitialized());
    QCOMPARE(info->firmwareVersion(), QStringLiteral("4.4.39"));
    QCOMPARE(info->boardName(), QStringLiteral("Not set")); // the lines after the version are not read

    // Refused for good: no retry, no configuration read, no session, nothing sent.
    QVERIFY(!board.controller->send(QStringLiteral("G0X1"))->isSent());
    QVERIFY(board.waitPolls(5));
    QCOMPARE(board.fake.receivedCommands(), (QStringList{"$458", "$459", "$I"}));
    QCOMPARE(sessions.count(), 0);
    QCOMPARE(bad.count(), 1);
}

void TestOpenSequence::errorReplyEndsTheIdentification()
{
    Board board;
    board.fake.failCommands(3, 1, QStringLiteral("^\\$459$"));
    QSignalSpy sessions(board.controller.get(), &Controller::newSession);
    QSignalSpy errors(board.controller.get(), &Controller::responseError);
    QSignalSpy problem(board.controller.get(), &Controller::identificationProblemChanged);
    testsupport::MessageCapture log;
    QVERIFY(board.openTcp(false));
    QVERIFY(testsupport::ControllerBoard::waitFor([&]() { return log.contains(QStringLiteral("given up")); }, longWait));
    QCOMPARE(board.fake.receivedCommands(), (QStringList{"$458", "$459"}));
    QCOMPARE(sessions.count(), 0);
    QVERIFY(!board.controller->cncInfo()->isInitialized());
    // The answer is the identification's to tell, once, without a box; it is
    // no error of the operator's.
    QVERIFY(board.ui.dialogs.isEmpty());
    QCOMPARE(errors.count(), 0);
    QCOMPARE(problem.count(), 1);
    QCOMPARE(board.controller->identificationProblem(),
             QStringLiteral("The board did not identify itself: \"$459\" was answered \"error:3\"."));
    QCOMPARE(log.messages(QtWarningMsg).filter(QStringLiteral("did not identify itself")).size(), 1);

    // An alarm is the board's news whatever the identification does.
    board.fake.sendAlarm(11);
    QVERIFY(errors.wait(longWait));
    QCOMPARE(error::CommandCategory::errorType(errors.at(0).at(0).value<error::Error>()), 1);
}

void TestOpenSequence::stockFirmwareIsNotIdentified()
{
    // A stock firmware drops the tag markers, keeps their digits, answers
    // "error:3" without a tag: every query times out, sixteen times.
    Board board;
    board.controller->setIdentificationTimings({50, 10, 15});
    board.fake.setStockGrbl(true);
    QSignalSpy sessions(board.controller.get(), &Controller::newSession);
    QSignalSpy errors(board.controller.get(), &Controller::responseError);
    testsupport::MessageCapture log;
    QVERIFY(board.openTcp(false));
    QVERIFY(testsupport::ControllerBoard::waitFor([&]() { return log.contains(QStringLiteral("given up")); }, longWait));
    QVERIFY(log.contains(QStringLiteral("[info_prog] State: SERIAL_NUM_READING ( Retries 15 )")));
    const QStringList received = board.fake.receivedCommands();
    QCOMPARE(received.size(), 16);
    for (const QString &command : received)
        QVERIFY2(command.startsWith(QStringLiteral("$458")), qPrintable(command));
    // Sixteen "error:3" answers: no box, no error for the window, one line
    // in the log and the reason for the state field.
    QVERIFY(board.ui.dialogs.isEmpty());
    QCOMPARE(errors.count(), 0);
    QCOMPARE(log.messages(QtWarningMsg).filter(QStringLiteral("did not identify itself")).size(), 1);
    QVERIFY(log.messages(QtWarningMsg).filter(QStringLiteral("Unhandled")).isEmpty());
    QVERIFY2(board.controller->identificationProblem().startsWith(
                 QStringLiteral("The board did not identify itself: \"$458\"")),
             qPrintable(board.controller->identificationProblem()));

    // Nothing of a program, a macro, a jog or a setting reaches it.
    board.controller->send(QStringLiteral("$J=G91X10F100"));
    board.controller->sendLines(QStringLiteral("G1X10F100\nM3S1000"), command::TCommandContext());
    board.controller->config()->setValue(110, 100.0);
    board.controller->requestParserState();
    QVERIFY(board.waitPolls(5));
    QCOMPARE(board.fake.receivedCommands(), received);
    QCOMPARE(board.fake.setting(110), QStringLiteral("500.000000"));
    QCOMPARE(sessions.count(), 0);
    QVERIFY(!board.controller->session());
    QVERIFY(board.controller->connection()->isConnected()); // the link stays, polled
}

void TestOpenSequence::failedConfigReadStillMakesTheSession()
{
    Board board;
    board.fake.failCommands(3, 1, QStringLiteral("^\\$\\$$"));
    QSignalSpy reading(board.controller.get(), &Controller::readingConfigChanged);
    const QString before = board.controller->config()->value(110);
    QVERIFY(before != board.fake.setting(110));
    QVERIFY(board.openTcp());
    QCOMPARE(board.count(QStringLiteral("$$")), 1); // an error reply is not retried
    QTRY_COMPARE_WITH_TIMEOUT(reading.count(), 2, longWait);
    QCOMPARE(board.controller->config()->value(110), before); // nothing was read
}

void TestOpenSequence::changeDuringReadIsNotOverwritten()
{
    Board board;
    QVERIFY(board.openTcp());
    QTRY_VERIFY_WITH_TIMEOUT(!board.controller->isReadingConfig(), longWait);
    config::Config *configuration = board.controller->config();
    board.fake.setSetting(111, QStringLiteral("600.000000"));
    board.fake.holdReplies(1, QStringLiteral("^\\$\\$$"));
    QSignalSpy reading(board.controller.get(), &Controller::readingConfigChanged);
    bool answered = false;
    QObject guard;
    board.controller->readConfig([&](config::Config *read) { answered = read != nullptr; }, &guard);
    QVERIFY(board.controller->isReadingConfig());
    QTRY_COMPARE_WITH_TIMEOUT(board.count(QStringLiteral("$$")), 2, longWait);

    // The change goes to the board behind the "$$" whose answer holds the old value.
    testsupport::MessageCapture log;
    QVERIFY(configuration->setValue(110, 777.0));
    QVERIFY(log.contains(QStringLiteral("Config changed while reading")));
    QTRY_VERIFY_WITH_TIMEOUT(board.count(QStringLiteral("$110=777.000000")) == 1, longWait);
    QVERIFY(board.fake.isHolding());
    board.fake.release();
    QTRY_VERIFY_WITH_TIMEOUT(!board.controller->isReadingConfig(), longWait);
    QVERIFY(answered);
    QCOMPARE(configuration->value(110), QStringLiteral("777.000000"));
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.setting(110), QStringLiteral("777.000000"), longWait);
    QCOMPARE(board.fake.receivedCommands().mid(4), (QStringList{"$$", "$110=777.000000"}));
    // Other keys did take the board's values.
    QCOMPARE(configuration->value(111), QStringLiteral("600.000000"));
}

void TestOpenSequence::readRequestsDuringReadShareTheNextRead()
{
    Board board;
    QVERIFY(board.openTcp());
    QTRY_VERIFY_WITH_TIMEOUT(!board.controller->isReadingConfig(), longWait);
    board.fake.setSetting(111, QStringLiteral("600.000000"));
    board.fake.holdReplies(2, QStringLiteral("^\\$\\$$"));
    QStringList calls;
    QObject guard;
    auto callback = [&](const QString &name) {
        return [&calls, name](config::Config *read) {
            calls << name + (read ? QLatin1Char(':') + read->value(111) : QStringLiteral(":null"));
        };
    };
    QSignalSpy reading(board.controller.get(), &Controller::readingConfigChanged);
    board.controller->readConfig(callback(QStringLiteral("a")), &guard);
    board.controller->readConfig(callback(QStringLiteral("b")), &guard);
    board.controller->readConfig(callback(QStringLiteral("c")), &guard);
    board.controller->readConfig(callback(QStringLiteral("unguarded")), nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(board.fake.isHolding(), longWait);
    board.fake.release();
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 1, longWait);
    QTRY_VERIFY_WITH_TIMEOUT(board.fake.isHolding(), longWait);
    board.fake.setSetting(111, QStringLiteral("700.000000")); // seen by the second read only
    board.fake.release();
    QTRY_COMPARE_WITH_TIMEOUT(calls.size(), 3, longWait);
    QTRY_VERIFY_WITH_TIMEOUT(!board.controller->isReadingConfig(), longWait);
    QCOMPARE(calls, (QStringList{"a:600.000000", "b:700.000000", "c:700.000000"}));
    QCOMPARE(board.count(QStringLiteral("$$")), 3); // the open sequence's and two
    QCOMPARE(reading.count(), 2);                    // one reading state for both reads
    QCOMPARE(board.controller->config()->value(111), QStringLiteral("700.000000"));
}

void TestOpenSequence::readImpossibleOrLinkLost()
{
    Board board;
    QStringList calls;
    QObject guard;
    auto record = [&](const QString &name) {
        return [&calls, name](config::Config *read) { calls << name + (read ? ":config" : ":null"); };
    };
    // No link: answered at once.
    board.controller->readConfig(record(QStringLiteral("early")), &guard);
    QCOMPARE(calls, QStringList{"early:null"});

    QVERIFY(board.openTcp());
    QTRY_VERIFY_WITH_TIMEOUT(!board.controller->isReadingConfig(), longWait);
    board.fake.dropReplies(1, QStringLiteral("^\\$\\$$"));
    QSignalSpy reading(board.controller.get(), &Controller::readingConfigChanged);
    board.controller->readConfig(record(QStringLiteral("running")), &guard);
    board.controller->readConfig(record(QStringLiteral("waiting")), &guard);
    {
        QObject shortLived;
        board.controller->readConfig(record(QStringLiteral("gone")), &shortLived);
    }
    board.fake.closeLink();
    QTRY_VERIFY_WITH_TIMEOUT(calls.contains(QStringLiteral("waiting:null")), longWait);
    QTRY_VERIFY_WITH_TIMEOUT(calls.contains(QStringLiteral("running:null")), longWait);
    QVERIFY(!calls.join(QLatin1Char(' ')).contains(QStringLiteral("gone")));
    QCOMPARE(reading.last().at(0).toBool(), false);
    QVERIFY(!board.controller->isReadingConfig());
}

void TestOpenSequence::resetDuringIdentificationStartsAfresh()
{
    Board board;
    board.fake.setStateAfterReset(QStringLiteral("Door:0"));
    QSignalSpy sessions(board.controller.get(), &Controller::newSession);
    QVERIFY(board.openTcp(false));
    QTRY_VERIFY_WITH_TIMEOUT(board.controller->cncStatus()->isValid(), longWait);
    board.fake.setStateAfterReset(QStringLiteral("Idle"));
    board.controller->reset();
    QVERIFY(sessions.wait(longWait));
    QVERIFY(board.waitPolls(5));
    QCOMPARE(sessions.count(), 1);
    QCOMPARE(board.fake.receivedCommands(), (QStringList{"$458", "$459", "$I", "$$"}));

    // A reset deletes the session at once.
    QPointer<ControllerSession> session = board.controller->session();
    board.controller->reset();
    QVERIFY(session.isNull());
    QVERIFY(!board.controller->cncInfo()->isInitialized());
    QVERIFY(sessions.wait(longWait));
    QVERIFY(board.controller->session());
}

// A run streams and the board resets on its own (a watchdog, its supply, its
// button): none of the lines handed on before its banner reaches the fresh
// board, which would run them in its reset modes and offsets; the
// identification goes first, and waits while the board reports it moves.
void TestOpenSequence::boardThatResetsItselfInARunGetsItsHandshakeFirst()
{
    Board board;
    IdentificationTimings timings = board.controller->identificationTimings();
    timings.retryDelayMs = 10;
    board.controller->setIdentificationTimings(timings);
    QVERIFY(board.openReady());
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("G1X%1Y%1F1000").arg(i % 100);
    // The board stops answering at the fifth line: the rest fills its buffer
    // and waits in the program, handed on to the link.
    board.fake.holdReplies(1, QStringLiteral("^G1X4Y4F1000$"));
    QSharedPointer<StringExecutor> run = board.stringExecutor(lines);
    QSignalSpy done(run->executableSignals(), &ExecutableSignals::done);
    // As the window's run ends at a reset; it lives while it runs.
    const QWeakPointer<StringExecutor> running = run;
    QObject::connect(board.controller.get(), &Controller::reseting, run.data(), [running]() {
        if (const QSharedPointer<StringExecutor> r = running.toStrongRef())
            r->abort(true);
    });
    run->start(board.newContext());
    run.reset();
    QVERIFY(testsupport::ControllerBoard::waitFor([&board]() { return board.fake.isHolding(); }));
    QVERIFY(testsupport::ControllerBoard::waitFor(
        [&board]() { return board.queue()->sentCount() + board.queue()->pendingCount() > 40; }));
    // What the link wrote before has arrived.
    QVERIFY(board.waitPolls());
    QCOMPARE(board.fake.bufferFree() < 20, true);
    QSignalSpy sessions(board.controller.get(), &Controller::newSession);
    board.fake.setStateAfterReset(QStringLiteral("Run"));
    board.fake.clearRecord();
    board.fake.resetItself();
    // The fresh board still reports that it moves: nothing is asked yet.
    QVERIFY(board.waitPolls(5));
    QCOMPARE(board.fake.receivedCommands(), QStringList());
    QVERIFY(testsupport::ControllerBoard::waitFor([&done]() { return !done.isEmpty(); }));
    board.fake.setState(QStringLiteral("Idle"));
    QVERIFY(sessions.wait(longWait));
    QCOMPARE(board.fake.receivedCommands().mid(0, 4), (QStringList{"$458", "$459", "$I", "$$"}));
    QVERIFY(board.waitPolls(5));
    QCOMPARE(board.fake.receivedCommands().filter(QStringLiteral("G1")), QStringList());
    QCOMPARE(board.queue()->sentCount(), 0);
    QVERIFY(board.fake.bufferUsed() == 0);
}

// The board answers the identification that it is not idle ("error:8"):
// it is asked again once the retry delay is over, however often it says
// so, and no failure is counted.
void TestOpenSequence::busyBoardIsAskedAgainNotGivenUp()
{
    Board board;
    IdentificationTimings timings = board.controller->identificationTimings();
    timings.retryDelayMs = 10;
    timings.maxRetries = 0;
    board.controller->setIdentificationTimings(timings);
    board.fake.failCommands(8, 3, QStringLiteral("^\\$45[89]$"));
    QSignalSpy sessions(board.controller.get(), &Controller::newSession);
    testsupport::MessageCapture log;
    QVERIFY(board.openTcp(true, longWait));
    QCOMPARE(sessions.count(), 1);
    QVERIFY(board.controller->cncInfo()->isInitialized());
    // Three times busy, then answered.
    QCOMPARE(board.count(QStringLiteral("$458")), 4);
    QVERIFY(board.controller->identificationProblem().isEmpty());
    QVERIFY(!log.contains(QStringLiteral("given up")));
}

QCNC_TEST(TestOpenSequence)
#include "TestOpenSequence.moc"
