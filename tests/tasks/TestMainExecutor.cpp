#include "controller/config/Config.h"
#include "execution/IToolRadiusProvider.h"
#include "execution/ProgramExecutionContext.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using testsupport::ControllerRig;
using testsupport::TaskRig;

namespace {

const QString program = QStringLiteral("G0 X1\nG1 X2 F100\nG4 P0.1\nG1 Y3\nM30\n");
const QStringList programLines = {"G0 X1", "G1 X2 F100", "G4 P0.1", "G1 Y3", "M30"};

} // namespace

// The main executor against the fake board: programs started, paused,
// resumed and stopped through it, and the macros it runs.
class TestMainExecutor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runStreamsEveryLineAndReportsWork();
    void startOrTogglePauseWritesByState_data();
    void startOrTogglePauseWritesByState();
    void pauseResumeAndGracefulStop();
    void secondStartWhileRunningIsDropped();
    void macroByIdRefusedWhileProgramRuns_data();
    void macroByIdRefusedWhileProgramRuns();
    void macroSignalsCarryTheId();
    void probeModeStartsProbeProgramNotTaskList();
    void contextHoldsTheRunsServices();

private:
    // Starts the program with its G4 line unanswered, so that it keeps running.
    bool startHeldProgram();

    std::unique_ptr<TaskRig> m_rig;
};

void TestMainExecutor::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
}

void TestMainExecutor::init()
{
    m_rig->board.fake.clearRecord();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(m_rig->loadMain(program));
}

void TestMainExecutor::cleanup()
{
    if (m_rig->executor.isRunning()) {
        m_rig->executor.abortImmediately();
        QVERIFY(m_rig->waitDone());
    }
    m_rig->ui.dialogs.clear();
}

bool TestMainExecutor::startHeldProgram()
{
    m_rig->board.fake.dropReplies(1, QStringLiteral("G4"));
    m_rig->executor.start(m_rig->holder.activeProgram());
    return m_rig->waitRunning()
        && ControllerRig::waitFor([this]() { return m_rig->board.fake.receivedCommands().contains("G4 P0.1"); });
}

void TestMainExecutor::runStreamsEveryLineAndReportsWork()
{
    QList<Executable *> started, done, report;
    QObject receiver;
    connect(m_rig->executor.events(), &MainExecutorEvents::executionStarted, &receiver, [&](Executable *e) { started << e; });
    connect(m_rig->executor.events(), &MainExecutorEvents::executionDone, &receiver, [&](Executable *e) { done << e; });
    connect(&m_rig->executor, &MainExecutor::showWorkReport, &receiver, [&](Executable *e) { report << e; });

    m_rig->executor.start();
    // Deferred: nothing has started yet.
    QVERIFY(!m_rig->executor.isRunning());
    QVERIFY(m_rig->waitDone());

    QCOMPARE(m_rig->board.fake.receivedCommands(), programLines);
    QCOMPARE(started.count(), 1);
    QCOMPARE(done.count(), 1);
    QCOMPARE(report.count(), 1);
    Executable *active = m_rig->holder.activeProgram();
    QCOMPARE(done.value(0), active);
    QCOMPARE(report.value(0), active);
    QCOMPARE(m_rig->holder.activeProgram()->doneCommandIndex(), programLines.size() - 1);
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

    const int before = m_rig->board.fake.realTimeBytes().size();
    m_rig->executor.startOrTogglePause();
    QVERIFY(ControllerRig::waitFor(
        [&]() { return m_rig->board.fake.realTimeBytes().size() >= before + written.size(); }));
    QByteArray bytes = m_rig->board.fake.realTimeBytes().mid(before);
    bytes.replace('?', QByteArray());
    QCOMPARE(bytes, written);
}

void TestMainExecutor::pauseResumeAndGracefulStop()
{
    // A board that stops at once, so the stop's deceleration wait is short.
    controller::config::Config *config = m_rig->board.controller.config();
    for (int key : {110, 111, 112})
        config->setValue(key, 60.0);
    for (int key : {120, 121, 122})
        config->setValue(key, 1000.0);
    QSignalSpy restore(&m_rig->executor, &MainExecutor::setRestoreOnAbort);
    int report = 0;
    QObject receiver;
    connect(&m_rig->executor, &MainExecutor::showWorkReport, &receiver, [&report]() { ++report; });
    QVERIFY(startHeldProgram());

    m_rig->executor.togglePause();
    QVERIFY(ControllerRig::waitFor([this]() { return m_rig->board.fake.realTimeBytes().contains('!'); }));
    QVERIFY(m_rig->board.report(QStringLiteral("Hold:0")));
    QVERIFY(m_rig->executor.isPaused());
    m_rig->executor.togglePause();
    QVERIFY(ControllerRig::waitFor([this]() { return m_rig->board.fake.realTimeBytes().contains('~'); }));
    QVERIFY(m_rig->board.report(QStringLiteral("Run")));
    QVERIFY(!m_rig->executor.isPaused());

    m_rig->board.fake.clearRecord();
    m_rig->executor.stop(true);
    m_rig->executor.stop(true); // a second stop during the abort does nothing
    QCOMPARE(restore.count(), 1);
    QCOMPARE(restore.at(0).at(0).toBool(), true);
    // The graceful stop: feed hold, then the stop byte once the axes rest.
    QVERIFY(ControllerRig::waitFor([this]() { return m_rig->board.fake.realTimeBytes().contains(0x19); }));
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(m_rig->waitDone());
    QVERIFY(m_rig->board.fake.realTimeBytes().indexOf('!') < m_rig->board.fake.realTimeBytes().indexOf(0x19));
    QVERIFY(!m_rig->board.fake.receivedCommands().contains("M30"));
    QCOMPARE(report, 0);
}

void TestMainExecutor::secondStartWhileRunningIsDropped()
{
    int started = 0;
    QObject receiver;
    connect(m_rig->executor.events(), &MainExecutorEvents::executionStarted, &receiver, [&started]() { ++started; });
    m_rig->executor.start();
    m_rig->executor.start();
    QVERIFY(m_rig->waitDone());
    QCOMPARE(started, 1);
    QCOMPARE(m_rig->board.fake.receivedCommands(), programLines);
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
    const Macro macro{QUuid::createUuid(), QStringLiteral("spindle"), QStringLiteral("M3 S100")};
    m_rig->macros.addMacro(macro);
    QVERIFY(startHeldProgram());
    Executable *program = m_rig->executor.current();
    QSignalSpy macroStarted(m_rig->executor.events(), &MainExecutorEvents::macroStarted);

    if (how == 0)
        m_rig->executor.runMacro(m_rig->macros.macros().size() - 1);
    else if (how == 1)
        m_rig->executor.runMacro(macro.id.toString());
    else
        m_rig->executor.runMacro(macro.id);
    QCoreApplication::processEvents();

    // The program stays the one Stop reaches.
    QCOMPARE(m_rig->executor.current(), program);
    QVERIFY(!m_rig->executor.isMacroRunning());
    QCOMPARE(macroStarted.count(), 0);
    QVERIFY(!m_rig->board.fake.receivedCommands().contains("M3 S100"));
}

void TestMainExecutor::macroSignalsCarryTheId()
{
    const Macro macro{QUuid::createUuid(), QStringLiteral("dwell"), QStringLiteral("G4 P5")};
    m_rig->macros.addMacro(macro);
    QSignalSpy macroStarted(m_rig->executor.events(), &MainExecutorEvents::macroStarted);
    QSignalSpy macroDone(m_rig->executor.events(), &MainExecutorEvents::macroDone);
    QStringList order;
    QObject receiver;
    connect(m_rig->executor.events(), &MainExecutorEvents::executionStarted, &receiver, [&]() { order << "exec started"; });
    connect(m_rig->executor.events(), &MainExecutorEvents::macroStarted, &receiver, [&]() { order << "macro started"; });
    connect(m_rig->executor.events(), &MainExecutorEvents::executionDone, &receiver, [&]() { order << "exec done"; });
    connect(m_rig->executor.events(), &MainExecutorEvents::macroDone, &receiver, [&]() { order << "macro done"; });

    m_rig->board.fake.dropReplies(1, QStringLiteral("G4"));
    m_rig->executor.runMacro(macro.id);
    QVERIFY(ControllerRig::waitFor([this]() { return m_rig->executor.isMacroRunning(); }));
    QVERIFY(!m_rig->executor.isProgramRunning());
    QVERIFY(!m_rig->executor.canTogglePause());
    QVERIFY(m_rig->board.report(QStringLiteral("Hold:0")));
    QVERIFY(!m_rig->executor.isPaused());

    m_rig->board.fake.clearRecord();
    m_rig->executor.stopMacro();
    QCOMPARE(m_rig->board.fake.realTimeBytes().isEmpty(), true); // written, not yet received
    QVERIFY(ControllerRig::waitFor([&]() { return macroDone.count() == 1; }));
    QVERIFY(m_rig->board.fake.realTimeBytes().contains(0x19));
    QCOMPARE(macroStarted.at(0).at(0).toString(), macro.id.toString());
    QCOMPARE(macroDone.at(0).at(0).toString(), macro.id.toString());
    QCOMPARE(order, (QStringList{"exec started", "macro started", "exec done", "macro done"}));
    // The macro program deletes itself after its run.
    QVERIFY(ControllerRig::waitFor([this]() { return m_rig->executor.current() == nullptr; }));
    QVERIFY(!m_rig->executor.isRunning());
    m_rig->board.report(QStringLiteral("Idle"));
}

void TestMainExecutor::probeModeStartsProbeProgramNotTaskList()
{
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    list->addTask(QStringLiteral("never.nc"));
    m_rig->holder.probeProgram()->programData()->setText(QStringLiteral("G0 Z5\nM30\n"));
    m_rig->holder.setProbeMode(true);

    m_rig->executor.startOrTogglePause();
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->executor.current(), static_cast<Executable *>(m_rig->holder.probeProgram()));

    m_rig->holder.setProbeMode(false);
    // Out of probe mode the list with an enabled task is what starts.
    m_rig->executor.start();
    QVERIFY(ControllerRig::waitFor([&]() { return m_rig->executor.current() == list->work(); }));
    QVERIFY(m_rig->waitDone());
    // Replacing the list drops the executor's hold on its work.
    m_rig->taskLists.createTaskList();
    QVERIFY(m_rig->executor.current() == nullptr);
    m_rig->taskLists.createTaskList()->deleteLater();
}

void TestMainExecutor::contextHoldsTheRunsServices()
{
    std::unique_ptr<ProgramExecutionContext> context(m_rig->executor.createExecutionContext());
    QCOMPARE(context->controller(), &m_rig->board.controller);
    QCOMPARE(context->held<MainSettings>(), m_rig->settings.get());
    QCOMPARE(context->held<ScriptVars>(), &m_rig->vars);
    QCOMPARE(context->held<IMainExecutor>(), static_cast<IMainExecutor *>(&m_rig->executor));
    QCOMPARE(context->held<TaskListHolder>(), &m_rig->taskLists);
    IToolRadiusProvider *radii = context->held<IToolRadiusProvider>();
    QVERIFY(radii);
    QCOMPARE(radii->parent(), context.get());
}

QCNC_TEST(TestMainExecutor)
#include "TestMainExecutor.moc"
