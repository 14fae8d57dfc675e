#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/SendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/ProgramExecutor.h"
#include "controller/run/StringExecutor.h"
#include "core/SharedPtrDelayedDelete.h"
#include "tests/support/BoardThread.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <algorithm>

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
