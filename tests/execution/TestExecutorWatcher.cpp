#include "controller/command/Command.h"
#include "controller/config/Config.h"
#include "execution/BindableExecutor.h"
#include "execution/ExecutorWatcher.h"
#include "execution/GCodeProgram.h"
#include "execution/ICommandBindings.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/execution/ProgramFixture.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using controller::command::Command;
using testsupport::ControllerBoard;
using testsupport::ProgramFixture;

namespace {

// Every line with M7 runs a macro whose one command is never answered.
class StuckMacro : public ICommandBindings
{
public:
    ProgramExecutor::SPtr bindExecutor(const QString &line, const ProgramExecutor::SPtr &owner, QObject *) override
    {
        if (line != QLatin1String("M7"))
            return {};
        auto macro = SharedPtrDelayedDelete::create<StringExecutor>(owner);
        macro->feedFromList({"G4 P0.5"});
        return macro;
    }
};

} // namespace

// Noticing a program that hangs on an idle controller.
class TestExecutorWatcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void extraDelay_data();
    void extraDelay();
    void configFaultStaysInsideWatcher();
    void lengthenedPeriodKeepsWhatRemains();
    void periodFollowsWaitingCommandsAndStatus();
    void hangReportedOnce();
    void hostStallIsNotAHang_data();
    void hostStallIsNotAHang();
    void noWatchWhileMacroRuns();

private:
    // A program of the lines, watched from its start, running on the rig;
    // the watcher's periods run on m_now, which only the test moves.
    ExecutorWatcher *startWatched(ProgramFixture &f);

    std::unique_ptr<ControllerBoard> m_rig;
    qint64 m_now = 0;
};

void TestExecutorWatcher::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestExecutorWatcher::init()
{
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    m_now = 0;
}

ExecutorWatcher *TestExecutorWatcher::startWatched(ProgramFixture &f)
{
    // Made as the main window makes it: when the program names its executor.
    QPointer<ExecutorWatcher> watcher;
    connect(&f.program, &Program::mainExecutorChanged, this, [&f, &watcher, this]() {
        watcher = new ExecutorWatcher(m_rig->controller.get(), f.program.mainExecutor());
        watcher->setClock([this]() { return m_now; });
    });
    f.program.start(m_rig->newContext());
    ControllerBoard::waitFor([&watcher]() { return !watcher.isNull(); });
    disconnect(&f.program, &Program::mainExecutorChanged, this, nullptr);
    return watcher;
}

void TestExecutorWatcher::extraDelay_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("ms");
    QTest::newRow("dwell P") << "G4 P5" << 5000;
    QTest::newRow("dwell with a comma") << "G4 P2,5" << 2500;
    QTest::newRow("dwell X, leading zero") << "G04 X1.5" << 1500;
    QTest::newRow("spindle start") << "M3 S12000" << 4000;
    QTest::newRow("spindle start ccw") << "G1 X1 M04" << 4000;
    QTest::newRow("M33 is no spindle start") << "M33" << 0;
    QTest::newRow("program end") << "M30" << 0;
    QTest::newRow("move") << "G1 X10" << 0;
}

void TestExecutorWatcher::extraDelay()
{
    QFETCH(QString, command);
    QFETCH(int, ms);
    controller::config::Config config(false, nullptr, {{controller::config::ConfigKeys::SPINDLE_DELAY, "4.0"}});
    controller::CncDataProvider provider;
    provider.set(provider.configSlot, &config);
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    ExecutorWatcher watcher(&provider, executor);
    const auto c = SharedPtrDelayedDelete::create<Command>(command, controller::command::TCommandContext());
    QCOMPARE(watcher.extraDelay(*c), ms);

    if (ms == 4000) {
        // An empty configuration has no delays; one without the key is a fault.
        controller::config::Config empty;
        provider.set(provider.configSlot, &empty);
        QCOMPARE(watcher.extraDelay(*c), 0);
        controller::config::Config other(false, nullptr, {{controller::config::ConfigKeys::TOOL_MODE, "0"}});
        provider.set(provider.configSlot, &other);
        QVERIFY_EXCEPTION_THROWN(watcher.extraDelay(*c), std::runtime_error);
    }
}

void TestExecutorWatcher::configFaultStaysInsideWatcher()
{
    // A spindle start waits while the configuration lacks the spindle delay:
    // the period goes without it rather than the fault into the event loop.
    controller::config::Config config(false, nullptr, {{controller::config::ConfigKeys::TOOL_MODE, "0"}});
    controller::CncDataProvider provider;
    provider.set(provider.configSlot, &config);
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    ExecutorWatcher watcher(&provider, executor);
    const auto waiting = SharedPtrDelayedDelete::create<Command>(QStringLiteral("M3 S1000"), executor);
    QTest::ignoreMessage(QtWarningMsg, "[prog_watch] no extra delay for \"M3 S1000\" : key does not exist");
    watcher.startNextTick(executor.data());
    QCOMPARE(watcher.periodMs(), ExecutorWatcher::defaultBasePeriodMs);
}

void TestExecutorWatcher::lengthenedPeriodKeepsWhatRemains()
{
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    ExecutorWatcher watcher(nullptr, executor);
    watcher.setClock([this]() { return m_now; });
    watcher.startNextTick(executor.data());
    QCOMPARE(watcher.periodMs(), ExecutorWatcher::defaultBasePeriodMs);

    const auto dwell = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G4 P5"), executor);
    // The executor tells of its lines as they go.
    m_now = 1200;
    emit executor->lineSent(dwell);
    QCOMPARE(watcher.periodMs(), 1800 + 5000);

    // A period already run out adds nothing of its own.
    const auto late = SharedPtrDelayedDelete::create<Command>(QStringLiteral("G4 P1"), executor);
    m_now = 60000;
    emit executor->lineSent(late);
    QCOMPARE(watcher.periodMs(), 1000);
}

void TestExecutorWatcher::periodFollowsWaitingCommandsAndStatus()
{
    ProgramFixture f(QStringLiteral("G4 P5\nM30\n"));
    m_rig->fake.dropReplies(1, QStringLiteral("G4"));
    QPointer<ExecutorWatcher> watcher = startWatched(f);
    QVERIFY(watcher);
    QCOMPARE(watcher->basePeriodMs(), ExecutorWatcher::defaultBasePeriodMs);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.receivedCommands().contains("G4 P5"); }));
    QVERIFY(watcher->isWatching());
    // The dwell sent while watching lengthens the period under way, of
    // which no time has passed.
    QCOMPARE(watcher->periodMs(), 8000);

    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QVERIFY(!watcher->isWatching());
    // A new full period, with the dwell still waiting.
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(watcher->isWatching());
    QCOMPARE(watcher->periodMs(), 8000);

    f.program.abort(false);
    QVERIFY(ControllerBoard::waitFor([&watcher]() { return watcher.isNull(); }));
}

void TestExecutorWatcher::hangReportedOnce()
{
    ProgramFixture f(QStringLiteral("G1 X1\nG1 X2\nM30\n"));
    m_rig->fake.dropReplies(1, QStringLiteral("X2"));
    QPointer<ExecutorWatcher> watcher = startWatched(f);
    QSignalSpy hang(watcher.data(), &ExecutorWatcher::hangDetected);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.receivedCommands().contains("G1 X2"); }));
    // A period in which a command completed is followed by a new one; the
    // first in which none did reports the hang.
    for (int period = 0; period < 3 && hang.isEmpty(); ++period) {
        QVERIFY(watcher->isWatching());
        watcher->expirePeriod();
    }
    QCOMPARE(hang.count(), 1);
    // Nothing more is watched.
    QVERIFY(!watcher->isWatching());
    watcher->expirePeriod();
    QCoreApplication::processEvents();
    QCOMPARE(hang.count(), 1);
    f.program.abort(false);
    QVERIFY(ControllerBoard::waitFor([&watcher]() { return watcher.isNull(); }));
    QCOMPARE(hang.count(), 1);
}

void TestExecutorWatcher::hostStallIsNotAHang_data()
{
    // The heartbeat ticks every 50 ms, except while the host is away.
    QTest::addColumn<qint64>("awayFrom");
    QTest::addColumn<qint64>("awayUntil"); // -1: still away when the period ends
    QTest::addColumn<int>("owed");         // what the period goes on for; 0: a hang at its end
    QTest::newRow("listening throughout") << qint64(-1) << qint64(-1) << 0;
    // A late tick here and there is no stall.
    QTest::newRow("ticks a little late") << qint64(1000) << qint64(1090) << 0;
    // A 1.5 s frame in the middle: its time (less the tick's own interval)
    // and a grace are owed to the board.
    QTest::newRow("away in the middle") << qint64(1000) << qint64(2500) << 1450 + ExecutorWatcher::stallGraceMs;
    QTest::newRow("still away at the end") << qint64(2000) << qint64(-1) << 950 + ExecutorWatcher::stallGraceMs;
}

void TestExecutorWatcher::hostStallIsNotAHang()
{
    QFETCH(qint64, awayFrom);
    QFETCH(qint64, awayUntil);
    QFETCH(int, owed);
    ProgramFixture f(QStringLiteral("G1 X1\nM30\n"));
    m_rig->fake.dropReplies(1, QStringLiteral("X1"));
    QPointer<ExecutorWatcher> watcher = startWatched(f);
    QSignalSpy hang(watcher.data(), &ExecutorWatcher::hangDetected);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.receivedCommands().contains("M30"); }));
    // Its answer has come back over the link: only the line the board
    // keeps silent about is left.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->queue()->sentCount() == 1; }));
    testsupport::drainPostedEvents();
    QVERIFY(watcher->isWatching());
    QCOMPARE(watcher->heartbeatMs(), ExecutorWatcher::defaultHeartbeatMs);
    // The answer to M30 came in the first period: a new one starts at 0.
    watcher->expirePeriod();
    QCOMPARE(hang.count(), 0);

    // The host's clock runs to the end of the period; the board says nothing.
    const qint64 end = watcher->periodMs();
    const auto listen = [&](qint64 from, qint64 to) {
        for (qint64 t = from; t <= to; t += 50) {
            const bool away = awayFrom >= 0 && t > awayFrom && (awayUntil < 0 || t < awayUntil);
            m_now = t;
            if (!away)
                watcher->beat();
        }
        m_now = to;
    };
    listen(50, end);
    watcher->expirePeriod();
    if (owed == 0) {
        QCOMPARE(hang.count(), 1);
    } else {
        QCOMPARE(hang.count(), 0);
        QVERIFY(watcher->isWatching());
        QCOMPARE(watcher->periodMs(), owed);
        // The host listens all that time and the board still says nothing:
        // now it is a hang.
        awayFrom = -1;
        listen(end + 50, end + owed);
        watcher->expirePeriod();
        QCOMPARE(hang.count(), 1);
    }
    f.program.abort(false);
    QVERIFY(ControllerBoard::waitFor([&watcher]() { return watcher.isNull(); }));
}

void TestExecutorWatcher::noWatchWhileMacroRuns()
{
    StuckMacro bindings;
    ProgramFixture f(QStringLiteral("G1 X1\nM7\nG1 X2\nM30\n"));
    f.provider.commandBindingsObject = &bindings;
    m_rig->fake.dropReplies(1, QStringLiteral("G4"));
    QPointer<ProgramExecutor> macro;
    bool watchingAfterMacro = false;
    ExecutorWatcher *watcher = nullptr;
    connect(&f.program, &Program::mainExecutorChanged, this, [&]() {
        auto *main = qobject_cast<BindableExecutor *>(f.program.mainExecutor().data());
        watcher = new ExecutorWatcher(m_rig->controller.get(), f.program.mainExecutor());
        // After the watcher's own handlers.
        connect(main, &BindableExecutor::cmdReplaced, this, [&](const ProgramExecutor::SPtr &r) {
            macro = r.data();
            connect(r->executableSignals(), &ExecutableSignals::done, this,
                    [&]() { watchingAfterMacro = watcher->isWatching(); });
        });
    });
    f.program.start(m_rig->newContext());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.receivedCommands().contains("G4 P0.5"); }));
    QVERIFY(macro);
    QVERIFY(!watcher->isWatching());

    macro->abort(false);
    QVERIFY(ControllerBoard::waitFor([&f]() { return !f.program.isRunning(); }));
    QVERIFY(watchingAfterMacro);
}

QCNC_TEST(TestExecutorWatcher)
#include "TestExecutorWatcher.moc"
