#include "controller/Controller.h"
#include "execution/IToolRadiusProvider.h"
#include "execution/ProgramExecutionContext.h"
#include "tasks/ProgramTaskList.h"
#include "macros/script/ScriptObjects.h"
#include "machine/ControlFunctions.h"
#include "tests/machine/MachineFakes.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <utility>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

namespace {

const QString program = QStringLiteral("G0 X1\nG1 X2 F100\nG4 P0.1\nG1 Y3\nM30\n");
const QStringList programLines = {"G0 X1", "G1 X2 F100", "G4 P0.1", "G1 Y3", "M30"};
const QString probeQuestion = QStringLiteral(
    "Before start please make sure that work zero of Z axis is set on the workpiece surface and Zt is on safe height.");

using Answers = QList<ADialog::Action>;

// The window's command facade as far as the executor asks it: whether a
// jog runs, which the test begins and ends.
struct JogControls
{
    machinetest::FakeJog jog;
    ControlFunctions functions{&jog};
};

// Hands the facade down too.
class ServicesWithControls : public MainProviderInheritable
{
public:
    void setUp(testsupport::TaskRig &rig, IControlFunctions *controls)
    {
        setServices(&rig.executor, controls, &rig.vars, &rig.holder, &rig.taskLists);
        handDownTo(&rig.executor);
    }
};

// Runs what the event loop has queued, several rounds deep (a posted step
// that posts the next one), without waiting for time to pass.
void drainEvents()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// Records the main executor's signals by name, in order.
struct ExecutorLog
{
    explicit ExecutorLog(MainExecutor &executor)
    {
        MainExecutorEvents *events = executor.events();
        QObject::connect(events, &MainExecutorEvents::executionStarted, &receiver,
                         [this](Executable *e) { add("started", e); });
        QObject::connect(events, &MainExecutorEvents::executionDone, &receiver,
                         [this](Executable *e) { add("done", e); });
        QObject::connect(&executor, &MainExecutor::showWorkReport, &receiver, [this](Executable *e) { add("report", e); });
        QObject::connect(events, &MainExecutorEvents::macroStarted, &receiver,
                         [this](const QString &id) { names << "macro started " + id; });
        QObject::connect(events, &MainExecutorEvents::macroDone, &receiver,
                         [this](const QString &id) { names << "macro done " + id; });
    }

    void add(const char *name, Executable *e)
    {
        names << QString::fromLatin1(name);
        executables << e;
    }

    QObject receiver;
    QStringList names;
    QList<Executable *> executables;
};

} // namespace

// The main executor against the fake board: programs started, paused,
// resumed and stopped through it, the macros it runs, and what it refuses.
class TestMainExecutor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runStreamsEveryLineAndReportsWork();
    void failedRunHasNoWorkReport();
    void startsNothing_data();
    void startsNothing();
    void secondStartInTheSameTurnIsDropped_data();
    void secondStartInTheSameTurnIsDropped();
    void startOrTogglePauseWritesByState_data();
    void startOrTogglePauseWritesByState();
    void stopAsksForRestoreOnceAndAbortsGracefully();
    void macroByIdRefusedWhileProgramRuns_data();
    void macroByIdRefusedWhileProgramRuns();
    void macroRunsAndStopsWithItsId();
    void unknownMacroRunsNothing();
    void macroRefusals();
    void probeModeStartsProbeProgramNotTaskList();
    void contextHoldsTheRunsServices();
    void requestStartAsksFirst_data();
    void requestStartAsksFirst();
    void requestStartNamesTheFirstEnabledTask();
    void requestStartResumesOurRunWithoutAQuestion();
    void freshStartNeedsTheMachineAtRest_data();
    void freshStartNeedsTheMachineAtRest();
    void machineMovingBeforeTheStartsTurnDropsIt_data();
    void machineMovingBeforeTheStartsTurnDropsIt();
    void scriptStartHoldAsksAsTheStartKey_data();
    void scriptStartHoldAsksAsTheStartKey();

private:
    // Starts the main program with its G4 line held unanswered, so that it keeps running.
    bool startHeldProgram();
    // Answers the line the board holds, and those behind it.
    void releaseHeldLine()
    {
        QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
        m_rig->board.fake.release();
    }

    std::unique_ptr<TaskRig> m_rig;
};

void TestMainExecutor::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
}

void TestMainExecutor::init()
{
    QVERIFY(m_rig->prepare(program));
}

void TestMainExecutor::cleanup()
{
    QVERIFY(m_rig->settleAfter());
    m_rig->ui.dialogs.clear();
    m_rig->ui.last = nullptr;
    if (m_rig->holder.isProbeMode())
        m_rig->holder.setProbeMode(false);
}

bool TestMainExecutor::startHeldProgram()
{
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
    m_rig->executor.start(m_rig->holder.activeProgram());
    return m_rig->waitRunning()
        && ControllerBoard::waitFor([this]() { return m_rig->board.fake.receivedCommands().contains("G4 P0.1"); });
}

void TestMainExecutor::runStreamsEveryLineAndReportsWork()
{
    ExecutorLog log(m_rig->executor);
    m_rig->executor.start();
    // Deferred: nothing has started yet.
    QVERIFY(!m_rig->executor.isRunning());
    QVERIFY(m_rig->waitDone());

    QCOMPARE(m_rig->board.fake.receivedCommands(), programLines);
    QCOMPARE(log.names, (QStringList{"started", "done", "report"}));
    Executable *active = m_rig->holder.activeProgram();
    QCOMPARE(log.executables, (QList<Executable *>{active, active, active}));
    QCOMPARE(m_rig->executor.current(), active);
    QCOMPARE(m_rig->holder.activeProgram()->doneCommandIndex(), programLines.size() - 1);
}

void TestMainExecutor::failedRunHasNoWorkReport()
{
    ExecutorLog log(m_rig->executor);
    m_rig->board.fake.failCommands(20, 1, QStringLiteral("G1 Y3"));
    m_rig->executor.start();
    QVERIFY(m_rig->waitDone());
    QCOMPARE(log.names, (QStringList{"started", "done"}));
    QVERIFY(!m_rig->holder.activeProgram()->isCompleted());
}

void TestMainExecutor::startsNothing_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("controller not connected") << false << true;
    QTest::newRow("no task list, active program without lines") << true << false;
}

void TestMainExecutor::startsNothing()
{
    QFETCH(bool, connected);
    QFETCH(bool, loaded);
    controller::Controller offline;
    ActiveProgramHolder holder;
    holder.setMainProgram(new GCodeProgram());
    holder.setActiveProgram(nullptr);
    if (loaded)
        QVERIFY(holder.mainProgram()->programData()->setText(QStringLiteral("G0 X5\nM30\n")).isEmpty());
    MainExecutor executor(&m_rig->taskLists, &holder);
    executor.setController(connected ? m_rig->board.controller.get() : &offline);
    ExecutorLog log(executor);

    executor.start();
    executor.startOrTogglePause();
    drainEvents();
    QVERIFY(log.names.isEmpty());
    QVERIFY(!executor.isRunning());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
}

void TestMainExecutor::secondStartInTheSameTurnIsDropped_data()
{
    QTest::addColumn<bool>("otherProgram");
    QTest::newRow("the same program twice") << false;
    QTest::newRow("two programs") << true;
}

// Two requests before the event loop turns (a double click, a key and a
// button): only the first one runs, alone on the wire, and it is the
// current one, which Stop reaches.
void TestMainExecutor::secondStartInTheSameTurnIsDropped()
{
    QFETCH(bool, otherProgram);
    GCodeProgram other;
    ProgramData otherData{nullptr, &other};
    other.setData(&otherData);
    if (otherProgram)
        QVERIFY(otherData.setText(QStringLiteral("G0 Y9\nG1 Y8 F100\nM30\n")).isEmpty());
    ExecutorLog log(m_rig->executor);
    ProgramWithData *first = m_rig->holder.activeProgram();
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
    m_rig->executor.start(first);
    m_rig->executor.start(otherProgram ? static_cast<Executable *>(&other) : first);
    QVERIFY(m_rig->waitRunning());
    QCOMPARE(m_rig->executor.current(), first);
    releaseHeldLine();
    QVERIFY(m_rig->waitDone());
    drainEvents();
    QCOMPARE(log.names.count("started"), 1);
    QCOMPARE(m_rig->board.fake.receivedCommands(), programLines);
    QVERIFY(!other.isRunning());

    // Once the first request has had its turn, the next one is taken.
    m_rig->board.fake.clearRecord();
    m_rig->executor.start(otherProgram ? static_cast<Executable *>(&other) : first);
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->board.fake.receivedCommands().size(), otherProgram ? 3 : programLines.size());
}

void TestMainExecutor::startOrTogglePauseWritesByState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("running: feed hold") << "Run" << QByteArray("!");
    QTest::newRow("holding: resume") << "Hold:0" << QByteArray("~");
    QTest::newRow("hold in progress: resume") << "Hold:1" << QByteArray("~");
    QTest::newRow("queued: resume") << "Queue" << QByteArray("~");
    QTest::newRow("check mode: nothing") << "Check" << QByteArray();
}

void TestMainExecutor::startOrTogglePauseWritesByState()
{
    QFETCH(QString, state);
    QFETCH(QByteArray, written);
    QVERIFY(startHeldProgram());
    QVERIFY(m_rig->board.report(state));
    QCOMPARE(m_rig->executor.isPaused(), written == "~");
    QCOMPARE(m_rig->executor.canTogglePause(), !written.isEmpty());

    const auto sentBytes = [this]() {
        QByteArray bytes = m_rig->board.fake.realTimeBytes();
        return bytes.replace('?', QByteArray());
    };
    const QByteArray before = sentBytes();
    m_rig->executor.startOrTogglePause();
    // A status request written after the key: once it arrived, so did the
    // key's byte. The link polls of its own as well, and one of its polls
    // may come before the key's byte: a key that writes one waits for it.
    const int polls = m_rig->board.fake.statusRequests();
    m_rig->board.link()->writeByte('?');
    QVERIFY(ControllerBoard::waitFor([&]() {
        return m_rig->board.fake.statusRequests() > polls && sentBytes().size() - before.size() >= written.size();
    }));
    QCOMPARE(sentBytes().mid(before.size()), written);
    // Still the same run: a pause is no new start.
    QVERIFY(m_rig->executor.isProgramRunning());
    releaseHeldLine();
    // The run ends when the board has finished: Idle, its planner empty.
    if (state != QLatin1String("Check"))
        QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(m_rig->waitDone());
}

void TestMainExecutor::stopAsksForRestoreOnceAndAbortsGracefully()
{
    ExecutorLog log(m_rig->executor);
    QSignalSpy restore(&m_rig->executor, &MainExecutor::setRestoreOnAbort);
    QVERIFY(startHeldProgram());
    Executable *running = m_rig->executor.current();

    m_rig->executor.stop(true);
    m_rig->executor.stop(true); // a second stop during the abort asks nothing again
    QCOMPARE(restore.count(), 1);
    QCOMPARE(restore.at(0).at(0).toBool(), true);
    QVERIFY(running->isAborted());
    QVERIFY(m_rig->waitDone());
    QCOMPARE(log.names, (QStringList{"started", "done"}));
    // The graceful abort emptied the queue, the unanswered line included.
    QCOMPARE(m_rig->board.queue()->sentCount(), 0);
    QCOMPARE(m_rig->board.queue()->pendingCount(), 0);
}

void TestMainExecutor::macroByIdRefusedWhileProgramRuns_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("by index") << 0;
    QTest::newRow("by id text") << 1;
    QTest::newRow("by id") << 2;
}

void TestMainExecutor::macroByIdRefusedWhileProgramRuns()
{
    QFETCH(int, how);
    Macro *macro = m_rig->addMacro(QStringLiteral("spindle"), QStringLiteral("M3 S100"));
    QVERIFY(startHeldProgram());
    Executable *program = m_rig->executor.current();
    ExecutorLog log(m_rig->executor);

    QVERIFY(!m_rig->executor.canRunMacro());
    QVERIFY(!m_rig->executor.canToggleMacro());
    if (how == 0)
        m_rig->executor.runMacro(m_rig->macros.userMacros().indexOf(macro));
    else if (how == 1)
        m_rig->executor.runMacro(macro->id().toString());
    else
        m_rig->executor.runMacro(macro->id());
    drainEvents();

    // The program stays the one Stop reaches.
    QCOMPARE(m_rig->executor.current(), program);
    QVERIFY(!m_rig->executor.isMacroRunning());
    QVERIFY(log.names.isEmpty());
    QVERIFY(!m_rig->board.fake.receivedCommands().contains("M3 S100"));
    releaseHeldLine();
    QVERIFY(m_rig->waitDone());
}

void TestMainExecutor::macroRunsAndStopsWithItsId()
{
    const QString id = m_rig->addMacro(QStringLiteral("dwell"), QStringLiteral("G4 P5"))->id().toString();
    ExecutorLog log(m_rig->executor);

    m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
    m_rig->executor.runMacro(id.mid(1, id.size() - 2)); // the id without its braces
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->executor.isMacroRunning(); }));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.receivedCommands().contains("G4 P5"); }));
    QVERIFY(m_rig->executor.isRunning());
    QVERIFY(!m_rig->executor.isProgramRunning());
    QVERIFY(m_rig->executor.canToggleMacro());
    // A macro's moves are held and resumed as a program's are.
    QVERIFY(m_rig->board.report(QStringLiteral("Hold:0")));
    QVERIFY(m_rig->executor.canTogglePause());
    QVERIFY(m_rig->executor.isPaused());
    const int bytes = m_rig->board.fake.realTimeBytes().count('~') + 1;
    m_rig->executor.startOrTogglePause();
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->board.fake.realTimeBytes().count('~') == bytes; }));

    // Toggling a running macro stops it: the stop byte, then the immediate
    // abort. The stop empties the board's buffer: the line it was working on
    // is never answered, and the macro ends without that answer.
    m_rig->executor.toggleMacro(0);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.realTimeBytes().contains(0x19); }));
    QCOMPARE(m_rig->board.fake.realTimeBytes().count('~'), bytes);
    QVERIFY(!m_rig->board.fake.isHolding());
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([&log]() { return log.names.size() == 4; }));
    QCOMPARE(log.names, (QStringList{"started", "macro started " + id, "done", "macro done " + id}));
    // The macro program deletes itself after its run.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->executor.current() == nullptr; }));
    QVERIFY(!m_rig->executor.isRunning());
}

void TestMainExecutor::unknownMacroRunsNothing()
{
    ExecutorLog log(m_rig->executor);
    const QString id = QUuid::createUuid().toString();
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("macro with Id '%1' not found").arg(id)));
    m_rig->executor.runMacro(id);
    QVERIFY(ControllerBoard::waitFor([&log]() { return log.names.size() == 4; }));
    QCOMPARE(log.names, (QStringList{"started", "macro started " + id, "done", "macro done " + id}));
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
}

void TestMainExecutor::macroRefusals()
{
    ExecutorLog log(m_rig->executor);
    const int bytes = m_rig->board.fake.realTimeBytes().size();
    // Without a running macro, stopping one writes nothing.
    m_rig->executor.stopMacro();
    // An index past the user macros runs nothing.
    m_rig->executor.runMacro(m_rig->macros.userMacros().size());
    m_rig->executor.runMacro(-1);
    // Not while the machine moves.
    QVERIFY(m_rig->board.report(QStringLiteral("Run")));
    QVERIFY(!m_rig->executor.canRunMacro());
    Macro *spindle = m_rig->addMacro(QStringLiteral("spindle"), QStringLiteral("M3 S100"));
    m_rig->executor.runMacro(m_rig->macros.userMacros().indexOf(spindle));
    m_rig->executor.runMacro(spindle->id());
    drainEvents();
    QVERIFY(log.names.isEmpty());
    QVERIFY(!m_rig->executor.isRunning());
    QCOMPARE(m_rig->board.fake.realTimeBytes().mid(bytes).replace('?', QByteArray()), QByteArray());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
}

void TestMainExecutor::probeModeStartsProbeProgramNotTaskList()
{
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    list->addTask(QStringLiteral("never.nc"));
    QVERIFY(m_rig->holder.probeProgram()->programData()->setText(QStringLiteral("G0 Z5\nM30\n")).isEmpty());
    m_rig->holder.setProbeMode(true);

    m_rig->executor.startOrTogglePause();
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->executor.current(), static_cast<Executable *>(m_rig->holder.probeProgram()));

    m_rig->holder.setProbeMode(false);
    // Out of probe mode the list with an enabled task is what starts; its
    // missing file fails the task.
    m_rig->executor.start();
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->executor.current() == list->work(); }));
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Critical));
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());

    // Replacing the list destroys its work: the executor forgets it.
    m_rig->taskLists.createTaskList();
    QCOMPARE(m_rig->executor.current(), nullptr);
    QVERIFY(!m_rig->executor.isRunning());
}

void TestMainExecutor::contextHoldsTheRunsServices()
{
    std::unique_ptr<ProgramExecutionContext> context(m_rig->executor.createExecutionContext());
    QCOMPARE(context->controller(), m_rig->board.controller.get());
    QCOMPARE(context->held<MainSettings>(), m_rig->settings.get());
    QCOMPARE(context->held<ScriptVars>(), &m_rig->vars);
    QCOMPARE(context->held<IMainExecutor>(), static_cast<IMainExecutor *>(&m_rig->executor));
    QCOMPARE(context->held<TaskListHolder>(), &m_rig->taskLists);
    IToolRadiusProvider *radii = context->held<IToolRadiusProvider>();
    QVERIFY(radii);
    QCOMPARE(radii->parent(), context.get());
}

void TestMainExecutor::requestStartAsksFirst_data()
{
    QTest::addColumn<bool>("probe");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("runs");
    QTest::newRow("program, No") << false << Answers{ADialog::No} << 1 << false;
    QTest::newRow("program, closed") << false << Answers{ADialog::None} << 1 << false;
    QTest::newRow("program, Yes") << false << Answers{ADialog::Yes} << 1 << true;
    QTest::newRow("probe, No") << true << Answers{ADialog::No} << 1 << false;
    QTest::newRow("probe, Yes, then Cancel") << true << Answers{ADialog::Yes, ADialog::Cancel} << 2 << false;
    QTest::newRow("probe, Yes, then closed") << true << Answers{ADialog::Yes, ADialog::None} << 2 << false;
    QTest::newRow("probe, Yes, Yes") << true << Answers{ADialog::Yes, ADialog::Yes} << 2 << true;
}

// The operator's start asks what will run, as a question before motion,
// and only Yes to every question reaches the board; in probe mode the
// height map's probing is named and the work zero of Z asked for as the
// Probe button asks.
void TestMainExecutor::requestStartAsksFirst()
{
    QFETCH(bool, probe);
    QFETCH(Answers, answers);
    QFETCH(int, questions);
    QFETCH(bool, runs);
    if (probe) {
        QVERIFY(m_rig->holder.probeProgram()->programData()->setText(QStringLiteral("G0 Z5\nM30\n")).isEmpty());
        m_rig->holder.setProbeMode(true);
    }
    ExecutorLog log(m_rig->executor);
    QVERIFY(m_rig->executor.canStart());
    m_rig->executor.requestStart();
    for (const ADialog::Action answer : answers) {
        QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->ui.last != nullptr; }));
        testsupport::RecordingUserInterface::Dialog *asked = m_rig->ui.last;
        m_rig->ui.last = nullptr;
        QVERIFY(asked->guardsMotion());
        QCOMPARE(asked->defaultAction(), asked->safeAction());
        // A second press while asked asks nothing more.
        m_rig->executor.requestStart();
        QVERIFY(m_rig->ui.last == nullptr);
        asked->answer(answer);
    }
    drainEvents();
    QCOMPARE(m_rig->ui.dialogs.size(), questions);
    const QString name = probe ? QStringLiteral("Untitled") : m_rig->holder.activeProgramData()->fileName();
    QCOMPARE(m_rig->ui.dialogs.first().text,
             (probe ? QStringLiteral("Run height map probing %1?") : QStringLiteral("Run G code program %1?")).arg(name));
    if (questions > 1)
        QCOMPARE(m_rig->ui.dialogs.at(1).text, probeQuestion);
    if (runs) {
        QVERIFY(m_rig->waitDone());
        QCOMPARE(log.executables.value(0), static_cast<Executable *>(m_rig->holder.activeProgram()));
        if (!probe)
            QCOMPARE(m_rig->board.fake.receivedCommands(), programLines);
    } else {
        QVERIFY(log.names.isEmpty());
        QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
    }
}

void TestMainExecutor::requestStartNamesTheFirstEnabledTask()
{
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    list->addTask(QStringLiteral("/nowhere/skipped.nc"))->setEnabled(false);
    list->addTask(QStringLiteral("/nowhere/first.nc"));
    list->addTask(QStringLiteral("/nowhere/second.nc"));
    m_rig->executor.requestStart();
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->ui.last != nullptr; }));
    QCOMPARE(m_rig->ui.dialogs.size(), 1);
    QCOMPARE(m_rig->ui.dialogs.first().text, QStringLiteral("Run G code program /nowhere/first.nc?"));
    m_rig->ui.last->answer(ADialog::No);
    drainEvents();
    QVERIFY(!m_rig->executor.isRunning());
    m_rig->taskLists.createTaskList();
}

// The start key, the pendant's START and a script's start_hold on our own
// held run resume it at once: it was started already.
void TestMainExecutor::requestStartResumesOurRunWithoutAQuestion()
{
    QVERIFY(startHeldProgram());
    QVERIFY(m_rig->board.report(QStringLiteral("Hold:0")));
    QVERIFY(!m_rig->executor.canStart());
    const int resumes = m_rig->board.fake.realTimeBytes().count('~');
    m_rig->executor.requestStart();
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->board.fake.realTimeBytes().count('~') == resumes + 1; }));
    QCOMPARE(m_rig->ui.dialogs.size(), 0);
    QVERIFY(m_rig->executor.isProgramRunning());
    releaseHeldLine();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(m_rig->waitDone());
}

void TestMainExecutor::freshStartNeedsTheMachineAtRest_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("atRest");
    QTest::newRow("Idle") << "Idle" << true;
    QTest::newRow("Check") << "Check" << true;
    QTest::newRow("Jog") << "Jog" << false;
    QTest::newRow("Home") << "Home" << false;
    QTest::newRow("Run, not ours") << "Run" << false;
    QTest::newRow("Hold, nothing of ours running") << "Hold:0" << false;
    QTest::newRow("Queue, nothing of ours running") << "Queue" << false;
    QTest::newRow("Alarm") << "Alarm" << false;
}

// A new run begins only on a machine at rest: a start in Jog, Home or a
// hold of nobody's run would otherwise wait and begin by itself once the
// board is Idle, and in Alarm the board refuses its lines. Neither the key
// (no question) nor the button starts anything, and nothing reaches the
// board once it is Idle again.
void TestMainExecutor::freshStartNeedsTheMachineAtRest()
{
    QFETCH(QString, state);
    QFETCH(bool, atRest);
    QVERIFY(m_rig->board.report(state));
    QCOMPARE(m_rig->executor.canStart(), atRest);
    if (atRest)
        return;
    ExecutorLog log(m_rig->executor);
    const int resumes = m_rig->board.fake.realTimeBytes().count('~');
    m_rig->executor.requestStart();
    m_rig->executor.startOrTogglePause();
    drainEvents();
    QCOMPARE(m_rig->ui.dialogs.size(), 0);
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(m_rig->board.waitPolls(2));
    QVERIFY(log.names.isEmpty());
    QVERIFY(!m_rig->executor.isRunning());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
    QCOMPARE(m_rig->board.fake.realTimeBytes().count('~'), resumes);
    // At rest again, the same start runs.
    QVERIFY(m_rig->executor.canStart());
}

void TestMainExecutor::machineMovingBeforeTheStartsTurnDropsIt_data()
{
    QTest::addColumn<bool>("asked");
    QTest::newRow("Start: a jog begun before its posted step") << false;
    QTest::newRow("start key: a jog begun while it asks") << true;
}

// Asked at rest, the start is checked again when it answers and when it
// gets its turn: a jog begun in between is not followed by the run.
void TestMainExecutor::machineMovingBeforeTheStartsTurnDropsIt()
{
    QFETCH(bool, asked);
    JogControls controls;
    ServicesWithControls services;
    services.setUp(*m_rig, &controls.functions);
    ExecutorLog log(m_rig->executor);
    QVERIFY(m_rig->executor.canStart());
    if (asked) {
        m_rig->executor.requestStart();
        QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->ui.last != nullptr; }));
        controls.jog.jogging = true;
        QVERIFY(!m_rig->executor.canStart());
        m_rig->ui.last->answer(ADialog::Yes);
    } else {
        m_rig->executor.startOrTogglePause();
        controls.jog.jogging = true;
    }
    drainEvents();
    controls.jog.jogging = false;
    QVERIFY(m_rig->board.waitPolls(2));
    QVERIFY(log.names.isEmpty());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
    m_rig->window.setUp(&m_rig->executor, &m_rig->vars, &m_rig->holder, &m_rig->taskLists);
    m_rig->window.handDownTo(&m_rig->executor);
}

void TestMainExecutor::scriptStartHoldAsksAsTheStartKey_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<bool>("runs");
    QTest::newRow("Idle, No") << "Idle" << Answers{ADialog::No} << false;
    QTest::newRow("Idle, Yes") << "Idle" << Answers{ADialog::Yes} << true;
    QTest::newRow("Jog: nothing asked") << "Jog" << Answers{} << false;
}

// $.tasklist.start_hold() outside a run of ours (a background task, a
// bound line) starts as the operator's start key does.
void TestMainExecutor::scriptStartHoldAsksAsTheStartKey()
{
    QFETCH(QString, state);
    QFETCH(Answers, answers);
    QFETCH(bool, runs);
    QVERIFY(m_rig->board.report(state));
    TaskListProperty tasklist(&m_rig->executor, &m_rig->taskLists, nullptr);
    tasklist.start_hold();
    for (const ADialog::Action answer : answers) {
        QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->ui.last != nullptr; }));
        std::exchange(m_rig->ui.last, nullptr)->answer(answer);
    }
    drainEvents();
    QCOMPARE(m_rig->ui.dialogs.size(), answers.size());
    if (!answers.isEmpty())
        QVERIFY(m_rig->ui.dialogs.first().text.startsWith(QStringLiteral("Run G code program ")));
    if (runs) {
        QVERIFY(m_rig->waitDone());
        QCOMPARE(m_rig->board.fake.receivedCommands(), programLines);
    } else {
        QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
        QVERIFY(m_rig->board.waitPolls(2));
        QVERIFY(!m_rig->executor.isRunning());
        QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
    }
}

QCNC_TEST(TestMainExecutor)
#include "TestMainExecutor.moc"
