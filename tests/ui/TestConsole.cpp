#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/SendQueue.h"
#include "controller/command/BluetoothCommand.h"
#include "controller/command/CommandContext.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/GCodeExecutor.h"
#include "machine/IJogController.h"
#include "tasks/MainExecutor.h"
#include "tests/support/TempDir.h"
#include "ui/Console.h"
#include "ui/MainView.h"
#include "ui_Console.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

using uitest::WindowRig;
using controller::command::TCommand;
using controller::command::TCommandContext;

// The controller console of the main window against the fake board: typed
// commands with their echo and replies, the history, repeated messages, the
// paragraph limit and which commands of the rest of the program it shows.
class TestConsole : public QObject
{
    Q_OBJECT
private slots:
    void typedCommandShowsEchoReplyAndEnd_data();
    void typedCommandShowsEchoReplyAndEnd();
    void refusedOrEmptyCommandLeavesNoEcho();
    void repeatedMessagesCollapse_data();
    void repeatedMessagesCollapse();
    void historyKeepsTenAndComesBackAfterRestart();
    void paragraphLimitDropsOldestWithTheirReplies();
    void whichCommandsAreShown_data();
    void whichCommandsAreShown();
    void programAndInternalCommandsOnTheWire();
    void scrolledUpStaysStillAtBottomFollows();
    void burstShowsTheNewestLinesInOrder_data();
    void burstShowsTheNewestLinesInOrder();
    void viewHoldsWhileOldestLinesAreDropped_data();
    void viewHoldsWhileOldestLinesAreDropped();
    void commandLineWorksOnlyWhileConnected();
    void typedLineWaitsForTheRunAndTheJog_data();
    void typedLineWaitsForTheRunAndTheJog();
    void hiddenConsoleFollowsNoCommand();
};

namespace {

// Shown, as the operator has it when reading it: a hidden console follows
// no command.
Console *consoleOf(WindowRig &rig)
{
    Console *console = rig.window->centralView()->console();
    console->show();
    return console;
}

void type(Console *console, const QString &text)
{
    ComboBox *line = console->form()->cboCommand;
    line->setFocus();
    line->setEditText(text);
    QTest::keyClick(line, Qt::Key_Return);
}

// A context whose owner chain ends in a program's executor, as for the lines
// of a subprogram call.
TCommandContext programContext()
{
    auto executor = SharedPtrDelayedDelete::create<GCodeExecutor>(nullptr);
    return SharedPtrDelayedDelete::create<controller::command::CommandContext>(executor);
}

} // namespace

void TestConsole::typedCommandShowsEchoReplyAndEnd_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Return") << false;
    QTest::newRow("Send button") << true;
}

void TestConsole::typedCommandShowsEchoReplyAndEnd()
{
    QFETCH(bool, byButton);
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    Console *console = consoleOf(rig);
    console->form()->txtConsole->clear();
    if (byButton) {
        console->form()->cboCommand->setEditText(QStringLiteral("g0 x10"));
        console->form()->cmdCommandSend->click();
    } else {
        type(console, QStringLiteral("g0 x10"));
    }
    QVERIFY2(rig.waitFor([&]() { return console->text() == QStringLiteral("G0 X10 < ok."); }), qPrintable(console->text()));
    QCOMPARE(rig.board.fake.receivedCommands(), QStringList("G0 X10"));
    // The line is empty for the next command; the history holds the typed text once.
    QCOMPARE(console->form()->cboCommand->currentText(), QString());
    QCOMPARE(console->commandHistory(), QStringList("g0 x10"));
}

void TestConsole::refusedOrEmptyCommandLeavesNoEcho()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    Console *console = consoleOf(rig);
    console->form()->txtConsole->clear();
    type(console, QString());
    // The pendant has control: the send queue refuses everything but "$MPG=0" and "$BT".
    rig.board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->isMpgControl(); }));
    type(console, QStringLiteral("G0 X1"));
    rig.drain();
    QCOMPARE(console->text(), QString());
    QVERIFY(rig.board.fake.receivedCommands().isEmpty());
}

void TestConsole::repeatedMessagesCollapse_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("shown");
    QTest::newRow("three in a row") << QStringList{"ALARM", "ALARM", "ALARM"} << "ALARM [3]";
    QTest::newRow("another between") << QStringList{"a", "b", "a"} << "a\nb\na";
    QTest::newRow("counter stays, next one counts anew")
        << QStringList{"a", "a", "b", "b", "b", "a"} << "a [2]\nb [3]\na";
    QTest::newRow("ten and more") << QStringList(QVector<QString>(11, "x").toList()) << "x [11]";
}

void TestConsole::repeatedMessagesCollapse()
{
    QFETCH(QStringList, messages);
    QFETCH(QString, shown);
    WindowRig rig;
    rig.create();
    Console *console = consoleOf(rig);
    console->form()->txtConsole->clear();
    for (const QString &message : messages)
        rig.window->centralView()->showMessage(message);
    QCOMPARE(console->text(), shown);
}

void TestConsole::historyKeepsTenAndComesBackAfterRestart()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    Console *console = consoleOf(rig);
    QStringList typed;
    for (int i = 1; i <= 11; ++i) {
        typed.prepend(QStringLiteral("G4 P0.%1").arg(i));
        type(console, typed.first());
    }
    // Newest first; the eleventh command dropped the first.
    const QStringList history = typed.mid(0, Console::historySize);
    QCOMPARE(console->commandHistory(), history);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().size() == 11; }));

    // A new window reads the history back from "settings.ini".
    rig.destroyWindow();
    QCOMPARE(rig.settings->recentCommands.value(), history);
    std::unique_ptr<MainSettings> reread(MainSettings::create());
    QCOMPARE(reread->recentCommands.value(), history);
    rig.create();
    QCOMPARE(consoleOf(rig)->commandHistory(), history);
    QCOMPARE(consoleOf(rig)->form()->cboCommand->currentIndex(), -1);
}

void TestConsole::paragraphLimitDropsOldestWithTheirReplies()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    Console *console = consoleOf(rig);
    QPlainTextEdit *text = console->form()->txtConsole;
    text->clear();
    // A command whose answer waits: its line goes with the oldest ones.
    rig.board.fake.holdReplies(1, QStringLiteral("^G4"));
    type(console, QStringLiteral("G4 P0"));
    QVERIFY(rig.waitFor([&]() { return text->document()->firstBlock().text() == QStringLiteral("G4 P0"); }));
    for (int i = 0; i < Console::maxParagraphs + 5; ++i)
        console->appendMessage(QStringLiteral("line %1").arg(i));
    // The limit applies when the edits are laid out.
    QVERIFY(rig.waitFor([&]() { return text->document()->blockCount() == Console::maxParagraphs; }));
    QCOMPARE(text->document()->firstBlock().text(), QStringLiteral("line 5"));
    const QString before = console->text();
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.isHolding(); }));
    rig.board.fake.release();
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->queue()->sentCount() == 0; }));
    rig.drain();
    QCOMPARE(console->text(), before);
}

void TestConsole::whichCommandsAreShown_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<bool>("showProgram");
    QTest::addColumn<bool>("showUI");
    QTest::addColumn<bool>("shown");
    QTest::newRow("no context, both off") << "none" << false << false << true;
    QTest::newRow("internal, both on") << "internal" << true << true << false;
    QTest::newRow("program, program on") << "program" << true << false << true;
    QTest::newRow("program, program off") << "program" << false << true << false;
    QTest::newRow("panel, UI on") << "panel" << false << true << true;
    QTest::newRow("panel, UI off") << "panel" << true << false << false;
    QTest::newRow("$BT without context") << "bluetooth" << true << true << false;
}

void TestConsole::whichCommandsAreShown()
{
    QFETCH(QString, context);
    QFETCH(bool, showProgram);
    QFETCH(bool, showUI);
    QFETCH(bool, shown);
    WindowRig rig;
    rig.create();
    rig.settings->showProgramCommands.setValue(showProgram);
    rig.settings->showUICommands.setValue(showUI);
    TCommand command;
    if (context == QLatin1String("none"))
        command = SharedPtrDelayedDelete::create<controller::command::Command>(QStringLiteral("G0"), TCommandContext());
    else if (context == QLatin1String("internal"))
        command = SharedPtrDelayedDelete::create<controller::command::Command>(
            QStringLiteral("G0"), SharedPtrDelayedDelete::create<controller::command::InternalContext>());
    else if (context == QLatin1String("program"))
        command = SharedPtrDelayedDelete::create<controller::command::Command>(QStringLiteral("G0"), programContext());
    else if (context == QLatin1String("panel"))
        command = SharedPtrDelayedDelete::create<controller::command::Command>(
            QStringLiteral("G0"), SharedPtrDelayedDelete::create<controller::command::CommandContext>());
    else
        command = SharedPtrDelayedDelete::create<controller::command::BluetoothCommand>(TCommandContext());
    QCOMPARE(consoleOf(rig)->isCommandShown(command), shown);
}

void TestConsole::programAndInternalCommandsOnTheWire()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    rig.settings->showUICommands.setValue(true);
    Console *console = consoleOf(rig);
    console->form()->txtConsole->clear();
    controller::Controller *c = rig.board.controller.get();
    // The controller's own context is internal; a panel's is not; a "$BT" query never shows.
    c->send(QStringLiteral("G4 P1"));
    c->send(QStringLiteral("G4 P2"), SharedPtrDelayedDelete::create<controller::command::CommandContext>());
    c->send(SharedPtrDelayedDelete::create<controller::command::BluetoothCommand>(
        SharedPtrDelayedDelete::create<controller::command::CommandContext>()));
    c->send(QStringLiteral("G4 P3"), TCommandContext());
    QVERIFY(rig.waitFor([&]() { return console->text().endsWith(QStringLiteral("G4 P3 < ok.")); }));
    QCOMPARE(console->text(), QStringLiteral("G4 P2 < ok.\nG4 P3 < ok."));
}

void TestConsole::scrolledUpStaysStillAtBottomFollows()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    rig.window->show();
    Console *console = consoleOf(rig);
    console->setEditInterval(0);
    console->show();
    QPlainTextEdit *text = console->form()->txtConsole;
    text->resize(300, 100);
    QScrollBar *bar = text->verticalScrollBar();

    // Each reply line of "$$" is a new paragraph under its command.
    for (int i = 0; i < 200; ++i)
        console->appendMessage(QStringLiteral("filler %1").arg(i));
    rig.drain();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(0);
    type(console, QStringLiteral("$$"));
    QVERIFY(rig.waitFor([&]() { return console->text().endsWith(QStringLiteral("ok.")); }));
    rig.drain();
    QCOMPARE(bar->value(), 0);

    bar->setValue(bar->maximum());
    const int maximum = bar->maximum();
    const int blocks = text->document()->blockCount();
    type(console, QStringLiteral("$$"));
    QVERIFY(rig.waitFor([&]() { return text->document()->blockCount() > blocks + 10 && console->text().endsWith(QStringLiteral("ok.")); }));
    rig.drain();
    QVERIFY(bar->maximum() > maximum);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestConsole::burstShowsTheNewestLinesInOrder_data()
{
    QTest::addColumn<bool>("commands");
    QTest::addColumn<int>("count");
    QTest::newRow("commands within the limit") << true << 300;
    QTest::newRow("commands past the limit") << true << Console::maxParagraphs + 200;
    QTest::newRow("messages past twice the limit in one turn") << false << 2 * Console::maxParagraphs + 500;
}

void TestConsole::burstShowsTheNewestLinesInOrder()
{
    QFETCH(bool, commands);
    QFETCH(int, count);
    WindowRig rig;
    rig.create();
    rig.window->show();
    QVERIFY(rig.open());
    Console *console = consoleOf(rig);
    QPlainTextEdit *text = console->form()->txtConsole;
    text->clear();
    QStringList expected;
    if (commands) {
        // Queued in one go: the echoes, replies and ends come over many turns.
        for (int i = 0; i < count; ++i) {
            rig.board.controller->send(QStringLiteral("G4 P%1").arg(i), TCommandContext());
            expected << QStringLiteral("G4 P%1 < ok.").arg(i);
        }
        QVERIFY(rig.waitFor([&]() { return console->text().endsWith(expected.last()); }));
    } else {
        int largest = 0;
        for (int i = 0; i < count; ++i) {
            console->appendMessage(QStringLiteral("message %1").arg(i));
            largest = std::max(largest, text->document()->blockCount());
            expected << QStringLiteral("message %1").arg(i);
        }
        // Within one turn the text may run ahead of the limit, but not without bound.
        QVERIFY2(largest <= 2 * Console::maxParagraphs, qPrintable(QString::number(largest)));
    }
    // The limit applies when the edits are laid out.
    const int kept = std::min(count, int(Console::maxParagraphs));
    QVERIFY(rig.waitFor([&]() { return text->document()->blockCount() == kept; }));
    rig.drain();
    QCOMPARE(console->text().split(QLatin1Char('\n')), expected.mid(count - kept));
}

void TestConsole::viewHoldsWhileOldestLinesAreDropped_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("whileLinesCome");
    QTest::addColumn<QString>("topLine");
    // At the limit every new line drops the oldest: a console scrolled up
    // keeps showing what it showed; one at the bottom shows the newest line.
    QTest::newRow("scrolled up") << "middle" << false << "line 500";
    QTest::newRow("at the top, whose line goes") << "top" << false << "line 300";
    QTest::newRow("at the bottom") << "bottom" << false << QString();
    // The operator scrolls between lines that come in one go.
    QTest::newRow("scrolled up while lines come") << "middle" << true << "line 500";
    QTest::newRow("scrolled down while lines come") << "bottom" << true << QString();
}

void TestConsole::viewHoldsWhileOldestLinesAreDropped()
{
    QFETCH(QString, where);
    QFETCH(bool, whileLinesCome);
    QFETCH(QString, topLine);
    WindowRig rig;
    rig.create();
    rig.window->show();
    Console *console = consoleOf(rig);
    console->setEditInterval(0);
    console->show();
    QPlainTextEdit *text = console->form()->txtConsole;
    text->clear();
    text->resize(300, 120);
    QScrollBar *bar = text->verticalScrollBar();
    for (int i = 0; i < Console::maxParagraphs; ++i)
        console->appendMessage(QStringLiteral("line %1").arg(i));
    rig.drain();
    QVERIFY(bar->maximum() > 500);
    const auto scroll = [&]() {
        bar->setValue(where == QLatin1String("middle") ? 500 : where == QLatin1String("top") ? 0 : bar->maximum());
    };
    const auto lineAt = [&](int y) { return text->cursorForPosition(QPoint(4, y)).block().text(); };
    // Scrolled from where the other end of the text: the first line of the
    // burst finds the console at the bottom (or in the middle, to go down).
    bar->setValue(whileLinesCome && where == QLatin1String("middle") ? bar->maximum() : whileLinesCome ? 500 : bar->value());
    if (!whileLinesCome)
        scroll();
    rig.drain();

    for (int i = 0; i < 300; ++i) {
        console->appendMessage(QStringLiteral("line %1").arg(Console::maxParagraphs + i));
        if (whileLinesCome && i == 0)
            scroll();
    }
    rig.drain();
    QCOMPARE(text->document()->blockCount(), int(Console::maxParagraphs));
    if (where == QLatin1String("bottom")) {
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(lineAt(text->viewport()->height() - 4), QStringLiteral("line %1").arg(Console::maxParagraphs + 299));
    } else {
        QCOMPARE(lineAt(4), topLine);
    }
}

void TestConsole::commandLineWorksOnlyWhileConnected()
{
    WindowRig rig;
    rig.create();
    Console *console = consoleOf(rig);
    QVERIFY(!console->form()->cboCommand->isEnabled());
    QVERIFY(!console->form()->cmdCommandSend->isEnabled());
    QVERIFY(console->form()->cmdClearConsole->isEnabled());
    QVERIFY(rig.open());
    QVERIFY(rig.waitFor([&]() { return console->form()->cboCommand->isEnabled(); }));
    QVERIFY(console->form()->cmdCommandSend->isEnabled());
}

void TestConsole::typedLineWaitsForTheRunAndTheJog_data()
{
    QTest::addColumn<bool>("jogging");
    QTest::newRow("program runs") << false;
    QTest::newRow("jog") << true;
}

void TestConsole::typedLineWaitsForTheRunAndTheJog()
{
    QFETCH(bool, jogging);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G4 P5\nG0 X1\nM30"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    Console *console = consoleOf(rig);
    console->form()->txtConsole->clear();
    IJogController *jog = w->controlFunctions()->jogController();
    QString held;
    if (jogging) {
        // The jog waits for its answer while the board holds it.
        held = QStringLiteral("$J=G21G90X0");
        rig.board.fake.holdReplies(1, QStringLiteral("^\\$J="));
        jog->goTo(controller::AxisId::X);
        QVERIFY(rig.waitFor([&]() { return rig.board.fake.isHolding() && jog->isJogging(); }));
    } else {
        held = QStringLiteral("G4 P5");
        QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
        rig.board.fake.holdReplies(1, QStringLiteral("^G4"));
        w->executor()->startOrTogglePause();
        // The lines behind the held one fit the board's buffer: the run
        // writes them too, whenever its turn comes. What the board has
        // before the typed lines is all the run writes.
        QVERIFY(rig.waitFor([&]() {
            return rig.board.fake.isHolding() && w->executor()->isRunning()
                && rig.board.fake.receivedCommands().contains(QStringLiteral("M30"));
        }));
    }
    rig.drain();
    const QStringList before = rig.board.fake.receivedCommands();
    QVERIFY2(before.contains(held), qPrintable(before.join(QLatin1Char('|'))));

    // Neither moves nor queries go between the run's lines or into the jog.
    const QStringList typed{"G0 X100", "$J=G91X1F100", "$H", "$G"};
    for (const QString &line : typed)
        type(console, line);
    rig.drain();
    QCOMPARE(rig.board.fake.receivedCommands(), before);
    const QString why = jogging ? QStringLiteral("the machine jogs") : QStringLiteral("a run is active");
    for (const QString &line : typed)
        QVERIFY2(console->text().contains(QStringLiteral("\"%1\" not sent: %2.").arg(line, why)),
                 qPrintable(console->text()));
    // The lines wait in the history.
    QCOMPARE(console->commandHistory().mid(0, typed.size()),
             (QStringList{"$G", "$H", "$J=G91X1F100", "G0 X100"}));

    // Once the machine is free, a typed line goes as before.
    rig.board.fake.release();
    QVERIFY(rig.waitFor([&]() { return !w->executor()->isRunning() && !jog->isJogging(); }));
    rig.board.fake.setState(QStringLiteral("Idle"));
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->isIdle(); }));
    rig.board.fake.clearRecord();
    type(console, QStringLiteral("G0 X100"));
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands() == QStringList{"G0 X100"}; }));
}

// Hidden, the console takes no part in a run's lines: it neither echoes
// them nor waits for their replies. Shown again, it goes on with the lines
// written from then on; a line it showed before still gets its reply.
void TestConsole::hiddenConsoleFollowsNoCommand()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    Console *console = consoleOf(rig);
    console->form()->txtConsole->clear();
    QVERIFY(console->isFollowing());
    rig.board.fake.holdReplies(1, QStringLiteral("^G4P0.1$"));
    rig.board.controller->sendQueue()->send(SharedPtrDelayedDelete::create<controller::command::Command>(
        QStringLiteral("G4P0.1"), TCommandContext()));
    QVERIFY(rig.waitFor([&]() { return console->text() == QStringLiteral("G4P0.1"); }));

    console->hide();
    QVERIFY(!console->isFollowing());
    const TCommand unseen = SharedPtrDelayedDelete::create<controller::command::Command>(QStringLiteral("G0 X2"),
                                                                                          TCommandContext());
    rig.board.controller->sendQueue()->send(unseen);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.isHolding(); }));
    rig.board.fake.release();
    QVERIFY(rig.waitFor([&]() { return unseen->isOk(); }));
    rig.drain();
    // The line shown before has its reply; the one written while hidden is not there.
    QVERIFY2(console->text().startsWith(QStringLiteral("G4P0.1 < ok")), qPrintable(console->text()));
    QVERIFY(!console->text().contains(QStringLiteral("X2")));

    console->show();
    QVERIFY(console->isFollowing());
    type(console, QStringLiteral("G0 X3"));
    QVERIFY2(rig.waitFor([&]() { return console->text().endsWith(QStringLiteral("G0 X3 < ok.")); }),
             qPrintable(console->text()));
    QVERIFY(!console->text().contains(QStringLiteral("X2")));
}

QCNC_TEST(TestConsole)
#include "TestConsole.moc"
