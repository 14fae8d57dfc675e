#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/SendQueue.h"
#include "controller/command/Command.h"
#include "tests/controller/QueueRig.h"
#include "tests/support/EventDrain.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace controller;
using command::Command;
using command::CommandContext;
using command::TCommand;
using command::TCommandContext;

namespace {

// The owner with a send queue that asks it, as the controller wires them.
struct Fixture
{
    testsupport::QueueRig rig;
    CncStatus &status = rig.status;
    SendQueue &queue = rig.queue;
    BoardOwner owner;

    Fixture() { queue.setOwner(&owner); }

    TCommand send(const QString &text, const TCommandContext &context = TCommandContext())
    {
        TCommand command = SharedPtrDelayedDelete::create<Command>(text, context);
        queue.send(command);
        return command;
    }
    // The texts written so far.
    QStringList lines()
    {
        rig.settle();
        return rig.writtenTexts();
    }
    void answerAll() { rig.answerAll(); }
};

} // namespace

// One sequence holds the board at a time: the owner tells whose lines go,
// which wait for the board to come back and which are refused, and hands
// the board on in the order it was asked for.
class TestBoardOwner : public QObject
{
    Q_OBJECT
private slots:
    void admission_data();
    void admission();
    void waitingLinesGoWhenTheBoardComesBack();
    void lineTakenBeforeAnotherHoldIsDropped();
    void sequencesTakeTheBoardInTheOrderAsked();
    void waitOfAGuardGoneIsSkipped();
    void releaseAllEndsEveryHoldAndDropsEveryWait();
    void innerHoldsEndFirst();
    void actingIsNotInANestedEventLoop();
    void releaseWhenDoneWaitsForTheLinesAndTheHoldsWithin();
    void longHoldStillWaitsForItsLinesInFlight();
    void longHoldFollowsOnlyItsRecentLines();
    void lineLeftUnansweredWhileIdleEndsTheHold();
    void withdrawnLineOfAHoldFreesTheBoard_data();
    void withdrawnLineOfAHoldFreesTheBoard();
    void nestedHoldsEndInOneStep();
};

void TestBoardOwner::admission_data()
{
    QTest::addColumn<QString>("holds");  // "" free, "A" one hold, "A>B" B taken within A
    QTest::addColumn<QString>("sender"); // "A", "B", "none", "released"
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("expected");
    const int go = int(BoardOwner::Admission::Go);
    const int wait = int(BoardOwner::Admission::Wait);
    const int refuse = int(BoardOwner::Admission::Refuse);
    QTest::newRow("a free board takes anyone's line") << "" << "none" << "G0 X1" << go;
    QTest::newRow("the hold's own line") << "A" << "A" << "G0 X1" << go;
    QTest::newRow("another sender's line") << "A" << "none" << "G20" << refuse;
    QTest::newRow("a jog") << "A" << "none" << "$J=G91X1F100" << refuse;
    QTest::newRow("a line of a hold that ended") << "A" << "released" << "G0 X1" << refuse;
    QTest::newRow("the inner hold's line") << "A>B" << "B" << "G92X0" << go;
    QTest::newRow("the outer hold waits for the inner") << "A>B" << "A" << "G1 X5" << wait;
    QTest::newRow("another sender while nested") << "A>B" << "none" << "G1 X5" << refuse;
    // Queries change nothing on the board.
    QTest::newRow("a query of another sender") << "A" << "none" << "$G" << go;
    QTest::newRow("the offsets") << "A" << "none" << "$#" << go;
    QTest::newRow("the settings") << "A" << "none" << "$$" << go;
    QTest::newRow("a setting is no query") << "A" << "none" << "$110=500" << refuse;
    QTest::newRow("a homing is no query") << "A" << "none" << "$H" << refuse;
    QTest::newRow("the check mode is no query") << "A" << "none" << "$C" << refuse;
}

void TestBoardOwner::admission()
{
    QFETCH(QString, holds);
    QFETCH(QString, sender);
    QFETCH(QString, line);
    QFETCH(int, expected);
    BoardOwner owner;
    QPointer<BoardHold> a;
    QPointer<BoardHold> b;
    QPointer<BoardHold> ended = owner.take(QStringLiteral("an earlier frame"));
    QVERIFY(ended);
    ended->release();
    if (!holds.isEmpty()) {
        a = owner.take(QStringLiteral("a run"));
        QVERIFY(a);
        if (holds == QLatin1String("A>B")) {
            BoardOwner::Acting acting(a);
            b = owner.take(QStringLiteral("a head switch"));
            QVERIFY(b);
            QCOMPARE(b->enclosing(), a.data());
        }
    }
    TCommandContext context;
    if (sender == QLatin1String("A"))
        context = a->context();
    else if (sender == QLatin1String("B"))
        context = b->context();
    else if (sender == QLatin1String("released")) {
        context = SharedPtrDelayedDelete::create<CommandContext>();
        context->setBoardHold(ended.data());
    }
    const TCommand command = SharedPtrDelayedDelete::create<Command>(line, context);
    owner.bind(*command);
    QCOMPARE(int(owner.admission(*command)), expected);
    // Bytes that stop the machine are never held.
    const TCommand byte = SharedPtrDelayedDelete::create<Command>(char(0x19), QStringLiteral("stop"), TCommandContext());
    owner.bind(*byte);
    QCOMPARE(owner.admission(*byte), BoardOwner::Admission::Go);
    if (a)
        a->release();
}

// A run's line sent while a head switch holds the board within it waits in
// the queue; the switch's lines behind it go first, then the run's.
void TestBoardOwner::waitingLinesGoWhenTheBoardComesBack()
{
    Fixture f;
    BoardHold *run = f.owner.take(QStringLiteral("a run"));
    QVERIFY(run);
    f.send(QStringLiteral("G1 X1"), run->context());
    QPointer<BoardHold> head;
    {
        BoardOwner::Acting acting(run);
        head = f.owner.take(QStringLiteral("a head switch"));
    }
    QVERIFY(head && head->isOnTop());
    QVERIFY(!run->isOnTop());
    f.send(QStringLiteral("G1 X2"), run->context());
    f.send(QStringLiteral("G92X0"), head->context());
    testsupport::drainPostedEvents();
    QCOMPARE(f.lines(), (QStringList{"G1 X1", "G92X0"}));
    QCOMPARE(f.queue.pendingCount(), 1);
    head->release();
    testsupport::drainPostedEvents();
    QCOMPARE(f.lines(), (QStringList{"G1 X1", "G92X0", "G1 X2"}));
    run->release();
}

// Accepted while the board was free, still waiting for room when a
// sequence takes the board: it never goes between that sequence's lines.
void TestBoardOwner::lineTakenBeforeAnotherHoldIsDropped()
{
    Fixture f;
    f.rig.windowOnly();
    // Fills the window, so that the next line waits for room.
    f.send(QStringLiteral("G4P") + QString(110, QLatin1Char('1')));
    const TCommand waiting = f.send(QStringLiteral("$J=G91X1F100"));
    QCOMPARE(f.queue.pendingCount(), 1);
    testsupport::MessageCapture log;
    BoardHold *frame = f.owner.take(QStringLiteral("the work zero"));
    QVERIFY(frame);
    f.send(QStringLiteral("$G"), frame->context());
    f.answerAll();
    testsupport::drainPostedEvents();
    QVERIFY(!f.lines().contains(QStringLiteral("$J=G91X1F100")));
    QVERIFY(!waiting->isSent());
    QCOMPARE(f.queue.pendingCount(), 0);
    QVERIFY2(log.contains(QStringLiteral("the work zero holds the controller")), qPrintable(log.all()));
    QVERIFY(f.lines().contains(QStringLiteral("$G")));
    frame->release();
}

void TestBoardOwner::sequencesTakeTheBoardInTheOrderAsked()
{
    BoardOwner owner;
    QStringList started;
    QList<QPointer<BoardHold>> holds;
    for (const char *name : {"first", "second", "third"}) {
        owner.queue(QLatin1String(name), nullptr, [&started, &holds, name](BoardHold *hold) {
            started << QLatin1String(name);
            holds << hold;
        });
    }
    // The first takes the free board at once; the others wait.
    QCOMPARE(started, QStringList{"first"});
    QCOMPARE(owner.waitingCount(), 2);
    QVERIFY(!owner.mayStart());
    QCOMPARE(owner.busyReason(), QStringLiteral("first holds the controller"));
    holds.last()->release();
    // The next one goes on a later turn, one at a time.
    QCOMPARE(started, QStringList{"first"});
    testsupport::drainPostedEvents();
    QCOMPARE(started, (QStringList{"first", "second"}));
    holds.last()->release();
    testsupport::drainPostedEvents();
    QCOMPARE(started, (QStringList{"first", "second", "third"}));
    holds.last()->release();
    testsupport::drainPostedEvents();
    QVERIFY(owner.mayStart());
    QVERIFY(!owner.isHeld());
}

void TestBoardOwner::waitOfAGuardGoneIsSkipped()
{
    BoardOwner owner;
    BoardHold *first = owner.take(QStringLiteral("first"));
    auto guard = std::make_unique<QObject>();
    bool started = false;
    owner.queue(QStringLiteral("gone"), guard.get(), [&started](BoardHold *) { started = true; });
    guard.reset();
    first->release();
    testsupport::drainPostedEvents();
    QVERIFY(!started);
    QVERIFY(!owner.isHeld());
}

void TestBoardOwner::releaseAllEndsEveryHoldAndDropsEveryWait()
{
    BoardOwner owner;
    QPointer<BoardHold> run = owner.take(QStringLiteral("a run"));
    QPointer<BoardHold> inner;
    {
        BoardOwner::Acting acting(run);
        inner = owner.take(QStringLiteral("a frame within"));
    }
    QStringList ends;
    connect(run, &BoardHold::released, this, [&ends](const QString &why) { ends << QStringLiteral("run: ") + why; });
    connect(inner, &BoardHold::released, this, [&ends](const QString &why) { ends << QStringLiteral("inner: ") + why; });
    bool started = false;
    QString dropped;
    owner.queue(
        QStringLiteral("a chain"), nullptr, [&started](BoardHold *) { started = true; },
        [&dropped](const QString &why) { dropped = why; });
    owner.releaseAll(QStringLiteral("reset"));
    QCOMPARE(ends, (QStringList{"inner: reset", "run: reset"}));
    QCOMPARE(dropped, QStringLiteral("reset"));
    testsupport::drainPostedEvents();
    QVERIFY(!started);
    QVERIFY(!owner.isHeld());
    QVERIFY(owner.mayStart());
}

// Releasing the outer hold ends the ones within it first; the outer one
// hears that it is on top again once the inner one ends.
void TestBoardOwner::innerHoldsEndFirst()
{
    BoardOwner owner;
    QPointer<BoardHold> run = owner.take(QStringLiteral("a run"));
    QPointer<BoardHold> inner;
    {
        BoardOwner::Acting acting(run);
        QVERIFY(owner.mayStart());
        inner = owner.take(QStringLiteral("a head switch"));
    }
    bool back = false;
    run->whenOnTop(this, [&back]() { back = true; });
    QVERIFY(!back);
    // Outside every Acting nothing starts while the run holds the board.
    QVERIFY(!owner.mayStart());
    QVERIFY(!owner.take(QStringLiteral("the operator's frame")));
    inner->release();
    QVERIFY(back);
    QVERIFY(run->isOnTop());
    {
        BoardOwner::Acting acting(run);
        inner = owner.take(QStringLiteral("another within"));
    }
    run->release();
    QVERIFY(inner.isNull() || inner->isReleased());
    QVERIFY(!owner.isHeld());
}

// A question's event loop (or a script's wait) inside the code of a
// sequence handles the operator's events: they are not the sequence's.
void TestBoardOwner::actingIsNotInANestedEventLoop()
{
    BoardOwner owner;
    BoardHold *run = owner.take(QStringLiteral("a run"));
    BoardOwner::Acting acting(run);
    QCOMPARE(owner.acting(), run);
    BoardHold *inLoop = run;
    bool mayStartInLoop = true;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&]() {
        inLoop = owner.acting();
        mayStartInLoop = owner.mayStart();
        loop.quit();
    });
    loop.exec();
    QCOMPARE(inLoop, nullptr);
    QVERIFY(!mayStartInLoop);
    QCOMPARE(owner.acting(), run);
    run->release();
}

void TestBoardOwner::releaseWhenDoneWaitsForTheLinesAndTheHoldsWithin()
{
    Fixture f;
    QPointer<BoardHold> head = f.owner.take(QStringLiteral("a head switch"));
    QPointer<BoardHold> frame;
    {
        BoardOwner::Acting acting(head);
        // A setting the model writes for the switch: no context of its own.
        f.send(QStringLiteral("$32=1"));
        frame = f.owner.take(QStringLiteral("the work offset of the head"));
    }
    f.send(QStringLiteral("G92X0"), frame->context());
    head->releaseWhenDone();
    testsupport::drainPostedEvents();
    QVERIFY(!head->isReleased());
    frame->release();
    testsupport::drainPostedEvents();
    // The setting is not answered yet.
    QVERIFY(head && !head->isReleased());
    f.answerAll();
    testsupport::drainPostedEvents();
    QVERIFY(head.isNull() || head->isReleased());
    QVERIFY(!f.owner.isHeld());
}

// A hold that took many lines, most of them long answered, forgets those
// as it goes and still ends only after the last of its lines in flight,
// however many came after them.
void TestBoardOwner::longHoldStillWaitsForItsLinesInFlight()
{
    Fixture f;
    f.rig.windowOnly();
    QPointer<BoardHold> run = f.owner.take(QStringLiteral("a long run"));
    QList<TCommand> lines;
    const auto send = [&](int count) {
        BoardOwner::Acting acting(run);
        for (int i = 0; i < count; ++i)
            lines << f.send(QStringLiteral("G1 X%1").arg(lines.size()));
    };
    send(60);
    f.rig.settle();
    for (int i = 0; i < 55; ++i)
        QVERIFY(f.rig.answer());
    send(200);
    f.rig.settle();
    // The board holds a few lines; the queue gives up the rest, the newest.
    f.queue.removeCommands(false);
    const auto waiting = [&lines]() {
        return std::count_if(lines.cbegin(), lines.cend(), [](const TCommand &line) {
            return line->responses().isEmpty() && !line->isWithdrawn();
        });
    };
    const auto inFlight = waiting();
    QVERIFY(inFlight > 0);
    QVERIFY(lines.last()->isWithdrawn());
    run->releaseWhenDone();
    for (int i = 0; i < inFlight; ++i) {
        testsupport::drainPostedEvents();
        QVERIFY(run && !run->isReleased());
        QVERIFY(f.rig.answer());
    }
    testsupport::drainPostedEvents();
    QCOMPARE(waiting(), 0);
    QVERIFY(run.isNull() || run->isReleased());
    QVERIFY(!f.owner.isHeld());
}

// A run of many thousand lines: its hold follows the lines that may still
// wait and not every line the run ever sent, whether the commands are gone
// or still held by someone.
void TestBoardOwner::longHoldFollowsOnlyItsRecentLines()
{
    Fixture f;
    f.rig.windowOnly();
    QPointer<BoardHold> run = f.owner.take(QStringLiteral("a long run"));
    QList<TCommand> kept;
    int sent = 0;
    for (int round = 0; round < 50; ++round) {
        {
            BoardOwner::Acting acting(run);
            for (int i = 0; i < 100; ++i, ++sent) {
                const TCommand line = f.send(QStringLiteral("G1 X%1").arg(sent));
                if (round % 2 == 0)
                    kept << line;
            }
        }
        f.answerAll();
        QVERIFY(run && !run->isReleased());
        QVERIFY2(run->followedLineCount() <= 2 * 100 + 64,
                 qPrintable(QStringLiteral("%1 lines followed after %2 sent").arg(run->followedLineCount()).arg(sent)));
    }
    QVERIFY(std::all_of(kept.cbegin(), kept.cend(), [](const TCommand &line) { return line->isOk(); }));
    run->releaseWhenDone();
    testsupport::drainPostedEvents();
    QVERIFY(run.isNull() || run->isReleased());
}

// A head switch's setting that the board never answers while it stands
// idle: the switch gives the board up after the time-out instead of holding
// it for ever; while the board moves, nothing times out.
void TestBoardOwner::lineLeftUnansweredWhileIdleEndsTheHold()
{
    Fixture f;
    QCOMPARE(f.owner.idleAnswerTimeout(), BoardOwner::defaultIdleAnswerTimeout);
    f.owner.setStatus(&f.status);
    f.owner.setIdleAnswerTimeout(30);
    QVERIFY(f.status.handleResponseLine(QStringLiteral("<Run|MPos:0.000,0.000,0.000|FS:0,0>")));
    QPointer<BoardHold> head = f.owner.take(QStringLiteral("the switch to the head laser"));
    QString why;
    connect(head, &BoardHold::released, this, [&why](const QString &reason) { why = reason; });
    {
        BoardOwner::Acting acting(head);
        f.send(QStringLiteral("$30=1000"));
    }
    head->releaseWhenDone();
    // Moving: the time does not count.
    testsupport::drainPostedEvents();
    QVERIFY(head && !head->isReleased());
    QVERIFY(f.status.handleResponseLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|FS:0,0>")));
    QVERIFY(testsupport::waitFor([&head]() { return head.isNull() || head->isReleased(); }));
    QVERIFY2(why.contains(QStringLiteral("did not answer \"$30=1000\"")), qPrintable(why));
    QVERIFY(!f.owner.isHeld());
}

void TestBoardOwner::withdrawnLineOfAHoldFreesTheBoard_data()
{
    QTest::addColumn<QString>("state");
    QTest::newRow("the board idle") << "Idle";
    QTest::newRow("the board moving") << "Jog";
}

// A head switch waits for the answers of its settings; a jog stop takes its
// line back (the stop byte empties the board's buffer): the switch frees
// the board at once, and blames nobody.
void TestBoardOwner::withdrawnLineOfAHoldFreesTheBoard()
{
    QFETCH(QString, state);
    Fixture f;
    f.owner.setStatus(&f.status);
    f.owner.setIdleAnswerTimeout(60000);
    QVERIFY(f.status.handleResponseLine(QStringLiteral("<%1|MPos:0.000,0.000,0.000|FS:0,0>").arg(state)));
    f.rig.holdHandling = true;
    QPointer<BoardHold> head = f.owner.take(QStringLiteral("the switch to the head laser"));
    QString why = QStringLiteral("not ended");
    connect(head, &BoardHold::released, this, [&why](const QString &reason) { why = reason; });
    TCommand setting;
    {
        BoardOwner::Acting acting(head);
        setting = f.send(QStringLiteral("$32=1"));
    }
    head->releaseWhenDone();
    testsupport::drainPostedEvents();
    QVERIFY(head && !head->isReleased());
    f.queue.removeCommands(true, nullptr);
    QVERIFY(setting->isWithdrawn());
    testsupport::drainPostedEvents();
    QVERIFY(head.isNull() || head->isReleased());
    QCOMPARE(why, QString());
    QVERIFY(!f.owner.isHeld());
}

// A reset while a frame runs inside a run (the head's activation macro)
// inside a head switch: every hold ends in one step. No callback of the run
// or the switch runs as if the board came back to it, each is told once,
// with the reason, and a line sent meanwhile goes nowhere.
void TestBoardOwner::nestedHoldsEndInOneStep()
{
    Fixture f;
    QPointer<BoardHold> head = f.owner.take(QStringLiteral("the switch to the head laser"));
    QPointer<BoardHold> run;
    QPointer<BoardHold> frame;
    {
        BoardOwner::Acting acting(head);
        run = f.owner.take(QStringLiteral("a macro"));
    }
    {
        BoardOwner::Acting acting(run);
        frame = f.owner.take(QStringLiteral("the head's offset"));
    }
    QVERIFY(run && head && frame);
    QVERIFY(frame->isOnTop());
    QStringList calls;
    QList<TCommand> sent;
    const QList<QPointer<BoardHold>> all{head, run, frame};
    for (const QPointer<BoardHold> &hold : all) {
        const QString name = hold->name();
        if (hold != frame) {
            hold->whenOnTop(this, [&, name, hold]() {
                calls << QStringLiteral("on top: ") + name;
                sent << f.send(QStringLiteral("G1X1"), hold->context());
            });
        }
        connect(hold, &BoardHold::released, this, [&, name, hold](const QString &reason) {
            bool allEnded = true;
            for (const QPointer<BoardHold> &h : all)
                allEnded = allEnded && (!h || h->isReleased());
            calls << QStringLiteral("%1 ends: %2%3").arg(name, reason, allEnded ? QString() : QStringLiteral(" (too early)"));
            sent << f.send(QStringLiteral("G1X2"), hold ? hold->context() : TCommandContext());
        });
    }
    f.owner.releaseAll(QStringLiteral("the controller was reset"));
    testsupport::drainPostedEvents();
    QCOMPARE(calls, (QStringList{"the head's offset ends: the controller was reset",
                                 "a macro ends: the controller was reset",
                                 "the switch to the head laser ends: the controller was reset"}));
    QCOMPARE(f.lines(), QStringList());
    QVERIFY(!f.owner.isHeld());
}

QCNC_TEST(TestBoardOwner)
#include "TestBoardOwner.moc"
