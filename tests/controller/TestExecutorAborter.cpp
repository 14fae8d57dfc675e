#include "controller/CoordinateSystem.h"
#include "controller/SequenceTag.h"
#include "controller/command/Command.h"
#include "controller/config/Config.h"
#include "controller/run/ExecutorAborter.h"
#include "controller/run/StringExecutor.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

using controller::command::Command;
using controller::command::TCommand;
using testsupport::ControllerBoard;
using testsupport::SignalRecorder;

namespace {

const QStringList safePosition = {QStringLiteral("G53 G0 Z0"), QStringLiteral("G53 G0 X0 Y0")};

// The real-time bytes the board received, with the time of each since the rig's clock started.
struct ByteLog
{
    QElapsedTimer clock;
    QList<QPair<int, qint64>> bytes;
    bool has(int byte) const
    {
        for (const auto &b : bytes)
            if (b.first == byte)
                return true;
        return false;
    }
    qint64 at(int byte) const
    {
        for (const auto &b : bytes)
            if (b.first == byte)
                return b.second;
        return -1;
    }
};

} // namespace

class TestExecutorAborter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stopWhileRunning();
    void stopInHoldComplete();
    void stopInCheckMode();
    void nothingToRestore();
    void immediateAbortSkipsSequence();
    void extremeStopDelayIsCut();
    void unknownRatesWaitForTheHold_data();
    void unknownRatesWaitForTheHold();
    void abortLeavesNothingCountedForTheNextRun();

private:
    // Starts a slow program with an aborter and waits until its first lines
    // are on the board; a maximum stop delay of 0 or less keeps the default.
    QPointer<StringExecutor> startProgram(const QStringList &restore, int maxStopDelay = 0);
    bool sendOther(const QString &text)
    {
        return m_rig->queue()->send(SharedPtrDelayedDelete::create<Command>(text, controller::command::TCommandContext()));
    }
    // What the board received besides the program's lines; none of them may come after these.
    QStringList receivedAfterProgram() const
    {
        QStringList others;
        bool programAfterOthers = false;
        for (const QString &c : m_rig->fake.receivedCommands()) {
            if (!c.startsWith(QLatin1String("G1 X")))
                others << c;
            else if (!others.isEmpty())
                programAfterOthers = true;
        }
        if (programAfterOthers)
            others << QStringLiteral("<program line after the stop>");
        return others;
    }

    std::unique_ptr<ControllerBoard> m_rig;
    SignalRecorder m_recorder;
    ByteLog m_bytes;
};

void TestExecutorAborter::init()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
    m_recorder.clear();
    m_bytes = ByteLog();
    m_bytes.clock.start();
    connect(&m_rig->fake, &testsupport::FakeFirmware::realTimeReceived, this, [this](int byte) {
        if (byte != '?')
            m_bytes.bytes.append({byte, m_bytes.clock.elapsed()});
    });
    // Stop delay: 3000 mm/min x 1000 / (100 mm/s² x 60) = 500 ms, plus 1000 ms.
    controller::config::Config *config = m_rig->controller->config();
    for (int key : {110, 111, 112})
        QVERIFY(config->setValue(key, 3000.0));
    for (int key : {120, 121, 122})
        QVERIFY(config->setValue(key, 100.0));
    QCOMPARE(config->stopDelayMs(), 1500.0);
    // The controller writes the changes to the board; they are not the program's.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.setting(122) == QLatin1String("100.000000"); }));
    m_rig->fake.clearRecord();
}

void TestExecutorAborter::cleanup()
{
    m_rig.reset();
}

QPointer<StringExecutor> TestExecutorAborter::startProgram(const QStringList &restore, int maxStopDelay)
{
    QStringList lines;
    for (int i = 0; i < 30; ++i)
        lines << QStringLiteral("G1 X%1 F100").arg(i);
    auto executor = m_rig->stringExecutor(lines);
    auto *aborter = new ExecutorAborter(restore);
    if (maxStopDelay > 0)
        aborter->setMaxStopDelay(maxStopDelay);
    executor->setAborter(aborter);
    ExecutableSignals *s = executor->executableSignals();
    m_recorder.watch(s, &ExecutableSignals::done, QStringLiteral("done"));
    m_recorder.watch(s, &ExecutableSignals::doneSuccessfully, QStringLiteral("ok"));
    QPointer<StringExecutor> guard = executor.data();
    m_rig->fake.setReplyDelay(150);
    executor->start(m_rig->newContext());
    executor.reset();
    if (!ControllerBoard::waitFor([this]() { return m_rig->fake.receivedCommands().size() >= 2; }))
        return nullptr;
    return guard;
}

void TestExecutorAborter::stopWhileRunning()
{
    QVERIFY(m_rig->controller->coordinateSystem()->setCurrentFromCode(QStringLiteral("G54")));
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QPointer<StringExecutor> executor = startProgram(safePosition);
    QVERIFY(executor);

    // A board that says nothing of its hold gets the stop after the delay
    // its rates ask for.
    m_rig->fake.setStatusSilent(true);
    const qint64 abortAt = m_bytes.clock.elapsed();
    executor->abort(false);
    QVERIFY(m_rig->queue()->isBlocked());
    QCOMPARE(m_rig->queue()->pendingCount(), 0);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_bytes.has('!'); }));
    QVERIFY(m_bytes.at('!') - abortAt < 1000);

    // Nothing else gets in while the machine is brought to rest.
    QVERIFY(!sendOther(QStringLiteral("$J=G91 X1 F100")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_bytes.has(0x19); }, 20000));
    m_rig->fake.setStatusSilent(false);
    // Counted from the abort, when the feed hold was written: its arrival may
    // wait behind the status requests on the link.
    QVERIFY2(m_bytes.at(0x19) - abortAt >= 1490,
             qPrintable(QStringLiteral("stop byte %1 ms after the abort").arg(m_bytes.at(0x19) - abortAt)));
    QCOMPARE(m_bytes.bytes.size(), 2);
    QVERIFY(!sendOther(QStringLiteral("G0 X1")));

    // The restore commands wait for Idle.
    m_rig->fake.setReplyDelay(0);
    QVERIFY(m_rig->report(QStringLiteral("Hold:0")));
    QTest::qWait(200);
    QVERIFY(!m_recorder.events().contains(QStringLiteral("done")));
    QVERIFY(receivedAfterProgram().isEmpty());
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_recorder.events().contains(QStringLiteral("done")); }));
    QCOMPARE(receivedAfterProgram(), QStringList({"G54", "G53 G0 Z0", "G53 G0 X0 Y0"}));
    QCOMPARE(m_recorder.events(), QStringList({"done"}));
    QVERIFY(!m_rig->queue()->isBlocked());
    QVERIFY(sendOther(QStringLiteral("G4 P0")));
}

void TestExecutorAborter::stopInHoldComplete()
{
    QVERIFY(m_rig->controller->coordinateSystem()->setCurrentFromCode(QStringLiteral("G55")));
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QPointer<StringExecutor> executor = startProgram(safePosition);
    QVERIFY(executor);
    QVERIFY(m_rig->report(QStringLiteral("Hold:0")));
    const qint64 abortAt = m_bytes.clock.elapsed();
    executor->abort(false);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_bytes.has(0x19); }));
    QVERIFY(!m_bytes.has('!'));
    QVERIFY(m_bytes.at(0x19) - abortAt < 1000); // no stop delay
    m_rig->fake.setReplyDelay(0);
    // A board at rest has read the lines it was sent (the host let them go):
    // it reports Idle with its receive buffer empty.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.bufferUsed() == 0; }));
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_recorder.events().contains(QStringLiteral("done")); }));
    QCOMPARE(receivedAfterProgram(), QStringList({"G55", "G53 G0 Z0", "G53 G0 X0 Y0"}));
}

void TestExecutorAborter::stopInCheckMode()
{
    QVERIFY(m_rig->controller->coordinateSystem()->setCurrentFromCode(QStringLiteral("G54")));
    m_rig->fake.setReply(QStringLiteral("^\\$C$"), {QStringLiteral("[MSG:Disabled]"), QStringLiteral("ok")});
    QVERIFY(m_rig->report(QStringLiteral("Check")));
    QPointer<StringExecutor> executor = startProgram(safePosition);
    QVERIFY(executor);
    executor->abort(false);
    m_rig->fake.setReplyDelay(0);
    QVERIFY(ControllerBoard::waitFor([this]() { return receivedAfterProgram().contains(QStringLiteral("$C")); }));
    QVERIFY(!sendOther(QStringLiteral("G0 X1")));
    QTest::qWait(200);
    QVERIFY(m_bytes.bytes.isEmpty()); // no real-time bytes in check mode
    QVERIFY(!m_recorder.events().contains(QStringLiteral("done")));
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_recorder.events().contains(QStringLiteral("done")); }));
    QCOMPARE(receivedAfterProgram(), QStringList({"$C", "G54"}));
    QVERIFY(!m_rig->queue()->isBlocked());
}

void TestExecutorAborter::nothingToRestore()
{
    // No coordinate system known and no safe position: the stop alone.
    QCOMPARE(m_rig->controller->coordinateSystem()->currentCode(), QString());
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QPointer<StringExecutor> executor = startProgram({});
    QVERIFY(executor);
    executor->abort(false);
    m_rig->fake.setReplyDelay(0);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_bytes.has(0x19); }, 20000));
    QVERIFY(m_rig->queue()->isBlocked());
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_recorder.events().contains(QStringLiteral("done")); }));
    QVERIFY(!m_rig->queue()->isBlocked());
    QTest::qWait(50);
    QVERIFY(receivedAfterProgram().isEmpty());
}

void TestExecutorAborter::immediateAbortSkipsSequence()
{
    QVERIFY(m_rig->controller->coordinateSystem()->setCurrentFromCode(QStringLiteral("G54")));
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QPointer<StringExecutor> executor = startProgram(safePosition);
    QVERIFY(executor);
    executor->abort(true);
    QVERIFY(!m_rig->queue()->isBlocked());
    m_rig->fake.setReplyDelay(0);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_recorder.events().contains(QStringLiteral("done")); }));
    QVERIFY(m_bytes.bytes.isEmpty());
    QVERIFY(receivedAfterProgram().isEmpty());
}

void TestExecutorAborter::extremeStopDelayIsCut()
{
    QCOMPARE(ExecutorAborter({}).maxStopDelay(), 60000);
    // Finite board values whose stop delay (1.7e16 ms) no int holds.
    controller::config::Config *config = m_rig->controller->config();
    for (int key : {110, 111, 112})
        QVERIFY(config->setValue(key, 1e12));
    for (int key : {120, 121, 122})
        QVERIFY(config->setValue(key, 0.001));
    QVERIFY(config->stopDelayMs() > 1e16);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.setting(122).startsWith(QLatin1String("0.001")); }));
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QPointer<StringExecutor> executor = startProgram({}, 300);
    QVERIFY(executor);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("stop delay of .* cut to 300 ms")));
    // No report of the hold: the stop waits for the delay.
    m_rig->fake.setStatusSilent(true);
    const qint64 abortAt = m_bytes.clock.elapsed();
    executor->abort(false);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_bytes.has(0x19); }, 20000));
    m_rig->fake.setStatusSilent(false);
    QVERIFY(m_bytes.has('!'));
    QVERIFY2(m_bytes.at(0x19) - abortAt >= 290,
             qPrintable(QStringLiteral("stop byte %1 ms after the abort").arg(m_bytes.at(0x19) - abortAt)));
    m_rig->fake.setReplyDelay(0);
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_recorder.events().contains(QStringLiteral("done")); }));
    QVERIFY(!m_rig->queue()->isBlocked());
}

void TestExecutorAborter::unknownRatesWaitForTheHold_data()
{
    QTest::addColumn<bool>("known");
    // The model's rates and accelerations would ask for the longest wait:
    // the board that reports the hold complete is at rest, and gets the
    // stop then.
    QTest::newRow("rates known") << true;
    // The read that was to confirm them failed: they say nothing.
    QTest::newRow("rates unknown") << false;
}

void TestExecutorAborter::unknownRatesWaitForTheHold()
{
    QFETCH(bool, known);
    controller::config::Config *config = m_rig->controller->config();
    for (int key : {110, 111, 112})
        QVERIFY(config->setValue(key, 1e12));
    for (int key : {120, 121, 122})
        QVERIFY(config->setValue(key, 0.001));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->fake.setting(122).startsWith(QLatin1String("0.001")); }));
    if (known)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("stop delay of .* cut to 30000 ms")));
    else
        config->markUnknown(ExecutorAborter::stopDelayKeys());
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QPointer<StringExecutor> executor = startProgram({}, 30000);
    QVERIFY(executor);

    const qint64 abortAt = m_bytes.clock.elapsed();
    executor->abort(false);
    // The feed hold makes the board report Hold:0: the stop goes then.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_bytes.has(0x19); }, 15000));
    QVERIFY(m_bytes.has('!'));
    QVERIFY(m_bytes.at(0x19) >= m_bytes.at('!'));
    QVERIFY2(m_bytes.at(0x19) - abortAt < 15000,
             qPrintable(QStringLiteral("stop byte %1 ms after the abort").arg(m_bytes.at(0x19) - abortAt)));
    m_rig->fake.setReplyDelay(0);
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_recorder.events().contains(QStringLiteral("done")); }));
    QCOMPARE(m_bytes.bytes.size(), 2);
    QVERIFY(!m_rig->queue()->isBlocked());
}

// An abort while the board holds two lines of a run: the stop byte empties
// its buffer, and those lines are never answered. The link counts nothing of
// them afterwards: the next run's lines of 65 bytes fill the board's buffer
// as the first run's did, and the run goes to its end.
void TestExecutorAborter::abortLeavesNothingCountedForTheNextRun()
{
    testsupport::FakeFirmware &fake = m_rig->fake;
    // A buffer of 256 bytes: a window of 192, two lines of 65 bytes.
    fake.setBufferCapacity(256);
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->queue()->window() == 192; }));
    const auto lines = [](const char *name) {
        QStringList lines;
        for (int i = 0; i < 10; ++i) {
            QString line = QStringLiteral("G1 X%1 Y0 F100 (%2 ").arg(i).arg(QLatin1String(name));
            line += QString(58 - line.size(), QLatin1Char('.')) + QLatin1Char(')');
            lines << line;
        }
        return lines;
    };
    const QStringList first = lines("FIRST"), second = lines("SECOND");
    QCOMPARE(controller::sequence_tag::wireLength(first.first().toLatin1() + '\r'), 65);
    // What the board holds while a line of the run waits for its answer.
    const auto heldAt = [&](const QString &line, const QString &next) {
        return ControllerBoard::waitFor([&]() {
            return fake.isHolding() && fake.receivedCommands().contains(next)
                && fake.receivedCommands().contains(line);
        }) && m_rig->waitPolls() ? fake.bufferUsed() : -1;
    };

    QVERIFY(m_rig->report(QStringLiteral("Run")));
    fake.holdReplies(1, QStringLiteral("^G1 X0 "));
    auto executor = m_rig->stringExecutor(first);
    executor->setAborter(new ExecutorAborter({}));
    QSignalSpy firstDone(executor->executableSignals(), &ExecutableSignals::done);
    executor->start(m_rig->newContext());
    QPointer<StringExecutor> running = executor.data();
    executor.reset();
    QCOMPARE(heldAt(first.at(0), first.at(1)), 130);
    QVERIFY(running);
    QSignalSpy settled(m_rig->link(), &controller::connection::Connection::forgottenLinesSettled);
    running->abort(false);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_bytes.has(0x19); }));
    QCOMPARE(fake.bufferUsed(), 0);
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([&]() { return !firstDone.isEmpty(); }));
    QCOMPARE(m_rig->queue()->bytesInFlight(), 0);
    // Their tags are free once no late answer can come.
    QVERIFY(ControllerBoard::waitFor([&settled]() { return !settled.isEmpty(); }));

    fake.holdReplies(1, QStringLiteral("^G1 X3 "));
    auto next = m_rig->stringExecutor(second);
    QSignalSpy secondOk(next->executableSignals(), &ExecutableSignals::doneSuccessfully);
    next->start(m_rig->newContext());
    // From here on only its commands and steps hold it, as a run's owner lets it go.
    next.reset();
    QCOMPARE(heldAt(second.at(3), second.at(4)), 130);
    fake.release();
    QVERIFY(ControllerBoard::waitFor([&]() { return !secondOk.isEmpty(); }));
    for (const QString &line : second)
        QVERIFY2(fake.receivedCommands().contains(line), qPrintable(line));
}

QCNC_TEST(TestExecutorAborter)
#include "TestExecutorAborter.moc"
