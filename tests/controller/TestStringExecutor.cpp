#include "controller/run/CmdTransformer.h"
#include "tests/support/FunctionTransformer.h"
#include "controller/run/StringExecutor.h"
#include "controller/CommandCategory.h"
#include "core/Error.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using controller::command::TCommand;
using testsupport::ControllerBoard;
using testsupport::SignalRecorder;

namespace {

using testsupport::FunctionTransformer;

// What one run of an executor did, in order: "cmd:<text>" for every command
// created, then the executable's signals.
struct RunLog
{
    SignalRecorder recorder;
    QStringList created;

    void watch(ProgramExecutor &executor)
    {
        ExecutableSignals *s = executor.executableSignals();
        recorder.watch(s, &ExecutableSignals::started, QStringLiteral("started"));
        recorder.watch(s, &ExecutableSignals::errorOccurred, QStringLiteral("error"));
        recorder.watch(s, &ExecutableSignals::done, QStringLiteral("done"));
        recorder.watch(s, &ExecutableSignals::doneSuccessfully, QStringLiteral("ok"));
        QObject::connect(&executor, &ProgramExecutor::cmdCreated, &recorder, [this](const TCommand &c) {
            created << c->text();
            recorder.note(QStringLiteral("cmd:") + c->text());
        });
    }
    bool ended() const { return recorder.events().contains(QStringLiteral("done")); }
    bool succeeded() const { return recorder.events().contains(QStringLiteral("ok")); }
};

// Starts the executor in a context of the rig's controller and lets it go:
// from here on only its commands, steps and helpers hold it.
void run(ControllerBoard &rig, QSharedPointer<StringExecutor> &executor)
{
    executor->start(rig.newContext());
    executor.reset();
}

// Runs a nested executor in place of every line "CALL", one command at a time.
class NestingExecutor : public StringExecutor
{
    Q_OBJECT
public:
    QStringList nestedLines;

protected:
    TCommand nextCommand() override
    {
        const std::optional<QString> line = takeNextLine();
        if (!line)
            return {};
        if (*line != QLatin1String("CALL"))
            return SharedPtrDelayedDelete::create<controller::command::Command>(*line, sharedFromThis());
        auto nested = SharedPtrDelayedDelete::create<StringExecutor>(sharedFromThis());
        nested->feedFromList(nestedLines);
        nested->setWaitForCompletion(isWaitForCompletion());
        followNested(nested);
        nested->start(context());
        return {};
    }
};

// Produces nothing until a retry interval has passed once.
class RetryingExecutor : public StringExecutor
{
    Q_OBJECT
public:
    int asked = 0;

protected:
    TCommand nextCommand() override
    {
        if (++asked == 1) {
            scheduleRetry(200);
            return {};
        }
        return StringExecutor::nextCommand();
    }
};

const QStringList toolChangeSkips = {QStringLiteral("^.*(M0*6)(?!\\d)"), QStringLiteral("^.*T(\\d+)(?!\\d)")};

} // namespace

class TestStringExecutor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void linesStreamThroughPipeline();
    void endsAfterLastCommandReleased();
    void programEnd_data();
    void programEnd();
    void errorAnswerEndsRunWithOneError();
    void errorReadWithAnOkStopsTheLinesAtOnce();
    void waitForCompletion_data();
    void waitForCompletion();
    void carriageReturnsAndDroppedLines();
    void endIsReportedWhenDeletionsAreFlushedFirst();
    void unwritableLineFailsRun_data();
    void unwritableLineFailsRun();
    void emptySourceEndsAtOnce_data();
    void emptySourceEndsAtOnce();
    void immediateAbortDropsUnsent();
    void contextWithoutControllerFails();
    void nestedExecutorRunsInPlaceOfLine_data();
    void nestedExecutorRunsInPlaceOfLine();
    void retryHoldsExecutorAndResumes();

private:
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestStringExecutor::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestStringExecutor::init()
{
    m_rig->fake.clearRecord();
    m_rig->fake.setReplyDelay(0);
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QCOMPARE(m_rig->queue()->sentCount(), 0);
}

void TestStringExecutor::linesStreamThroughPipeline()
{
    auto executor = m_rig->stringExecutor({"  g0 x1  ", "", "   ", "(comment)", "m6", "m06 T2", "T12", "M60",
                                           "drop me", "g1 x2", "M600"});
    for (const QString &pattern : toolChangeSkips)
        executor->addSkipPattern(pattern);
    executor->addTransformer(new FunctionTransformer(
        [](const QString &l) -> QString { return l.startsWith(QLatin1String("drop")) ? QString() : l; }));
    executor->addTransformer(new FunctionTransformer(
        [](const QString &l) -> QString { return l == QLatin1String("g1 x2") ? QStringLiteral(" g1 x2 y3 ") : l; }));
    RunLog log;
    log.watch(*executor);
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));

    const QStringList expected = {"G0 X1", "(COMMENT)", "M60", "G1 X2 Y3", "M600"};
    QCOMPARE(log.created, expected);
    QCOMPARE(m_rig->fake.receivedCommands(), expected);
    QVERIFY(log.succeeded());
    QVERIFY(!m_rig->fake.overflowed());
}

void TestStringExecutor::endsAfterLastCommandReleased()
{
    auto executor = m_rig->stringExecutor({"G0 X1", "G0 X2", "G0 X3"});
    QPointer<StringExecutor> guard = executor.data();
    m_rig->fake.holdReplies(1, QStringLiteral("X3"));
    RunLog log;
    log.watch(*executor);
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.created.size() == 3; }));
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->fake.isHolding(); }));
    testsupport::drainPostedEvents();
    QVERIFY(!log.ended()); // the third answer is still out
    m_rig->fake.release();
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QCOMPARE(log.recorder.events(),
             QStringList({"started", "cmd:G0 X1", "cmd:G0 X2", "cmd:G0 X3", "done", "ok"}));
    QVERIFY(ControllerBoard::waitFor([&]() { return guard.isNull(); })); // deleted after its end
}

void TestStringExecutor::programEnd_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isEnd");
    QTest::newRow("M30") << "M30" << true;
    QTest::newRow("G0 X0 M30") << "G0 X0 M30" << true;
    QTest::newRow("M2") << "M2" << true;
    QTest::newRow("M02") << "M02" << true;
    QTest::newRow("M002") << "M002" << true;
    QTest::newRow("m30 lower case") << "m30" << true;
    QTest::newRow("M300") << "M300" << false;
    QTest::newRow("M20") << "M20" << false;
    QTest::newRow("G1X10M30 glued") << "G1X10M30" << false;
    QTest::newRow("M3") << "M3" << false;
}

void TestStringExecutor::programEnd()
{
    QFETCH(QString, line);
    QFETCH(bool, isEnd);
    auto executor = m_rig->stringExecutor({"G0 X1", line, "G0 X5"});
    executor->enableProgramEndCheck();
    RunLog log;
    log.watch(*executor);
    if (!isEnd)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error, program end was not sent"));
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));

    QCOMPARE(log.created.contains(QStringLiteral("G0 X5")), !isEnd);
    QCOMPARE(m_rig->fake.receivedCommands().contains(QStringLiteral("G0 X5")), !isEnd);
    // Without the program end the run fails, quietly apart from the warning.
    QCOMPARE(log.succeeded(), isEnd);
    QVERIFY(!log.recorder.events().contains(QStringLiteral("error")));
}

void TestStringExecutor::errorAnswerEndsRunWithOneError()
{
    // More lines than the queue's window holds, so that production is still
    // going on when the error comes back.
    m_rig->fake.failCommands(20, 1, QStringLiteral("^G1 X2$"));
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("G1 X%1").arg(i);
    auto executor = m_rig->stringExecutor(lines);
    QSignalSpy errors(executor->executableSignals(), &ExecutableSignals::errorOccurred);
    RunLog log;
    log.watch(*executor);
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));

    QCOMPARE(errors.count(), 1);
    const error::Error error = errors.at(0).at(0).value<error::Error>();
    QCOMPARE(error.categoryId(), error::CommandCategory::categoryId);
    QCOMPARE(error.code(), 20);
    QVERIFY(!log.succeeded());
    // Nothing is produced once the error answer has come.
    const QStringList events = log.recorder.events();
    const int errorAt = events.indexOf(QStringLiteral("error"));
    for (int i = errorAt; i < events.size(); ++i)
        QVERIFY2(!events.at(i).startsWith(QLatin1String("cmd:")), qPrintable(events.join(", ")));
    QVERIFY(m_rig->fake.receivedCommands().size() < lines.size());
    QVERIFY(error.detail(QStringLiteral("command")).isValid());
}

// The board answers "ok" to one line and "error:20" to the next in one
// write: the "ok" frees room, but the link reads the error with it before
// it writes again, so no line of the run follows the error.
void TestStringExecutor::errorReadWithAnOkStopsTheLinesAtOnce()
{
    // Lines of 40 bytes on the wire: three fill the window of 127.
    QStringList lines;
    for (int i = 1; i <= 8; ++i)
        lines << QStringLiteral("G1 X%1 Y0 F1000 (%2)").arg(i).arg(QString(17, QLatin1Char('P')));
    QCOMPARE(lines.first().size() + 1 + 5, 40);
    m_rig->fake.holdReplies(1, QStringLiteral("^G1 X1 "));
    m_rig->fake.failCommands(20, 1, QStringLiteral("^G1 X2 "));
    auto executor = m_rig->stringExecutor(lines);
    RunLog log;
    log.watch(*executor);
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->fake.isHolding(); }));
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->fake.receivedCommands().size() == 3; }));
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(m_rig->fake.receivedCommands().size(), 3);
    // The held "ok", the error and the next "ok" go out together.
    m_rig->fake.release();
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(m_rig->fake.receivedCommands(), lines.mid(0, 3));
    QVERIFY(!log.succeeded());
}

void TestStringExecutor::waitForCompletion_data()
{
    QTest::addColumn<bool>("wait");
    QTest::newRow("wait for completion") << true;
    QTest::newRow("streaming") << false;
}

void TestStringExecutor::waitForCompletion()
{
    QFETCH(bool, wait);
    m_rig->fake.setReplyDelay(20);
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral("G1 X%1").arg(i);
    auto executor = m_rig->stringExecutor(lines);
    executor->setWaitForCompletion(wait);
    // At every new command: how many of the executor's commands the queue
    // still has, and how many line bytes the board holds unanswered.
    int maxOutstanding = 0;
    int maxBoardBytes = 0;
    controller::SendQueue *queue = m_rig->queue();
    QObject scope; // the board outlives this test: its connection must not
    connect(executor.data(), &ProgramExecutor::cmdCreated, &scope,
            [&]() { maxOutstanding = qMax(maxOutstanding, queue->sentCount() + queue->pendingCount()); });
    connect(&m_rig->fake, &testsupport::FakeFirmware::commandReceived, &scope,
            [&]() { maxBoardBytes = qMax(maxBoardBytes, m_rig->fake.bufferUsed()); });
    RunLog log;
    log.watch(*executor);
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QVERIFY(log.succeeded());
    QCOMPARE(m_rig->fake.receivedCommands(), lines);
    if (wait) {
        QCOMPARE(maxOutstanding, 0);
        // One tagged line "G1 Xn" + tag + "\r" at a time.
        QCOMPARE(maxBoardBytes, 11);
    } else {
        QVERIFY(maxOutstanding > 0);
        QVERIFY(maxBoardBytes > 11);
    }
}

void TestStringExecutor::carriageReturnsAndDroppedLines()
{
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    executor->feedFromText(QStringLiteral("G0\r\nskip\r\nG1\r\n"));
    executor->addTransformer(new FunctionTransformer(
        [](const QString &l) -> QString { return l == QLatin1String("skip") ? QStringLiteral("  ") : l; }));
    RunLog log;
    log.watch(*executor);
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QCOMPARE(log.created, QStringList({"G0", "G1"}));
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G0", "G1"}));
    QVERIFY(log.succeeded());
}

void TestStringExecutor::endIsReportedWhenDeletionsAreFlushedFirst()
{
    // A wait in a nested loop may carry out the deferred deletions before the
    // other posted events: the run's end must still be reported.
    auto executor = m_rig->stringExecutor({});
    RunLog log;
    log.watch(*executor);
    executor->start(m_rig->newContext());
    testsupport::drainPostedEvents();
    QVERIFY(executor->isRunning());
    QPointer<ProgramExecutor> alive = executor.data();
    executor.reset(); // the last reference: the run ends
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testsupport::drainPostedEvents();
    QVERIFY(log.ended());
    QVERIFY(log.succeeded());
    QVERIFY(alive.isNull());
}

void TestStringExecutor::unwritableLineFailsRun_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mentions");

    // "?" outside a comment is the status request.
    QTest::newRow("real-time character") << "G0 X? Y1" << "\"?\" (0x3F)";
    // Every byte from 0x80 up is a real-time command of this firmware.
    QTest::newRow("Latin-1 letter") << QStringLiteral("G0 X1 Y1 \u00c9") << "(0xC9)";
    // Longer than the controller's receive buffer: it would never fit.
    QTest::newRow("longer than the buffer") << QStringLiteral("G1 X1 ") + QStringLiteral("Y1").repeated(80)
                                            << "receive buffer takes at most 127";
}

void TestStringExecutor::unwritableLineFailsRun()
{
    // Such a line can never be written: the run must neither wait for ever
    // nor end silently, but fail as a line the board rejected, naming it.
    QFETCH(QString, line);
    QFETCH(QString, mentions);
    auto executor = m_rig->stringExecutor({"G0 X1", line, "G0 X2"});
    QSignalSpy errors(executor->executableSignals(), &ExecutableSignals::errorOccurred);
    // The error names the command while it is reported.
    QString named;
    QObject receiver;
    connect(executor->executableSignals(), &ExecutableSignals::errorOccurred, &receiver, [&named](error::Error e) {
        if (const TCommand c = error::CommandCategory::command(e))
            named = c->text();
    });
    RunLog log;
    log.watch(*executor);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QCOMPARE(errors.count(), 1);
    const auto error = errors.at(0).at(0).value<error::Error>();
    QCOMPARE(error.categoryId(), error::CommandCheckCategory::categoryId);
    QCOMPARE(error.code(), error::CommandCheckCategory::refusedLineCode);
    QVERIFY2(error.message().contains(mentions), qPrintable(error.message()));
    QVERIFY2(error.message().size() < 200, qPrintable(error.message())); // a long line is not quoted whole
    QCOMPARE(named, line.toUpper());
    QVERIFY(!log.succeeded());
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G0 X1"}));
}

void TestStringExecutor::emptySourceEndsAtOnce_data()
{
    QTest::addColumn<bool>("checkEnd");
    QTest::newRow("plain") << false;
    QTest::newRow("program end check") << true;
}

void TestStringExecutor::emptySourceEndsAtOnce()
{
    QFETCH(bool, checkEnd);
    auto executor = m_rig->stringExecutor({"", "  "});
    if (checkEnd) {
        executor->enableProgramEndCheck();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error, program end was not sent"));
    }
    RunLog log;
    log.watch(*executor);
    run(*m_rig, executor);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QVERIFY(log.created.isEmpty());
    QCOMPARE(log.succeeded(), !checkEnd);
}

void TestStringExecutor::immediateAbortDropsUnsent()
{
    // The board holds the first answer, so most lines are still unsent at the abort.
    m_rig->fake.holdReplies();
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines << QStringLiteral("G1 X%1 Y%1 Z%1").arg(i);
    auto executor = m_rig->stringExecutor(lines);
    RunLog log;
    log.watch(*executor);
    QPointer<StringExecutor> guard = executor.data();
    executor->start(m_rig->newContext());
    executor.reset();
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->fake.receivedCommands().size() >= 2; }));
    QVERIFY(guard);
    guard->abort(true);
    m_rig->fake.release();
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }, 20000));
    QCOMPARE(log.recorder.events().count(QStringLiteral("done")), 1);
    QVERIFY(!log.succeeded());
    // What was written is answered; what was not is never written.
    const int written = m_rig->fake.receivedCommands().size();
    QVERIFY(written < lines.size());
    QVERIFY(m_rig->waitPolls(5));
    QCOMPARE(m_rig->fake.receivedCommands().size(), written);
    QCOMPARE(m_rig->queue()->pendingCount(), 0);
}

void TestStringExecutor::contextWithoutControllerFails()
{
    auto executor = m_rig->stringExecutor({"G0 X1"});
    RunLog log;
    log.watch(*executor);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("without a controller context"));
    executor->start(new ExecutionContext);
    executor.reset();
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QVERIFY(!log.succeeded());
    QVERIFY(log.created.isEmpty());
}

void TestStringExecutor::nestedExecutorRunsInPlaceOfLine_data()
{
    QTest::addColumn<QStringList>("nested");
    QTest::addColumn<QStringList>("board");
    QTest::addColumn<bool>("ok");
    QTest::newRow("nested lines in place")
        << QStringList({"G0 X2", "G0 Y2"}) << QStringList({"G0 X1", "G0 X2", "G0 Y2", "G0 X3"}) << true;
    QTest::newRow("nested error fails the outer run")
        << QStringList({"G0 X2", "FAIL", "G0 Y2"}) << QStringList({"G0 X1", "G0 X2", "FAIL"}) << false;
    QTest::newRow("program end in the nested run ends the outer one")
        << QStringList({"G0 X2", "M30"}) << QStringList({"G0 X1", "G0 X2", "M30"}) << true;
}

void TestStringExecutor::nestedExecutorRunsInPlaceOfLine()
{
    QFETCH(QStringList, nested);
    QFETCH(QStringList, board);
    QFETCH(bool, ok);
    m_rig->fake.setReply(QStringLiteral("^FAIL$"), {QStringLiteral("error:33")});
    auto executor = SharedPtrDelayedDelete::create<NestingExecutor>();
    executor->setWaitForCompletion(true);
    executor->nestedLines = nested;
    executor->feedFromList({"G0 X1", "CALL", "G0 X3"});
    QSignalSpy errors(executor->executableSignals(), &ExecutableSignals::errorOccurred);
    RunLog log;
    log.watch(*executor);
    QSharedPointer<StringExecutor> asString = executor;
    executor.reset();
    run(*m_rig, asString);
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QCOMPARE(m_rig->fake.receivedCommands(), board);
    QCOMPARE(log.created, board); // the nested commands are announced as the outer's own
    QCOMPARE(log.succeeded(), ok);
    QCOMPARE(errors.count(), ok ? 0 : 1);
    if (!ok)
        QCOMPARE(errors.at(0).at(0).value<error::Error>().code(), 33);
}

void TestStringExecutor::retryHoldsExecutorAndResumes()
{
    auto executor = SharedPtrDelayedDelete::create<RetryingExecutor>();
    executor->feedFromList({"G0 X1"});
    QPointer<RetryingExecutor> guard = executor.data();
    RunLog log;
    log.watch(*executor);
    QSharedPointer<StringExecutor> asString = executor;
    executor.reset();
    run(*m_rig, asString);
    QVERIFY(ControllerBoard::waitFor([&]() { return guard && guard->asked == 1; }));
    testsupport::drainPostedEvents();
    QVERIFY(guard); // the retry timer holds it
    QVERIFY(log.created.isEmpty());
    QVERIFY(ControllerBoard::waitFor([&]() { return log.ended(); }));
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G0 X1"}));
    QVERIFY(log.succeeded());
}

QCNC_TEST(TestStringExecutor)
#include "TestStringExecutor.moc"
