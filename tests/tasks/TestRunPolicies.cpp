/*
 * Runs the interruption and error policies against a fake board and checks what the operator would
 * see: dialogs, their buttons, beeps and whether the executor still runs. A test usually holds or
 * refuses one line, starts the program, disturbs the run and then waits for the effect, since
 * replies and signals arrive through the event loop. Faults and spies are set up before the event
 * they concern. The last test needs no run: it changes settings and looks at the tasks a list then
 * creates.
 */
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include "controller/Controller.h"
#include "execution/ProgramWithData.h"
#include "tasks/NewTaskDefaults.h"
#include "tasks/RunErrorPolicy.h"
#include "tasks/RunInterruptions.h"
#include "tests/support/MessageCapture.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

namespace {

// A run's policies as the main window makes them, over the task rig's
// executor and programs, telling the rig's recording user interface.
struct PolicyRig : TaskRig
{
    // Both policies report to the same recording interface, so the dialog and beep counts in the
    // tests cover the two together.
    PolicyRig()
    {
        interruptions.setUserInterface(&ui);
        errors.setUserInterface(&ui);
    }

    // Starts the main program with the line of the pattern held unanswered,
    // the lines before it taken.
    bool startHeld(const QString &program, const QString &held)
    {
        // The hold has to be in place before the start, or the board could answer the line before
        // the test gets to it.
        board.fake.holdReplies(1, held);
        if (!loadMain(program))
            return false;
        executor.start(holder.activeProgram());
        // True means the run is active and the board is sitting on the held reply, so a test can
        // disturb the run at a known point.
        return waitRunning() && ControllerBoard::waitFor([this]() { return board.fake.isHolding(); });
    }

    // The policies keep pointers into the base rig. Base parts are built before these members and
    // destroyed after them, so the pointers stay valid for the policies' whole life.
    RunInterruptions interruptions{&executor, &holder, board.controller.get()};
    RunErrorPolicy errors{&executor, &holder, board.controller.get(), board.controller.get()};
};

// The dwell is the third line, index 2. Holding "^G4" leaves the two moves before it answered and
// the last two lines still to come.
const QString heldAtDwell = QStringLiteral("G0 X1\nG0 X2\nG4 P9\nG0 X3\nM30\n");

} // namespace

// The run policies without a window: a run the board goes from under (link
// lost, reset), a line the board refuses, a hung run; and the defaults of a
// new task.
class TestRunPolicies : public QObject
{
    Q_OBJECT

private slots:
    void linkLostDuringRunTellsItsLine();
    void resetOrIdleLinkLossTellsNothing_data();
    void resetOrIdleLinkLossTellsNothing();
    void refusedLineHoldsTheRunUntilAnswered_data();
    void refusedLineHoldsTheRunUntilAnswered();
    void hangAbortsStopsTheSpindleAndTells();
    void newTaskDefaults_data();
    void newTaskDefaults();
};

void TestRunPolicies::linkLostDuringRunTellsItsLine()
{
    PolicyRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.startHeld(heldAtDwell, QStringLiteral("^G4")));
    // Indexes count from 0, so 1 is the second move. Waiting for it makes sure both replies before
    // the dwell were handled before the link drops.
    QVERIFY(ControllerBoard::waitFor([&]() { return rig.holder.activeProgram()->processedIndex() == 1; }));
    QSignalSpy changed(&rig.interruptions, &RunInterruptions::stateChanged);
    // The capture has to exist before the link closes, as the warning is looked up in it
    // afterwards.
    testsupport::MessageCapture log;
    rig.board.fake.closeLink();
    QVERIFY(ControllerBoard::waitFor([&]() { return rig.ui.last != nullptr; }));
    QVERIFY(!rig.executor.isRunning());
    QCOMPARE(rig.ui.dialogs.size(), 1);
    // The board answered two lines but reported none started: the run
    // stands at its first line.
    QCOMPARE(rig.ui.dialogs.first().text, QStringLiteral("Job interrupted: link lost at line 1"));
    QCOMPARE(rig.ui.dialogs.first().type, int(ADialog::Warning));
    QCOMPARE(rig.ui.last->actions(), QList<ADialog::Action>{ADialog::Ok});
    QCOMPARE(rig.ui.beeps, 1);
    // The same text must reach the log as a warning exactly once, besides the dialog.
    QCOMPARE(log.messages(QtWarningMsg).filter(QStringLiteral("Job interrupted: link lost at line 1")).size(), 1);
    QVERIFY(!changed.isEmpty());
}

void TestRunPolicies::resetOrIdleLinkLossTellsNothing_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("reset");
    QTest::newRow("reset during a run") << true << true;
    QTest::newRow("link lost with no run") << false << false;
}

void TestRunPolicies::resetOrIdleLinkLossTellsNothing()
{
    QFETCH(bool, running);
    QFETCH(bool, reset);
    PolicyRig rig;
    QVERIFY(rig.open());
    if (running)
        QVERIFY(rig.startHeld(heldAtDwell, QStringLiteral("^G4")));
    QSignalSpy changed(&rig.interruptions, &RunInterruptions::stateChanged);
    if (reset)
        rig.board.controller->reset();
    else
        rig.board.fake.closeLink();
    // With no run the executor is already stopped, so the signal alone ends the wait; after a
    // reset both conditions count.
    QVERIFY(ControllerBoard::waitFor([&]() { return !changed.isEmpty() && !rig.executor.isRunning(); }));
    // A dialog still queued would be missed by the checks for silence, so pending events are
    // delivered first.
    testsupport::drainPostedEvents();
    QCOMPARE(rig.ui.texts(), QString());
    QCOMPARE(rig.ui.beeps, 0);
    // Only the row with a run can leave a reply held; it is let go before the rig is destroyed.
    if (rig.board.fake.isHolding())
        rig.board.fake.release();
}

// The line counts from 1, as the dialog shows it: "G1 Y3" is the fourth line of the program, index
// 3.
void TestRunPolicies::refusedLineHoldsTheRunUntilAnswered_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<int>("line");
    QTest::newRow("first line") << "G0 X1" << 1;
    QTest::newRow("a later line") << "G1 Y3" << 4;
}

void TestRunPolicies::refusedLineHoldsTheRunUntilAnswered()
{
    QFETCH(QString, refused);
    QFETCH(int, line);
    PolicyRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.loadMain(QStringLiteral("G0 X1\nG1 X2 F100\nG4 P0.1\nG1 Y3\nM30\n")));
    rig.forgetRuns();
    // Set before the start so that even the first line can be refused. The anchor ties the pattern
    // to the start of a line.
    rig.board.fake.failCommands(20, 1, QLatin1Char('^') + refused);
    rig.executor.start(rig.holder.activeProgram());
    QVERIFY(ControllerBoard::waitFor([&]() { return rig.ui.last != nullptr; }));
    const QString text = rig.ui.dialogs.first().text;
    // For the later line the text has to begin with "4: G1 Y3 < error:20" under the heading. Only
    // the beginning is compared, so more may follow.
    QVERIFY2(text.startsWith(QStringLiteral("Error message(s) received:\n%1: %2 < error:20").arg(line).arg(refused)),
             qPrintable(text));
    QCOMPARE(rig.ui.dialogs.first().type, int(ADialog::Warning));
    QCOMPARE(rig.ui.last->actions(), QList<ADialog::Action>{ADialog::Abort});
    QCOMPARE(rig.ui.beeps, 1);
    // The feed is held and the run kept while the question is open: a cycle
    // start would run what the board still holds.
    QVERIFY(ControllerBoard::waitFor([&]() { return rig.board.fake.realTimeBytes().contains('!'); }));
    // Delivering what is queued gives the run a chance to end by itself, which the next check
    // rules out.
    testsupport::drainPostedEvents();
    QVERIFY(rig.executor.isRunning());
    QVERIFY(!rig.board.fake.realTimeBytes().contains(char(0x19)));

    // The answer stops the run as a stop does: the board is stopped and the
    // run ends once it is at rest.
    rig.ui.last->answer(ADialog::Abort);
    // The run may already be over by the time this looks, so either a finished run or the byte
    // sent to the board ends the wait.
    QVERIFY(ControllerBoard::waitFor(
        [&]() { return rig.runsDone > rig.runsSeen || rig.board.fake.realTimeBytes().contains(char(0x19)); }));
    QVERIFY(rig.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.waitDone());
    QVERIFY(!rig.executor.isRunning());
    QCOMPARE(rig.errors.takeStoppingLine(), line - 1);
    QCOMPARE(rig.errors.takeStoppingLine(), -1);
    QCOMPARE(rig.ui.dialogs.size(), 1);
}

// The hang handler is called directly while the dwell is unanswered, so the test need not wait for
// a real hang.
void TestRunPolicies::hangAbortsStopsTheSpindleAndTells()
{
    PolicyRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.startHeld(heldAtDwell, QStringLiteral("^G4")));
    rig.errors.onHang();
    // The board answers what it held once it is stopped.
    rig.board.fake.release();
    QVERIFY(ControllerBoard::waitFor([&]() { return !rig.executor.isRunning(); }));
    // M5 is waited for separately, as the end of the run does not show that the board has received
    // it yet.
    QVERIFY(ControllerBoard::waitFor([&]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("M5")); }));
    QCOMPARE(rig.ui.dialogs.size(), 1);
    QCOMPARE(rig.ui.dialogs.first().type, int(ADialog::Critical));
    QCOMPARE(rig.ui.dialogs.first().text, QStringLiteral("G code translation unexpectedly stopped."));
    QCOMPARE(rig.ui.beeps, 1);
}

// The number of pauses in a row is also the number of tasks the test adds. An empty macro text
// stands for a macro that is switched off.
void TestRunPolicies::newTaskDefaults_data()
{
    QTest::addColumn<bool>("pauseSetting");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<bool>>("pauses");
    QTest::newRow("pause between tasks, no macros") << true << QString() << QString() << QList<bool>{false, true, true};
    QTest::newRow("no pause") << false << QString() << QString() << QList<bool>{false, false, false};
    QTest::newRow("macros before and after") << true << "{before}" << "{after}" << QList<bool>{false, true, true};
    QTest::newRow("macro before only") << false << "{before}" << QString() << QList<bool>{false, false, false};
}

void TestRunPolicies::newTaskDefaults()
{
    QFETCH(bool, pauseSetting);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<bool>, pauses);
    TaskRig rig;
    rig.settings->gcodePauseBeforeNextTask.setValue(pauseSetting);
    rig.settings->macrosBeforeTaskStart.setValue(!before.isEmpty());
    rig.settings->macroBefore.setValue(before);
    rig.settings->macrosAfterTaskComplete.setValue(!after.isEmpty());
    rig.settings->macroAfter.setValue(after);
    // Nothing calls this object afterwards: it has to exist before the list is created and fill in
    // the tasks on its own as they are added.
    NewTaskDefaults defaults(&rig.taskLists, rig.settings.get(), &rig.nodes);
    ProgramTaskList *list = rig.taskLists.createTaskList();
    QVERIFY(list);
    for (int i = 0; i < pauses.size(); ++i) {
        ProgramTask *task = list->addTask(QStringLiteral("/tmp/part%1.nc").arg(i));
        QVERIFY(task);
        // The first task of a list never waits.
        QCOMPARE(task->pauseBeforeTaskStart(), pauses.at(i));
        QCOMPARE(task->macroCallBefore(), !before.isEmpty());
        // With no macro the list must be empty, not a list holding one empty string.
        QCOMPARE(task->macroBefore(), before.isEmpty() ? QStringList() : QStringList{before});
        QCOMPARE(task->macroCallAfter(), !after.isEmpty());
    }
}

QCNC_TEST(TestRunPolicies)
#include "TestRunPolicies.moc"
