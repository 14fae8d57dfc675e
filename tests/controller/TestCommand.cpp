/*
 * Checks how a command turns text into upper-cased wire bytes or refuses it, how sending starts
 * the response time-out, how answers end it, and how dropping the last reference announces the
 * release. Slots ending in _data fill a table, and the slot of the same name without that ending
 * runs once per row. Most cases play the link's part themselves by calling markSent, then
 * appendResponse or addResponse, and watch the signals with spies. One case sends the encoded
 * bytes over a TCP connection to the fake board. Deletion waits for the event loop, so the release
 * cases keep a QPointer beside the shared pointer.
 */
#include "controller/command/Command.h"
#include "tests/controller/LinkHelpers.h"
#include "tests/support/CommandReplies.h"
#include "tests/support/EventDrain.h"
#include "tests/support/FakeController.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using controller::command::Command;
using controller::command::TCommand;
using controller::command::TCommandContext;
using testsupport::textCommand;

// Commands: how a text becomes the bytes on the wire, the response time-out,
// the answers and the release.
class TestCommand : public QObject
{
    Q_OBJECT
private slots:
    void wireEncoding_data();
    void wireEncoding();
    void encodedBytesReachTheBoardUnchanged();
    void refusalNamesTheCharacter();
    void byteCommand();
    void answers_data();
    void answers();
    void answersOfOneCommandAreItsOwn();
    void negativeTimeoutStoredAsZero();
    void timeoutStartsWhenWrittenAndFiresOnce();
    void changingTimeoutWhileWaitingCountsFromWriting();
    void zeroTimeoutStopsTheWait();
    void completionEndsTheWaitIntermediateLineDoesNot();
    void markSentCountsOnce();
    void debugString();
    void doneMeansReleasedNotAnswered();
    void releaseInsideOwnHandlerIsSafe();
    void travelsThroughQueuedConnections();
};

// In these rows the wire bytes are the displayed text plus one closing carriage return. Whatever
// is left out of a comment is therefore missing from the display too, and the user sees what the
// board gets.
void TestCommand::wireEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QByteArray>("bytes");

    // The bytes are 0x24 for "$", 0x58 for "X" and 0x0D for the carriage return.
    QTest::newRow("lower case upper-cased") << "$x" << "$X" << QByteArray("\x24\x58\x0D");
    QTest::newRow("g-code") << "g0 x1.5 y-2" << "G0 X1.5 Y-2" << QByteArray("G0 X1.5 Y-2\r");
    QTest::newRow("blanks stay") << "  g1  " << "  G1  " << QByteArray("  G1  \r");
    // An empty text is not refused: it becomes a line of its own, a lone carriage return.
    QTest::newRow("empty text") << "" << "" << QByteArray("\r");
    QTest::newRow("setting write") << "$130=200.000000" << "$130=200.000000" << QByteArray("$130=200.000000\r");
    QTest::newRow("real-time characters left out of a comment")
        << "G0 X1 (why? stop! ~)" << "G0 X1 (WHY STOP )" << QByteArray("G0 X1 (WHY STOP )\r");
    // A semicolon comment has no closing mark, so the filter stays on until the text ends and both
    // "?" and "!" go.
    QTest::newRow("comment to the end of the line") << "g1 x1 ; fast? yes!" << "G1 X1 ; FAST YES"
                                                    << QByteArray("G1 X1 ; FAST YES\r");
    // The filter ends at the closing bracket. The code behind it must come through whole, only
    // upper-cased.
    QTest::newRow("code after a closed comment") << "(status?) g0 x0" << "(STATUS) G0 X0" << QByteArray("(STATUS) G0 X0\r");
    // Only the character itself is removed, not the blanks around it: "left ~ open" keeps both and
    // shows two blanks in a row.
    QTest::newRow("unclosed comment runs to the end") << "G0 (left ~ open" << "G0 (LEFT  OPEN"
                                                      << QByteArray("G0 (LEFT  OPEN\r");
    // All six letters go, but the brackets stay, so the comment is empty rather than gone.
    QTest::newRow("Cyrillic comment left out")
        << QStringLiteral("G0 X1 (\u043f\u0440\u0438\u0432\u0435\u0442)") << "G0 X1 ()" << QByteArray("G0 X1 ()\r");
    // The result depends on upper-casing before filtering. The sharp s first becomes "SS", which
    // is plain ASCII and stays, while the capital O umlaut is dropped: "Größe" ends as "GRSSE".
    // Filtering first would give "GRE".
    QTest::newRow("Latin-1 letters in a comment left out, they are real-time bytes")
        << QStringLiteral("M0 (Gr\u00f6\u00dfe 5\u00b0)") << "M0 (GRSSE 5)" << QByteArray("M0 (GRSSE 5)\r");
}

// A refused command has no data, so the refusal is checked first and its reason printed if a row
// fails. A fresh command is also expected to be unsent and to have no time-out.
void TestCommand::wireEncoding()
{
    // QFETCH finds a column by the variable's name and type, so both must match the addColumn
    // calls of the _data slot.
    QFETCH(QString, text);
    QFETCH(QString, display);
    QFETCH(QByteArray, bytes);
    const TCommand command = textCommand(text);
    QVERIFY2(!command->isRefused(), qPrintable(command->refusal()));
    QCOMPARE(command->text(), display);
    QCOMPARE(command->data(), bytes);
    QVERIFY(!command->isSent());
    QCOMPARE(command->timeout(), 0);
}

void TestCommand::encodedBytesReachTheBoardUnchanged()
{
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    linktest::Connection link;
    // The spy has to exist before the link starts to open, or an early signal would be missed and
    // the wait would run out.
    QSignalSpy opened(&link, &linktest::Connection::opened);
    linktest::useTcp(link, QStringLiteral("127.0.0.1"), fake.tcpPort());
    QVERIFY(opened.wait(10000));
    QByteArray expected;
    const QStringList texts{"$x", "g0 x1.5 y-2", "G0 X1 (why? stop! ~)", QStringLiteral("M0 (Gr\u00f6\u00dfe)")};
    for (const QString &text : texts) {
        const TCommand command = textCommand(text);
        // The data go straight to the link with no queue in between, so the board should receive
        // exactly these bytes, joined over the four commands.
        link.write(command->data());
        expected += command->data();
    }
    // TCP may deliver the bytes in pieces. Waiting for the full length first means that the
    // comparison of the content does not see half a stream.
    QTRY_COMPARE_WITH_TIMEOUT(fake.receivedBytes().size(), expected.size(), 10000);
    QCOMPARE(fake.receivedBytes(), expected);
    // None of it was taken for a real-time command, and every line was a line.
    QVERIFY(fake.realTimeBytes().isEmpty());
    QCOMPARE(fake.receivedCommands(), (QStringList{"$X", "G0 X1.5 Y-2", "G0 X1 (WHY STOP )", "M0 (GRSSE)"}));
}

// Outside a comment nothing is silently dropped: the whole command is refused, and the reason
// names the character so that the user can find it.
void TestCommand::refusalNamesTheCharacter()
{
    struct Case
    {
        QString text;
        QString mentions;
    };
    // A Latin-1 character is reported by its byte, such as 0xB0, and one beyond Latin-1 by its
    // Unicode number, such as U+0416. Line ends are refused even within brackets, as the last row
    // shows, because a carriage return ends a line on the wire and would cut the command in two.
    const QList<Case> cases{
        {"G0 X1?", "\"?\" (0x3F)"},
        {"M3 S1000!", "\"!\" (0x21)"},
        {"G0 ~", "\"~\" (0x7E)"},
        {QStringLiteral("G0 X1\u0018"), "(0x18)"},
        {QStringLiteral("G0 X1\u0019"), "(0x19)"},
        {QStringLiteral("G0 X\u00b0"), "(0xB0)"},                // a controller output toggle
        {QStringLiteral("G0 \u00c0001\u00c0"), "(0xC0)"},        // the tag marker is the queue's alone
        {QStringLiteral("G0 X\u0416"), "(U+0416)"},              // no Latin-1 form at all
        {QStringLiteral("G0 X1\nG1 X2"), "line end"},
        {QStringLiteral("G0 (a\rb)"), "line end"},
    };
    for (const Case &c : cases) {
        const TCommand command = textCommand(c.text);
        QVERIFY2(command->isRefused(), qPrintable(c.text));
        QVERIFY2(command->refusal().contains(c.mentions), qPrintable(command->refusal()));
        QVERIFY(command->data().isEmpty()); // nothing that could be written
        // The text survives the refusal, so the command can still be shown to the user.
        QVERIFY(!command->text().isEmpty());
    }
    // Never turned into "?", which would ask for a status report.
    QVERIFY(!textCommand(QStringLiteral("G0 X\u0416"))->data().contains('?'));
}

// The constructor taking a char sends that one byte with no carriage return behind it, and the
// second argument is what text() returns. The same character inside a text command is refused, so
// this is the way to send it.
void TestCommand::byteCommand()
{
    const TCommand reset = SharedPtrDelayedDelete::create<Command>(char(0x18), QStringLiteral("[CTRL+X]"),
                                                                   TCommandContext());
    QCOMPARE(reset->data(), QByteArray(1, '\x18'));
    QCOMPARE(reset->text(), QStringLiteral("[CTRL+X]"));
    QVERIFY(!reset->isRefused());
}

// Only the last line decides between ok and error, whatever its case. The columns "first" and
// "joined" expect the first line alone and the lines joined by "; ". With no answer at all both
// flags are false and both strings empty.
void TestCommand::answers_data()
{
    QTest::addColumn<QStringList>("responses");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("joined");
    QTest::newRow("none") << QStringList{} << false << false << "" << "";
    QTest::newRow("ok") << QStringList{"ok"} << true << false << "ok" << "ok";
    QTest::newRow("OK in capitals") << QStringList{"OK"} << true << false << "OK" << "OK";
    QTest::newRow("lines then ok") << QStringList{"$0=10", "$1=25", "ok"} << true << false << "$0=10"
                                   << "$0=10; $1=25; ok";
    QTest::newRow("error") << QStringList{"error:20"} << false << true << "error:20" << "error:20";
    QTest::newRow("ERROR in capitals") << QStringList{"ERROR:3"} << false << true << "ERROR:3" << "ERROR:3";
    // An "ok" followed by "error:1" counts as an error and not as ok, although the first response
    // is still "ok".
    QTest::newRow("last line decides") << QStringList{"ok", "error:1"} << false << true << "ok" << "ok; error:1";
    QTest::newRow("neither") << QStringList{"[MSG:Caution: Unlocked]"} << false << false
                             << "[MSG:Caution: Unlocked]" << "[MSG:Caution: Unlocked]";
}

void TestCommand::answers()
{
    QFETCH(QStringList, responses);
    QFETCH(bool, ok);
    QFETCH(bool, error);
    QFETCH(QString, first);
    QFETCH(QString, joined);
    const TCommand command = textCommand("$$");
    QSignalSpy received(command.data(), &Command::receivedResponse);
    // With three lines, indexes 0 and 1 go through appendResponse, which does not signal, and
    // index 2 through addResponse, which completes the command. An empty list calls neither.
    for (int i = 0; i < responses.size(); ++i) {
        if (i + 1 < responses.size())
            command->appendResponse(responses.at(i));
        else
            command->addResponse(responses.at(i));
    }
    QCOMPARE(received.count(), responses.isEmpty() ? 0 : 1);
    // Calling first() on an empty spy is undefined, hence the guard for the row without answers.
    if (!responses.isEmpty())
        QCOMPARE(received.first().first().value<TCommand>(), command);
    QCOMPARE(command->responses(), responses);
    QCOMPARE(command->isOk(), ok);
    QCOMPARE(command->isError(), error);
    QCOMPARE(command->firstResponse(), first);
    QCOMPARE(command->responsesText(), joined);
}

// Two lines answered "ok" alike, then one of them hears more: the other's
// answers stay as they were.
void TestCommand::answersOfOneCommandAreItsOwn()
{
    const TCommand a = textCommand("G1X1");
    const TCommand b = textCommand("G1X2");
    a->addResponse(QStringLiteral("ok"));
    b->addResponse(QStringLiteral("ok"));
    // The command is already completed here; appendResponse still takes the late line and puts it
    // at the end.
    a->appendResponse(QStringLiteral("[MSG:late]"));
    QCOMPARE(a->responses(), (QStringList{"ok", "[MSG:late]"}));
    QCOMPARE(b->responses(), QStringList{"ok"});
    QCOMPARE(b->responsesText(), QStringLiteral("ok"));
    QCOMPARE(a->responsesText(), QStringLiteral("ok; [MSG:late]"));
}

// Zero means that no time-out is wanted. A negative value is stored as zero, so markSent starts no
// timer for it.
void TestCommand::negativeTimeoutStoredAsZero()
{
    const TCommand command = textCommand("$I");
    command->setTimeout(-5);
    QCOMPARE(command->timeout(), 0);
    command->markSent();
    QVERIFY(!command->isTimeoutRunning());
}

void TestCommand::timeoutStartsWhenWrittenAndFiresOnce()
{
    const TCommand command = textCommand("$I");
    QSignalSpy timeouts(command.data(), &Command::responseTimeout);
    command->setTimeout(50);
    QVERIFY(!command->isTimeoutRunning()); // nothing before it is written
    // Twice the time-out passes before the command is written. A timer started by setTimeout would
    // have fired by now.
    QTest::qWait(100);
    QCOMPARE(timeouts.count(), 0);
    command->markSent();
    QVERIFY(command->isTimeoutRunning());
    QVERIFY(timeouts.wait(10000));
    QCOMPARE(timeouts.first().first().value<TCommand>(), command);
    // Two more periods pass, so a repeating timer would raise the count above one.
    QTest::qWait(100);
    QCOMPARE(timeouts.count(), 1);
    // It only signals: the command can still be completed by a late reply.
    command->addResponse("ok");
    QVERIFY(command->isOk());
}

// A new time-out replaces the period but not its start. With 600 ms set after about 100 ms of
// waiting, roughly 500 ms should be left, not a fresh 600.
void TestCommand::changingTimeoutWhileWaitingCountsFromWriting()
{
    const TCommand command = textCommand("$$");
    QSignalSpy timeouts(command.data(), &Command::responseTimeout);
    // The first time-out is far beyond the short wait, so that a loaded
    // machine cannot let it fire before it is changed.
    command->setTimeout(60000);
    QElapsedTimer sinceWritten;
    command->markSent();
    sinceWritten.start();
    QTest::qWait(100);
    // Read before the time-out is changed, and from a clock started just after markSent, so it
    // never exceeds the command's real wait. The upper limit of 600 - waited therefore holds on a
    // slow machine too.
    const qint64 waited = sinceWritten.elapsed();
    command->setTimeout(600);
    QCOMPARE(timeouts.count(), 0);
    // The timer is found among the command's child objects, so this check needs it to stay a
    // child. Idle timers are skipped.
    QTimer *timer = nullptr;
    for (QTimer *t : command->findChildren<QTimer *>()) {
        if (t->isActive())
            timer = t;
    }
    QVERIFY(timer);
    // If more than 600 ms have already passed, the limit would turn negative; remainingTime gives
    // 0 for an overdue timer, so the limit stops at 0 as well.
    QVERIFY2(timer->remainingTime() <= qMax<qint64>(0, 600 - waited),
             qPrintable(QString::number(timer->remainingTime())));
    QVERIFY(timeouts.wait(10000));
    // The clock starts a moment after markSent and may read slightly less than 600, so 10 ms are
    // allowed for.
    QVERIFY2(sinceWritten.elapsed() >= 590, qPrintable(QString::number(sinceWritten.elapsed())));
    QCOMPARE(timeouts.count(), 1);
}

// Setting zero during the wait cancels the running timer. The 250 ms pause is more than twice the
// old time-out, so a timer left running would show up in the count.
void TestCommand::zeroTimeoutStopsTheWait()
{
    const TCommand command = textCommand("$$");
    QSignalSpy timeouts(command.data(), &Command::responseTimeout);
    command->setTimeout(100);
    command->markSent();
    command->setTimeout(0);
    QVERIFY(!command->isTimeoutRunning());
    QTest::qWait(250);
    QCOMPARE(timeouts.count(), 0);
}

// A line given to appendResponse neither stops the timer nor completes the command; addResponse
// does both. The test does not return to the event loop between markSent and addResponse, so the
// 50 ms timer cannot fire there however slow the machine is.
void TestCommand::completionEndsTheWaitIntermediateLineDoesNot()
{
    const TCommand command = textCommand("$$");
    QSignalSpy timeouts(command.data(), &Command::responseTimeout);
    command->setTimeout(50);
    command->markSent();
    command->appendResponse("$0=10");
    QVERIFY(command->isTimeoutRunning());
    command->addResponse("ok");
    QVERIFY(!command->isTimeoutRunning());
    QTest::qWait(100);
    QCOMPARE(timeouts.count(), 0);
}

void TestCommand::markSentCountsOnce()
{
    const TCommand command = textCommand("G0");
    QSignalSpy sent(command.data(), &Command::sent);
    command->markSent();
    // The second call must change nothing: another sent signal would make listeners count the same
    // command twice.
    command->markSent();
    QCOMPARE(sent.count(), 1);
    QVERIFY(command->isSent());
    QCOMPARE(sent.first().first().value<TCommand>(), command);
}

void TestCommand::debugString()
{
    const TCommand command = textCommand("$x");
    // Eight or more hex digits match the pointers of 32-bit and 64-bit builds alike. The context
    // is all zeros because the command has none, and "elapsed" is absent until it is sent.
    QRegularExpression before(QStringLiteral("^this = 0x[0-9a-f]{8,}, context = 0x0{8,}, command = \\$X, sent = 0, "
                                             "response = $"));
    QVERIFY2(before.match(command->debugString()).hasMatch(), qPrintable(command->debugString()));
    command->markSent();
    command->addResponse("ok");
    // The zero elapsed time holds because less than a second passes between markSent and this
    // call.
    QRegularExpression after(QStringLiteral("^this = 0x[0-9a-f]{8,}, context = 0x0{8,}, command = \\$X, sent = 1, "
                                            "elapsed = 00:00:00, response = ok$"));
    QVERIFY2(after.match(command->debugString()).hasMatch(), qPrintable(command->debugString()));
}

void TestCommand::doneMeansReleasedNotAnswered()
{
    TCommand command = textCommand("G0");
    TCommand client = command;
    QPointer<Command> watch = command.data();
    // The spy watches done and not sent or receivedResponse: those carry a TCommand, and the copy
    // stored in the spy would keep the command from being released.
    QSignalSpy done(command.data(), &Command::done);
    command->markSent();
    command->addResponse("ok");
    command.reset();
    QCOMPARE(done.count(), 0); // the client still holds it
    // This drops the last reference. The done signal comes at once, inside the reset, while the
    // object itself is deleted only when the event loop runs.
    client.reset();
    QCOMPARE(done.count(), 1);
    QVERIFY(!watch.isNull()); // deleted later, on the event loop
    testsupport::drainPostedEvents();
    QVERIFY(watch.isNull());
}

void TestCommand::releaseInsideOwnHandlerIsSafe()
{
    TCommand holder = textCommand("$G");
    QPointer<Command> watch = holder.data();
    QStringList events;
    // Both handlers capture by reference. A TCommand copied into one of them would be held by the
    // command's own connection, and the command would never be released.
    connect(holder.data(), &Command::done, this, [&]() { events << "done"; });
    connect(holder.data(), &Command::receivedResponse, this, [&](const TCommand &self) {
        events << "received " + self->firstResponse();
        holder.reset(); // the last outside reference goes inside the handler
        events << "still " + self->text();
    });
    holder->markSent();
    holder->addResponse("ok");
    // The handler's argument kept it alive to the end of the handler; then done.
    QCOMPARE(events, (QStringList{"received ok", "still $G", "done"}));
    QVERIFY(!watch.isNull());
    testsupport::drainPostedEvents();
    QVERIFY(watch.isNull());
}

void TestCommand::travelsThroughQueuedConnections()
{
    // A queued connection has to copy its argument, which needs the type to be known to Qt's
    // meta-type system. The lookup by name fails if nothing has registered it.
    QVERIFY(QMetaType::type("controller::command::TCommand") != QMetaType::UnknownType);
    TCommand command = textCommand("G0");
    QPointer<Command> watch = command.data();
    TCommand received;
    // Declared after the variable its handler writes to, so it is destroyed first, and its
    // connection ends before that variable goes.
    QObject receiver;
    connect(command.data(), &Command::sent, &receiver, [&](const TCommand &c) { received = c; },
            Qt::QueuedConnection);
    command->markSent();
    command.reset(); // the queued argument keeps it alive
    QVERIFY(!watch.isNull());
    // This wait runs the event loop, which is when the queued handler is called.
    QTRY_VERIFY(received);
    // Only the shared pointer was copied on the way; it still points to the same command.
    QCOMPARE(received.data(), watch.data());
    QCOMPARE(received->text(), QStringLiteral("G0"));
}

// The class is declared in a source file, so the moc output has to be included after it or the
// Q_OBJECT code would be missing at link time.
QCNC_TEST(TestCommand)
#include "TestCommand.moc"
