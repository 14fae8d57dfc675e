/*
 * Checks which program counts as active while programs are set, run and unloaded and while probe
 * mode is switched, and which signals announce it. Most tests start from a Holder whose main
 * program is active, add an OtherProgram, and attach a HolderLog only after the setup, so that the
 * log holds just the signals of the steps under test. Runs start and end asynchronously, so those
 * tests wait for a condition before they go on. The last test covers the flags and signals of
 * ProgramsOrchestrator.
 */
#include "execution/ActiveProgramHolder.h"
#include "execution/GCodeProgram.h"
#include "execution/ProgramsOrchestrator.h"
#include "program/ProgramData.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The holder's signals by name, in order.
struct HolderLog
{
    // The lambdas write into this object, so they are connected with receiver as their context:
    // the connections end when the log is destroyed.
    explicit HolderLog(ActiveProgramHolder &holder)
    {
        ActiveProgramEvents *events = holder.events();
        QObject::connect(events, &ActiveProgramEvents::activeProgramChanged, &receiver, [this]() { names << "active"; });
        QObject::connect(events, &ActiveProgramEvents::probeModeChanged, &receiver, [this]() { names << "probe"; });
        QObject::connect(events, &ActiveProgramEvents::probeBackgroundProgramChanged, &receiver,
                         [this]() { names << "background"; });
        QObject::connect(events, &ActiveProgramEvents::mainExecutorChanged, &receiver,
                         [this]() { names << "executor"; });
    }
    QObject receiver;
    QStringList names;
};

// A holder with the window's G-code program, made active as the window does.
struct Holder
{
    // A null active program stands for the main program, so the main program has to be set first.
    Holder()
    {
        holder.setMainProgram(new GCodeProgram());
        holder.setActiveProgram(nullptr);
    }
    ActiveProgramHolder holder;
};

// Another G-code program with its own data, loaded or not.
struct OtherProgram
{
    // Without text the data exists but is not loaded, which is the state that probe mode must not
    // return to. Members are initialized in the order of declaration, so program has to stay above
    // data, whose initializer takes its address.
    explicit OtherProgram(bool loaded)
    {
        program.setData(data);
        if (loaded)
            data->setText(QStringLiteral("G0 X1\n"));
    }
    GCodeProgram program;
    ProgramData *data = new ProgramData(&program, &program);
};

} // namespace

// The program the window shows and runs, probe mode, and the options of
// program runs.
class TestActiveProgramHolder : public QObject
{
    Q_OBJECT
private slots:
    void mainProgramBecomesActiveOnce();
    void settingTheActiveProgramAgainSignalsNothing();
    void probeModeRemembersTheProgramToReturnTo_data();
    void probeModeRemembersTheProgramToReturnTo();
    void mainExecutorAnnouncedAtChangeAndEachRun();
    void contextEndsConnectionsWithTheActivity();
    void loadedProgramsAreDistinct();
    void orchestratorSignals();
};

void TestActiveProgramHolder::mainProgramBecomesActiveOnce()
{
    ActiveProgramHolder holder;
    holder.setMainProgram(new GCodeProgram());
    ProgramWithData *main = holder.mainProgram();
    // Given empty program data, loaded.
    QVERIFY(main->programData());
    QVERIFY(main->programData()->isLoaded());
    // The data is loaded but empty, and the program itself reports no loaded data; the two
    // questions have different answers here.
    QVERIFY(!main->isDataLoaded());
    // Set once only.
    auto second = std::make_unique<GCodeProgram>();
    // The second program is refused, so the test keeps it in a unique_ptr.
    holder.setMainProgram(second.get());
    QCOMPARE(holder.mainProgram(), main);

    HolderLog log(holder);
    holder.setActiveProgram(nullptr);
    QCOMPARE(holder.activeProgram(), main);
    QCOMPARE(log.names, QStringList{"active"});
    QVERIFY(!holder.isProbeMode());
}

void TestActiveProgramHolder::settingTheActiveProgramAgainSignalsNothing()
{
    Holder h;
    OtherProgram other(true);
    h.holder.setActiveProgram(&other.program);
    HolderLog log(h.holder);
    h.holder.setActiveProgram(&other.program);
    QVERIFY(log.names.isEmpty());
    // Outside probe mode the background program does not follow the active one: it is still the
    // main program.
    QCOMPARE(h.holder.backgroundProgram(), h.holder.mainProgram());
}

void TestActiveProgramHolder::probeModeRemembersTheProgramToReturnTo_data()
{
    QTest::addColumn<bool>("otherLoaded");
    QTest::newRow("back to the loaded program set meanwhile") << true;
    QTest::newRow("program without data: back to the main program") << false;
}

void TestActiveProgramHolder::probeModeRemembersTheProgramToReturnTo()
{
    QFETCH(bool, otherLoaded);
    Holder h;
    OtherProgram other(otherLoaded);
    HolderLog log(h.holder);

    // Probe mode makes the probe program active, and the change of program is signalled before the
    // change of mode.
    h.holder.setProbeMode(true);
    QVERIFY(h.holder.isProbeMode());
    QCOMPARE(h.holder.activeProgram(), h.holder.probeProgram());
    QCOMPARE(log.names, (QStringList{"active", "probe"}));

    log.names.clear();
    // During probe mode a new active program is only remembered as the background program. Of
    // these three calls just the first changes anything: the second repeats it, and the third
    // names the program that is active already.
    h.holder.setActiveProgram(&other.program);
    h.holder.setActiveProgram(&other.program); // already remembered
    h.holder.setActiveProgram(h.holder.probeProgram());
    QCOMPARE(log.names, QStringList{"background"});
    QCOMPARE(h.holder.activeProgram(), h.holder.probeProgram());
    QCOMPARE(h.holder.backgroundProgram(), &other.program);

    log.names.clear();
    // Leaving returns to the remembered program if its data is loaded. In the row without data the
    // main program takes its place, with the same two signals.
    h.holder.setProbeMode(false);
    QCOMPARE(log.names, (QStringList{"active", "probe"}));
    QCOMPARE(h.holder.activeProgram(), otherLoaded ? &other.program : h.holder.mainProgram());
    QVERIFY(!h.holder.isProbeMode());
}

void TestActiveProgramHolder::mainExecutorAnnouncedAtChangeAndEachRun()
{
    Holder h;
    OtherProgram other(true);
    // Marked when announced: a new executor carries no mark (a freed one's
    // address may come back).
    int executors = 0;
    int fresh = 0;
    // Declared after the counters and the holder, so it is destroyed before them and the lambdas
    // that refer to them are disconnected in time.
    QObject receiver;
    connect(h.holder.events(), &ActiveProgramEvents::mainExecutorChanged, &receiver,
            [&]() {
                ++executors;
                const ProgramExecutor::SPtr e = h.holder.activeProgram()->mainExecutor();
                if (e && !e->property("announced").isValid()) {
                    ++fresh;
                    e->setProperty("announced", true);
                }
            });
    // A program that never ran has no executor to announce.
    h.holder.setActiveProgram(&other.program);
    QCOMPARE(executors, 0);

    // Each run builds a new executor, announced before it starts.
    for (int run = 0; run < 2; ++run) {
        // The executor is announced later, from the event loop. The run is then aborted and must
        // have ended before the next start.
        other.program.start(new ExecutionContext);
        QVERIFY(testsupport::waitFor([&]() { return executors == run + 1; }));
        other.program.abort(true);
        QVERIFY(testsupport::waitFor([&]() { return !other.program.isRunning(); }));
    }
    // Two announcements with two unmarked executors: the second run did not reuse the first one's.
    QCOMPARE(fresh, 2);

    // Made active while its executor exists (the run just announced it):
    // the change, then the executor. Made active after the run, when the
    // executor is gone: the change alone.
    h.holder.setActiveProgram(nullptr);
    // Created after the main program is active again, so that the switch back is not logged.
    HolderLog log(h.holder);
    // Activates the program from inside its own announcement, the moment when its executor already
    // exists.
    connect(&other.program, &Program::mainExecutorChanged, &receiver,
            [&]() { h.holder.setActiveProgram(&other.program); });
    other.program.start(new ExecutionContext);
    QVERIFY(testsupport::waitFor([&]() { return !log.names.isEmpty(); }));
    QCOMPARE(log.names, (QStringList{"active", "executor"}));
    other.program.abort(true);
    // Waits for the executor to go as well, since a program that is no longer running may still
    // hold one.
    QVERIFY(testsupport::waitFor([&]() { return !other.program.isRunning() && !other.program.mainExecutor(); }));
    h.holder.setActiveProgram(nullptr);
    h.holder.setActiveProgram(&other.program);
    // The last two entries are the switch to the main program and back, neither with an executor
    // to announce.
    QCOMPARE(log.names, (QStringList{"active", "executor", "active", "active"}));
}

void TestActiveProgramHolder::contextEndsConnectionsWithTheActivity()
{
    Holder h;
    OtherProgram other(true);
    // The context is a child of the active program and lives only as long as that program stays
    // active. A QPointer turns null when its object is deleted, which makes the deletion visible.
    QPointer<QObject> mainContext = h.holder.activeProgramContext();
    QVERIFY(mainContext);
    QCOMPARE(mainContext->parent(), h.holder.mainProgram());
    int calls = 0;
    connect(h.holder.mainProgram(), &Program::mainExecutorChanged, mainContext, [&calls]() { ++calls; });

    h.holder.setActiveProgram(&other.program);
    // Checked without running the event loop, so the context must be deleted within the call
    // itself.
    QVERIFY(!mainContext);
    // Emitted by hand: the main program still exists, so only the end of the connection can keep
    // the count at 0.
    emit h.holder.mainProgram()->mainExecutorChanged();
    QCOMPARE(calls, 0);
    QCOMPARE(h.holder.activeProgramContext()->parent(), &other.program);
}

void TestActiveProgramHolder::loadedProgramsAreDistinct()
{
    Holder h;
    OtherProgram other(true);
    // The main program's data holds no lines but is loaded.
    QCOMPARE(h.holder.loadedPrograms(), QList<ProgramWithData *>{h.holder.mainProgram()});
    h.holder.setActiveProgram(&other.program);
    QList<ProgramWithData *> loaded = h.holder.loadedPrograms();
    // The order of the list is not part of the check, so both lists are sorted by address.
    std::sort(loaded.begin(), loaded.end());
    QList<ProgramWithData *> expected{h.holder.mainProgram(), &other.program};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(loaded, expected);
    // The program is still the active one, yet without loaded data it leaves the list.
    other.data->unload();
    QCOMPARE(h.holder.loadedPrograms(), QList<ProgramWithData *>{h.holder.mainProgram()});
}

void TestActiveProgramHolder::orchestratorSignals()
{
    ProgramsOrchestrator orchestrator;
    // The instance is the object made in this test, so code that asks for instance() reaches the
    // one under test.
    QCOMPARE(ProgramsOrchestrator::instance(), &orchestrator);
    QSignalSpy check(&orchestrator, &ProgramsOrchestrator::checkModeChanged);
    QSignalSpy use(&orchestrator, &ProgramsOrchestrator::useHeightMapChanged);
    QSignalSpy apply(&orchestrator, &ProgramsOrchestrator::requestApplyHeightMap);

    orchestrator.setCheckMode(true);
    orchestrator.setCheckMode(true);
    QCOMPARE(check.count(), 1);
    QVERIFY(orchestrator.isCheckMode());
    // The window's height-map indicator follows the flag whoever sets it.
    orchestrator.setUseHeightMap(true);
    orchestrator.setUseHeightMap(true);
    QCOMPARE(use.count(), 1);
    // Naming a file leaves the flag alone, so the count of its signal stays at 1.
    orchestrator.setHeightMapFile(QStringLiteral("plate.map"));
    QCOMPARE(orchestrator.heightMapFile(), QStringLiteral("plate.map"));
    QCOMPARE(use.count(), 1);
    // This is a signal, and calling it emits it.
    orchestrator.requestApplyHeightMap();
    QCOMPARE(apply.count(), 1);
}

QCNC_TEST(TestActiveProgramHolder)
#include "TestActiveProgramHolder.moc"
