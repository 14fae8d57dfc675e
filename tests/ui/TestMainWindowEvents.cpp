#include "tests/support/BoardFree.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/CncInfo.h"
#include "controller/ISendQueue.h"
#include "controller/config/Config.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ActiveProgramHolder.h"
#include "tasks/ControllerRecord.h"
#include "tasks/MainExecutor.h"
#include "tasks/ParserStateFollower.h"
#include "execution/ProgramWithData.h"
#include "execution/ScriptVars.h"
#include "execution/ICommandBindings.h"
#include "tests/support/TempDir.h"
#include "tests/support/FunctionTransformer.h"
#include "tests/support/MessageCapture.h"
#include "controller/run/StringExecutor.h"
#include "controller/CoordinateSystem.h"
#include "controller/connection/Connection.h"
#include "ui/MainViewHorizontal.h"
#include "ui_MainViewHorizontal.h"
#include "ui_frmMain.h"

#include <QTabBar>
#include "ui/MainView.h"
#include "ui/StatusWidget.h"
#include "ui/TaskbarProgress.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QSignalSpy>

#include <algorithm>

using uitest::WindowRig;

// The main window's answers to the controller and to the runs: alarm and
// error boxes, the identified board's record, the tool, probe and program
// end words of the commands sent, the end of a run and a failing line.
class TestMainWindowEvents : public QObject
{
    Q_OBJECT
private slots:
    void repeatedErrorShowsOneBox();
    void alarmBoxes_data();
    void alarmBoxes();
    void alarmButtonsAct_data();
    void alarmButtonsAct();
    void dismissedAlarmBoxSendsNothing_data();
    void dismissedAlarmBoxSendsNothing();
    void tooOldFirmware();
    void toolTableEntry_data();
    void toolTableEntry();
    void linkLossAndReconnectionShown();
    void outputsShownAfterAReconnectAreTheBoards();
    void boardRecordMadeOnceAndReused();
    void toolWords_data();
    void toolWords();
    void programEnd_data();
    void programEnd();
    void answerInTheTurnOfTheWriteIsSeen();
    void probeAnswerOutsideRuns();
    void runStreamsEveryLineAndReports_data();
    void runStreamsEveryLineAndReports();
    void failingLineHoldsAndAsks_data();
    void failingLineHoldsAndAsks();
    void refusedLineIsTheLastOfItsRunWritten_data();
    void refusedLineIsTheLastOfItsRunWritten();
    void secondStopReachesTheBoard();
    void linkLostDuringRunIsShownOnce();
    void connectionSettingsChangedDuringRun();
    void abortedRunLeavesTheBufferToTheNext();
    void unidentifiedBoardOpensNoBox_data();
    void unidentifiedBoardOpensNoBox();
    void leavingCheckModeSelectsTheSystemAgain();
    void programEndKeepsTheCoordinateSystem();
    void toolKindsFollowTheBoard_data();
    void toolKindsFollowTheBoard();
    void extensionBoardHidesTabs();
    void taskbarProgressFollowsTheRun();
};

namespace {

QStringList buttonTexts(QMessageBox *box)
{
    QStringList list;
    for (QAbstractButton *b : box->buttons())
        list << b->text().remove(QLatin1Char('&'));
    list.sort();
    return list;
}

} // namespace

void TestMainWindowEvents::repeatedErrorShowsOneBox()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    rig.board.fake.failCommands(9, 4, QStringLiteral("^G0"));
    controller::Controller *c = rig.board.controller.get();
    for (int i = 0; i < 3; ++i)
        c->send(QStringLiteral("G0 X%1").arg(i));
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().size() >= 3; }));
    rig.drain();
    QVERIFY(rig.waitFor([&]() { return !rig.boxes().isEmpty(); }));
    rig.drain();
    QCOMPARE(rig.boxes().size(), 1);
    QMessageBox *box = rig.boxes().first();
    QVERIFY2(box->windowTitle().startsWith(QStringLiteral("Error 9: ")), qPrintable(box->windowTitle()));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QVERIFY(rig.window->isErrorShown(9));
    rig.closeBoxes();
    QVERIFY(!rig.window->isErrorShown(9));
    // After it was closed, the same error opens a new box.
    c->send(QStringLiteral("G0 X9"));
    QVERIFY(rig.waitFor([&]() { return rig.boxes().size() == 1; }));
}

void TestMainWindowEvents::alarmBoxes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("limit switch: Ok and Home") << 1 << "Alarm 1: Limit switch triggered" << QStringList({"Home", "OK"});
    // Where the alarm offers no Ok, a Close of its own is the box's safe answer.
    QTest::newRow("homing required: Home and Close") << 11 << "Alarm 11: Homing required"
                                                      << QStringList({"Close", "Home"});
    QTest::newRow("spindle alarm: Reset and Close") << 14 << "Alarm 14: Spindle alarm" << QStringList({"Close", "Reset"});
    QTest::newRow("unknown code: Ok") << 12 << "Alarm 12: Unknown alarm" << QStringList({"OK"});
}

void TestMainWindowEvents::alarmBoxes()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    rig.board.fake.sendAlarm(code);
    QVERIFY(rig.waitFor([&]() { return !rig.boxes().isEmpty(); }));
    QMessageBox *box = rig.boxes().first();
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(buttonTexts(box), buttons);
    if (code == 12)
        QCOMPARE(box->text(), QStringLiteral("Unknown alarm code 12."));
    // Alarms are never merged: a second one opens a second box.
    rig.board.fake.sendAlarm(code);
    QVERIFY(rig.waitFor([&]() { return rig.boxes().size() == 2; }));
}

void TestMainWindowEvents::alarmButtonsAct_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("byte");
    QTest::addColumn<bool>("byMnemonic"); // Alt and the button's letter, not a click
    QTest::newRow("Home homes") << 11 << "Home" << "$H" << -1 << false;
    QTest::newRow("Alt+H homes") << 11 << "Home" << "$H" << -1 << true;
    QTest::newRow("Reset resets") << 14 << "Reset" << QString() << 0x18 << false;
    QTest::newRow("Alt+R resets") << 14 << "Reset" << QString() << 0x18 << true;
}

void TestMainWindowEvents::alarmButtonsAct()
{
    QFETCH(int, code);
    QFETCH(QString, button);
    QFETCH(QString, line);
    QFETCH(int, byte);
    QFETCH(bool, byMnemonic);
    WindowRig rig;
    rig.board.fake.setSetting(22, QStringLiteral("1")); // homing enabled
    rig.create();
    QVERIFY(rig.open());
    rig.board.fake.setState(QStringLiteral("Alarm"));
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->isAlarm(); }));
    rig.board.fake.clearRecord();
    rig.board.fake.sendAlarm(code);
    QVERIFY(rig.waitFor([&]() { return !rig.boxes().isEmpty(); }));
    QMessageBox *box = rig.boxes().first();
    QAbstractButton *clicked = nullptr;
    for (QAbstractButton *b : box->buttons()) {
        if (b->text().remove(QLatin1Char('&')) == button)
            clicked = b;
    }
    QVERIFY(clicked);
    if (byMnemonic) {
        // The box's shortcuts work while it is the active window.
        box->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box));
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key(button.at(0).unicode()), Qt::AltModifier);
    } else {
        clicked->click();
    }
    if (!line.isEmpty())
        QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains(line); }));
    else
        QVERIFY(rig.waitFor([&]() { return rig.board.fake.realTimeBytes().contains(char(byte)); }));
}

void TestMainWindowEvents::dismissedAlarmBoxSendsNothing_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    // Alarm 11 offers Home and Close, alarm 14 Reset and Close, alarm 1 Ok
    // and Home: the button that only closes holds the focus.
    QTest::newRow("Home and Close: Escape") << 11 << "escape" << true;
    QTest::newRow("Home and Close: close button") << 11 << "close" << true;
    QTest::newRow("Home and Close: Enter takes Close") << 11 << "enter" << true;
    QTest::newRow("Home and Close: Space takes Close") << 11 << "space" << true;
    QTest::newRow("Reset and Close: Escape") << 14 << "escape" << true;
    QTest::newRow("Reset and Close: close button") << 14 << "close" << true;
    QTest::newRow("Reset and Close: Enter takes Close") << 14 << "enter" << true;
    QTest::newRow("Reset and Close: Space takes Close") << 14 << "space" << true;
    QTest::newRow("Ok and Home: Escape") << 1 << "escape" << true;
    QTest::newRow("Ok and Home: close button") << 1 << "close" << true;
    QTest::newRow("Ok and Home: Enter takes Ok") << 1 << "enter" << true;
    QTest::newRow("Ok and Home: Space takes Ok") << 1 << "space" << true;
}

// Escape, the window's close button, Enter and Space dismiss an alarm box;
// none of them may press a button that homes or resets the machine.
void TestMainWindowEvents::dismissedAlarmBoxSendsNothing()
{
    QFETCH(int, code);
    QFETCH(QString, how);
    QFETCH(bool, closes);
    WindowRig rig;
    rig.board.fake.setSetting(22, QStringLiteral("1")); // homing enabled
    rig.create();
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
    QVERIFY(rig.open());
    rig.board.fake.setState(QStringLiteral("Alarm"));
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->isAlarm(); }));
    rig.board.fake.sendAlarm(code);
    QVERIFY(rig.waitFor([&]() { return !rig.boxes().isEmpty(); }));
    QMessageBox *box = rig.boxes().first();
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box));
    // What the alarm itself made the window ask of the board is answered
    // before the record starts ("$G" is answered in Alarm too).
    rig.drain();
    const controller::command::TCommand before = rig.board.controller->send(QStringLiteral("$G"));
    QVERIFY(rig.waitFor([&]() { return before->isOk() || before->isError(); }));
    rig.board.fake.clearRecord();

    // Keys go where the operator's would: to the box's focused button.
    QWidget *focused = box->focusWidget() ? box->focusWidget() : box;
    if (how == QLatin1String("escape"))
        QTest::keyClick(focused, Qt::Key_Escape);
    else if (how == QLatin1String("enter"))
        QTest::keyClick(focused, Qt::Key_Return);
    else if (how == QLatin1String("space"))
        QTest::keyClick(focused, Qt::Key_Space);
    else
        QVERIFY(box->close());
    rig.drain();
    if (closes)
        QVERIFY(rig.waitFor([&]() { return rig.boxes().isEmpty(); }));
    else
        QCOMPARE(rig.boxes(), QList<QMessageBox *>{box});
    // Whatever the dismissal sent has reached the board before this line.
    const controller::command::TCommand fence = testsupport::sendWhenFree(rig.board.controller.get(), QStringLiteral("G4P0"));
    QVERIFY(rig.waitFor([&]() { return fence->isOk() || fence->isError(); }));
    QVERIFY2(rig.board.fake.receivedCommands() == QStringList{"G4P0"},
             qPrintable(rig.board.fake.receivedCommands().join(", ")));
    QVERIFY(!rig.board.fake.realTimeBytes().contains(char(0x18)));
}

void TestMainWindowEvents::tooOldFirmware()
{
    WindowRig rig;
    rig.create();
    rig.window->onBadFwVersion(4, 4, 39);
    rig.drain();
    QMessageBox *box = rig.window->lastMessage();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Attention!"));
    QCOMPARE(box->text(), QStringLiteral("Firmware version of your CNC controller is not supported (4.4.39). "
                                         "Please upgrade to 4.4.40 or newer."));
    QCOMPARE(buttonTexts(box), QStringList({"Exit"}));
    // Closing it would end the application; the test takes it away unclosed.
    delete box;
}

void TestMainWindowEvents::toolTableEntry_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("sent");
    QTest::newRow("first tool") << 1 << "G10L1P1Z12.5R1.5T4";
    QTest::newRow("highest tool") << 16 << "G10L1P16Z12.5R1.5T4";
    QTest::newRow("zero") << 0 << QString();
    QTest::newRow("above the board's tools") << 17 << QString();
}

void TestMainWindowEvents::toolTableEntry()
{
    QFETCH(int, number);
    QFETCH(QString, sent);
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.board.controller->cncInfo()->setOptions(16);
    rig.board.fake.clearRecord();
    // The board was left in inches by a program: the entry is written in
    // millimetres all the same, and its inches given back.
    rig.board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G20 G90 G94 M5 M9 T0 F0 S0]"));
    QCOMPARE(w->setCncTool(number, 12.5, 1.5, 4), !sent.isEmpty());
    if (!sent.isEmpty())
        QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("G20G90G0")); }));
    const controller::command::TCommand fence = testsupport::sendWhenFree(rig.board.controller.get(), QStringLiteral("G4P0"));
    QVERIFY(rig.waitFor([&]() { return fence->isOk(); }));
    QStringList lines = rig.board.fake.receivedCommands();
    lines.removeAll(QStringLiteral("G4P0"));
    lines.removeAll(QStringLiteral("$G"));
    const QStringList framed{"G21", sent, "G20G90G0"};
    QCOMPARE(lines, sent.isEmpty() ? QStringList() : framed);
    rig.board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
}

void TestMainWindowEvents::linkLossAndReconnectionShown()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    const QString before = w->centralView()->consoleText();
    // The board drops the link: the console says so, and the link comes back by itself.
    QSignalSpy sessions(rig.board.controller.get(), &controller::Controller::newSession);
    rig.board.fake.closeLink();
    QVERIFY(rig.waitFor([&]() { return w->centralView()->consoleText() != before; }));
    QVERIFY2(w->centralView()->consoleText().contains(QStringLiteral("Connection error ")) ||
                 w->centralView()->consoleText().contains(QStringLiteral("Disconnected")),
             qPrintable(w->centralView()->consoleText()));
    QVERIFY(rig.waitFor([&]() { return !sessions.isEmpty() && rig.board.controller->isConnected(); }, 15000));
    // The texts: a close without reason, and an error with one.
    emit rig.board.controller->connection()->closed(QString());
    emit rig.board.controller->connection()->openError(QStringLiteral("refused"));
    rig.drain();
    QVERIFY(w->centralView()->consoleText().endsWith(QStringLiteral("Disconnected\nConnection error refused")));
}

void TestMainWindowEvents::outputsShownAfterAReconnectAreTheBoards()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.board.link()->setReopenDelay(10);
    TextOverlay *overlay = w->centralView()->visualizer()->overlay();
    const auto outputsLine = [overlay]() { return overlay->statusLine(4); };
    // A run with the spindle on: the board reports its spindle output.
    rig.board.fake.setState(QStringLiteral("Run"));
    rig.board.fake.setStatusField(QStringLiteral("Op"), QStringLiteral("S"));
    QVERIFY(rig.waitFor([&]() { return outputsLine() == QLatin1String("Outputs: S"); }));

    // The link is lost; the board comes back with nothing on, and says so
    // in every report.
    QSignalSpy sessions(rig.board.controller.get(), &controller::Controller::newSession);
    rig.board.fake.closeLink();
    rig.board.fake.removeStatusField(QStringLiteral("Op"));
    rig.board.fake.setState(QStringLiteral("Idle"));
    QVERIFY(rig.waitFor([&]() { return !sessions.isEmpty() && rig.board.controller->isConnected(); }));
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->isIdle(); }));
    QVERIFY(rig.board.waitPolls());
    rig.drain();
    QVERIFY2(outputsLine().isEmpty(), qPrintable(outputsLine()));
    QCOMPARE(controller::activeSignalsText(*rig.board.controller->cncStatus()->outputs()), QString());
}

void TestMainWindowEvents::boardRecordMadeOnceAndReused()
{
    WindowRig rig;
    rig.create();
    QSignalSpy macros(&rig.macros, &MacroManager::macrosLoaded);
    QSignalSpy profiles(&rig.profiles, &WorkProfileManager::profilesLoaded);
    QVERIFY(rig.open());
    controller::CncInfo *info = rig.board.controller->cncInfo();
    const int id = info->controllerId();
    QVERIFY(id > 0);
    QVERIFY(!macros.isEmpty());
    QVERIFY(!profiles.isEmpty());
    // A board seen for the first time gets its default heads, milling,
    // laser and lathe; the first one is active, so that new tasks get it.
    QCOMPARE(rig.nodes.nodes().size(), 3);
    QCOMPARE(rig.nodes.activeNode(), rig.nodes.nodes().first());
    QCOMPARE(rig.nodes.activeNode()->toolType(), controller::Tool::Milling);
    // The same board again: the same record, no further heads.
    QCOMPARE(controller_record::bind(rig.board.controller.get()), id);
    QCOMPARE(rig.nodes.nodes().size(), 3);
}

void TestMainWindowEvents::toolWords_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("tool");
    QTest::addColumn<int>("requested");
    QTest::newRow("tool change answered ok") << "T5 M6" << false << 5 << 5;
    QTest::newRow("tool change answered error goes back") << "T5 M6" << true << 3 << 3;
    QTest::newRow("tool in a comment") << "(T7) G0 X0" << false << 3 << 3;
    // A T word alone selects the tool; only a change puts it in the spindle.
    QTest::newRow("two digits select") << "T12" << false << 3 << 12;
    QTest::newRow("T without digits") << "G0 T" << false << 3 << 3;
    // The T word of a tool table line names an entry's tool.
    QTest::newRow("tool table line") << "G10L1P1Z-12.5R3T7" << false << 3 << 3;
}

void TestMainWindowEvents::toolWords()
{
    QFETCH(QString, command);
    QFETCH(bool, fails);
    QFETCH(int, tool);
    QFETCH(int, requested);
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    rig.window->vars()->setTool(3);
    if (fails)
        rig.board.fake.failCommands(20, 1, QStringLiteral("^T5"));
    controller::command::TCommand sent = rig.board.controller->send(command);
    QVERIFY(rig.waitFor([&]() { return sent->isOk() || sent->isError(); }));
    // The tool goes back once the command is done with: when its last holder lets it go.
    sent.reset();
    QVERIFY(rig.waitFor([&]() {
        return rig.window->vars()->currentTool() == tool && rig.window->vars()->newTool() == requested;
    }));
    rig.drain();
    QCOMPARE(rig.window->vars()->currentTool(), tool);
    QCOMPARE(rig.window->vars()->newTool(), requested);
    rig.closeBoxes();
}

void TestMainWindowEvents::programEnd_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("reply");
    QTest::addColumn<bool>("end");
    QTest::newRow("M30 ok") << "M30" << QStringList({"ok"}) << true;
    QTest::newRow("M2 ok") << "M2" << QStringList({"ok"}) << true;
    QTest::newRow("M02 with a move") << "G0 X1 M02" << QStringList({"ok"}) << true;
    QTest::newRow("M30 announced by the board") << "M30" << QStringList({"[Pgm End]", "ok"}) << false;
    QTest::newRow("M21 is no end") << "M21" << QStringList({"ok"}) << false;
    QTest::newRow("M200 is no end") << "M200" << QStringList({"ok"}) << false;
    QTest::newRow("a comment naming M2") << "(M2 washer) G0 X1" << QStringList({"ok"}) << false;
}

void TestMainWindowEvents::programEnd()
{
    QFETCH(QString, command);
    QFETCH(QStringList, reply);
    QFETCH(bool, end);
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    rig.board.fake.setReply(QStringLiteral("^") + QRegularExpression::escape(command.toUpper()) + QStringLiteral("$"), reply);
    // A line behind the end whose answer the board holds back a while.
    rig.board.fake.holdReplies(1, QStringLiteral("^G4P1$"));
    rig.window->parserState()->setDirty(false);
    controller::Controller *c = rig.board.controller.get();
    const controller::command::TCommand ending = c->send(command);
    const controller::command::TCommand behind = c->send(QStringLiteral("G4P1"));
    QVERIFY(rig.waitFor([&]() { return ending->isOk(); }));
    rig.drain();
    QCOMPARE(rig.window->parserState()->isDirty(), end);
    // An end empties the send queue: the line behind it is no longer waited for.
    QVERIFY(!behind->isOk());
    QCOMPARE(c->sendQueue()->sentCount(), end ? 0 : 1);
}

void TestMainWindowEvents::answerInTheTurnOfTheWriteIsSeen()
{
    // A board that answers before the event loop turns again: the window
    // watches the command from the moment it is written.
    WindowRig rig;
    rig.create();
    rig.window->parserState()->setDirty(false);
    auto command = SharedPtrDelayedDelete::create<controller::command::Command>(
        QStringLiteral("M30"), controller::command::TCommandContext());
    command->markSent();
    emit rig.board.controller->sendQueue()->events()->commandSent(command);
    command->addResponse(QStringLiteral("ok"));
    QVERIFY(rig.window->parserState()->isDirty());
    command.reset();
    rig.drain();
}

void TestMainWindowEvents::probeAnswerOutsideRuns()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    rig.board.fake.setReply(QStringLiteral("^G38\\.2"), {"[PRB:1.500,-2.000,3.250:1]", "ok"});
    const controller::command::TCommand probe = rig.board.controller->send(QStringLiteral("G38.2 Z-10 F50"));
    QVERIFY(rig.waitFor([&]() { return probe->isOk(); }));
    rig.drain();
    const Vector6D prb = rig.window->vars()->probeCoordinates()->toVector();
    QCOMPARE(prb[0], 1.5f);
    QCOMPARE(prb[1], -2.0f);
    QCOMPARE(prb[2], 3.25f);
}

void TestMainWindowEvents::runStreamsEveryLineAndReports_data()
{
    QTest::addColumn<bool>("showResult");
    QTest::newRow("report shown") << true;
    QTest::newRow("report off: only a beep") << false;
}

void TestMainWindowEvents::runStreamsEveryLineAndReports()
{
    QFETCH(bool, showResult);
    testsupport::TempDir dir;
    const QStringList program{"G21 G90", "G0 X1 Y1", "G1 X2 Y2 F500", "G1 X3 Y1", "M30"};
    QVERIFY(dir.write(QStringLiteral("part.nc"), program.join(QLatin1Char('\n')).toLatin1()));
    WindowRig rig;
    rig.settings->showGcodeResult.setValue(showResult);
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.board.fake.clearRecord();
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    // Every line, in order; the window's own commands (the parser state, the
    // spindle speed, on their timers) may come between.
    QStringList sent = rig.board.fake.receivedCommands();
    sent.erase(std::remove_if(sent.begin(), sent.end(), [&program](const QString &line) { return !program.contains(line); }),
               sent.end());
    QCOMPARE(sent, program);
    rig.drain();
    QMessageBox *box = w->lastMessage();
    QCOMPARE(box != nullptr, showResult);
    if (box)
        QVERIFY2(box->text().startsWith(QStringLiteral("Job done.\nTime elapsed: 00:00:0")), qPrintable(box->text()));
}

void TestMainWindowEvents::failingLineHoldsAndAsks_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("end");

    // The lines after it that the board had when its answer came are named
    // (the test reads which from the board).
    QTest::newRow("the board answers error:20")
        << false << "\n2: G5 X1 < error:20\n"
        << "Some errors caught in executed G code program. Please fix the errors and repeat the program.";
    // A line that became unsendable on its way (a transformer gave it a
    // Latin-1 letter): the run stops there the same way, naming the line.
    QTest::newRow("the link refuses the line") << true << "Error:\n2: G5 X1\n"
                                               << "outside a comment is a real-time command for the controller.";
}

void TestMainWindowEvents::failingLineHoldsAndAsks()
{
    QFETCH(bool, refused);
    QFETCH(QString, detail);
    QFETCH(QString, end);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("bad.nc"), "G0 X1\nG5 X1\nG0 X2\nG0 X3\nM30"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("bad.nc"))));
    if (refused) {
        connect(w->programHolder()->events(), &ActiveProgramEvents::mainExecutorChanged, w, [w]() {
            ProgramWithData *program = w->programHolder()->activeProgram();
            auto *executor = qobject_cast<StringExecutor *>(program ? program->mainExecutor().data() : nullptr);
            if (executor)
                executor->addTransformer(new testsupport::FunctionTransformer([](const QString &line) {
                    return line.startsWith(QLatin1String("G5")) ? line + QStringLiteral(" \u00c9") : line;
                }));
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
    } else {
        rig.board.fake.failCommands(20, 1, QStringLiteral("^G5"));
        // The board is still busy with the last line when the message is
        // closed: the stop is the graceful one, whatever the machine's pace.
        rig.board.fake.holdReplies(1, QStringLiteral("^M30$"));
    }
    rig.board.fake.clearRecord();
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return w->lastMessage() && w->lastMessage()->text().contains(detail); }));
    QMessageBox *box = w->lastMessage();
    if (refused) {
        QVERIFY2(box->text().endsWith(end), qPrintable(box->text()));
    } else {
        // However many of the lines after it the link had written when the
        // answer came, the message names exactly those the board has.
        const QStringList after{QStringLiteral("G0 X2"), QStringLiteral("G0 X3"), QStringLiteral("M30")};
        const QString text = box->text();
        int named = 0;
        const QRegularExpression count(QStringLiteral("\n\n(\\d+) line\\(s\\) written after it had reached the "
                                                      "controller's buffer when the error came; the feed is held, "
                                                      "and a cycle start would run them:\n"));
        const QRegularExpressionMatch match = count.match(text);
        if (match.hasMatch())
            named = match.captured(1).toInt();
        QVERIFY2(named <= after.size(), qPrintable(text));
        const QStringList inBuffer = after.mid(0, named);
        QString expected = end;
        if (named > 0)
            expected += match.captured(0) + inBuffer.join('\n');
        QVERIFY2(text.endsWith(expected), qPrintable(text));
        QVERIFY(rig.waitFor([&]() {
            const QStringList got = rig.board.fake.receivedCommands();
            return std::all_of(inBuffer.cbegin(), inBuffer.cend(), [&](const QString &l) { return got.contains(l); });
        }));
        rig.drain();
        for (const QString &line : after.mid(named))
            QVERIFY2(!rig.board.fake.receivedCommands().contains(line), qPrintable(line));
    }
    QCOMPARE(buttonTexts(box), QStringList({"Abort"}));
    // The machine is held at once; closing the message stops the program.
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.realTimeBytes().contains('!'); }));
    box->done(QMessageBox::Abort);
    // The run stays until then, whatever the board still answers, and is
    // stopped gracefully: the held board gets the stop byte and the stop
    // waits for Idle, which the board then reports, as a board at rest does.
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty() || rig.board.fake.realTimeBytes().contains(char(0x19)); }));
    QVERIFY(done.isEmpty());
    // The board, stopped, answers the line it had (the host let it go).
    if (rig.board.fake.isHolding())
        rig.board.fake.release();
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    QVERIFY(!w->executor()->isRunning());
    // A refused line is never produced past: the lines after it stay unsent.
    if (refused)
        QVERIFY(!rig.board.fake.receivedCommands().contains(QStringLiteral("G0 X2")));
}

namespace {
// A macro bound to M100 streams twenty moves in place of the line.
class StreamingBinding : public ICommandBindings
{
public:
    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner, QObject *) override
    {
        if (!line.contains(QLatin1String("M100")))
            return {};
        auto macro = SharedPtrDelayedDelete::create<StringExecutor>(owner);
        QStringList lines;
        for (int i = 1; i <= 20; ++i)
            lines << (i == 6 ? QStringLiteral("G5 Y1") : QStringLiteral("G0 Y%1").arg(i));
        macro->feedFromList(lines);
        return macro;
    }
};
} // namespace

void TestMainWindowEvents::refusedLineIsTheLastOfItsRunWritten_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("lineAfter");
    QStringList plain;
    for (int i = 1; i <= 20; ++i)
        plain << (i == 6 ? QStringLiteral("G5 X1") : QStringLiteral("G0 X%1").arg(i));
    QTest::newRow("a line of the program") << (plain << "M30").join('\n') << "^G0 X4$"
                                           << "G0 X7";
    QTest::newRow("a line of a bound macro") << "G0 X1\nM100\nG0 X2\nM30"
                                             << "^G0 Y4$"
                                             << "G0 Y7";
}

// The board refuses a line while lines of the run wait to be written: none
// of them is written once its answer is read, whether they are the
// program's own or those of the macro a line is bound to. The feed is held
// and the message names what the board already had behind the line.
void TestMainWindowEvents::refusedLineIsTheLastOfItsRunWritten()
{
    QFETCH(QString, program);
    QFETCH(QString, held);
    QFETCH(QString, lineAfter);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("bad.nc"), program.toLatin1()));
    StreamingBinding bindings;
    WindowRig rig;
    rig.provider.commandBindingsObject = &bindings;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("bad.nc"))));
    // The board holds a line before the bad one until the host has filled
    // its buffer and has one more line waiting; then it answers them all
    // at once, the bad one refused.
    rig.board.fake.holdReplies(1, held);
    rig.board.fake.failCommands(20, 1, QStringLiteral("^G5"));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    // The buffer is full past the bad line: the host holds the rest back.
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.isHolding() && rig.board.fake.receivedCommands().contains(lineAfter); }));
    bool errorRead = false;
    QStringList writtenAfter;
    QObject watch;
    connect(rig.board.link(), &controller::connection::Connection::onLine, &watch, [&](const QString &line) {
        if (line.startsWith(QLatin1String("error:")))
            errorRead = true;
    });
    // What the link writes once it has read the error answer.
    QHash<int, QString> handed;
    connect(rig.board.queue(), &controller::SendQueue::handOn, &watch,
            [&](const QByteArray &bytes, int number) { handed.insert(number, QString::fromLatin1(bytes.trimmed())); });
    connect(rig.board.link(), &controller::connection::Connection::linesWritten, &watch,
            [&](const QVector<int> &numbers) {
                for (int number : numbers) {
                    if (errorRead)
                        writtenAfter << handed.value(number);
                }
            });
    rig.board.fake.release();
    QVERIFY(rig.waitFor([&]() { return w->lastMessage() && w->lastMessage()->text().contains("error:20"); }));
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.realTimeBytes().contains('!'); }));
    rig.drain();
    QVERIFY(errorRead);
    const QStringList lines = program.split('\n');
    for (const QString &line : writtenAfter)
        QVERIFY2(!line.startsWith(QLatin1String("G0 ")) && !line.startsWith(QLatin1String("M30")),
                 qPrintable(writtenAfter.join('|')));
    // The board had lines behind the refused one: the message says which.
    const QString text = w->lastMessage()->text();
    QStringList received = rig.board.fake.receivedCommands();
    received.erase(std::remove_if(received.begin(), received.end(),
                                  [](const QString &line) { return line.startsWith(QLatin1Char('$')); }),
                   received.end());
    const int refused = received.indexOf(QRegularExpression(QStringLiteral("G5 .*")));
    const int behind = received.size() - refused - 1;
    QVERIFY2(refused >= 0 && behind > 0 && received.contains(lineAfter), qPrintable(received.join('|')));
    // What waited behind the buffer never went.
    QVERIFY2(!received.contains(QStringLiteral("M30")), qPrintable(received.join('|')));
    QVERIFY2(text.contains(QStringLiteral("%1 line(s) written after it had reached the controller's buffer").arg(behind))
                 && text.split(QLatin1Char('\n')).contains(lineAfter),
             qPrintable(text));

    // Closed, the message stops the run; nothing of it follows.
    rig.board.fake.clearRecord();
    w->lastMessage()->done(QMessageBox::Abort);
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty() || rig.board.fake.realTimeBytes().contains(char(0x19)); }));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    for (const QString &line : rig.board.fake.receivedCommands())
        QVERIFY2(!lines.contains(line), qPrintable(rig.board.fake.receivedCommands().join('|')));
    rig.provider.commandBindingsObject = nullptr;
}

// A stop under way waits for the board to report its hold complete (its
// rates ask for a minute at most); a board that answers nothing keeps it
// waiting. The operator's second stop reaches the board at once.
void TestMainWindowEvents::secondStopReachesTheBoard()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("long.nc"), "G0 X1\nG4 P9\nG0 X3\nM30"));
    WindowRig rig;
    testsupport::FakeFirmware &fake = rig.board.fake;
    for (int axis = 0; axis < 3; ++axis) {
        fake.setSetting(110 + axis, QStringLiteral("3000.000"));
        fake.setSetting(120 + axis, QStringLiteral("0.010"));
    }
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("long.nc"))));
    fake.holdReplies(1, QStringLiteral("^G4"));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return fake.isHolding(); }));
    QVERIFY(rig.board.report(QStringLiteral("Run")));
    fake.setStatusSilent(true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("stop delay of .* cut to")));
    w->executor()->stop(false);
    QVERIFY(rig.waitFor([&]() { return fake.realTimeBytes().contains('!'); }));
    rig.drain();
    QVERIFY(!fake.realTimeBytes().contains(char(0x19)));
    QVERIFY(w->executor()->isRunning());

    w->executor()->stop(false);
    QVERIFY(rig.waitFor([&]() { return fake.realTimeBytes().contains(char(0x19)); }, 30000));
    // The board answers again: the stop ends as every stop does.
    fake.setStatusSilent(false);
    fake.release();
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }, 30000));
    QVERIFY(!w->executor()->isRunning());
}

void TestMainWindowEvents::linkLostDuringRunIsShownOnce()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG0 X2\nG4 P9\nG0 X3\nM30"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    // The board takes the first lines, then dwells on the third.
    rig.board.fake.holdReplies(1, QStringLiteral("^G4"));
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.isHolding(); }));
    QVERIFY(rig.waitFor([&]() {
        ProgramWithData *program = w->programHolder()->activeProgram();
        return program && program->processedIndex() == 1;
    }));
    testsupport::MessageCapture log;
    QSignalSpy sessions(rig.board.controller.get(), &controller::Controller::newSession);
    rig.board.fake.closeLink();
    QVERIFY(rig.waitFor([&]() { return !rig.boxes().isEmpty(); }));
    rig.drain();
    QCOMPARE(rig.boxes().size(), 1);
    QMessageBox *box = rig.boxes().first();
    // The board answered two lines but reported none started (it sends no
    // run reports here): the run stands at its first line, not at a line
    // that was only answered.
    QCOMPARE(box->text(), QStringLiteral("Job interrupted: link lost at line 1"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(log.messages(QtWarningMsg).filter(QStringLiteral("Job interrupted: link lost at line 1")).size(), 1);
    QVERIFY(!w->executor()->isRunning());

    // The link comes back by itself; nothing of the program is sent again,
    // and no second box follows.
    rig.board.fake.clearRecord();
    QVERIFY(rig.waitFor([&]() { return !sessions.isEmpty() && rig.board.controller->isConnected(); }, 30000));
    const controller::command::TCommand fence = testsupport::sendWhenFree(rig.board.controller.get(), QStringLiteral("G4P0"));
    QVERIFY(rig.waitFor([&]() { return fence->isOk(); }));
    rig.drain();
    const QStringList after = rig.board.fake.receivedCommands();
    for (const char *line : {"G0 X1", "G0 X2", "G4 P9", "G0 X3", "M30"})
        QVERIFY2(!after.contains(QString::fromLatin1(line)), qPrintable(after.join(QLatin1Char(' '))));
    QCOMPARE(rig.boxes().size(), 1);
}

// The operator points the connection at another board while a program runs
// and the first board answers its lines as fast as they come: the run stops
// as on a lost link, and the new board receives its reset and nothing else
// until it has answered it, and none of the old run's lines after that.
void TestMainWindowEvents::connectionSettingsChangedDuringRun()
{
    testsupport::TempDir dir;
    QStringList lines;
    for (int x = 1; x <= 200; ++x)
        lines << QStringLiteral("G1 X%1 F1000").arg(x);
    lines << QStringLiteral("M30");
    QVERIFY(dir.write(QStringLiteral("long.nc"), lines.join(QLatin1Char('\n')).toLatin1()));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("long.nc"))));
    testsupport::FakeController next;
    QVERIFY(next.listenTcp());
    // The new board answers its reset only when the test lets it.
    const QString banner = next.banner();
    next.setBanner(QString());
    controller::Controller *c = rig.board.controller.get();
    c->setResetTimeout(testsupport::eventWaitLimitMs);
    auto cut = std::make_unique<QObject>();
    connect(&rig.board.fake, &testsupport::FakeFirmware::commandReceived, cut.get(), [&](const QString &line) {
        if (line != QLatin1String("G1 X20 F1000"))
            return;
        c->setTcpSettings(QStringLiteral("127.0.0.1"), next.tcpPort());
        cut.release()->deleteLater();
    });
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return next.realTimeBytes().contains(char(0x18)); }));
    QVERIFY(rig.waitFor([&]() { return !rig.boxes().isEmpty(); }));
    QVERIFY2(rig.boxes().first()->text().startsWith(QStringLiteral("Job interrupted: link lost at line")),
             qPrintable(rig.boxes().first()->text()));
    QVERIFY(rig.waitFor([&]() { return !w->executor()->isRunning(); }));
    rig.drain();
    QCOMPARE(next.receivedBytes(), QByteArray("\x18"));
    WindowRig::closeBoxes();

    QSignalSpy sessions(c, &controller::Controller::newSession);
    next.setBanner(banner);
    next.sendBanner();
    QVERIFY(rig.waitFor([&]() { return !sessions.isEmpty() && c->isConnected(); }));
    const controller::command::TCommand fence = c->send(QStringLiteral("G4P0"));
    QVERIFY(rig.waitFor([&]() { return fence->isOk(); }));
    rig.drain();
    const QStringList received = next.receivedCommands();
    for (const QString &line : lines)
        QVERIFY2(!received.contains(line), qPrintable(line));
    QVERIFY(!w->executor()->isRunning());
}

// A program of 65-byte lines is aborted while the board holds two of them;
// the stop byte empties the board's buffer. Started again, the program
// fills the board's buffer as before and runs to its end.
void TestMainWindowEvents::abortedRunLeavesTheBufferToTheNext()
{
    testsupport::TempDir dir;
    QStringList lines;
    for (int x = 1; x <= 12; ++x) {
        QString line = QStringLiteral("G1 X%1.5 Y%2.5 Z-0.5 F1000.").arg(x, 3, 10, QLatin1Char('0')).arg(x + 100);
        lines << line + QString(59 - line.size(), QLatin1Char('0'));
    }
    lines << QStringLiteral("M30");
    QVERIFY(dir.write(QStringLiteral("long.nc"), lines.join(QLatin1Char('\n')).toLatin1()));
    WindowRig rig;
    testsupport::FakeFirmware &fake = rig.board.fake;
    // A buffer of 256 bytes: a window of 192, two of these lines.
    fake.setBufferCapacity(256);
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(rig.waitFor([&]() { return rig.board.queue()->window() == 192; }));
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("long.nc"))));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    // What the board holds while the line it works on waits for its answer.
    const auto heldAt = [&](int line) {
        const QString held = lines.at(line), next = lines.at(line + 1);
        if (!rig.waitFor([&]() { return fake.isHolding() && fake.receivedCommands().contains(next); })
            || !rig.board.waitPolls())
            return -1;
        return fake.receivedCommands().contains(held) ? fake.bufferUsed() : -1;
    };

    fake.holdReplies(1, QStringLiteral("^G1 X003"));
    w->executor()->startOrTogglePause();
    QCOMPARE(heldAt(2), 130);
    QCOMPARE(fake.receivedLines().last().size() + 1, 65);
    QVERIFY(rig.board.report(QStringLiteral("Run")));
    w->executor()->stop(false);
    QVERIFY(rig.waitFor([&]() { return fake.realTimeBytes().contains(char(0x19)); }));
    QCOMPARE(fake.bufferUsed(), 0);
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty() && !w->executor()->isRunning(); }));
    WindowRig::closeBoxes();

    fake.clearRecord();
    done.clear();
    fake.holdReplies(1, QStringLiteral("^G1 X006"));
    w->executor()->startOrTogglePause();
    QCOMPARE(heldAt(5), 130);
    fake.release();
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    for (const QString &line : lines)
        QVERIFY2(fake.receivedCommands().contains(line), qPrintable(line));
}

void TestMainWindowEvents::unidentifiedBoardOpensNoBox_data()
{
    QTest::addColumn<bool>("stock");
    // A board that answers "$458" with a tagged "error:3": one attempt, the
    // run ends with the error.
    QTest::newRow("tagged error answer") << false;
    // A stock firmware: its untagged answers leave every query to time out,
    // attempt after attempt.
    QTest::newRow("stock firmware") << true;
}

void TestMainWindowEvents::unidentifiedBoardOpensNoBox()
{
    QFETCH(bool, stock);
    WindowRig rig;
    rig.board.controller->setIdentificationTimings({50, 10, 3});
    if (stock)
        rig.board.fake.setStockGrbl(true);
    else
        rig.board.fake.failCommands(3, 1, QStringLiteral("^\\$458$"));
    frmMain *w = rig.create();
    StatusWidget field;
    field.setController(rig.board.controller.get());
    testsupport::MessageCapture log;
    QVERIFY(rig.board.openTcp(false));
    QVERIFY(rig.waitFor([&]() { return log.contains(QStringLiteral("identification of the board is given up")); }));
    rig.drain();

    // No "Error 3" box, no box at all; the log says it once, with the answer.
    QVERIFY(rig.boxes().isEmpty());
    const QStringList told = log.messages(QtWarningMsg).filter(QStringLiteral("did not identify itself"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(QStringLiteral("\"$458\"")), qPrintable(told.first()));
    if (!stock)
        QVERIFY2(told.first().contains(QStringLiteral("was answered \"error:3\"")), qPrintable(told.first()));
    // The state field says it too.
    const QString problem = rig.board.controller->identificationProblem();
    QVERIFY(told.first().contains(problem));
    QCOMPARE(field.text(), QStringLiteral("Not identified: ") + problem);
    QCOMPARE(field.toolTip(), problem);

    // A reset starts afresh; a board that identifies itself clears the problem.
    rig.board.fake.setStockGrbl(false);
    rig.board.controller->reset();
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->session() != nullptr; }));
    QVERIFY(rig.board.controller->identificationProblem().isEmpty());
    QVERIFY(!field.text().startsWith(QStringLiteral("Not identified")));
    rig.drain();
    QVERIFY(rig.boxes().isEmpty());
    // Nothing holds the window open.
    QVERIFY(w->close());
}

void TestMainWindowEvents::leavingCheckModeSelectsTheSystemAgain()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    controller::Controller *c = rig.board.controller.get();
    const controller::command::TCommand select = c->send(QStringLiteral("G55"));
    QVERIFY(rig.waitFor([&]() { return select->isOk(); }));
    QVERIFY(c->coordinateSystem()->select(QStringLiteral("G55"), true));
    rig.orchestrator.setCheckMode(true);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().count(QStringLiteral("$C")) == 1; }));
    rig.board.fake.clearRecord();
    rig.orchestrator.setCheckMode(false);
    // "$C" again, and once it is done with, the system that was active before.
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("G55")); }));
    QCOMPARE(rig.board.fake.receivedCommands().first(), QStringLiteral("$C"));
    QVERIFY(rig.window->parserState()->isDirty());
}

void TestMainWindowEvents::programEndKeepsTheCoordinateSystem()
{
    // The board falls back to G54 at a program end; the run puts G55 back.
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nM2"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    QVERIFY(rig.board.controller->coordinateSystem()->select(QStringLiteral("G55"), true));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("G55")); }));
    const QStringList lines = rig.board.fake.receivedCommands();
    QVERIFY(lines.indexOf(QStringLiteral("G55")) > lines.indexOf(QStringLiteral("M2")));
    rig.closeBoxes();
}

void TestMainWindowEvents::taskbarProgressFollowsTheRun()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG0 X2\nG0 X3\nM30"));
    WindowRig rig;
    frmMain *w = rig.create();
    TaskbarProgress progress;
    w->setTaskbarProgress(&progress);
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&]() { return !done.isEmpty(); }));
    rig.drain();
    const QStringList calls = progress.calls();
    // At the start: the line count, the run's first line, shown; then each answer moves it on.
    const int start = calls.indexOf(QStringLiteral("max 4"));
    QVERIFY2(start >= 0 && calls.mid(start, 3) == QStringList({"max 4", "value 0", "show"}),
             qPrintable(calls.join(QLatin1Char('|'))));
    QVERIFY(calls.indexOf(QStringLiteral("value 4")) > start);
    // Hidden by the first refresh that finds no program running.
    QVERIFY(!progress.isVisible());
    rig.closeBoxes();
    w->setTaskbarProgress(nullptr);
}

void TestMainWindowEvents::toolKindsFollowTheBoard_data()
{
    QTest::addColumn<bool>("plasmaOption");
    QTest::addColumn<int>("machineFunction");
    QTest::addColumn<bool>("plasmaOnly");
    QTest::addColumn<bool>("plasmaOffered");
    QTest::newRow("board without the option") << false << 1 << false << false;
    QTest::newRow("option, plasma machine, basic mode: plasma only") << true << 1 << true << true;
    QTest::newRow("option, other machine function") << true << 0 << false << false;
}

void TestMainWindowEvents::toolKindsFollowTheBoard()
{
    QFETCH(bool, plasmaOption);
    QFETCH(int, machineFunction);
    QFETCH(bool, plasmaOnly);
    QFETCH(bool, plasmaOffered);
    WindowRig rig;
    rig.settings->machineFunction.setValue(machineFunction);
    rig.create();
    QVERIFY(rig.open());
    rig.board.controller->cncInfo()->setPlasma(plasmaOption);
    rig.window->updateToolKinds();
    const QList<machine::ToolType> tools = rig.descriptor.machine()->availableTools();
    QCOMPARE(tools.contains(machine::tool::Plasma), plasmaOffered);
    QCOMPARE(tools == QList<machine::ToolType>({machine::tool::Plasma}), plasmaOnly);
}

void TestMainWindowEvents::extensionBoardHidesTabs()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    auto *view = qobject_cast<MainViewHorizontal *>(w->centralView());
    QVERIFY(view);
    QTabBar *tabs = view->form()->scaPanelLeft->tabBar();
    QVERIFY(tabs->isTabVisible(0) && tabs->isTabVisible(2));
    rig.board.controller->cncInfo()->setDeviceType(controller::CncInfoState::PAX_16x16);
    w->updateControlsState();
    rig.drain();
    QVERIFY(!tabs->isTabVisible(0));
    QVERIFY(tabs->isTabVisible(1));
    QVERIFY(!tabs->isTabVisible(2));
    QVERIFY(!w->form()->actionATC->isVisible());
    QVERIFY(!w->form()->actionAxis_Calibration->isVisible());
}

QCNC_TEST(TestMainWindowEvents)
#include "TestMainWindowEvents.moc"
