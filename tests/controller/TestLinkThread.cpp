#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/SendQueue.h"
#include "controller/SequenceTag.h"
#include "controller/connection/Connection.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/ProgramExecutor.h"
#include "controller/run/StringExecutor.h"
#include "core/Postable.h"
#include "core/SharedPtrDelayedDelete.h"
#include "tests/support/BoardThread.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <climits>

using testsupport::BoardThread;

namespace {

// The controller against the fake board on a thread of its own: the board
// reads what the link writes while the test's thread does something else.
struct ThreadedBoard
{
    BoardThread board;
    controller::Controller controller;

    bool open()
    {
        const QString port = board.open(true);
        if (port.isEmpty())
            return false;
        testsupport::waitForAnswersAsTestsWait(controller);
        controller.setStatusInterval(testsupport::ControllerBoard::statusIntervalMs);
        bool session = false;
        QObject receiver;
        QObject::connect(&controller, &controller::Controller::newSession, &receiver, [&session]() { session = true; });
        controller.setTcpSettings(QStringLiteral("127.0.0.1"), quint16(port.toInt()));
        return testsupport::waitFor([&]() { return session && !controller.isReadingConfig(); })
            && testsupport::waitFor([&]() { return controller.cncStatus()->isIdle(); });
    }

    int lines()
    {
        int n = 0;
        board.run([&]() { n = board.fake()->receivedLines().size(); });
        return n;
    }
    int polls()
    {
        int n = 0;
        board.run([&]() { n = board.fake()->statusRequests(); });
        return n;
    }

    // Keeps this thread from its event loop until the condition holds; the
    // limit only keeps a broken build from hanging.
    static bool blockUntil(const std::function<bool()> &condition)
    {
        QElapsedTimer limit;
        limit.start();
        while (!condition()) {
            if (limit.elapsed() > testsupport::eventWaitLimitMs)
                return false;
            QThread::yieldCurrentThread();
        }
        return true;
    }
};

// With comments, as CAM programs have them: now and then one, or a few
// in a row, between the moves.
QStringList programLines(int count, bool comments = false)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        if (comments && i % 5 == 0)
            lines << QStringLiteral("(pass %1)").arg(i);
        if (comments && i % 13 == 0) {
            for (int step = 0; step < 4; ++step)
                lines << QStringLiteral("; depth step %1").arg(i + step);
        }
        lines << QStringLiteral("G1X%1Y%2F3000").arg(i).arg(i % 7);
    }
    return lines;
}

QStringList movesOf(const QStringList &lines)
{
    QStringList moves;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("G1X")))
            moves << line;
    }
    return moves;
}

// A run holding the board, whose lines the board answers one at a time
// when the test lets it: each step answers the program line the board
// holds and holds the next, and moves the queue's clock on by the board's
// time for a line, so that the look-ahead follows the test's pace, not the
// machine's.
struct PacedRun
{
    PacedRun(ThreadedBoard &rig, int count, int msPerLine, bool comments = false)
        : rig(rig)
        , queue(rig.controller.queue())
        , msPerLine(msPerLine)
        , program(programLines(count, comments))
        , lines(movesOf(program))
    {
        queue->setClock([this]() { return now; });
        hold = rig.controller.boardOwner()->take(QStringLiteral("a run"));
        executor = SharedPtrDelayedDelete::create<StringExecutor>();
        executor->feedFromList(program);
        StringExecutor *run = executor.data();
        QObject::connect(run, &ProgramExecutor::lineAnswered, &receiver, [this]() { ++answered; });
        QObject::connect(executor->executableSignals(), &ExecutableSignals::done, &receiver,
                         [this]() { done = true; });
        rig.board.run([&]() { rig.board.fake()->holdReplies(1, heldLines); });
        auto *context = new ControllerExecutionContext(&rig.controller);
        context->setBoardHold(hold);
        executor->start(context);
    }
    ~PacedRun()
    {
        if (executor && !done)
            executor->abort(true);
        if (hold)
            hold->release();
        rig.board.run([&]() {
            if (rig.board.fake()->isHolding())
                rig.board.fake()->release();
        });
        queue->setClock(nullptr);
    }
    bool holding()
    {
        bool held = false;
        rig.board.run([&]() { held = rig.board.fake()->isHolding(); });
        return held;
    }
    // The held line is answered, and what that starts has run.
    bool step()
    {
        if (!testsupport::waitFor([this]() { return holding(); }))
            return false;
        const int before = answered;
        now += msPerLine;
        rig.board.run([&]() {
            rig.board.fake()->holdReplies(1, heldLines);
            rig.board.fake()->release();
        });
        if (!testsupport::waitFor([&]() { return answered > before; }))
            return false;
        // Deep enough for a batch's steps, each posted behind the one before.
        testsupport::drainPostedEvents(200);
        return true;
    }
    // The program lines the board received, in order.
    QStringList received()
    {
        QStringList all;
        rig.board.run([&]() { all = rig.board.fake()->receivedCommands(); });
        return movesOf(all);
    }

    const QString heldLines = QStringLiteral("^G1X");
    ThreadedBoard &rig;
    controller::SendQueue *queue;
    const int msPerLine;
    const QStringList program;
    // The moves of the program, as the board gets them.
    const QStringList lines;
    qint64 now = 1000000;
    QPointer<controller::BoardHold> hold;
    QSharedPointer<StringExecutor> executor;
    QObject receiver;
    int answered = 0;
    bool done = false;
};

} // namespace

// The link runs on a thread of its own: the status poll and the lines the
// send queue handed on go on while the controller's thread runs no event
// loop, every line once and in order; each status report arrives parsed.
class TestLinkThread : public QObject
{
    Q_OBJECT
private slots:
    void pollAndLinesGoOnWhileTheControllersThreadIsBusy();
    void statusReportsArriveParsed();
    void whatTheLinkReadsComesGathered_data();
    void whatTheLinkReadsComesGathered();
    void senderWaitingForEachAnswerGetsItAtOnce();
    void linesGoToTheLinkInBatches_data();
    void linesGoToTheLinkInBatches();
    void linesTakenBackNeverReachTheWire_data();
    void linesTakenBackNeverReachTheWire();
};

void TestLinkThread::pollAndLinesGoOnWhileTheControllersThreadIsBusy()
{
    ThreadedBoard rig;
    QVERIFY(rig.open());
    QStringList lines;
    for (int i = 1; i <= 2000; ++i)
        lines << QStringLiteral("G1X%1Y%2F3000").arg(i % 500).arg(i % 7);
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    executor->feedFromList(lines);
    bool done = false;
    bool completed = false;
    QObject receiver;
    StringExecutor *run = executor.data();
    connect(executor->executableSignals(), &ExecutableSignals::done, &receiver, [&, run]() {
        done = true;
        completed = run->isCompleted();
    });
    const int linesBefore = rig.lines();
    // The board holds its first answer: the link's window fills, and the
    // lines handed on beyond it wait on the link's thread.
    rig.board.run([&]() { rig.board.fake()->holdReplies(1, QStringLiteral("^G1X1Y1F3000$")); });
    executor->start(new ControllerExecutionContext(&rig.controller));
    // The run ends with its last reference.
    executor.reset();
    controller::SendQueue *queue = rig.controller.queue();
    QVERIFY(testsupport::waitFor([&]() {
        bool holding = false;
        rig.board.run([&]() { holding = rig.board.fake()->isHolding(); });
        return holding && queue->bytesInFlight() > 2 * queue->window();
    }));

    // From here on this thread turns no event loop: the board answers, and
    // the link writes what waits.
    const int lineMark = rig.lines();
    const int pollMark = rig.polls();
    rig.board.run([&]() { rig.board.fake()->release(); });
    const bool wentOn =
        ThreadedBoard::blockUntil([&]() { return rig.lines() >= lineMark + 40 && rig.polls() >= pollMark + 3; });
    QVERIFY2(wentOn, qPrintable(QStringLiteral("%1 lines and %2 polls while blocked")
                                    .arg(rig.lines() - lineMark)
                                    .arg(rig.polls() - pollMark)));

    QVERIFY(testsupport::waitFor([&done]() { return done; }));
    QVERIFY(completed);
    QStringList received;
    rig.board.run([&]() {
        received = rig.board.fake()->receivedCommands().mid(linesBefore);
    });
    QCOMPARE(received, lines);
    const QString overflow = rig.board.overflow();
    QVERIFY2(overflow.isEmpty(), qPrintable(overflow));
}

void TestLinkThread::statusReportsArriveParsed()
{
    ThreadedBoard rig;
    QVERIFY(rig.open());
    controller::connection::Connection *link = rig.controller.connection();
    QVERIFY(link->hasOwnThread());
    struct Delivery
    {
        QString line;
        controller::StatusReportPtr report;
    };
    QList<Delivery> deliveries;
    QObject receiver;
    connect(link, &controller::connection::Connection::received, &receiver,
            [&deliveries](const QString &line, const controller::StatusReportPtr &report, int) {
                deliveries.append({line, report});
            });
    rig.board.run([&]() {
        rig.board.fake()->setMachinePosition({12.5, -3.25, 7.0});
        rig.board.fake()->setStatusField(QStringLiteral("Pn"), QStringLiteral("XZP"));
    });
    rig.controller.queue()->send(
        SharedPtrDelayedDelete::create<controller::command::Command>(QStringLiteral("G4P0"),
                                                                     controller::command::TCommandContext()));
    controller::CncStatus *status = rig.controller.cncStatus();
    // The answer to the line carries its tag, and no report.
    QVERIFY(testsupport::waitFor([&]() {
        return status->machinePosition()[0] == 12.5f && status->inputs()->states().value(QStringLiteral("P"))
            && std::any_of(deliveries.cbegin(), deliveries.cend(),
                           [](const Delivery &d) { return d.line.startsWith(QLatin1String("ok")); });
    }));

    bool sawReport = false;
    for (const Delivery &d : deliveries) {
        if (!d.line.startsWith(QLatin1Char('<'))) {
            QVERIFY2(!d.report, qPrintable(d.line));
            continue;
        }
        QVERIFY2(d.report, qPrintable(d.line));
        QCOMPARE(d.report->line, d.line);
        if (d.report->inputs.names.contains(QLatin1String("P"))) {
            sawReport = true;
            QCOMPARE(d.report->stateName, QStringLiteral("Idle"));
            QVERIFY(d.report->machinePosition);
            QCOMPARE((*d.report->machinePosition)[1], -3.25f);
            QCOMPARE(d.report->inputs.names, (QStringList{"X", "Z", "P"}));
        }
    }
    QVERIFY(sawReport);
}

void TestLinkThread::whatTheLinkReadsComesGathered_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("at once") << 0;
    QTest::newRow("gathered, as while a program runs") << 400;
}

// A board that takes its lines one at a time answers each alone; with a
// delivery interval what the link reads reaches the controller's thread
// gathered, not one wake-up for each line, and all of it in order: every
// line goes, and the run ends as it does without one.
void TestLinkThread::whatTheLinkReadsComesGathered()
{
    QFETCH(int, interval);
    ThreadedBoard rig;
    QVERIFY(rig.open());
    controller::connection::Connection *link = rig.controller.connection();
    link->setDeliveryInterval(interval);
    QCOMPARE(link->deliveryInterval(), interval);
    rig.board.run([&]() { rig.board.fake()->setLineRate(400); });
    QStringList lines;
    for (int i = 1; i <= 160; ++i)
        lines << QStringLiteral("G1X%1F3000").arg(i);
    auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
    executor->feedFromList(lines);
    bool done = false;
    bool completed = false;
    int answered = 0;
    QObject receiver;
    StringExecutor *run = executor.data();
    connect(run, &ProgramExecutor::lineAnswered, &receiver, [&answered]() { ++answered; });
    connect(executor->executableSignals(), &ExecutableSignals::done, &receiver, [&, run]() {
        done = true;
        completed = run->isCompleted();
    });
    const int linesBefore = rig.lines();
    const int deliveriesBefore = link->deliveries();
    executor->start(new ControllerExecutionContext(&rig.controller));
    executor.reset();
    QVERIFY(testsupport::waitFor([&done]() { return done; }));
    QVERIFY(completed);
    QCOMPARE(answered, lines.size());
    QStringList received;
    rig.board.run([&]() { received = rig.board.fake()->receivedCommands().mid(linesBefore); });
    QCOMPARE(received, lines);
    const int deliveries = link->deliveries() - deliveriesBefore;
    // 160 answers over some 400 ms: a handful of batches of them, whatever
    // else the link told meanwhile (its polls' reports among them).
    if (interval > 0)
        QVERIFY2(deliveries < lines.size() / 4, qPrintable(QString::number(deliveries)));
    else
        QVERIFY2(deliveries > 0, qPrintable(QString::number(deliveries)));
}

void TestLinkThread::linesGoToTheLinkInBatches_data()
{
    QTest::addColumn<int>("msPerLine");
    QTest::addColumn<int>("rampLines");
    QTest::addColumn<int>("steadyLines");
    QTest::addColumn<bool>("comments");
    // Some 2 KB a second, as a board at 115,200 baud takes short lines:
    // the least look-ahead.
    QTest::newRow("slow board") << 10 << 300 << 1200 << false;
    // A fast board's everyday pace: the look-ahead grows with the rate.
    QTest::newRow("1,000 lines a second") << 1 << 2500 << 4000 << false;
    // The lines dropped on the way break no batch.
    QTest::newRow("1,000 lines a second, with comments") << 1 << 2500 << 4000 << true;
}

// At a steady pace, one answer at a time, the lines go to the link in
// batches, not one post of the link's thread for each answer; what is
// handed on ahead never falls below the low mark (well more than the
// board's buffer), and every line goes once, in order.
void TestLinkThread::linesGoToTheLinkInBatches()
{
    QFETCH(int, msPerLine);
    QFETCH(int, rampLines);
    QFETCH(int, steadyLines);
    QFETCH(bool, comments);
    ThreadedBoard rig;
    QVERIFY(rig.open());
    controller::connection::Connection *link = rig.controller.connection();
    PacedRun run(rig, rampLines + steadyLines + 2000, msPerLine, comments);
    for (int i = 0; i < rampLines; ++i)
        QVERIFY(run.step());
    const int postsBefore = link->handOnPosts();
    const int longest = controller::sequence_tag::wireLength(run.lines.last().toLatin1() + '\r');
    int lowest = INT_MAX;
    for (int i = 0; i < steadyLines; ++i) {
        QVERIFY(run.step());
        const int ahead = run.queue->bytesInFlight() - run.queue->handOnLowMark();
        lowest = std::min(lowest, ahead);
    }
    const int posts = link->handOnPosts() - postsBefore;
    QVERIFY2(posts * 20 < steadyLines, qPrintable(QStringLiteral("%1 posts for %2 lines").arg(posts).arg(steadyLines)));
    QVERIFY2(posts > 0, "no line went to the link");
    QVERIFY2(lowest > -longest, qPrintable(QStringLiteral("%1 bytes below the low mark").arg(-lowest)));
    QVERIFY(run.queue->handOnLowMark() - run.queue->window() >= run.queue->handOnLimit() / 2);
    const QStringList received = run.received();
    QVERIFY(received.size() > rampLines + steadyLines);
    QCOMPARE(received, run.lines.mid(0, received.size()));
}

void TestLinkThread::linesTakenBackNeverReachTheWire_data()
{
    QTest::addColumn<QString>("how");
    // Taken back while a batch gathers on its way to the link, or with the
    // lines ahead on the link's thread.
    QTest::addColumn<bool>("midBatch");
    QTest::newRow("abort") << "abort" << true;
    QTest::newRow("abort, lines on the link") << "abort" << false;
    QTest::newRow("abort at once") << "abort at once" << true;
    QTest::newRow("abort at once, lines on the link") << "abort at once" << false;
    QTest::newRow("hold's lines withdrawn") << "hold's lines withdrawn" << true;
    QTest::newRow("hold's lines withdrawn, lines on the link") << "hold's lines withdrawn" << false;
    QTest::newRow("stop byte") << "stop byte" << true;
    QTest::newRow("stop byte, lines on the link") << "stop byte" << false;
    QTest::newRow("refused line") << "refused line" << false;
    QTest::newRow("board reset itself") << "board reset itself" << false;
}

// With a batch of the run's lines handed on ahead of the board, each way
// of taking them back keeps every one not yet written off the wire: the
// board gets no program line beyond those its buffer held; then another
// sender's line goes as soon as the board is free for it.
void TestLinkThread::linesTakenBackNeverReachTheWire()
{
    QFETCH(QString, how);
    QFETCH(bool, midBatch);
    ThreadedBoard rig;
    QVERIFY(rig.open());
    controller::connection::Connection *link = rig.controller.connection();
    PacedRun run(rig, 20000, 1);
    // Some batches on: the look-ahead has grown past its least.
    const int firstPosts = link->handOnPosts();
    for (int i = 0; i < 400; ++i)
        QVERIFY(run.step());
    QVERIFY(link->handOnPosts() > firstPosts + 1);
    QVERIFY(testsupport::waitFor([&run]() { return run.holding(); }));
    const int inBuffer = run.queue->window() / controller::sequence_tag::wireLength(QByteArray("G1X1Y1F3000\r")) + 1;
    bool session = false;
    QObject watch;
    connect(&rig.controller, &controller::Controller::newSession, &watch, [&session]() { session = true; });
    const auto takeBack = [&]() {
        if (how == QLatin1String("abort")) {
            run.executor->abort(false);
        } else if (how == QLatin1String("abort at once")) {
            run.executor->abort(true);
        } else if (how == QLatin1String("refused line")) {
            // The line the board holds is refused when it answers.
            rig.board.run([&]() {
                rig.board.fake()->failCommands(20, 1, run.heldLines);
                rig.board.fake()->release();
            });
        } else if (how == QLatin1String("hold's lines withdrawn")) {
            // As the operator's stop of the sequence does.
            run.hold->withdrawLines();
            run.hold->release();
        } else if (how == QLatin1String("board reset itself")) {
            rig.board.run([&]() { rig.board.fake()->resetItself(); });
        } else if (how == QLatin1String("stop byte")) {
            // As the stop of a macro does.
            link->writeByte(0x19);
            run.queue->removeCommands(true, nullptr);
            run.executor->abort(true);
            run.hold->release();
        }
    };
    int answered = -1;
    if (midBatch) {
        // At the next batch, once the run's next step has handed lines on
        // and before any went to the link.
        bool armed = true;
        int gathered = 0;
        int postsThen = 0;
        connect(run.queue, &controller::SendQueue::commandHandedOn, &watch, [&gathered]() { ++gathered; });
        connect(run.queue, &controller::SendQueue::holdHandOns, &watch, [&](bool held) {
            if (!held || !armed)
                return;
            armed = false;
            gathered = 0;
            postsThen = link->handOnPosts();
            // Behind the run's step that the line handed on first brings.
            postToObject(&watch, [&]() {
                postToObject(&watch, [&]() {
                    answered = run.answered;
                    const bool midway = gathered > 1 && link->handOnPosts() == postsThen;
                    takeBack();
                    QVERIFY2(midway, qPrintable(QStringLiteral("%1 lines handed on, %2 posts since")
                                                    .arg(gathered)
                                                    .arg(link->handOnPosts() - postsThen)));
                });
            });
        });
        for (int i = 0; i < 20000 && answered < 0; ++i)
            QVERIFY(run.step());
        QVERIFY(answered >= 0);
    } else {
        // Far more handed on than the board holds.
        QVERIFY(run.queue->bytesInFlight() > 8 * run.queue->window());
        answered = run.answered;
        takeBack();
    }
    // The board goes on with what it holds, answering at once.
    rig.board.run([&]() {
        if (rig.board.fake()->isHolding())
            rig.board.fake()->release();
    });
    // The run ends, or (its hold gone) sends nothing more: all it handed on
    // was answered or taken back.
    QVERIFY(testsupport::waitFor([&run]() { return run.done || run.queue->bytesInFlight() == 0; }));
    testsupport::drainPostedEvents(20);
    // Another sender's line, once the board is free.
    if (run.hold)
        run.hold->release();
    bool answeredConsole = false;
    auto console = SharedPtrDelayedDelete::create<controller::command::Command>(
        QStringLiteral("G4P0"), controller::command::TCommandContext());
    QObject receiver;
    connect(console.data(), &controller::command::Command::receivedResponse, &receiver,
            [&answeredConsole]() { answeredConsole = true; });
    if (how == QLatin1String("board reset itself")) {
        // The board's handshake first.
        QVERIFY(testsupport::waitFor([&]() { return session && !rig.controller.isReadingConfig(); }));
    }
    QVERIFY(rig.controller.queue()->send(console));
    QVERIFY(testsupport::waitFor([&answeredConsole]() { return answeredConsole; }));
    bool idle = false;
    link->afterLinkWork([&idle]() { idle = true; });
    QVERIFY(testsupport::waitFor([&idle]() { return idle; }));
    const QStringList received = run.received();
    QCOMPARE(received, run.lines.mid(0, received.size()));
    QVERIFY2(received.size() <= answered + inBuffer,
             qPrintable(QStringLiteral("%1 lines received, %2 answered before").arg(received.size()).arg(answered)));
    QVERIFY(received.size() >= answered);
}

// While the link gathers what it reads (a program's run sets the interval),
// a sender that writes a line only once the one before is answered (a
// macro's or a frame's lines) has nothing else on the wire when its answer
// comes: it gets it at once, not after the interval. Here an interval no
// test waits out.
void TestLinkThread::senderWaitingForEachAnswerGetsItAtOnce()
{
    ThreadedBoard rig;
    QVERIFY(rig.open());
    controller::connection::Connection *link = rig.controller.connection();
    link->setDeliveryInterval(10 * 60 * 1000);
    // No report of a poll comes meanwhile to fill a batch up.
    link->holdPoll(true);
    for (int i = 1; i <= 5; ++i) {
        const auto command = SharedPtrDelayedDelete::create<controller::command::Command>(
            QStringLiteral("G4P0.00%1").arg(i), controller::command::TCommandContext());
        QVERIFY(rig.controller.queue()->send(command));
        QVERIFY2(testsupport::waitFor([&command]() { return command->isOk(); }), qPrintable(command->text()));
    }
}

QCNC_TEST(TestLinkThread)
#include "TestLinkThread.moc"
