/*
 * Runs string executors on a board rig and checks when the lifecycle helper lets a run begin,
 * keeps it alive and lets it end. A test reports a machine state, builds an executor whose signals
 * go into a recorder, and gives up its own shared pointer. From then on a QPointer shows whether
 * something else still holds the object, while the recorder and the board's command record show
 * how far the run got. One rig serves all tests, so init() puts it back to an empty record and
 * Idle before each row.
 */
#include "controller/CncStatus.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/ExecutorLifecycleHelper.h"
#include "controller/run/StringExecutor.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;
using testsupport::SignalRecorder;

class TestExecutorLifecycleHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startWhenInactive_data();
    void startWhenInactive();
    void releaseCancelsWaitingStart();
    void prolongUntilInactive_data();
    void prolongUntilInactive();
    void gracefulAbortLetsGo();
    void endWaitsForRestAfterTheLastAnswer_data();
    void endWaitsForRestAfterTheLastAnswer();

private:
    // An executor that starts through its factory in a context of the rig's controller.
    QSharedPointer<StringExecutor> executor(const QStringList &lines, SignalRecorder &recorder)
    {
        auto e = m_rig->stringExecutor(lines);
        // The context is registered before the executor is handed out, so the tests can start it
        // right away.
        registerExecutionContext(e.data(), m_rig->controller.get());
        recorder.watch(e->executableSignals(), &ExecutableSignals::started, QStringLiteral("started"));
        recorder.watch(e->executableSignals(), &ExecutableSignals::done, QStringLiteral("done"));
        recorder.watch(e->executableSignals(), &ExecutableSignals::doneSuccessfully, QStringLiteral("ok"));
        return e;
    }

    // Created once in initTestCase() and kept for all rows; a setting that a test changes beyond
    // what init() resets stays for the next one.
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestExecutorLifecycleHelper::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    // If this fails, Qt Test skips the test functions, so none runs on a board that is not ready.
    QVERIFY(m_rig->openReady());
}

void TestExecutorLifecycleHelper::init()
{
    // The tests compare the whole command record or its size, so commands from an earlier row must
    // not count.
    m_rig->fake.clearRecord();
    // An earlier test can leave another state behind: gracefulAbortLetsGo() ends in Run.
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
}

void TestExecutorLifecycleHelper::startWhenInactive_data()
{
    QTest::addColumn<QString>("state");
    // False means that the start has to wait until Idle is reported.
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("Idle") << "Idle" << true;
    QTest::newRow("Alarm") << "Alarm" << true;
    QTest::newRow("Check") << "Check" << true;
    QTest::newRow("Jog") << "Jog" << false;
    QTest::newRow("Run") << "Run" << false;
    // A hold counts as active, although the machine may stand still.
    QTest::newRow("Hold:0") << "Hold:0" << false;
}

void TestExecutorLifecycleHelper::startWhenInactive()
{
    QFETCH(QString, state);
    QFETCH(bool, atOnce);
    QVERIFY(m_rig->report(state));
    SignalRecorder recorder;
    // A query the board answers in any state, alarm included.
    auto e = executor({"$G"}, recorder);
    // A QPointer owns nothing and turns null when the object is destroyed, so it watches the
    // lifetime without prolonging it.
    QPointer<StringExecutor> guard = e.data();
    e->lifecycleHelper()->startWhenInactive(m_rig->controller.get());
    e.reset(); // from here on the helper (or the started run) holds it
    if (!atOnce) {
        // That nothing starts can only be shown after some time has passed in the active state.
        QVERIFY(m_rig->waitPolls());
        QVERIFY(guard);
        QVERIFY(recorder.events().isEmpty());
        QVERIFY(m_rig->fake.receivedCommands().isEmpty());
        QVERIFY(m_rig->report(QStringLiteral("Idle")));
    }
    QVERIFY(ControllerBoard::waitFor([&]() { return recorder.events().contains(QStringLiteral("done")); }));
    QCOMPARE(recorder.events(), QStringList({"started", "done", "ok"}));
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"$G"}));
    // Once the run is over nobody may keep the executor; this is waited for because the last
    // reference need not be gone when "done" arrives.
    QVERIFY(ControllerBoard::waitFor([&]() { return guard.isNull(); }));
}

void TestExecutorLifecycleHelper::releaseCancelsWaitingStart()
{
    QVERIFY(m_rig->report(QStringLiteral("Jog")));
    SignalRecorder recorder;
    auto e = executor({"G4 P0"}, recorder);
    QPointer<StringExecutor> guard = e.data();
    // Fetched while e is still set, as the test has no owning pointer to reach the helper through
    // afterwards.
    ExecutorLifecycleHelper *helper = e->lifecycleHelper();
    helper->startWhenInactive(m_rig->controller.get());
    e.reset();
    QVERIFY(m_rig->waitPolls());
    QVERIFY(guard);
    // The helper's hold is the last one, so giving it up destroys the executor before it ever
    // started.
    helper->release();
    QVERIFY(ControllerBoard::waitFor([&]() { return guard.isNull(); }));
    // Idle is the report that would have set off the waiting start; now it must do nothing.
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(m_rig->waitPolls());
    QVERIFY(recorder.events().isEmpty());
    QVERIFY(m_rig->fake.receivedCommands().isEmpty());
}

void TestExecutorLifecycleHelper::prolongUntilInactive_data()
{
    QTest::addColumn<QString>("endState");
    QTest::addColumn<bool>("beforeStart");
    QTest::newRow("Idle, asked before the start") << "Idle" << true;
    QTest::newRow("Idle, asked after the start") << "Idle" << false;
    QTest::newRow("Alarm") << "Alarm" << true;
    QTest::newRow("Check") << "Check" << true;
    // A state word the controller does not know ends the run like Idle does, also with "ok".
    QTest::newRow("invalid status") << "Lost" << true;
}

void TestExecutorLifecycleHelper::prolongUntilInactive()
{
    QFETCH(QString, endState);
    QFETCH(bool, beforeStart);
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    SignalRecorder recorder;
    auto e = executor({"G1 X10", "G1 X20"}, recorder);
    QPointer<StringExecutor> guard = e.data();
    if (beforeStart)
        e->lifecycleHelper()->prolongToInactivity(); // no run context yet: waits for the start
    e->start();
    if (!beforeStart) {
        // Waits for "started" so that the request meets a run already under way, the opposite
        // order to the call above.
        QVERIFY(ControllerBoard::waitFor([&]() { return recorder.events().contains(QStringLiteral("started")); }));
        e->lifecycleHelper()->prolongToInactivity();
    }
    e.reset();
    // Every command is answered while the machine still runs: the run goes on.
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->fake.receivedCommands().size() == 2; }));
    // The sent count is also zero before anything is sent, so this says "all answered" only after
    // the wait for both commands.
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->queue()->sentCount() == 0; }));
    QVERIFY(m_rig->waitPolls());
    QVERIFY(guard);
    QCOMPARE(recorder.events(), QStringList({"started"}));
    QVERIFY(m_rig->report(QStringLiteral("Hold:1"))); // still active
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(recorder.events(), QStringList({"started"}));

    QVERIFY(m_rig->report(endState));
    QVERIFY(ControllerBoard::waitFor([&]() { return recorder.events().contains(QStringLiteral("done")); }));
    QCOMPARE(recorder.events(), QStringList({"started", "done", "ok"}));
}

void TestExecutorLifecycleHelper::gracefulAbortLetsGo()
{
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    SignalRecorder recorder;
    auto e = executor({"G1 X10"}, recorder);
    QPointer<StringExecutor> guard = e.data();
    e->lifecycleHelper()->prolongToInactivity();
    e->start();
    e.reset();
    // Both conditions are needed: an empty queue alone would also be true before the command went
    // out.
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->queue()->sentCount() == 0 && m_rig->fake.receivedCommands().size() == 1; }));
    QVERIFY(m_rig->waitPolls());
    QVERIFY(guard);
    guard->abort(false);
    // No aborter: nothing but the helper held it, and the abort let the helper go.
    QVERIFY(ControllerBoard::waitFor([&]() { return recorder.events().contains(QStringLiteral("done")); }));
    // No "ok" here: an aborted run reports its end but not success.
    QCOMPARE(recorder.events(), QStringList({"started", "done"}));
    // The machine never came to rest, so it was the abort that ended the run and not a status
    // report.
    QVERIFY(m_rig->status()->isRun());
}

void TestExecutorLifecycleHelper::endWaitsForRestAfterTheLastAnswer_data()
{
    // The board answers a move when it enters the planner; an Idle report
    // from before that, or one that still shows the planner holding blocks,
    // says nothing about the end of the motion.
    QTest::addColumn<QString>("bf");
    // Whether the first Idle after the answers ends the run; if not, a second Idle with the
    // planner empty must.
    QTest::addColumn<bool>("endsOnIdle");
    QTest::newRow("planner empty") << "" << true;
    // The first number counts free planner blocks: 14 where the resting board shows 15 means one
    // block is still queued.
    QTest::newRow("planner still holds a block") << "14,128" << false;
    // The dash is only a mark for the test body, which then removes the field from the report.
    QTest::newRow("report without Bf") << "-" << true;
}

void TestExecutorLifecycleHelper::endWaitsForRestAfterTheLastAnswer()
{
    QFETCH(QString, bf);
    QFETCH(bool, endsOnIdle);
    // Reports come only when the test sends them.
    m_rig->controller->setStatusInterval(3600000);
    // A poll already on its way is answered before the fence.
    const auto fence = m_rig->controller->send(QStringLiteral("G4P0"));
    QVERIFY(ControllerBoard::waitFor([&fence]() { return fence->isOk(); }));
    // Takes the fence command out of the record, so that the count of 4 below covers the program's
    // lines alone.
    m_rig->fake.clearRecord();
    const auto report = [this](const QString &state) {
        // The spy is connected before the line goes out, so the handling of this very report
        // cannot be missed.
        QSignalSpy handled(m_rig->status(), &controller::CncStatus::reportHandled);
        m_rig->fake.setState(state);
        m_rig->fake.sendLine(m_rig->fake.statusReport());
        return ControllerBoard::waitFor([&handled]() { return !handled.isEmpty(); });
    };
    QVERIFY(report(QStringLiteral("Idle")));
    SignalRecorder recorder;
    auto e = executor({"G21 G91", "G1 X100 F300", "G1 Y100 F300", "G90"}, recorder);
    QPointer<StringExecutor> guard = e.data();
    e->lifecycleHelper()->prolongToInactivity();
    e->start();
    e.reset();
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->fake.receivedCommands().size() == 4; }));
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->queue()->sentCount() == 0; }));
    // Delivers what is still queued, so that an end set off too early would show in the recorder.
    testsupport::drainPostedEvents();
    // Every line answered, the last report (Idle) from before the answers:
    // the run goes on.
    QVERIFY(m_rig->status()->isIdle());
    QVERIFY(guard);
    QCOMPARE(recorder.events(), QStringList({"started"}));
    // An active report after the answers does not end the run either.
    QVERIFY(report(QStringLiteral("Run")));
    testsupport::drainPostedEvents();
    QCOMPARE(recorder.events(), QStringList({"started"}));

    if (bf == QLatin1String("-"))
        m_rig->fake.removeStatusField(QStringLiteral("Bf"));
    else
        m_rig->fake.setStatusField(QStringLiteral("Bf"), bf);
    QVERIFY(report(QStringLiteral("Idle")));
    testsupport::drainPostedEvents();
    if (!endsOnIdle) {
        // Idle with 14 free blocks was handled, yet the run is still held and has not reported its
        // end.
        QVERIFY(guard);
        QCOMPARE(recorder.events(), QStringList({"started"}));
        m_rig->fake.setStatusField(QStringLiteral("Bf"), QString());
        QVERIFY(report(QStringLiteral("Idle")));
    }
    QVERIFY(ControllerBoard::waitFor([&]() { return recorder.events().contains(QStringLiteral("done")); }));
    QCOMPARE(recorder.events(), QStringList({"started", "done", "ok"}));
    // init() restores neither this field nor the poll interval, and later tests on the shared rig
    // depend on regular polls.
    m_rig->fake.setStatusField(QStringLiteral("Bf"), QString());
    m_rig->controller->setStatusInterval(ControllerBoard::statusIntervalMs);
}

QCNC_TEST(TestExecutorLifecycleHelper)
#include "TestExecutorLifecycleHelper.moc"
