/*
 * Runs a whole controller against the fake board: commands pass through the queue to the TCP link,
 * and the replies come back through the response handler to the command they belong to. The
 * configuration read and the Bluetooth query build an object from their reply lines. The reset
 * instead puts itself first among the response handlers and takes the lines until a banner, a
 * time-out or its release ends it. Ordinary writes finish later on the event loop, so the cases
 * wait for a state rather than read it right after sending.
 */
#include "controller/BluetoothInfo.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/MainResponseHandler.h"
#include "controller/SendQueue.h"
#include "controller/command/BluetoothCommand.h"
#include "controller/command/ConfigCommand.h"
#include "controller/command/ResetCommand.h"
#include "controller/config/Config.h"
#include "controller/connection/Connection.h"
#include "tests/support/CommandReplies.h"
#include "tests/support/EventDrain.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace controller;
using command::BluetoothCommand;
using command::Command;
using command::ConfigCommand;
using command::InternalContext;
using command::ResetCommand;
using command::TCommand;
using command::TCommandContext;
using testsupport::taggedReply;

namespace {

// The controller with its link open to the fake board over TCP, the board
// identified and its configuration read.
struct Board : testsupport::ControllerBoard
{
    // Settling is tried only if the link opened. A case has to see true here before it relies on
    // the board.
    bool open() { return openTcp() && settle(); }
    SendQueue *queue() const { return controller->queue(); }
};

} // namespace

// The command sender and the three commands with a behaviour of their own:
// "$$", "$BT" and the reset.
class TestCommandSender : public QObject
{
    Q_OBJECT
private slots:
    void sendLinesSplitsAndKeepsTheContext();
    void sendFormsAndRefusals();
    void configurationRead();
    void configurationReadAnsweredWithError();
    void bluetoothQueryMasksThePin();
    void resetTakesEveryLineUntilTheBanner();
    void resetWithoutBannerReportsADeadLink();
    void resetReleasedEarlyLeavesTheDispatcher();
    void controllerOffersStatusAndQueue();
};

void TestCommandSender::sendLinesSplitsAndKeepsTheContext()
{
    Board board;
    QVERIFY(board.open());
    auto context = SharedPtrDelayedDelete::create<InternalContext>();
    QList<TCommand> sent;
    QObject::connect(board.queue()->events(), &QueueEvents::commandSent, board.queue(),
                     [&](const TCommand &c) { sent << c; });
    // Empty pieces are dropped: the double and the closing line break add nothing, and exactly two
    // commands come out. An empty Command would otherwise go out as a bare carriage return.
    board.controller->sendLines(QStringLiteral("g21\n\nG90\n"), context);
    // Sent once the link wrote them.
    QTRY_COMPARE_WITH_TIMEOUT(sent.size(), 2, 10000);
    QCOMPARE(sent.at(0)->text(), QString("G21"));
    QCOMPARE(sent.at(1)->text(), QString("G90"));
    QCOMPARE(sent.at(0)->context(), TCommandContext(context));
    QCOMPARE(sent.at(1)->context(), TCommandContext(context));
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.receivedCommands(), (QStringList{"G21", "G90"}), 10000);
    // Once the last command is answered, the first is too, as the replies come in the order of the
    // lines.
    QTRY_VERIFY_WITH_TIMEOUT(sent.at(1)->isOk(), 10000);

    // The context becomes empty once its commands are answered and let go.
    QVERIFY(!context->isEmpty());
    // The list holds the last references on the test's side. The queue may let go of its own a
    // little later, so the context is waited for.
    sent.clear();
    QTRY_VERIFY_WITH_TIMEOUT(context->isEmpty(), 10000);
}

void TestCommandSender::sendFormsAndRefusals()
{
    Board board;
    // Before the link opens the queue refuses; the command comes back unsent.
    TCommand early = board.controller->send(QStringLiteral("G0"));
    // Even a refused command comes back as an object and not as null, so a caller has to ask
    // isSent or isRefused. A plain text sent without a context is given the controller's
    // senderContext.
    QVERIFY(early);
    QVERIFY(!early->isSent());
    QCOMPARE(early->context(), TCommandContext(board.controller->senderContext()));

    QVERIFY(board.open());
    TCommand own = board.controller->send(QStringLiteral("$x"));
    QTRY_VERIFY_WITH_TIMEOUT(own->isSent(), 10000);
    TCommand made = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G4P0"), TCommandContext());
    // A command made by the caller is passed on as it is: the same object comes back.
    QCOMPARE(board.controller->send(made), made);
    QTRY_VERIFY_WITH_TIMEOUT(made->isSent(), 10000);

    // A setting write with a value of the wrong type never reaches the board.
    testsupport::MessageCapture log;
    // The comma makes "12,5" no decimal number. The refusal happens inside send, so the result and
    // the log entry can be checked without waiting.
    TCommand bad = board.controller->send(QStringLiteral("$110=12,5"));
    QVERIFY(!bad->isSent());
    QVERIFY(bad->isRefused());
    QVERIFY2(log.contains("a decimal number is expected"), qPrintable(log.all()));
    board.controller->sendAll({QStringLiteral("$110=1250.5"), QStringLiteral("$20=1")}, TCommandContext());
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.setting(110), QString("1250.5"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(board.fake.setting(20), QString("1"), 10000);
    // Checked only after the two later settings have arrived, because a line sent before them
    // would have reached the board by then.
    QVERIFY(!board.fake.receivedCommands().contains("$110=12,5"));
}

void TestCommandSender::configurationRead()
{
    Board board;
    QVERIFY(board.open());
    auto command = SharedPtrDelayedDelete::create<ConfigCommand>(TCommandContext());
    // There is no configuration object until the reading has been answered.
    QVERIFY(!command->config());
    QSignalSpy answered(command.data(), &Command::receivedResponse);
    bool configAtSignal = false;
    // The flag is set inside the handler to show that the object already exists when
    // receivedResponse is emitted. A listener may read it right there.
    QObject::connect(command.data(), &Command::receivedResponse, command.data(),
                     [&]() { configAtSignal = command->config() != nullptr; });
    board.controller->send(command);
    QVERIFY(answered.wait(10000));
    QVERIFY(configAtSignal);
    config::Config *config = command->config();
    QVERIFY(config);
    // The configuration is a child of the command and is deleted with it, so the pointer must not
    // be used after the command is released.
    QCOMPARE(config->parent(), command.data());
    QCOMPARE(config->count(), board.fake.settings().size());
    QCOMPARE(config->value(110), board.fake.setting(110));
    // One line for each setting, plus the closing "ok".
    QCOMPARE(command->responses().size(), board.fake.settings().size() + 1);
}

void TestCommandSender::configurationReadAnsweredWithError()
{
    Board board;
    QVERIFY(board.open());
    // The dollar signs are escaped because "$" alone means the end of the text in a regular
    // expression. The pattern matches the "$$" line and nothing longer.
    board.fake.failCommands(3, 1, QStringLiteral("^\\$\\$$"));
    auto command = SharedPtrDelayedDelete::create<ConfigCommand>(TCommandContext());
    QSignalSpy answered(command.data(), &Command::receivedResponse);
    board.controller->send(command);
    QVERIFY(answered.wait(10000));
    QVERIFY(command->isError());
    // After an error the object still exists but is empty. A null check cannot tell a failed
    // reading from a good one; isError can.
    QVERIFY(command->config());
    QCOMPARE(command->config()->count(), 0);
}

void TestCommandSender::bluetoothQueryMasksThePin()
{
    Board board;
    QVERIFY(board.open());
    // The name is given with a blank before the bracket, and the query is expected to return it
    // trimmed, as "Shop".
    board.fake.setBluetooth({"[BLUETOOTH: on]", "[NAME: Shop ]", "[PIN: 4711]", "[ERR CODE:0]"});
    auto command = SharedPtrDelayedDelete::create<BluetoothCommand>(TCommandContext());
    QVERIFY(!command->info());
    QSignalSpy answered(command.data(), &Command::receivedResponse);
    // Capturing starts before the query is sent, so the log covers the sending, the replies and
    // the queue dump further down.
    testsupport::MessageCapture log;
    board.controller->send(command);
    QVERIFY(answered.wait(10000));
    QVERIFY(command->info());
    QCOMPARE(command->info()->parent(), command.data());
    QVERIFY(command->info()->isOn());
    QCOMPARE(command->info()->name(), QString("Shop"));
    QCOMPARE(command->info()->pin(), QString("4711"));
    QVERIFY(command->responses().contains("[PIN: 4711]")); // the data keep it for display

    // Nothing the command writes to the log shows it.
    QVERIFY(!command->debugString().contains("4711"));
    QVERIFY(command->debugString().contains("Shop"));
    board.queue()->send(SharedPtrDelayedDelete::create<Command>(QStringLiteral("G4P1"), TCommandContext()));
    board.queue()->dump();
    // Finding the name first proves that the query was logged at all; without that, the missing
    // PIN would prove nothing.
    QVERIFY(log.contains("Shop"));
    QVERIFY2(!log.contains("4711"), qPrintable(log.all()));
}

void TestCommandSender::resetTakesEveryLineUntilTheBanner()
{
    Board board;
    QVERIFY(board.open());
    // Something in flight whose reply will come while the reset is bound.
    board.fake.holdReplies(1, QStringLiteral("^G0X1$"));
    TCommand before = board.controller->send(QStringLiteral("G0X1"));
    // Being sent is not enough: the board must have received the line and be holding its reply, or
    // the "ok" would not be outstanding when the reset binds itself.
    QTRY_VERIFY_WITH_TIMEOUT(before->isSent() && board.fake.isHolding(), 10000);

    auto reset = SharedPtrDelayedDelete::create<ResetCommand>(board.controller->responseHandler(), TCommandContext());
    // The reset takes its place in the constructor, before it is sent, and goes ahead of the
    // handlers already there.
    QCOMPARE(board.controller->responseHandler()->handlers().first(), static_cast<IResponseHandler *>(reset.data()));
    QSignalSpy answered(reset.data(), &Command::receivedResponse);

    MainResponseHandler *dispatcher = board.controller->responseHandler();
    const DeviceStatus::Status state = board.controller->cncStatus()->status();
    QVERIFY(state != DeviceStatus::ALARM);
    // The lines are handed to the dispatcher directly. True means that some handler took the line,
    // and here it is the reset, so the waiting command gets no answer and the status does not
    // change.
    QVERIFY(dispatcher->handleResponseLine(taggedReply("ok", 1))); // a valid reply: swallowed
    QVERIFY(dispatcher->handleResponseLine("<Alarm|MPos:1,2,3>")); // a status report: swallowed
    QVERIFY(before->responses().isEmpty());
    QCOMPARE(board.controller->cncStatus()->status(), state);
    QVERIFY(dispatcher->handleResponseLine("ALARM:1 GRBL")); // mentions GRBL, but no banner
    QCOMPARE(answered.count(), 0);

    // The real reset: the byte goes out, the board answers with its banner.
    board.fake.release();
    board.controller->send(reset);
    // No waiting here, unlike the ordinary commands: the reset counts as sent when send returns,
    // although another command is still unanswered.
    QVERIFY(reset->isSent());
    QCOMPARE(board.queue()->sentCommands().last(), TCommand(reset));
    QVERIFY(answered.wait(10000));
    // The lines swallowed earlier are not kept. The banner is the only response, and it also ends
    // the binding.
    QCOMPARE(reset->responses(), QStringList{board.fake.banner()});
    QVERIFY(!reset->isBound());
    QVERIFY(!reset->isTimedOut());

    // Lines reach the controller's own handler again.
    dispatcher->handleResponseLine("<Check|MPos:0,0,0>");
    QCOMPARE(board.controller->cncStatus()->status(), DeviceStatus::CHECK);

    QVERIFY(before->responses().isEmpty()); // its "ok" came while the reset was bound

    testsupport::MessageCapture log;
    QPointer<ResetCommand> watch(reset.data());
    answered.clear(); // the spy holds the command too
    reset.reset();
    // The queue lists the reset among its sent commands and so holds a reference. Without this
    // call the command would outlive the test's own pointer and the wait below would run out.
    board.queue()->removeCommands(true); // the controller's end of a reset
    QTRY_VERIFY_WITH_TIMEOUT(watch.isNull(), 10000);
    QVERIFY(log.contains("ResetCommand::~ResetCommand"));
}

void TestCommandSender::resetWithoutBannerReportsADeadLink()
{
    Board board;
    QVERIFY(board.open());
    board.fake.setBanner(QString()); // the board restarts without a word
    auto reset = SharedPtrDelayedDelete::create<ResetCommand>(board.controller->responseHandler(), TCommandContext());
    QCOMPARE(reset->timeout(), ResetCommand::defaultTimeoutMs);
    // Replaces the default so that the case takes a fraction of a second. It has to be set before
    // sending, since the wait starts with the write.
    reset->setTimeout(300);
    QSignalSpy timedOut(reset.data(), &Command::responseTimeout);
    // The expected warning is announced before it can appear. If it never comes, Qt Test fails the
    // case, so this line is a check as well.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(R"(\[ctrl\] ResetCommand: The controller does not answer)"));
    board.controller->send(reset);
    QVERIFY(timedOut.wait(10000));
    QVERIFY(reset->isTimedOut());
    QVERIFY(reset->errorText().contains("does not answer"));
    // The time-out has to end the binding too. A reset still bound would go on swallowing lines,
    // and no status report would get through any more.
    QVERIFY(!reset->isBound());
    QCOMPARE(board.queue()->sentCount(), 0); // the status poll may go on

    // The link is no longer silent: status reports reach the status again.
    board.fake.setState(QStringLiteral("Alarm"));
    // The question mark asks the board for a status report at once, and its arrival in the status
    // shows that lines reach the normal handler again.
    board.controller->connection()->sendRealTime('?');
    QTRY_COMPARE_WITH_TIMEOUT(board.controller->cncStatus()->status(), DeviceStatus::ALARM, 10000);
}

// Uses bare dispatchers with no controller or link, so the lines are fed in by hand and the reset
// is never sent.
void TestCommandSender::resetReleasedEarlyLeavesTheDispatcher()
{
    MainResponseHandler dispatcher;
    auto reset = SharedPtrDelayedDelete::create<ResetCommand>(&dispatcher, TCommandContext());
    QCOMPARE(dispatcher.handlers().size(), 1);
    QVERIFY(dispatcher.handleResponseLine("anything"));
    QVERIFY(!reset->isTimeoutRunning()); // the time-out runs from the write on
    QPointer<ResetCommand> watch(reset.data());
    reset.reset();
    // The command leaves the dispatcher at the latest when it is deleted. The list is checked
    // after that, because an entry left behind would point to a deleted object.
    testsupport::drainPostedEvents();
    QVERIFY(watch.isNull());
    QVERIFY(dispatcher.handlers().isEmpty());
    // The same line that was taken before now finds no handler, so the result is false.
    QVERIFY(!dispatcher.handleResponseLine("anything"));

    // "Grbl" in any case at the start, or a DRAVLIN version anywhere, is the banner.
    MainResponseHandler other;
    auto second = SharedPtrDelayedDelete::create<ResetCommand>(&other, TCommandContext());
    // Taken but not a banner: the reset swallows the line and stays bound.
    QVERIFY(other.handleResponseLine("[MSG:Reset to continue]"));
    QVERIFY(second->isBound());
    // The version text stands in the middle of the line and still counts. The reset takes the
    // line, completes itself and unbinds within this one call.
    QVERIFY(other.handleResponseLine("board DRAVLIN 4.4x"));
    QVERIFY(!second->isBound());
    QCOMPARE(second->responses(), QStringList{"board DRAVLIN 4.4x"});
}

void TestCommandSender::controllerOffersStatusAndQueue()
{
    Controller controller;
    QVERIFY(controller.cncStatus());
    QCOMPARE(controller.sendQueue(), static_cast<ISendQueue *>(controller.queue()));
    // The queue is a child of the controller and is deleted with it, so nobody else may delete it.
    QCOMPARE(controller.queue()->parent(), &controller);
    QVERIFY(controller.queue()->isBlocked()); // no link yet
    QVERIFY(!controller.isConnected());
    QVERIFY(!controller.isReady());
    // The provider hands out the controller's own objects, not copies, as the equal pointers show.
    // It is declared after the controller and so is destroyed before it.
    CncDataProxyProvider window(&controller);
    QCOMPARE(window.cncStatus(), controller.cncStatus());
    QCOMPARE(window.sendQueue(), controller.sendQueue());
}

QCNC_TEST(TestCommandSender)
#include "TestCommandSender.moc"
