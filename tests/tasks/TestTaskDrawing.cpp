/*
 * Runs drawings from a task through conversion, loading and streaming, and checks what the
 * operator is told when a drawing is refused or converted in part. One TaskRig with a simulated
 * board, four tool nodes and one work profile serves the whole class, and init() empties its
 * records before each test. A test writes its drawing with newTask(), sets the rates on the task
 * and starts load(), which goes on after the call returns. From there the tests wait for a loaded
 * program or for a dialog, and a dialog has to be answered before the load can end. The streaming
 * tests then start the executor and compare the commands the board received.
 */
#include "controller/Axes.h"
#include "macros/CommandBinding.h"
#include "macros/CommandBindingManager.h"
#include "program/DxfConverter.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/SubLoader.h"
#include "tasks/TaskProgram.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

namespace {

// One line from (10, 0) to (20, 0).
const QByteArray oneLine = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n10.0\n20\n0.0\n11\n20.0\n21\n0.0\n0\nENDSEC\n0\nEOF\n";

// Puts all the settings into one string, so that one comparison covers them and a failure shows
// every value at once. A null pointer gives "none", which is how the G-code row states that no
// settings were made. The first arg() call fills %1 to %5 together; the later ones each fill the
// lowest number still left, so their order has to follow the text.
QString describe(const GcodeToolSettings *s)
{
    if (!s)
        return QStringLiteral("none");
    return QStringLiteral("blade %1, lift %2 by %3, raise '%4', lower '%5', cut %6, turn %7, angle %8, dive %9")
        .arg(s->bladeAxis(), s->zAxis(), s->zByAxis() ? QStringLiteral("axis") : QStringLiteral("commands"),
             s->raiseCommand(), s->lowerCommand())
        .arg(s->cutFeedRate())
        .arg(s->turnRate())
        .arg(s->activationAngle())
        .arg(s->divingRate());
}

} // namespace

// A drawing named by a task: the conversion settings made from the task and
// its executive node, and the drawing loaded through the task's program and
// streamed to the board as G-code.
class TestTaskDrawing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void settingsFromTheTaskAndItsNode_data();
    void settingsFromTheTaskAndItsNode();
    void drawingLoadsAndStreams();
    void drawingWithoutANodeIsRefused();
    void drawingRefusedNamesWhatToSet_data();
    void drawingRefusedNamesWhatToSet();
    void drawingOpenedAsTheProgram();
    void drawingLeftOutIsShownBeforeItRuns();
    void drawingWithAnEntityNotCutIsRefused();
    void brokenDrawingIsRefusedForItsReason_data();
    void brokenDrawingIsRefusedForItsReason();
    void drawingFarFromTheOriginReachesTheBoardWhole();

private:
    ProgramTask *newTask(const QString &name, const QByteArray &bytes, int node);

    std::unique_ptr<TaskRig> m_rig;
    CommandBindingManager m_bindings;
    QTemporaryDir m_dir;
};

void TestTaskDrawing::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
    m_rig->provider.commandBindingManagerObject = &m_bindings;
    m_rig->provider.commandBindingsObject = &m_bindings;
    // With the limit check off, a start doesn't depend on the axis limits; one drawing here goes
    // out to X150001.5.
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    m_rig->settings->autoLine.setValue(false);
    auto *profile = new WorkProfile(QStringLiteral("Knife"), 40, {}, {}, 0.01, true, 1500, true);
    // The two rates differ on purpose of the checks: a turn rate of 3000 in a result shows that it
    // was taken through B, 2500 that it was taken through A.
    profile->setMaxRate(4, 3000); // B
    profile->setMaxRate(3, 2500); // A
    m_rig->profiles.addProfile(profile);
    controller::Axes *axes = m_rig->board.controller->axes();

    // A stepper blade lifted by C and turned by B.
    auto *stepper = new executivenode::ExecutiveNode(QStringLiteral("stepper knife"), controller::Tool::TangentialBlade);
    // The data rows and newTask() choose nodes by these ids, 7 to 10, so a changed id has to be
    // changed there too.
    stepper->setId(7);
    stepper->setToolDriver(new executivenode::ToolDriverStepper);
    stepper->setVerticalAxis(axes->c());
    stepper->setRotaryAxis(axes->b());
    stepper->setWorkProfileId(40);
    m_rig->nodes.addNode(stepper);

    // A pneumatic blade switched by two commands, turned by A.
    auto *up = new CommandBinding;
    up->setCommand(QStringLiteral("M63 P1"));
    m_bindings.addBinding(up);
    auto *down = new CommandBinding;
    down->setCommand(QStringLiteral("M62 P1"));
    m_bindings.addBinding(down);
    auto *pneumatic = new executivenode::ExecutiveNode(QStringLiteral("air knife"), controller::Tool::TangentialBlade);
    pneumatic->setId(8);
    auto *driver = new executivenode::ToolDriverPneumatic;
    // Activation lowers the blade and deactivation raises it. The expected text depends on this
    // pairing: raise 'M63 P1' comes from the deactivation binding, lower 'M62 P1' from the
    // activation binding.
    driver->setActivationBinding(down);
    driver->setDeactivationBinding(up);
    pneumatic->setToolDriver(driver);
    pneumatic->setRotaryAxis(axes->a());
    pneumatic->setWorkProfileId(40);
    m_rig->nodes.addNode(pneumatic);

    // The default milling head: no rotary axis, so no turning rate.
    auto *milling = new executivenode::ExecutiveNode(QStringLiteral("Milling"), controller::Tool::Milling);
    milling->setId(9);
    milling->setWorkProfileId(40);
    m_rig->nodes.addNode(milling);
    // A pneumatic blade whose bindings were deleted: it can never lift.
    auto *unbound = new executivenode::ExecutiveNode(QStringLiteral("unbound knife"), controller::Tool::TangentialBlade);
    unbound->setId(10);
    unbound->setToolDriver(new executivenode::ToolDriverPneumatic);
    unbound->setRotaryAxis(axes->a());
    unbound->setWorkProfileId(40);
    m_rig->nodes.addNode(unbound);
    m_rig->nodes.setActiveNode(stepper);
    QVERIFY(m_rig->board.waitPolls());
}

void TestTaskDrawing::cleanupTestCase()
{
    // The rig's provider points at m_bindings, which is declared after m_rig and would therefore
    // be destroyed first. Resetting the rig here ends it while the bindings still exist.
    m_rig.reset();
}

void TestTaskDrawing::init()
{
    // The rig outlives the single test. Checks such as "exactly one dialog" or "no command
    // received" hold only if nothing is left over from the test before.
    m_rig->board.fake.clearRecord();
    m_rig->forgetRuns();
    m_rig->ui.dialogs.clear();
}

// Writes the bytes under the given name in the class's folder and returns the single task of a new
// list that points to the file. A name used again overwrites the earlier file, as "part.dxf" is in
// several tests. Node 0 means that no executor is selected. The pause before the start is switched
// off so that a run isn't held up waiting for the operator.
ProgramTask *TestTaskDrawing::newTask(const QString &name, const QByteArray &bytes, int node)
{
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    f.close();
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    ProgramTask *task = list->addTask(path);
    if (node)
        task->setSelectedExecutors(QList<int>{node});
    task->setPauseBeforeTaskStart(false);
    return task;
}

void TestTaskDrawing::settingsFromTheTaskAndItsNode_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("node");
    QTest::addColumn<double>("feed");
    QTest::addColumn<double>("angle");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<double>("taskTurnRate");
    QTest::addColumn<int>("taskXyFeed");

    // Rates left at -1 come from the node: its rotary rate and XY feed go
    // into the task, the cutting feed is the node's XY feed.
    QTest::newRow("stepper node, rates from the node")
        << "part.dxf" << 7 << -1.0 << 15.0
        << "blade B, lift C by axis, raise '', lower '', cut 1500, turn 3000, angle 15, dive 100" << 3000.0 << 1500;
    QTest::newRow("pneumatic node: raise and lower by its bindings, rates truncated")
        << "part.dxf" << 8 << 999.9 << 15.7
        << "blade A, lift Z by commands, raise 'M63 P1', lower 'M62 P1', cut 999, turn 2500, angle 15, dive 100"
        << 2500.0 << 1500;
    // Without a node nothing fills the gaps: the axis letters stay empty and the -1 of feed and
    // turn rate goes through unchanged. Making the settings still succeeds; it is the load that
    // refuses them.
    QTest::newRow("no node: no letters, rates as the task has them")
        << "part.dxf" << 0 << -1.0 << 15.0
        << "blade , lift  by commands, raise '', lower '', cut -1, turn -1, angle 15, dive 100" << -1.0 << -1;
    // An id that finds no node ends like no node at all, but the feed of 800 set on the task is
    // kept.
    QTest::newRow("a node id no node has") << "part.dxf" << 99 << 800.0 << 15.0
                                           << "blade , lift  by commands, raise '', lower '', cut 800, turn -1, angle 15, dive 100"
                                           << -1.0 << -1;
    // The task's own feed of 700 wins over the node's 1500, while the turn rate, left unset, is
    // still taken from the node.
    QTest::newRow("any letter case is a drawing") << "PART.DXF" << 7 << 700.0 << 20.0
                                                  << "blade B, lift C by axis, raise '', lower '', cut 700, turn 3000, angle 20, dive 100"
                                                  << 3000.0 << 1500;
    // For a G-code file no settings are made and the task is left alone: both rates stay at -1
    // although node 7 could supply them.
    QTest::newRow("a G-code file has none") << "part.nc" << 7 << -1.0 << 15.0 << "none" << -1.0 << -1;
}

void TestTaskDrawing::settingsFromTheTaskAndItsNode()
{
    QFETCH(QString, file);
    QFETCH(int, node);
    QFETCH(double, feed);
    QFETCH(double, angle);
    QFETCH(QString, settings);
    QFETCH(double, taskTurnRate);
    QFETCH(int, taskXyFeed);
    ProgramTask *task = newTask(file, oneLine, node);
    task->setTanBladeFeedRate(feed);
    task->setTanBladeActivationAngle(angle);
    // The XY feed is set to -1 by hand, but the turn rate isn't: the rows without a node expect a
    // new task's turn rate to be -1 already.
    task->setXyFeedRate(-1);
    SubLoader loader(task->taskProgram()->gcodeData(), task);
    // The caller owns the returned settings, and they can be null. The call also writes to the
    // task, which is why the task's turn rate and XY feed are compared after it.
    const std::unique_ptr<GcodeToolSettings> made(loader.createDxfOptions());
    QCOMPARE(describe(made.get()), settings);
    QCOMPARE(task->tanBladeTurnRate(), taskTurnRate);
    QCOMPARE(task->xyFeedRate(), taskXyFeed);
    // These four values are the same in every row that makes settings, so they don't depend on the
    // node or on the rates.
    if (made) {
        QCOMPARE(made->toolKind(), 0);
        QCOMPARE(made->safeZ(), 20.0);
        QCOMPARE(made->arcTolerance(), 0.025);
        QCOMPARE(made->direction(), QStringLiteral("clockwise"));
    }
}

void TestTaskDrawing::drawingLoadsAndStreams()
{
    // Follow the numbers into the expected program: cut depth 2 becomes C-2, feed 1000 the F of
    // the cut, turn rate 200 the F of the blade's turn. The lift C20 is the safe height and F100
    // the diving rate. The line runs at 0 degrees, so B0 already fits and no turn is needed before
    // the blade goes down.
    ProgramTask *task = newTask(QStringLiteral("part.dxf"), oneLine, 7);
    task->setTanBladeFeedRate(1000);
    task->setTanBladeTurnRate(200);
    task->setCutDepth(2);
    m_rig->nodes.setActiveNode(m_rig->nodes.nodeById(7));
    task->load();
    // load() returns before the program is ready, so its lines can be read only once isLoaded()
    // holds.
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    const QStringList loaded = testsupport::programLines(task->taskProgram()->programData());
    QCOMPARE(loaded, QStringList({"%", "(Converted from part.dxf)", "G17 G21 G90", "G0 C20 ", "G0 B0", "G0 X10 Y0",
                                  "G1 C-2 F100", "G1 X20 Y0  F1000", "G0 C20 ", "G1 B180 F200 ",
                                  "G0 X0 Y0", "G0 B0", "M2", "%"}));

    m_rig->executor.start(task->executable());
    QVERIFY(m_rig->waitDone());
    QVERIFY2(task->executable()->isCompleted(), qPrintable(m_rig->board.fake.receivedCommands().join('|')));
    const QStringList wire = m_rig->board.fake.receivedCommands();
    // A regular expression given to indexOf() has to match the whole line. The optional blanks are
    // there because the loaded line has two before F1000 and the board may receive fewer.
    const int cut = wire.indexOf(QRegularExpression(QStringLiteral("G1 ?X20 ?Y0 *F1000")));
    QVERIFY2(cut >= 0, qPrintable(wire.join('|')));
    QVERIFY(wire.indexOf(QRegularExpression(QStringLiteral("G1 ?C-2 ?F100"))) < cut);
    // The turn to 180 degrees belongs after the cut; turning earlier would twist the blade in the
    // material.
    QVERIFY(wire.indexOf(QRegularExpression(QStringLiteral("G1 ?B180 ?F200"))) > cut);
}

void TestTaskDrawing::drawingWithoutANodeIsRefused()
{
    // A task without a node has no blade axis: the load fails with the
    // cause, and nothing of the drawing reaches the board.
    ProgramTask *task = newTask(QStringLiteral("part.dxf"), oneLine, 0);
    // Both rates are given, so the missing axis letter is the cause that remains to be reported.
    task->setTanBladeFeedRate(1000);
    task->setTanBladeTurnRate(200);
    task->load();
    // Waiting for the load to end would not work here: it stays in progress until the dialog is
    // answered.
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QVERIFY2(m_rig->ui.dialogs.last().text.startsWith(
                 QStringLiteral("Can't convert the drawing part.dxf: there is no blade axis letter")),
             qPrintable(m_rig->ui.dialogs.last().text));
    m_rig->ui.last->answer(ADialog::Ok);
    // The count covers all loads, not just this task's. Waiting for zero also keeps this load from
    // running on into the next test.
    QVERIFY(ControllerBoard::waitFor([task]() { return TaskProgram::loadsInProgress() == 0; }));
    QVERIFY(!task->taskProgram()->isLoaded());
    // X20 is the end of the drawn line, so any command holding it would be part of the cut.
    QCOMPARE(m_rig->board.fake.receivedCommands().filter(QStringLiteral("X20")), QStringList());
}

void TestTaskDrawing::drawingRefusedNamesWhatToSet_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<QString>("cause");
    // Node 9 has a work profile but no rotary axis to look up a rate for, so the turn rate stays
    // unset.
    QTest::newRow("a head without a rotary axis")
        << 9 << "there is no turning feed for the blade: choose a head with a rotary axis for the blade for the task";
    // Node 10 does turn by A and gets its rate from the profile. The check for a turning feed is
    // therefore passed, and the missing raise command is what stops the load.
    QTest::newRow("a pneumatic head without its bindings")
        << 10 << "the blade cannot be lifted: the task's head has no raise command";
}

void TestTaskDrawing::drawingRefusedNamesWhatToSet()
{
    // The load fails with what the operator chooses or sets, never with an
    // inner value ("F-1"), and nothing reaches the board.
    QFETCH(int, node);
    QFETCH(QString, cause);
    ProgramTask *task = newTask(QStringLiteral("part.dxf"), oneLine, node);
    // The turn rate is left unset here, unlike in the tests that load: only then does it depend on
    // the node's rotary axis.
    task->setTanBladeFeedRate(1000);
    task->load();
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QVERIFY2(m_rig->ui.dialogs.last().text.startsWith(QStringLiteral("Can't convert the drawing part.dxf: ") + cause),
             qPrintable(m_rig->ui.dialogs.last().text));
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(ControllerBoard::waitFor([task]() { return TaskProgram::loadsInProgress() == 0; }));
    QVERIFY(!task->taskProgram()->isLoaded());
    QCOMPARE(m_rig->board.fake.receivedCommands().filter(QStringLiteral("X20")), QStringList());
}

void TestTaskDrawing::drawingOpenedAsTheProgram()
{
    // File > Open: the list's first task takes the file and loads it; the
    // window gives a new task the active node of its tool mode.
    const QString path = m_dir.filePath(QStringLiteral("opened part.dxf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(oneLine);
    f.close();
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    // Connected before setTasks(), which creates the task and starts its load. Connected later,
    // the task would have no node, and the conversion would be refused for want of a blade axis.
    connect(list, &ProgramTaskList::newTaskCreated, list,
            [](ProgramTask *task) { task->setSelectedExecutors(QList<int>{7}); });
    list->setTasks({path}, false);
    ProgramTask *task = list->task(0);
    QVERIFY(task);
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    const QStringList loaded = testsupport::programLines(task->taskProgram()->programData());
    // No cut depth is set on this task, so the blade goes down to C0 and not to C-2 as in the test
    // with a depth of 2.
    QCOMPARE(loaded.mid(0, 7), QStringList({"%", "(Converted from opened part.dxf)", "G17 G21 G90", "G0 C20 ", "G0 B0",
                                            "G0 X10 Y0", "G1 C0 F100"}));
    QCOMPARE(loaded.last(), QStringLiteral("%"));
    QVERIFY(m_rig->ui.dialogs.isEmpty());
}

void TestTaskDrawing::drawingLeftOutIsShownBeforeItRuns()
{
    // A block BOLT (a circle at its own origin) placed at 30,35 beside a
    // line: the line is cut where it is drawn, the block is not, and the
    // operator is told before the load ends.
    const QByteArray bytes = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nBOLT\n10\n0\n20\n0\n"
                             "0\nCIRCLE\n10\n0\n20\n0\n40\n3\n0\nENDBLK\n0\nENDSEC\n"
                             "0\nSECTION\n2\nENTITIES\n0\nINSERT\n5\n2F\n2\nBOLT\n10\n30\n20\n35\n"
                             "0\nLINE\n10\n20\n20\n20\n11\n80\n21\n20\n0\nENDSEC\n0\nEOF\n";
    ProgramTask *task = newTask(QStringLiteral("bolted.dxf"), bytes, 7);
    task->setTanBladeFeedRate(1000);
    task->setTanBladeTurnRate(200);
    task->setCutDepth(2);
    m_rig->nodes.setActiveNode(m_rig->nodes.nodeById(7));
    task->load();
    // Waits for either outcome, so that a load ending without a dialog fails at once on the count
    // below and not by running out of time.
    QVERIFY(ControllerBoard::waitFor(
        [this]() { return !m_rig->ui.dialogs.isEmpty() || TaskProgram::loadsInProgress() == 0; }));
    QCOMPARE(m_rig->ui.dialogs.size(), 1);
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Warning));
    QVERIFY2(m_rig->ui.dialogs.last().text.startsWith(
                 QStringLiteral("The drawing bolted.dxf is converted without its 1 block insert (INSERT): ")),
             qPrintable(m_rig->ui.dialogs.last().text));
    // The load waits for the operator.
    testsupport::drainPostedEvents();
    // The warning is not just shown in passing: after all posted events have been handled the load
    // is still counted, and it ends only with the answer.
    QCOMPARE(TaskProgram::loadsInProgress(), 1);
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(ControllerBoard::waitFor([]() { return TaskProgram::loadsInProgress() == 0; }));
    QVERIFY(task->taskProgram()->isLoaded());

    m_rig->executor.start(task->executable());
    QVERIFY(m_rig->waitDone());
    QVERIFY2(task->executable()->isCompleted(), qPrintable(m_rig->board.fake.receivedCommands().join('|')));
    const QStringList wire = m_rig->board.fake.receivedCommands();
    // Keeps the G0 and G1 lines that begin with an X move and leaves out the moves of C and B. If
    // the block were cut as well, there would be more than three.
    const QStringList moves = wire.filter(QRegularExpression(QStringLiteral("^G[01] ?X")));
    QCOMPARE(moves.size(), 3); // to the line, along it, home
    // The pattern ends right after Y20: a rapid move carries no feed.
    QVERIFY2(moves[0].contains(QRegularExpression(QStringLiteral("^G0 ?X20 ?Y20$"))), qPrintable(moves.join('|')));
    QVERIFY2(moves[1].contains(QRegularExpression(QStringLiteral("^G1 ?X80 ?Y20 "))), qPrintable(moves.join('|')));
}

void TestTaskDrawing::drawingWithAnEntityNotCutIsRefused()
{
    // An ellipse whose axis is no number beside a line: nothing of the
    // drawing is cut, and the operator learns which entity and why.
    const QByteArray bytes = "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2F\n10\n20\n20\n20\n11\n80\n21\n20\n"
                             "0\nELLIPSE\n5\n30\n10\n50\n20\n50\n11\nnan\n21\n0\n40\n0.5\n41\n0\n42\n"
                             "6.283185307179586\n0\nENDSEC\n0\nEOF\n";
    // The line in this drawing could be cut by itself. The check for X80, its end point, at the
    // end of the test shows that it isn't cut either.
    ProgramTask *task = newTask(QStringLiteral("ellipse.dxf"), bytes, 7);
    task->setTanBladeFeedRate(1000);
    task->load();
    QVERIFY(ControllerBoard::waitFor(
        [this]() { return !m_rig->ui.dialogs.isEmpty() || TaskProgram::loadsInProgress() == 0; }));
    QCOMPARE(m_rig->ui.dialogs.size(), 1);
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Critical));
    QCOMPARE(m_rig->ui.dialogs.last().text,
             QStringLiteral("Can't convert the drawing ellipse.dxf: the ELLIPSE with handle 30 cannot be cut as drawn: "
                            "the X of its major axis (group 11) is no finite number (\"nan\")"));
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(ControllerBoard::waitFor([]() { return TaskProgram::loadsInProgress() == 0; }));
    QVERIFY(!task->taskProgram()->isLoaded());
    QCOMPARE(m_rig->board.fake.receivedCommands().filter(QStringLiteral("X80")), QStringList());
}

void TestTaskDrawing::brokenDrawingIsRefusedForItsReason_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cause");
    // Refused before as needing more than two million segments, or as a
    // unit "code  not converted": the refusal was right, the reason not.
    QTest::newRow("an arc from 1e308 degrees")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nARC\n5\n41\n10\n50\n20\n50\n40\n20\n50\n1e308\n51\n90\n"
                      "0\nENDSEC\n0\nEOF\n")
        << "the ARC with handle 41 cannot be cut as drawn: its start angle (group 50) is 1e308, more than a million "
           "turns, which no drawing holds";
    QTest::newRow("an ellipse to 1e308")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nELLIPSE\n5\n42\n10\n50\n20\n50\n11\n20\n21\n0\n40\n0.5\n"
                      "41\n0\n42\n1e308\n0\nENDSEC\n0\nEOF\n")
        << "the ELLIPSE with handle 42 cannot be cut as drawn: its end parameter (group 42) is 1e308, more than a "
           "million turns, which no drawing holds";
    // The file stops after group code 70, before the unit's value. The reason expected is the
    // missing end marker, not the empty unit.
    QTest::newRow("cut right after its unit")
        << QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n")
        << "the drawing is cut off: the file ends before its end marker (EOF)";
}

void TestTaskDrawing::brokenDrawingIsRefusedForItsReason()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cause);
    ProgramTask *task = newTask(QStringLiteral("broken.dxf"), bytes, 7);
    task->setTanBladeFeedRate(1000);
    task->load();
    QVERIFY(ControllerBoard::waitFor(
        [this]() { return !m_rig->ui.dialogs.isEmpty() || TaskProgram::loadsInProgress() == 0; }));
    QCOMPARE(m_rig->ui.dialogs.size(), 1);
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Critical));
    // The whole text is compared, not just its beginning, so a right refusal with a wrong reason
    // fails.
    QCOMPARE(m_rig->ui.dialogs.last().text, QStringLiteral("Can't convert the drawing broken.dxf: ") + cause);
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(ControllerBoard::waitFor([]() { return TaskProgram::loadsInProgress() == 0; }));
    QVERIFY(!task->taskProgram()->isLoaded());
    // No command at all may have arrived, not just none of the drawing; this relies on init()
    // having cleared the board's record.
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
}

void TestTaskDrawing::drawingFarFromTheOriginReachesTheBoardWhole()
{
    // "LINE 150000.5,10 -> 150001.5,11": the blade goes down where the cut
    // starts, turned along it (45 degrees), every number as drawn.
    const QByteArray bytes = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n150000.5\n20\n10\n11\n150001.5\n21\n11\n"
                             "0\nENDSEC\n0\nEOF\n";
    // The coordinates need seven digits. Printed with six, 150000.5 would lose its half millimetre
    // and the cut would start elsewhere.
    ProgramTask *task = newTask(QStringLiteral("far.dxf"), bytes, 7);
    task->setTanBladeFeedRate(1000);
    task->setTanBladeTurnRate(200);
    task->setCutDepth(2);
    m_rig->nodes.setActiveNode(m_rig->nodes.nodeById(7));
    task->load();
    QVERIFY(ControllerBoard::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    m_rig->executor.start(task->executable());
    QVERIFY(m_rig->waitDone());
    QVERIFY2(task->executable()->isCompleted(), qPrintable(m_rig->board.fake.receivedCommands().join('|')));
    const QStringList wire = m_rig->board.fake.receivedCommands();
    // Whole lines (blanks may go on the way).
    const int rapid = wire.indexOf(QRegularExpression(QStringLiteral("G0 ?X150000\\.5 ?Y10")));
    // From (150000.5, 10) to (150001.5, 11) both axes advance by 1, which gives the 45 degrees.
    const int turn = wire.indexOf(QRegularExpression(QStringLiteral("G1 ?B45 *")));
    const int plunge = wire.indexOf(QRegularExpression(QStringLiteral("G1 ?C-2 ?F100")));
    const int cut = wire.indexOf(QRegularExpression(QStringLiteral("G1 ?X150001\\.5 ?Y11 *F1000")));
    // indexOf() gives -1 for a line not found. With rapid at 0 or more and each index greater than
    // the one before, all four lines are proved present and in order: move there, turn above the
    // material, go down, cut.
    QVERIFY2(rapid >= 0 && rapid < turn && turn < plunge && plunge < cut, qPrintable(wire.join('|')));
}

QCNC_TEST(TestTaskDrawing)
#include "TestTaskDrawing.moc"
