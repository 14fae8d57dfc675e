#include "execution/BindableExecutor.h"
#include "execution/ExecutionIndexesControl.h"
#include "execution/GCodeProgram.h"
#include "execution/ProgramCommand.h"
#include "execution/ProgramExecutionState.h"
#include "tests/support/ControllerBoard.h"
#include "tests/execution/ProgramFixture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;
using testsupport::ProgramFixture;

namespace {

// The index signals of a program, in order: "run:<line>", "done:<line>", "reset".
struct IndexLog
{
    QStringList events;
    QList<int> done;
    QObject receiver;

    explicit IndexLog(IProgramExecutionState &state)
    {
        ProgramExecutionStateEvents *e = state.events();
        QObject::connect(e, &ProgramExecutionStateEvents::runCommandIndexChanged, &receiver,
                         [this](int i) { events << QStringLiteral("run:%1").arg(i); });
        QObject::connect(e, &ProgramExecutionStateEvents::doneCommandIndexChanged, &receiver, [this](int i) {
            events << QStringLiteral("done:%1").arg(i);
            done << i;
        });
        QObject::connect(e, &ProgramExecutionStateEvents::executionIndexesResetted, &receiver,
                         [this]() { events << QStringLiteral("reset"); });
    }
};


QString lines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("G1 X%1\n").arg(i % 100);
    return text + QStringLiteral("M30\n");
}

} // namespace

// The per-line progress of a program run on the fake board: which line was
// answered, which one the board reports running and which are done.
class TestExecutionIndexes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startIndexAndProvider();
    void runReportMarksEarlierLinesDone_data();
    void runReportMarksEarlierLinesDone();
    void errorLineNeverDone();
    void replacedLineStandsForItsCall();
    void unreportedLinesOverflow();
    void tenThousandLinesAllDoneInOrder();
    void newRunResetsUnlessStartIndexSet();
    void commandsCarryTheirLine();
    void runEndingAfterItsProgramIsGone();
    void interruptedLineIsOneTheBoardStarted();

private:
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestExecutionIndexes::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestExecutionIndexes::init()
{
    m_rig->fake.clearRecord();
    m_rig->fake.setRunReports(false);
    m_rig->fake.setRunReportLag(0);
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
}

void TestExecutionIndexes::startIndexAndProvider()
{
    ProgramFixture f(lines(12));
    ProgramExecutionState *state = f.program.executionState();
    QSignalSpy resets(state->events(), &ProgramExecutionStateEvents::executionIndexesResetted);
    QSignalSpy runs(state->events(), &ProgramExecutionStateEvents::runCommandIndexChanged);

    f.program.setStartIndex(10);
    QCOMPARE(f.program.nextIndex(), 10);
    QCOMPARE(f.program.processedIndex(), 10);
    QCOMPARE(f.program.doneCommandIndex(), 9);
    QCOMPARE(f.program.runCommandIndex(), -1);
    QCOMPARE(f.program.nextCommand(), std::optional<QString>(QStringLiteral("G1 X10")));
    QCOMPARE(f.program.nextCommand(), std::optional<QString>(QStringLiteral("G1 X11")));
    QCOMPARE(f.program.nextCommand(), std::optional<QString>(QStringLiteral("M30")));
    // At the end the cursor stays.
    QCOMPARE(f.program.nextCommand(), std::nullopt);
    QCOMPARE(f.program.nextIndex(), 13);
    QCOMPARE(resets.count() + runs.count(), 0);

    f.program.resetIndexes();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(f.program.nextIndex(), 0);
    QCOMPARE(f.program.doneCommandIndex(), -1);

    ProgramProvider empty;
    QCOMPARE(empty.nextCommand(), std::nullopt);
    QCOMPARE(empty.executionState()->nextIndex(), 0);
    // A provider sharing another's state advances it.
    ProgramProvider sharing(&f.data);
    sharing.shareState(&f.program);
    QCOMPARE(sharing.nextCommand(), std::optional<QString>(QStringLiteral("G1 X0")));
    QCOMPARE(f.program.nextIndex(), 1);
}

void TestExecutionIndexes::runReportMarksEarlierLinesDone_data()
{
    QTest::addColumn<QStringList>("reply");
    QTest::newRow("one report") << QStringList{"run", "ok"};
    QTest::newRow("same report twice") << QStringList{"run", "run", "ok"};
}

void TestExecutionIndexes::runReportMarksEarlierLinesDone()
{
    QFETCH(QStringList, reply);
    // Handlers stay with the board: this one matches no other test's line.
    ProgramFixture f(QStringLiteral("G1 X1\nG1 X2\nG1 X3 Y0.25\nM30\n"));
    m_rig->fake.setReply(QStringLiteral("^G1 X3 Y0\\.25$"), reply);
    IndexLog log(f.program);

    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(f.program.isCompleted());
    // Line 2 runs: the lines before it are done; it and the end follow when
    // the run has ended.
    QCOMPARE(log.events, QStringList({"run:2", "done:0", "done:1", "done:2", "done:3"}));
    QCOMPARE(f.program.processedIndex(), 3);
    QCOMPARE(f.program.runCommandIndex(), 2);
}

void TestExecutionIndexes::errorLineNeverDone()
{
    ProgramFixture f(QStringLiteral("G1 X1\nG1 X2\nG1 X3\nM30\n"));
    m_rig->fake.setRunReports(true);
    m_rig->fake.failCommands(33, 1, QStringLiteral("X2"));
    // One command at a time, so that nothing is sent after the error.
    connect(&f.program, &Program::mainExecutorChanged, this,
            [&f]() { f.program.mainExecutor()->setWaitForCompletion(true); });
    IndexLog log(f.program);

    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(f.program.error().isError());
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G1 X1", "G1 X2"}));
    QCOMPARE(log.events, QStringList({"run:0", "done:0"}));
    QCOMPARE(f.program.processedIndex(), 1);
}

void TestExecutionIndexes::replacedLineStandsForItsCall()
{
    ProgramFixture f(QStringLiteral("G1 X1\nM98 P100\nG1 X3\nM30\nO100\nG1 X2\nG1 Y2\nM17\n"));
    m_rig->fake.setRunReports(true);
    IndexLog log(f.program);
    QList<int> bodyLines;
    connect(&f.program, &Program::mainExecutorChanged, this, [&]() {
        auto *main = qobject_cast<BindableExecutor *>(f.program.mainExecutor().data());
        connect(main, &BindableExecutor::cmdReplaced, this, [&](const ProgramExecutor::SPtr &call) {
            connect(call.data(), &ProgramExecutor::cmdCreated, this, [&](const controller::command::TCommand &c) {
                bodyLines << ProgramCommand(c.data()).lineIndex();
            });
        });
    });

    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(f.program.isCompleted());
    QCOMPARE(bodyLines, QList<int>({1, 1}));
    // The call's commands run as line 1; line 1 is done only once the call has
    // ended and a later line runs.
    QCOMPARE(log.events, QStringList({"run:0", "run:1", "run:2", "done:0", "done:1", "run:3", "done:2", "done:3"}));
}

void TestExecutionIndexes::unreportedLinesOverflow()
{
    // A board that sends no "run" reports: only the last 255 sent lines are
    // remembered, and done when the run ends.
    ProgramFixture f(lines(300));
    IndexLog log(f.program);
    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(f.program.isCompleted());
    QList<int> expected;
    for (int i = 301 - ExecutionIndexesControl::maxDoneCandidates; i <= 300; ++i)
        expected << i;
    QCOMPARE(log.done, expected);
}

void TestExecutionIndexes::tenThousandLinesAllDoneInOrder()
{
    ProgramFixture f(lines(10000));
    m_rig->fake.setRunReports(true);
    IndexLog log(f.program);
    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(f.program.isCompleted());
    QCOMPARE(m_rig->fake.receivedCommands().size(), 10001);
    QCOMPARE(log.done.size(), 10001);
    for (int i = 0; i < log.done.size(); ++i)
        QCOMPARE(log.done.at(i), i);
    QCOMPARE(f.program.runCommandIndex(), 10000);
    QCOMPARE(f.program.processedIndex(), 10000);
    QVERIFY(!m_rig->fake.overflowed());
}

void TestExecutionIndexes::newRunResetsUnlessStartIndexSet()
{
    ProgramFixture f(QStringLiteral("G1 X1\nG1 X2\nM30\n"));
    QSignalSpy resets(f.program.events(), &ProgramExecutionStateEvents::executionIndexesResetted);
    QVERIFY(m_rig->runToEnd(f.program));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(f.program.nextIndex(), 3);

    QVERIFY(m_rig->runToEnd(f.program));
    QCOMPARE(resets.count(), 1);

    f.program.setStartIndex(1);
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->runToEnd(f.program));
    QCOMPARE(resets.count(), 1);
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G1 X2", "M30"}));
}

void TestExecutionIndexes::commandsCarryTheirLine()
{
    ProgramFixture f(QStringLiteral("(skipped comment)\nG1 X1\n\nG1 X2\nM30\n"));
    QList<QPair<QString, int>> labels;
    int executorId = -1;
    connect(&f.program, &Program::mainExecutorChanged, this, [&]() {
        ProgramExecutor *main = f.program.mainExecutor().data();
        executorId = main->findChild<ExecutionIndexesControl *>()->id();
        connect(main, &ProgramExecutor::cmdCreated, this, [&](const controller::command::TCommand &c) {
            const ProgramCommand meta(c.data());
            QCOMPARE(meta.executorId(), executorId);
            labels << qMakePair(c->text(), meta.lineIndex());
        });
    });
    QVERIFY(m_rig->runToEnd(f.program));
    QCOMPARE(labels, (QList<QPair<QString, int>>{{"G1 X1", 1}, {"G1 X2", 3}, {"M30", 4}}));
    // The record travels in a property map as the send queue keeps it.
    const ProgramCommand fromMap(QVariantMap{{QStringLiteral("program_meta"), QVariant::fromValue(ProgramCommand())}});
    QCOMPARE(fromMap.lineIndex(), -1);
}

// A window closed while a program runs takes the program (and its indexes)
// with it; the run's lines are still answered and its end comes later:
// nothing is marked then, and nothing breaks.
void TestExecutionIndexes::runEndingAfterItsProgramIsGone()
{
    auto state = std::make_unique<ProgramExecutionState>();
    auto run = m_rig->stringExecutor({QStringLiteral("G1 X1"), QStringLiteral("G1 X2 Y0.75"), QStringLiteral("G1 X3")});
    new ExecutionIndexesControl(run, state.get());
    m_rig->fake.holdReplies(1, QStringLiteral("^G1 X2 Y0\\.75$"));
    bool ended = false;
    connect(run->executableSignals(), &ExecutableSignals::done, this, [&ended]() { ended = true; });
    run->start(m_rig->newContext());
    run.reset(); // the run ends once its lines are answered
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.isHolding(); }));
    state.reset();
    m_rig->fake.release();
    QVERIFY(ControllerBoard::waitFor([&ended]() { return ended; }));
    testsupport::drainPostedEvents();
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G1 X1", "G1 X2 Y0.75", "G1 X3"}));
}

// The board answers a line when it enters its planner and reports it
// started three lines later: a run cut short stands at the last reported
// line, never at one only answered; before any report, at its start line.
void TestExecutionIndexes::interruptedLineIsOneTheBoardStarted()
{
    ProgramFixture f(lines(20));
    f.program.setStartIndex(3);
    QCOMPARE(interruptedLine(f.program), 3);
    m_rig->fake.setRunReports(true);
    m_rig->fake.setRunReportLag(3);
    m_rig->fake.holdReplies(1, QStringLiteral("^G1 X12$"));
    bool done = false;
    QObject receiver;
    QObject::connect(f.program.executableSignals(), &ExecutableSignals::done, &receiver, [&done]() { done = true; });
    f.program.start(m_rig->newContext());
    QVERIFY(m_rig->waitFor([this]() { return m_rig->fake.isHolding(); }));
    QVERIFY(m_rig->waitFor([&f]() { return f.program.processedIndex() == 11; }));
    QVERIFY(m_rig->waitFor([&f]() { return f.program.runCommandIndex() == 8; }));
    QCOMPARE(m_rig->fake.lastRunLine(), QStringLiteral("G1 X8"));
    QCOMPARE(interruptedLine(f.program), 8);
    f.program.abort(true);
    m_rig->fake.release();
    QVERIFY(m_rig->waitFor([&done]() { return done; }));
    m_rig->queue()->removeCommands(true, nullptr);
}

QCNC_TEST(TestExecutionIndexes)
#include "TestExecutionIndexes.moc"
