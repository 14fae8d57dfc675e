#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/connection/Connection.h"
#include "execution/ActiveProgramHolder.h"
#include "macros/CommandBinding.h"
#include "macros/Macro.h"
#include "program/GCodeTableModel.h"
#include "tasks/MainExecutor.h"
#include "tests/support/HangingListener.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tools/ui/frmAtc.h"
#include "machine/IJogController.h"
#include "ui/Console.h"
#include "ui/ControlPanel.h"
#include "ui/MainView.h"
#include "ui/ProgramControlPanel.h"
#include "ui/StatePanel.h"
#include "ui_Console.h"
#include "ui_ControlPanel.h"
#include "ui_ProgramControlPanel.h"
#include "ui_StatePanel.h"
#include "ui_frmMain.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTcpServer>
#include <QToolButton>

using uitest::WindowRig;

// What the window says where the operator looks, against the fake board:
// why there is no board (the address and the reason, in the status bar, the
// state field's tool tip and once in the log), the line that stopped a run
// (selected in the program table once the run is over), a program held at
// its own M0 (its line, its comment, and that Start goes on), the lines of a
// program the board will refuse (named as it loads, no bound shown as a
// number that is none), and no critical message when the tools dialog opens.
class TestSaidInWindow : public QObject
{
    Q_OBJECT
private slots:
    void connectionRefusedIsSaidWithItsAddress();
    void connectionThatHangsIsSaidAndGivenUp();
    void silentBoardLeavesSendingControlsDisabled();
    void refusedCamLineIsSelectedWhenTheRunStops();
    void programHeldAtItsM0SaysSo_data();
    void programHeldAtItsM0SaysSo();
    void operatorPauseBeforeAnM0IsNoProgramPause();
    void refusedWordsAreNamedAtLoad();
    void wordsTheProgramHandlesAreNotNamed();
    void toolsDialogOpensWithoutAMissingMacro();
};

namespace {

// A TCP port of the loopback on which nothing listens.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Keeps the window as it shows now in the test's folder, for a person to look at.
void saveShot(QWidget *w, const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    w->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QTableView *programTable(frmMain *w)
{
    return w->centralView()->findChild<QTableView *>(QStringLiteral("tblProgram"));
}

} // namespace

void TestSaidInWindow::connectionRefusedIsSaidWithItsAddress()
{
    testsupport::MessageCapture log;
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Nothing to say before the first attempt: no bar takes the room.
    QVERIFY(!w->statusBar()->isVisibleTo(w));
    controller::connection::Connection *link = rig.board.controller->connection();
    link->setReopenDelay(10);
    QSignalSpy failures(link, &controller::connection::Connection::openError);
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    rig.board.controller->setTcpSettings(QStringLiteral("127.0.0.1"), port);
    // It tries again and again, and fails the same way.
    QVERIFY(rig.waitFor([&]() { return failures.count() >= 3; }));
    rig.drain();

    const QString said = QStringLiteral("No connection to 127.0.0.1:%1: Connection refused. Trying again.").arg(port);
    QCOMPARE(w->noteText(), said);
    QVERIFY(w->statusBar()->isVisibleTo(w));
    QLineEdit *state = w->centralView()->statePanel()->form()->txtStatus;
    QCOMPARE(state->text(), QStringLiteral("Disconnected"));
    QCOMPARE(state->toolTip(), said);
    saveShot(w, QStringLiteral("connection-refused"));
    // In the log once, not at every attempt.
    QCOMPARE(log.startingWith(QStringLiteral("[ctrl] No connection to")),
             QStringList{QStringLiteral("[ctrl] ") + said});

    // A board at an address that answers: nothing is left to say.
    QVERIFY(rig.open());
    rig.drain();
    QCOMPARE(w->noteText(), QString());
    QVERIFY(!w->statusBar()->isVisibleTo(w));
    QCOMPARE(state->toolTip(), QString());
    QVERIFY(log.contains(QStringLiteral("[ctrl] Connected to 127.0.0.1:%1").arg(rig.board.fake.tcpPort())));
}

void TestSaidInWindow::connectionThatHangsIsSaidAndGivenUp()
{
    testsupport::HangingListener listener;
    QVERIFY(listener.port() != 0);
    testsupport::MessageCapture log;
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    controller::connection::Connection *link = rig.board.controller->connection();
    link->setOpenTimeout(300);
    link->setReopenDelay(10);
    QSignalSpy opening(link, &controller::connection::Connection::opening);
    QSignalSpy failures(link, &controller::connection::Connection::openError);
    rig.board.controller->setTcpSettings(QStringLiteral("127.0.0.1"), listener.port());
    QVERIFY(rig.waitFor([&]() { return !opening.isEmpty(); }));
    rig.drain();
    // Said while the connect hangs, before anything failed.
    const QString connecting = QStringLiteral("Connecting to 127.0.0.1:%1\u2026").arg(listener.port());
    QVERIFY(failures.isEmpty());
    QCOMPARE(w->noteText(), connecting);
    QVERIFY(w->statusBar()->isVisibleTo(w));
    QLineEdit *state = w->centralView()->statePanel()->form()->txtStatus;
    QCOMPARE(state->text(), QStringLiteral("Disconnected"));
    QCOMPARE(state->toolTip(), connecting);
    saveShot(w, QStringLiteral("connection-hangs"));

    // Given up at the time-out, said so; the attempts go on and fail alike.
    QVERIFY(rig.waitFor([&]() { return failures.count() >= 2; }));
    rig.drain();
    const QString said =
        QStringLiteral("No connection to 127.0.0.1:%1: No answer in 0.3 s. Trying again.").arg(listener.port());
    QCOMPARE(w->noteText(), said);
    QCOMPARE(state->toolTip(), said);
    QCOMPARE(log.startingWith(QStringLiteral("[ctrl] No connection to")), QStringList{QStringLiteral("[ctrl] ") + said});
}

void TestSaidInWindow::silentBoardLeavesSendingControlsDisabled()
{
    // The board answers its status, but never the identification's first
    // query: no board this program knows, nothing is sent to it.
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G21 G90\nG0 X1\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    testsupport::FakeFirmware &fake = rig.board.fake;
    fake.holdReplies(1, QStringLiteral("^\\$458"));
    QVERIFY(rig.board.connectTcp());
    QVERIFY(rig.waitFor([&]() { return fake.isHolding(); }));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.board.waitPolls(2));
    rig.drain();

    QLineEdit *state = w->centralView()->statePanel()->form()->txtStatus;
    QCOMPARE(state->text(), QStringLiteral("Connected, waiting for the controller's answer"));
    QCOMPARE(state->toolTip(), state->text());
    QVERIFY(!rig.board.controller->isConnected());
    Ui::ControlPanel *control = w->centralView()->controlPanel()->form();
    Ui::Console *console = w->centralView()->console()->form();
    Ui::ProgramControlPanel *program = w->centralView()->programControlPanel()->form();
    const auto sending = [&]() {
        return QList<QWidget *>{control->grpControl, control->cmdHome, control->cmdUnlock, control->cmdZeroXY,
                                console->cmdCommandSend, console->cboCommand, program->cmdFileSend};
    };
    for (QWidget *widget : sending())
        QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
    QVERIFY(!w->controlFunctions()->canRunCommands());
    QVERIFY(!w->controlFunctions()->jogController()->canJog());
    QVERIFY(!w->executor()->canStart());
    saveShot(w, QStringLiteral("board-not-answering"));

    // The board answers: identified, the controls come.
    fake.release();
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->session() != nullptr; }));
    QVERIFY(rig.waitFor([&]() { return !rig.board.controller->isReadingConfig(); }));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return control->grpControl->isEnabled() && program->cmdFileSend->isEnabled(); }));
    QCOMPARE(state->text(), QStringLiteral("Idle"));
    QVERIFY(console->cmdCommandSend->isEnabled());
    QVERIFY(w->controlFunctions()->canRunCommands());
}

void TestSaidInWindow::refusedCamLineIsSelectedWhenTheRunStops()
{
    // A CAM file's head of comments, then the tool's length offset, which
    // this board refuses at the run (its tool length axis is another),
    // far below the table's first screen.
    QStringList program;
    for (int i = 0; i < 60; ++i)
        program << QStringLiteral("(operation %1 of the job, tool and stock notes)").arg(i + 1);
    program << QStringLiteral("G21 G90") << QStringLiteral("G43.1 Z15") << QStringLiteral("G0 X10 Y10")
            << QStringLiteral("G1 Z-1 F300") << QStringLiteral("M30");
    const int refused = program.indexOf(QStringLiteral("G43.1 Z15"));
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("cam.nc"), program.join(QLatin1Char('\n')).toLatin1()));
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("cam.nc"))));
    rig.board.fake.failCommands(37, 1, QStringLiteral("^G43"));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();

    // The two boxes of the run's error: the board's error and the run's.
    QVERIFY(rig.waitFor([&]() { return w->lastMessage() && w->lastMessage()->text().contains(QStringLiteral("G43.1")); }));
    QMessageBox *runError = w->lastMessage();
    QVERIFY(rig.waitFor([&]() { return rig.boxes().size() == 2; }));
    QMessageBox *boardError = rig.boxes().first() == runError ? rig.boxes().last() : rig.boxes().first();
    QVERIFY2(boardError->windowTitle().startsWith(QStringLiteral("Error 37")), qPrintable(boardError->windowTitle()));

    // Closing the run's message stops the run; the board, stopped, reports Idle.
    runError->done(QMessageBox::Abort);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.realTimeBytes().contains(char(0x19)); }));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    rig.drain();

    // The refused line is the one selected, and on the table's screen.
    QTableView *table = programTable(w);
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().row(), refused);
    QCOMPARE(table->currentIndex().row(), refused);
    const QRect shown = table->visualRect(table->model()->index(refused, GCodeTableModel::CommandColumn));
    QVERIFY2(table->viewport()->rect().contains(shown), qPrintable(QStringLiteral("%1,%2").arg(shown.top()).arg(shown.bottom())));
    // The board's error box stays open, as specified.
    QVERIFY(boardError->isVisible());
    saveShot(w, QStringLiteral("refused-cam-line-selected"));
}

void TestSaidInWindow::programHeldAtItsM0SaysSo_data()
{
    QTest::addColumn<bool>("runReports");
    QTest::newRow("the board reports the line it runs") << true;
    QTest::newRow("a board without run reports") << false;
}

void TestSaidInWindow::programHeldAtItsM0SaysSo()
{
    QFETCH(bool, runReports);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("pause.nc"), "G21 G90\nG0 X1\n(the clamps)\nM0 (MSG, turn the part over)\nG0 X2\nM30\n"));
    testsupport::MessageCapture log;
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.open());
    // As a board does: it holds at the M0 and answers it at the resume.
    testsupport::FakeFirmware &fake = rig.board.fake;
    fake.setRunReports(runReports);
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("pause.nc"))));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();

    QVERIFY(rig.waitFor([&]() { return fake.isPausedAtProgramStop(); }));
    // Within a poll of the hold, while the board still holds the M0's answer.
    QVERIFY(rig.board.waitPolls(2));
    const QString said = QStringLiteral("Program paused at M0, line 4: MSG, turn the part over. Press Start to go on.");
    QCOMPARE(w->noteText(), said);
    QVERIFY(fake.isPausedAtProgramStop());
    QVERIFY(w->statusBar()->isVisibleTo(w));
    QVERIFY(w->executor()->isRunning());
    QCOMPARE(log.startingWith(QStringLiteral("[main] Program paused")), QStringList{QStringLiteral("[main] ") + said});
    if (runReports) {
        // The table shows the line the board holds at as the running one.
        QTableView *table = programTable(w);
        const QModelIndex state = table->model()->index(3, GCodeTableModel::StateColumn);
        QVERIFY(rig.waitFor([&]() { return state.data().toString() == QStringLiteral("Running"); }));
    }
    saveShot(w, QStringLiteral("program-held-at-m0-%1").arg(runReports ? "run-reports" : "no-run-reports"));

    // Start goes on: the board resumes, the note goes, the run ends.
    // The panel shows the hold as the window's next refresh gives it: Pause
    // down, Start up and ready to go on.
    ProgramControlPanel *panel = w->centralView()->programControlPanel();
    QToolButton *start = panel->form()->cmdFileSend;
    QVERIFY(rig.waitFor([&]() { return start->isEnabled() && !start->isChecked(); }));
    start->click();
    QVERIFY(rig.waitFor([&]() { return fake.realTimeBytes().contains('~'); }));
    QVERIFY(rig.waitFor([&]() { return w->noteText().isEmpty(); }));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    QVERIFY(fake.receivedCommands().contains(QStringLiteral("M30")));
    QVERIFY(!w->statusBar()->isVisibleTo(w));
}

void TestSaidInWindow::operatorPauseBeforeAnM0IsNoProgramPause()
{
    // The operator holds the machine while the board runs the move before
    // the M0: the board reports that line running, and no M0 is said.
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("pause.nc"), "G21 G90\nG1 X10 F100\nM0\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.open());
    testsupport::FakeFirmware &fake = rig.board.fake;
    fake.setRunReports(true);
    fake.setRunReportLag(1);
    // The M0 waits behind a move the board has not finished.
    fake.holdReplies(1, QStringLiteral("^M0"));
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("pause.nc"))));
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return fake.isHolding(); }));
    QVERIFY(rig.board.report(QStringLiteral("Hold:0")));
    QVERIFY(rig.board.waitPolls(2));
    QCOMPARE(w->noteText(), QString());
    w->executor()->stop(false);
    QVERIFY(rig.waitFor([&]() { return fake.realTimeBytes().contains(char(0x19)); }));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !w->executor()->isRunning(); }));
}

void TestSaidInWindow::refusedWordsAreNamedAtLoad()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("odd.nc"), "%\nG21 G90\nG999\nM9999\nX\nG1 X1E3 F100\nG43 H1 Z15\n"
                                                "G81 R2 Z-5 F100\nG80\nG0 X5\nM30\n%\n"));
    testsupport::MessageCapture log;
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("odd.nc"))));
    // Named as the file loads, before any Start.
    QVERIFY(rig.waitFor([]() { return !WindowRig::boxes().isEmpty(); }));
    QMessageBox *box = WindowRig::boxes().last();
    const QString text = box->text();
    QVERIFY2(text.startsWith(QStringLiteral("8 line(s) of odd.nc hold words the controller refuses")), qPrintable(text));
    for (const QString &line :
         {QStringLiteral("1: % (%: a tape mark, which the controller does not take)"),
          QStringLiteral("3: G999 (G999: no such code)"), QStringLiteral("4: M9999 (M9999: no such code)"),
          QStringLiteral("5: X (X: no number)"), QStringLiteral("6: G1 X1E3 F100 (X1E3: a number with an exponent)"),
          QStringLiteral("7: G43 H1 Z15 (G43: a code the controller does not take)"),
          QStringLiteral("8: G81 R2 Z-5 F100 (G81: a canned cycle, which the controller does not run)"),
          QStringLiteral("12: % (%: a tape mark, which the controller does not take)")})
        QVERIFY2(text.contains(line), qPrintable(text));
    for (const QString &taken : {QStringLiteral("\n2: "), QStringLiteral("\n9: "), QStringLiteral("\n10: "), QStringLiteral("\n11: ")})
        QVERIFY2(!text.contains(taken), qPrintable(text));
    QVERIFY(log.contains(QStringLiteral("[main] 8 line(s) of odd.nc")));
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->buttons().first()->text(), QStringLiteral("&OK"));
    box->done(QMessageBox::Ok);
    QVERIFY(!w->executor()->isRunning());

    // The bounds the 3D view shows are numbers, whatever the program held.
    VisualizerWidget *view = w->centralView()->visualizer();
    QVERIFY(view);
    QStringList shown;
    for (const TextOverlay::Text &t : view->overlay()->layout(QFontMetrics(view->font()), 600, 400).texts)
        shown << t.text;
    const QString all = shown.join(QLatin1Char('|'));
    QVERIFY2(!all.contains(QStringLiteral("inf"), Qt::CaseInsensitive) && !all.contains(QStringLiteral("nan"), Qt::CaseInsensitive),
             qPrintable(all));
    // Shown again, the same load is not named again.
    rig.drain();
    QVERIFY(WindowRig::boxes().isEmpty());
    w->programHolder()->setActiveProgram(nullptr);
    w->programHolder()->setActiveProgram(w->programHolder()->mainProgram());
    rig.drain();
    QVERIFY(WindowRig::boxes().isEmpty());
}

// The host's radius correction on, and a macro bound to a word: those lines
// never reach the board as they stand, and only the cycle the board does
// not run is named.
void TestSaidInWindow::wordsTheProgramHandlesAreNotNamed()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("handled.nc"), "G21 G90\nG41 D1 X0 Y0\nM300 P1\nG81 R2 Z-5 F100\nG40\nM30\n"));
    WindowRig rig;
    rig.settings->radiusCompensation.setValue(true);
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Bound once the window has loaded the stored macros and bindings.
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 20, QStringLiteral("clamp"), QString(), QStringLiteral("G4 P0"));
    rig.macros.addUserMacro(macro);
    auto *binding = new CommandBinding;
    binding->setCommand(QStringLiteral("M300"));
    binding->setMacros({macro->id()});
    rig.bindings.addBinding(binding);
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("handled.nc"))));
    QVERIFY(rig.waitFor([]() { return !WindowRig::boxes().isEmpty(); }));
    const QString text = WindowRig::boxes().last()->text();
    QVERIFY2(text.startsWith(QStringLiteral("1 line(s) of handled.nc hold words the controller refuses")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("4: G81 R2 Z-5 F100 (G81: a canned cycle")), qPrintable(text));
    rig.closeBoxes();
}

void TestSaidInWindow::toolsDialogOpensWithoutAMissingMacro()
{
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.open());
    rig.drain();
    testsupport::MessageCapture log;
    QVERIFY(rig.waitFor([w]() { return w->form()->actionATC->isEnabled(); }));
    w->form()->actionATC->trigger();
    frmAtc *dialog = nullptr;
    QVERIFY(rig.waitFor([&]() { return (dialog = w->findChild<frmAtc *>()) && dialog->isVisible(); }));
    rig.drain();
    // The measure macro was never saved: its id names no macro, and no
    // lookup of it is a fault.
    QVERIFY2(log.criticals().isEmpty(), qPrintable(log.criticals().join(QLatin1Char('\n'))));
    dialog->close();
    rig.drain();
}

QCNC_TEST(TestSaidInWindow)
#include "TestSaidInWindow.moc"
