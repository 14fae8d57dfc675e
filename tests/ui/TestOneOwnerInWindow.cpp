#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"
#include "tasks/MainExecutor.h"
#include "tasks/ParserStateFollower.h"
#include "tests/support/BoardFree.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "input/Actions.h"
#include "input/HotKey.h"
#include "input/HotKeys.h"
#include "tests/ui/WindowRig.h"
#include "ui/Console.h"
#include "ui/MainView.h"
#include "ui/ProgramControlPanel.h"
#include "ui/frmMain.h"

#include "ui_Console.h"
#include "ui_ProgramControlPanel.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using hotkey::HotKeys;
using uitest::WindowRig;

namespace {

void typeIntoConsole(WindowRig &rig, const QString &text)
{
    Ui::Console *form = rig.window->centralView()->console()->form();
    form->cboCommand->setFocus();
    form->cboCommand->setEditText(text);
    QTest::keyClick(form->cboCommand, Qt::Key_Return);
}

void tap(hotkey::Actions &actions, int id)
{
    hotkey::HotKey *key = actions.action(id)->hotKeys().first();
    emit key->pressed(false);
    emit key->released(false);
    testsupport::drainPostedEvents();
}

// The Z probe started, its "G38.2" held by the board as it travels.
bool probeHeld(WindowRig &rig)
{
    rig.board.fake.clearRecord();
    rig.board.fake.holdReplies(1, QStringLiteral("^G38\\.2"));
    rig.window->controlFunctions()->probeZ();
    return rig.waitFor([&rig]() { return rig.board.fake.isHolding(); });
}

QString consoleText(WindowRig &rig)
{
    return rig.window->centralView()->console()->form()->txtConsole->toPlainText();
}

} // namespace

// One sequence holds the board at a time, in the window as the operator
// drives it: while a frame of the program's own lines (the work zero read
// from "$G" and written after it) holds the board, a jog and a typed line
// are refused, not sent between its lines; a frame whose line the board
// never answers lets the board go again; a give-back the board in Alarm
// did not take follows once the alarm is cleared.
class TestOneOwnerInWindow : public QObject
{
    Q_OBJECT
private slots:
    void jogWhileTheZeroWaitsForItsState();
    void typedLineWhileAFrameHoldsTheBoard();
    void unansweredFrameLineLetsTheBoardGo();
    void giveBackSkippedInAlarmFollowsTheUnlock();
    void motionOutsideARunIsHeldAndStopped_data();
    void motionOutsideARunIsHeldAndStopped();
    void longProbeFillsNoBuffer();
    void spindleKeyDuringTheProbeIsRefusedAloud();
};

// Zero XY sends "$G" and waits for its answer before the "G10 L20": a jog
// pressed meanwhile would move the machine, and the zero would be written
// at the jogged place.
void TestOneOwnerInWindow::jogWhileTheZeroWaitsForItsState()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::FakeFirmware &fake = rig.board.fake;
    fake.clearRecord();
    fake.holdReplies(1, QStringLiteral("^\\$G$"));
    IControlFunctions *functions = w->controlFunctions();
    functions->zeroXY();
    QVERIFY(rig.waitFor([&fake]() { return fake.isHolding(); }));
    IJogController *jog = functions->jogController();
    QVERIFY(!jog->canJog());
    jog->pressDirection(true, Vector3D(1, 0, 0));
    rig.drain();
    jog->releaseDirection(true, Vector3D(1, 0, 0));
    QVERIFY(rig.board.waitPolls());
    fake.release();
    QVERIFY(rig.framesWritten());
    QVERIFY(rig.board.waitPolls());
    const QStringList lines = fake.receivedCommands();
    QVERIFY2(lines.filter(QStringLiteral("$J=")).isEmpty(), qPrintable(lines.join('|')));
    QCOMPARE(lines, (QStringList{"$G", "G10 L20 P1 X0Y0"}));
    // Free again: the jog goes.
    QVERIFY(rig.waitFor([jog]() { return jog->canJog(); }));
}

// A "G20" typed between a frame's lines would make its millimetres run as
// inches: the console refuses it and says why.
void TestOneOwnerInWindow::typedLineWhileAFrameHoldsTheBoard()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::FakeFirmware &fake = rig.board.fake;
    fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    fake.clearRecord();
    // The move's own line is answered late: the frame holds the board.
    fake.holdReplies(1, QStringLiteral("^G90G0X5$"));
    w->controlFunctions()->moveTo(QStringLiteral("G90G0X5"));
    QVERIFY(rig.waitFor([&fake]() { return fake.isHolding(); }));
    typeIntoConsole(rig, QStringLiteral("G20"));
    rig.drain();
    QVERIFY2(consoleText(rig).contains(QStringLiteral("\"G20\" not sent: the move to G90G0X5 holds the controller.")),
             qPrintable(consoleText(rig)));
    fake.release();
    QVERIFY(rig.framesWritten());
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(fake.receivedCommands(), (QStringList{"$G", "G21", "G90G0X5", "G21G90G0"}));
    // Once the frame is over the console sends again.
    typeIntoConsole(rig, QStringLiteral("G20"));
    QVERIFY(rig.waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("G20")); }));
}

// A frame line the board drops: the board stands idle and never answers.
// The frame ends after its time-out with a message naming the line, and
// the board is free again: Start is offered.
void TestOneOwnerInWindow::unansweredFrameLineLetsTheBoardGo()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nM30"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    testsupport::RecordingUserInterface ui;
    rig.provider.userInterfaceObject = &ui;
    const auto noUi = qScopeGuard([&rig]() { rig.provider.userInterfaceObject = nullptr; });
    controller::BoardOwner *owner = rig.board.controller->boardOwner();
    QCOMPARE(owner->idleAnswerTimeout(), controller::BoardOwner::defaultIdleAnswerTimeout);
    owner->setIdleAnswerTimeout(50);
    testsupport::FakeFirmware &fake = rig.board.fake;
    fake.clearRecord();
    fake.dropReplies(1, QStringLiteral("^G10"));
    QToolButton *start = w->centralView()->programControlPanel()->form()->cmdFileSend;
    QVERIFY(rig.waitFor([start]() { return start->isEnabled(); }));
    w->controlFunctions()->zeroXY();
    QVERIFY(rig.waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("G10 L20 P1 X0Y0")); }));
    QVERIFY(!start->isEnabled() || !w->executor()->canStart());
    // The board stands idle: its reports keep coming, the answer does not.
    QVERIFY(rig.waitFor([&ui]() { return ui.texts().contains(QStringLiteral("did not answer \"G10 L20 P1 X0Y0\"")); }));
    QVERIFY(rig.framesWritten());
    QVERIFY(rig.waitFor([start]() { return start->isEnabled(); }));
    QVERIFY(w->executor()->canStart());
    // The line given up holds nothing on the link: a jog line, then the
    // whole program, go without a reset.
    fake.clearRecord();
    const controller::command::TCommand jog = rig.board.controller->send(QStringLiteral("$J=G91X1F100"));
    QVERIFY(rig.waitFor([&jog]() { return jog->isOk(); }));
    // The jog's "ok" comes before its motion ends: a run starts only from
    // rest, so wait for the board's report of it.
    QVERIFY(rig.waitFor([w]() { return w->executor()->canStart(); }));
    QSignalSpy done(w->executor()->events(), &MainExecutorEvents::executionDone);
    w->executor()->startOrTogglePause();
    QVERIFY(rig.waitFor([&done]() { return !done.isEmpty(); }));
    const QStringList sent = fake.receivedCommands();
    QVERIFY2(sent.contains(QStringLiteral("G0 X1")) && sent.contains(QStringLiteral("M30")), qPrintable(sent.join('|')));
}

// A frame cut short by an alarm (the board takes no G-code in Alarm) gives
// the board its units back once the operator unlocks it.
void TestOneOwnerInWindow::giveBackSkippedInAlarmFollowsTheUnlock()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::RecordingUserInterface ui;
    rig.provider.userInterfaceObject = &ui;
    const auto noUi = qScopeGuard([&rig]() { rig.provider.userInterfaceObject = nullptr; });
    testsupport::FakeFirmware &fake = rig.board.fake;
    // A board left in G20 by an inch program.
    fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G20 G90 G94 M5 M9 T0 F0 S0]"));
    fake.clearRecord();
    fake.holdReplies(1, QStringLiteral("^G90G0X5$"));
    w->controlFunctions()->moveTo(QStringLiteral("G90G0X5"));
    QVERIFY(rig.waitFor([&fake]() { return fake.isHolding(); }));
    // A limit switch while the move goes: the board alarms.
    QVERIFY(rig.board.report(QStringLiteral("Alarm")));
    fake.release();
    QVERIFY(rig.waitFor([&ui]() {
        return ui.texts().contains(QStringLiteral("its units and modes (G20G90G0) were not given back"));
    }));
    QVERIFY(rig.framesWritten());
    QVERIFY(!fake.receivedCommands().contains(QStringLiteral("G20G90G0")));
    // The operator unlocks: the board is Idle, still in millimetres.
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("G20G90G0")); }));
    QVERIFY(rig.framesWritten());
    QVERIFY2(fake.parserState().contains(QLatin1String(" G20 ")), qPrintable(fake.parserState()));
}

// Every motion the program starts outside a run is held by Pause ("!") and
// stopped by Abort (the stop byte 0x19, what the frame had not sent yet
// dropped, the board's modes given back once it is at rest), from the
// program panel's buttons and from their keys, as a run's are.
void TestOneOwnerInWindow::motionOutsideARunIsHeldAndStopped_data()
{
    QTest::addColumn<QString>("motion");
    QTest::addColumn<QString>("held");      // the line the board is still moving on
    QTest::addColumn<QString>("never");     // a line after it that must not reach the board (whole)
    QTest::addColumn<bool>("keys");
    const struct
    {
        const char *name;
        const char *held;
        const char *never;
    } motions[] = {
        {"the Z probe", "^G38\\.2Z-", "G10 L20 P1 Z.*"},
        {"the move to the work zero", "^G0X0Y0$", "G0Z0"},
        {"the move to the safe position", "^G53G0Z0$", ""},
        {"a typed position", "^G90G0X5$", ""},
    };
    for (const auto &m : motions) {
        for (const bool keys : {false, true}) {
            QTest::addRow("%s, %s", m.name, keys ? "keys" : "buttons")
                << QString::fromLatin1(m.name) << QString::fromLatin1(m.held) << QString::fromLatin1(m.never) << keys;
        }
    }
}

void TestOneOwnerInWindow::motionOutsideARunIsHeldAndStopped()
{
    QFETCH(QString, motion);
    QFETCH(QString, held);
    QFETCH(QString, never);
    QFETCH(bool, keys);
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::FakeFirmware &fake = rig.board.fake;
    // A board left in inches: the give-back is its own line.
    fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G20 G90 G94 M5 M9 T0 F0 S0]"));
    fake.clearRecord();
    fake.holdReplies(1, held);
    IControlFunctions *functions = w->controlFunctions();
    if (motion == QLatin1String("the Z probe"))
        functions->probeZ();
    else if (motion == QLatin1String("the move to the work zero"))
        functions->goToWorkZero();
    else if (motion == QLatin1String("the move to the safe position"))
        functions->goToSafePosition();
    else
        functions->moveTo(QStringLiteral("G90G0X5"));
    QVERIFY(rig.waitFor([&fake]() { return fake.isHolding(); }));
    QVERIFY(rig.board.report(QStringLiteral("Run")));

    Ui::ProgramControlPanel *panel = w->centralView()->programControlPanel()->form();
    QVERIFY(rig.waitFor([panel]() { return panel->cmdFilePause->isEnabled() && panel->cmdFileAbort->isEnabled(); }));
    if (keys)
        tap(rig.actions, HotKeys::GCODE_PAUSE);
    else
        panel->cmdFilePause->click();
    QVERIFY(rig.waitFor([&fake]() { return fake.realTimeBytes().contains('!'); }));
    QVERIFY(rig.board.report(QStringLiteral("Hold:0")));
    if (keys)
        tap(rig.actions, HotKeys::GCODE_ABORT);
    else
        panel->cmdFileAbort->click();
    QVERIFY(rig.waitFor([&fake]() { return fake.realTimeBytes().contains(char(0x19)); }));
    // The board stopped: its modes come back once it reports Idle.
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY2(rig.framesWritten(), qPrintable(fake.receivedCommands().join('|')));
    QVERIFY(rig.board.waitPolls());
    const QStringList lines = fake.receivedCommands();
    if (!never.isEmpty())
        QVERIFY2(lines.indexOf(QRegularExpression(never)) < 0, qPrintable(lines.join('|')));
    QVERIFY2(lines.last() == QLatin1String("G20G90G0"), qPrintable(lines.join('|')));
    QVERIFY2(fake.parserState().contains(QLatin1String(" G20 ")), qPrintable(fake.parserState()));
    QVERIFY(!fake.isHolding());
    QVERIFY(rig.waitFor([panel]() { return !panel->cmdFileAbort->isEnabled(); }));
}

// A Z probe that travels for a minute: the board runs nothing of its buffer
// while it moves, and the parser state asked for meanwhile times out again
// and again. Every byte written counts in the board's buffer and the same
// query waits while one is unanswered: nothing overflows, and the probe's
// own lines after it reach the board whole.
void TestOneOwnerInWindow::longProbeFillsNoBuffer()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    testsupport::FakeFirmware &fake = rig.board.fake;
    ParserStateFollower *follower = w->parserState();
    QCOMPARE(follower->answerTimeout(), ParserStateFollower::defaultAnswerTimeout);
    follower->setAnswerTimeout(20);
    QVERIFY(probeHeld(rig));
    QVERIFY(rig.board.report(QStringLiteral("Run")));
    for (int tick = 0; tick < 30; ++tick) {
        follower->setDirty(true);
        w->refreshParserState();
        QVERIFY(rig.board.waitPolls(2));
    }
    QVERIFY2(fake.receivedCommands().count(QStringLiteral("$G")) <= 2, qPrintable(fake.receivedCommands().join('|')));
    QVERIFY(!fake.overflowed());
    // The probe touches.
    fake.release();
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.framesWritten());
    QVERIFY(rig.board.waitPolls());
    QVERIFY(!fake.overflowed());
    const QStringList sent = fake.receivedCommands();
    const int probe = sent.indexOf(QRegularExpression(QStringLiteral("G38\\.2.*")));
    QVERIFY(probe >= 0);
    // Every line after it came whole: none of them is two run together.
    for (const QString &line : sent.mid(probe + 1))
        QVERIFY2(line == QLatin1String("$G") || !line.contains(QLatin1String("$G")), qPrintable(sent.join('|')));
    QVERIFY2(sent.mid(probe + 1).filter(QRegularExpression(QStringLiteral("^G0Z|^G10 L20"))).size() >= 1,
             qPrintable(sent.join('|')));
}

// The spindle and jog keys while the Z probe holds the board: nothing goes
// between the probe's lines, and the console says why.
void TestOneOwnerInWindow::spindleKeyDuringTheProbeIsRefusedAloud()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    testsupport::FakeFirmware &fake = rig.board.fake;
    QVERIFY(probeHeld(rig));
    tap(rig.actions, HotKeys::SPINDLE_ON_OFF);
    tap(rig.actions, HotKeys::JOG_X_RIGHT);
    QVERIFY(rig.board.waitPolls());
    QVERIFY2(consoleText(rig).contains(QStringLiteral("not sent: the Z probe holds the controller."))
                 && consoleText(rig).contains(QStringLiteral("Jog not sent: the Z probe holds the controller.")),
             qPrintable(consoleText(rig)));
    fake.release();
    QVERIFY(rig.framesWritten());
    QVERIFY(rig.board.waitPolls());
    const QStringList sent = fake.receivedCommands();
    QVERIFY2(sent.filter(QRegularExpression(QStringLiteral("^M[345]|^\\$J="))).isEmpty(), qPrintable(sent.join('|')));
}

QCNC_TEST(TestOneOwnerInWindow)
#include "TestOneOwnerInWindow.moc"
