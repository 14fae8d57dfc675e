#include "controller/CncGrblParams.h"
#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/CncStatus.h"
#include "controller/CommandCategory.h"
#include "controller/Controller.h"
#include "controller/connection/LinkFlow.h"
#include "controller/CoordinateSystem.h"
#include "controller/MainResponseHandler.h"
#include "controller/SendQueue.h"
#include "controller/config/Config.h"
#include "controller/connection/Connection.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace controller;
using command::TCommand;
using testsupport::ControllerBoard;

namespace {

constexpr int longWait = 15000;

// Waits until every line the board sent before now has been handled: the
// board sends a hold report and the status shows it.
bool handledSoFar(ControllerBoard &board)
{
    board.fake.sendLine(QStringLiteral("<Hold:0|MPos:0.000,0.000,0.000,0.000>"));
    return QTest::qWaitFor([&]() { return board.controller->cncStatus()->isHoldComplete(); }, longWait);
}

int countOf(const QByteArray &bytes, char c)
{
    return bytes.count(c);
}

} // namespace

// The controller object against the fake board: the reset at the opening,
// the status poll, the lines nobody claims, resets of both kinds, lost
// links, configuration changes written back and the "$G"/"$#" requests.
class TestController : public QObject
{
    Q_OBJECT
private slots:
    void transport_data();
    void openResetsFirstAndPollsOnlyAfterTheBanner_data() { transport_data(); }
    void openResetsFirstAndPollsOnlyAfterTheBanner();
    void pollLeavesAtMostTenUnanswered();
    void linesNobodyClaims_data();
    void linesNobodyClaims();
    void bannersLeadToOneSpontaneousReset();
    void programResetWaitsForTheBanner();
    void killedPeerIsReopenedAndTheStateCleared_data() { transport_data(); }
    void killedPeerIsReopenedAndTheStateCleared();
    void silentResetTellsTheUserAndReopens();
    void configChangesAreWrittenBackOneTaggedLineEach();
    void settingAnswersDecideWhatTheModelKnows_data();
    void settingAnswersDecideWhatTheModelKnows();
    void failedReadLeavesEverySettingUnknown();
    void toolModeChangeDropsParserStateRequests();
    void pendantControlIsNotConnected();
    void requestsUpdateParserStateAndToolTable();
    void unidentifiedBoardIsSentNothing();
};

void TestController::transport_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("tcp") << false;
    QTest::newRow("pseudo-terminal") << true;
}

void TestController::openResetsFirstAndPollsOnlyAfterTheBanner()
{
    QFETCH(bool, serial);
    ControllerBoard board;
    board.controller->setStatusInterval(20);
    const QString banner = board.fake.banner();
    board.fake.setBanner(QString()); // the board restarts, but says nothing yet
    QSignalSpy opened(board.controller->connection(), &connection::Connection::opened);
    QSignalSpy reseted(board.controller.get(), &Controller::reseted);
    QVERIFY(serial ? board.connectPty() : board.connectTcp());
    QVERIFY(opened.wait(longWait));
    QTRY_VERIFY_WITH_TIMEOUT(!board.fake.receivedBytes().isEmpty(), longWait);
    QCOMPARE(board.fake.receivedBytes().at(0), char(0x18));
    QTest::qWait(5 * board.controller->statusInterval()); // five poll intervals
    QCOMPARE(board.fake.statusRequests(), 0);
    QCOMPARE(board.fake.receivedBytes(), QByteArray(1, char(0x18)));
    QCOMPARE(reseted.count(), 0);

    board.fake.setBanner(banner);
    board.fake.sendBanner();
    QVERIFY(reseted.wait(longWait));
    QCOMPARE(reseted.at(0).at(0).toBool(), false);
    QTRY_VERIFY_WITH_TIMEOUT(board.fake.statusRequests() > 0, longWait);
    QTRY_VERIFY_WITH_TIMEOUT(board.controller->isReady(), longWait);
    QCOMPARE(board.fake.receivedBytes().at(0), char(0x18));
}

void TestController::pollLeavesAtMostTenUnanswered()
{
    ControllerBoard board;
    board.controller->setStatusInterval(10);
    // The program's own cap, not the one the fixture lifts.
    board.controller->connection()->setMaxUnansweredPolls(controller::connection::LinkFlow::maxUnansweredPolls);
    board.fake.setStatusSilent(true);
    QVERIFY(board.openTcp(false));
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.statusRequests(), 10, longWait);
    QTest::qWait(10 * board.controller->statusInterval()); // ten more ticks
    QCOMPARE(board.fake.statusRequests(), 10);

    // A report, even one that says nothing readable, counts as the answer.
    board.fake.sendLine(QStringLiteral("<"));
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.statusRequests(), 20, longWait);
    QTest::qWait(10 * board.controller->statusInterval());
    QCOMPARE(board.fake.statusRequests(), 20);

    // So does a reset.
    board.controller->reset();
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.statusRequests(), 30, longWait);
    QCOMPARE(countOf(board.fake.realTimeBytes(), 0x18), 2);
}

void TestController::linesNobodyClaims_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("floating");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("errorType");
    QTest::addColumn<bool>("unhandled");

    QTest::newRow("hard limit") << "ALARM: Hard limit" << true << -1 << 0 << false;
    QTest::newRow("soft limit") << "ALARM: Soft limit" << true << -1 << 0 << false;
    QTest::newRow("unlock hint") << "[MSG:'$H'|'$X' to unlock]" << true << -1 << 0 << false;
    QTest::newRow("door") << "[MSG:Check Door]" << true << -1 << 0 << false;
    QTest::newRow("door, other case") << "[MSG:check door]" << false << -1 << 0 << true;
    QTest::newRow("door, the text alone") << "Check Door" << true << -1 << 0 << false;
    QTest::newRow("numbered alarm") << "ALARM:1" << false << 1 << 1 << true;
    QTest::newRow("numbered alarm with limit text") << "ALARM:2 ALARM: Soft limit" << true << 2 << 1 << false;
    QTest::newRow("error without tag") << "error:20" << false << 20 << 0 << true;
    QTest::newRow("message") << "[MSG:Caution: Unlocked]" << false << -1 << 0 << true;
}

void TestController::linesNobodyClaims()
{
    QFETCH(QString, line);
    QFETCH(bool, floating);
    QFETCH(int, errorCode);
    QFETCH(int, errorType);
    QFETCH(bool, unhandled);

    ControllerBoard board;
    QVERIFY(board.openTcp());
    // No status report of the poll comes between the line and the hold report behind it.
    board.fake.setStatusSilent(true);
    QSignalSpy floatingSpy(board.controller.get(), &Controller::floatingResponse);
    QSignalSpy errorSpy(board.controller.get(), &Controller::responseError);
    testsupport::MessageCapture log;
    board.fake.sendLine(line);
    QVERIFY(handledSoFar(board));

    QCOMPARE(floatingSpy.count(), floating ? 1 : 0);
    if (floating)
        QCOMPARE(floatingSpy.at(0).at(0).toString(), line);
    QCOMPARE(errorSpy.count(), errorCode >= 0 ? 1 : 0);
    if (errorCode >= 0) {
        const auto error = errorSpy.at(0).at(0).value<error::Error>();
        QCOMPARE(error.code(), errorCode);
        QCOMPARE(error::CommandCategory::errorType(error), errorType);
    }
    QCOMPARE(log.contains(QStringLiteral("Unhandled non floating response")), unhandled);
}

void TestController::bannersLeadToOneSpontaneousReset()
{
    ControllerBoard board;
    QVERIFY(board.openTcp());
    testsupport::SignalRecorder order;
    QSignalSpy reseting(board.controller.get(), &Controller::reseting);
    QSignalSpy reseted(board.controller.get(), &Controller::reseted);
    connect(board.controller.get(), &Controller::reseting, &order,
            [&](bool spontaneous) { order.note(QStringLiteral("reseting %1").arg(spontaneous)); });
    connect(board.controller.get(), &Controller::reseted, &order,
            [&](bool spontaneous) { order.note(QStringLiteral("reseted %1").arg(spontaneous)); });

    // Banners are not consumed, and several waiting ones are handled once.
    MainResponseHandler *dispatcher = board.controller->responseHandler();
    QVERIFY(!dispatcher->handleResponseLine(board.fake.banner()));
    QVERIFY(!dispatcher->handleResponseLine(QStringLiteral("DRAVLIN 4.4.40 ready")));
    QCOMPARE(reseting.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(reseted.count(), 1, longWait);
    testsupport::drainPostedEvents();
    QCOMPARE(order.events(), (QStringList{"reseting 1", "reseted 1"}));

    // The board restarting by itself on the wire: the same, and no reset byte is sent.
    const int resetBytes = countOf(board.fake.realTimeBytes(), 0x18);
    board.fake.sendBanner();
    QTRY_COMPARE_WITH_TIMEOUT(reseted.count(), 2, longWait);
    QCOMPARE(reseting.count(), 2);
    QVERIFY(reseting.at(1).at(0).toBool());
    QCOMPARE(countOf(board.fake.realTimeBytes(), 0x18), resetBytes);
}

void TestController::programResetWaitsForTheBanner()
{
    ControllerBoard board;
    QVERIFY(board.openTcp());
    QSignalSpy reseting(board.controller.get(), &Controller::reseting);
    QSignalSpy reseted(board.controller.get(), &Controller::reseted);
    const QString banner = board.fake.banner();
    board.fake.setBanner(QString());
    board.controller->reset();
    QCOMPARE(reseting.count(), 1);
    QCOMPARE(reseting.at(0).at(0).toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(countOf(board.fake.realTimeBytes(), 0x18), 2, longWait);
    testsupport::drainPostedEvents();
    QCOMPARE(reseted.count(), 0);

    // The banner goes to the reset command: no spontaneous reset follows it.
    board.fake.setBanner(banner);
    board.fake.sendBanner();
    QVERIFY(reseted.wait(longWait));
    QCOMPARE(reseted.at(0).at(0).toBool(), false);
    testsupport::drainPostedEvents();
    QVERIFY(board.waitPolls()); // the banner's line has been handled long since
    QCOMPARE(reseting.count(), 1);
    QCOMPARE(reseted.count(), 1);
}

void TestController::killedPeerIsReopenedAndTheStateCleared()
{
    QFETCH(bool, serial);
    testsupport::TempDir dir;
    const QString linkPath = dir.filePath(QStringLiteral("ttyFAKE"));
    ControllerBoard board;
    QVERIFY(serial ? board.openPty(linkPath) : board.openTcp());
    QTRY_VERIFY_WITH_TIMEOUT(board.controller->isReady(), longWait);
    QVERIFY(board.controller->session());
    QVERIFY(board.controller->cncInfo()->isInitialized());

    board.link()->setReopenDelay(100);
    QSignalSpy closed(board.controller->connection(), &connection::Connection::closed);
    QSignalSpy opened(board.controller->connection(), &connection::Connection::opened);
    board.fake.clearRecord();
    // The delay counts from the moment the loss is seen, which is before the
    // close is reported (that is posted): the clock starts with the loss.
    QElapsedTimer sinceClosed;
    sinceClosed.start();
    board.fake.closeLink();
    QVERIFY(closed.wait(longWait));
    QVERIFY(!board.controller->cncStatus()->isValid());
    QVERIFY(!board.controller->isReady());
    QVERIFY(board.controller->queue()->isBlocked());
    QVERIFY(!board.controller->session());
    QVERIFY(!board.controller->cncInfo()->isInitialized());
    if (serial)
        QVERIFY(board.fake.openPty(linkPath));

    QVERIFY(opened.wait(longWait));
    QVERIFY2(sinceClosed.elapsed() >= 90, qPrintable(QString::number(sinceClosed.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!board.fake.receivedBytes().isEmpty(), longWait);
    QCOMPARE(board.fake.receivedBytes().at(0), char(0x18));
    QTRY_VERIFY_WITH_TIMEOUT(board.controller->isReady(), longWait);
    QTRY_VERIFY_WITH_TIMEOUT(board.controller->session(), longWait);
}

void TestController::silentResetTellsTheUserAndReopens()
{
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    provider.userInterfaceObject = &ui;
    ControllerBoard board;
    board.controller->setResetTimeout(200);
    const QString banner = board.fake.banner();
    board.fake.setBanner(QString());
    int clients = 0;
    connect(&board.fake, &testsupport::FakeController::clientConnected, &board.fake, [&]() { ++clients; });
    QSignalSpy reseted(board.controller.get(), &Controller::reseted);
    testsupport::MessageCapture log;
    QVERIFY(board.connectTcp());

    // The reset waits for the banner; then the user is told and the link opened again.
    QSignalSpy told(&ui, &testsupport::RecordingUserInterface::dialogCreated);
    QVERIFY(told.wait(longWait));
    QCOMPARE(ui.dialogs.size(), 1);
    QCOMPARE(ui.dialogs.at(0).type, int(ADialog::Critical));
    QVERIFY2(ui.dialogs.at(0).text.contains(QStringLiteral("does not answer")), qPrintable(ui.texts()));
    // Opened again and reset again (and again, while the board stays silent).
    QTRY_VERIFY_WITH_TIMEOUT(clients >= 2, longWait);
    QTRY_VERIFY_WITH_TIMEOUT(countOf(board.fake.realTimeBytes(), 0x18) >= 2, longWait);
    QVERIFY(log.contains(QStringLiteral("The link to the controller is opened again")));

    // Once the board answers, the open sequence goes on.
    board.fake.setBanner(banner);
    board.fake.sendBanner();
    QVERIFY(reseted.wait(longWait));
    QCOMPARE(ui.dialogs.size(), 1);
}

void TestController::configChangesAreWrittenBackOneTaggedLineEach()
{
    ControllerBoard board;
    QVERIFY(board.openTcp());
    config::Config *configuration = board.controller->config();
    board.fake.clearRecord();
    {
        config::ConfigChangeScope scope(*configuration);
        configuration->setValue(110, 5000.0);
        configuration->setValue(20, 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.setting(110), QStringLiteral("5000.000000"), longWait);
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.setting(20), QStringLiteral("1"), longWait);
    QCOMPARE(board.fake.receivedCommands(), (QStringList{"$20=1", "$110=5000.000000"}));
    for (const QByteArray &line : board.fake.receivedLines())
        QVERIFY2(testsupport::FakeFirmware::tagOf(line) >= 0, line.constData());

    // What the board itself reported is not written back.
    config::Config fromBoard(true, nullptr, {{110, QStringLiteral("1234.000000")}});
    configuration->merge(fromBoard, true);
    QCOMPARE(configuration->value(110), QStringLiteral("1234.000000"));
    TCommand marker = board.controller->send(QStringLiteral("G4P0"));
    QTRY_VERIFY_WITH_TIMEOUT(marker->isOk(), longWait);
    QCOMPARE(board.fake.receivedCommands(), (QStringList{"$20=1", "$110=5000.000000", "G4P0"}));
}

void TestController::settingAnswersDecideWhatTheModelKnows_data()
{
    // The board holds $130=1010; a write of 50 goes to it, as a line of its
    // own (the console, the properties dialog, a macro) or through the model
    // (which holds the new value before the board has answered).
    QTest::addColumn<bool>("throughModel");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("known");
    QTest::newRow("line, ok: the model takes it at once") << false << false << "50.000000" << true;
    QTest::newRow("line, refused: the board's value stays") << false << true << "1010.000000" << true;
    QTest::newRow("model, ok") << true << false << "50.000000" << true;
    // The board kept the value the model knew it had: it is the model's again.
    QTest::newRow("model, refused: the board's value comes back") << true << true << "1010.000000" << true;
}

void TestController::settingAnswersDecideWhatTheModelKnows()
{
    QFETCH(bool, throughModel);
    QFETCH(bool, refused);
    QFETCH(QString, value);
    QFETCH(bool, known);
    ControllerBoard board;
    board.fake.setSetting(130, QStringLiteral("1010.000000"));
    QVERIFY(board.openReady());
    config::Config *model = board.controller->config();
    QVERIFY(model->isKnown(130));
    QCOMPARE(model->value(130), QStringLiteral("1010.000000"));
    if (refused)
        board.fake.failCommands(3, 1, QStringLiteral("^\\$130="));
    // The model learns of the answer before anyone else hears of it.
    bool seenOnAnswer = false;
    TCommand write;
    const auto watch = [&](const TCommand &command) {
        write = command;
        QObject::connect(command.data(), &command::Command::receivedResponse, &board.fake,
                         [&, model]() { seenOnAnswer = model->value(130) == value && model->isKnown(130) == known; });
    };
    QObject receiver;
    if (throughModel) {
        QObject::connect(board.controller->queue()->events(), &QueueEvents::commandSent, &receiver, watch);
        model->setValue(130, 50.0);
        QVERIFY(ControllerBoard::waitFor([&]() { return !write.isNull(); }));
    } else {
        watch(board.controller->send(QStringLiteral("$130=50.000000")));
    }
    QVERIFY(ControllerBoard::waitFor([&]() { return !write->responses().isEmpty(); }));
    QCOMPARE(board.fake.receivedCommands(), QStringList{"$130=50.000000"});
    QCOMPARE(board.fake.setting(130), refused ? QStringLiteral("1010.000000") : QStringLiteral("50.000000"));
    QCOMPARE(model->value(130), value);
    QCOMPARE(model->isKnown(130), known);
    QVERIFY(seenOnAnswer);
    // Nothing is written back: the board's word is taken, not repeated.
    QVERIFY(board.waitPolls());
    QCOMPARE(board.fake.receivedCommands(), QStringList{"$130=50.000000"});
}

void TestController::failedReadLeavesEverySettingUnknown()
{
    ControllerBoard board;
    QVERIFY(board.openReady());
    config::Config *model = board.controller->config();
    QVERIFY(model->areKnown({23, 32, 110, 130}));
    // Each attempt of the read is lost; the time-out is short, the board
    // never answers.
    ConfigReadTimings timings;
    timings.commandTimeoutMs = 1;
    timings.retryDelayMs = 1;
    board.controller->setConfigReadTimings(timings);
    board.fake.dropReplies(timings.maxRetries + 1, QStringLiteral("^\\$\\$$"));
    bool ended = false;
    config::Config *read = model;
    QObject guard;
    board.controller->readConfig([&](config::Config *c) { ended = true; read = c; }, &guard);
    QVERIFY(ControllerBoard::waitFor([&]() { return ended; }));
    QVERIFY(!read);
    QVERIFY(ControllerBoard::waitFor([&]() {
        return board.fake.receivedCommands().count(QStringLiteral("$$")) == timings.maxRetries + 1;
    }));
    QVERIFY(!model->isKnown(130));
    QVERIFY(!model->isKnown(23));
    QCOMPARE(model->value(130), QStringLiteral("200.000000")); // kept, for display only

    // A setting the board confirms is known again; a read that succeeds
    // makes all it brings known. This read waits for the board as the tests
    // do: a millisecond would race the answer's way back over the link.
    testsupport::waitForAnswersAsTestsWait(*board.controller);
    board.controller->send(QStringLiteral("$131=300.000000"));
    QVERIFY(ControllerBoard::waitFor([&]() { return model->isKnown(131); }));
    QVERIFY(!model->isKnown(130));
    ended = false;
    board.controller->readConfig([&](config::Config *c) { ended = true; read = c; }, &guard);
    QVERIFY(ControllerBoard::waitFor([&]() { return ended; }));
    QVERIFY(read);
    QVERIFY(model->areKnown({23, 32, 110, 130, 131}));

    // A restore of the board's defaults leaves nothing known.
    board.fake.setReply(QStringLiteral("^\\$RST="), {QStringLiteral("ok")});
    const TCommand restore = board.controller->send(QStringLiteral("$RST=$"));
    QVERIFY(ControllerBoard::waitFor([&]() { return restore->isOk(); }));
    QVERIFY(!model->isKnown(130));
    QVERIFY(!model->isKnown(23));
}

void TestController::toolModeChangeDropsParserStateRequests()
{
    ControllerBoard board;
    QVERIFY(board.openTcp());
    board.fake.holdReplies(1, QStringLiteral("^\\$G$"));
    TCommand request = board.controller->requestParserState();
    QVERIFY(ControllerBoard::waitFor([&]() { return request->isSent(); }));
    QSignalSpy released(request.data(), &command::Command::done);
    request.reset();
    board.controller->config()->setToolMode(Tool::Laser);
    QCOMPARE(released.count(), 1); // dropped from the queue and let go
    for (const TCommand &c : board.controller->queue()->sentCommands())
        QVERIFY(c->text() != QLatin1String("$G"));
    QTRY_VERIFY_WITH_TIMEOUT(board.fake.isHolding(), longWait);
    board.fake.release(); // the setting waits behind the held "$G" at the board
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.setting(32), QStringLiteral("1"), longWait);
}

void TestController::pendantControlIsNotConnected()
{
    ControllerBoard board;
    QVERIFY(board.openTcp());
    QTRY_VERIFY_WITH_TIMEOUT(board.controller->isReady(), longWait);
    board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(!board.controller->isConnected(), longWait);
    QVERIFY(board.controller->connection()->isConnected());
    QVERIFY(!board.controller->isReady());
    board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("0"));
    QTRY_VERIFY_WITH_TIMEOUT(board.controller->isReady(), longWait);
}

void TestController::requestsUpdateParserStateAndToolTable()
{
    ControllerBoard board;
    QVERIFY(board.openTcp());
    board.fake.setParserState(QStringLiteral("[GC:G0 G55 G17 G21 G90 G94 M5 M9 T3 F500 S1000]"));
    TCommand parser = board.controller->requestParserState();
    QTRY_VERIFY_WITH_TIMEOUT(parser->isOk(), longWait);
    QCOMPARE(board.controller->cncParserState()->coordSystem(), QStringLiteral("G55"));
    QCOMPARE(board.controller->cncParserState()->tool(), 3);
    // The selection followed without a command back to the board.
    QCOMPARE(board.controller->coordinateSystem()->current(), CoordinateSystem::G55);
    QVERIFY(!board.fake.receivedCommands().contains(QStringLiteral("G55")));

    TCommand params = board.controller->requestGrblParams();
    QTRY_VERIFY_WITH_TIMEOUT(params->isOk(), longWait);
    QCOMPARE(board.controller->cncGrblParams()->count(), 1);
}

void TestController::unidentifiedBoardIsSentNothing()
{
    ControllerBoard board;
    // The board refuses the first question of the identification, which ends there.
    board.fake.failCommands(3, 1, QStringLiteral("^\\$458$"));
    QSignalSpy sessions(board.controller.get(), &Controller::newSession);
    QVERIFY(board.openTcp(false));
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.receivedCommands(), QStringList{"$458"}, longWait);
    QTRY_VERIFY_WITH_TIMEOUT(board.controller->queue()->sentCommands().isEmpty(), longWait);
    testsupport::MessageCapture log;
    TCommand jog = board.controller->send(QStringLiteral("$J=G91X10F100"));
    TCommand program = board.controller->send(QStringLiteral("G1X10F100"));
    board.controller->config()->setValue(110, 100.0);
    QVERIFY(!jog->isSent());
    QVERIFY(!program->isSent());
    QVERIFY(log.contains(QStringLiteral("Command refused, the controller is not identified: $J=G91X10F100")));
    QTRY_VERIFY_WITH_TIMEOUT(board.fake.statusRequests() > 3, longWait); // the link is alive
    QCOMPARE(board.fake.receivedCommands(), QStringList{"$458"});
    QCOMPARE(sessions.count(), 0);
    QVERIFY(!board.controller->session());

    // A reset (or a new link) is a new chance.
    board.controller->reset();
    QVERIFY(sessions.wait(longWait));
    const TCommand line = board.controller->send(QStringLiteral("G1X10F100"));
    QVERIFY(ControllerBoard::waitFor([&]() { return line->isSent(); }));
}

QCNC_TEST(TestController)
#include "TestController.moc"
