/*
 * Exercises posting callables that run later on the thread of a context object, both directly and
 * through LastPostable channels that keep just the newest post. The tests queue work first and
 * then turn the event loop by hand, with processEvents() for queued calls and with QTRY macros or
 * qWait() for timers and other threads. Many callables capture locals by reference, so the calls
 * must have run, or their context must be gone, before those locals go out of use.
 */
#include "core/LastPostable.h"
#include "core/Postable.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QThread>

#include <memory>

class TestPostable : public QObject
{
    Q_OBJECT
private slots:
    void postRunsLaterOnContextThread();
    void postKeepsOrder();
    void moveOnlyCallIsAccepted();
    void deadContextDropsPendingCalls();
    void deadContextDropsDelayedCall();
    void delayedTimerKind_data();
    void delayedTimerKind();
    void postFromWorkerThreadRunsOnContextThread();
    void lastPostableRunsOnlyLastOfBurst();
    void lastPostableCallPostedFromRunningCallRunsNextTurn();
    void lastPostableKeepsPlaceOfLastPost();
    void lastPostableChannelsDoNotCancelEachOther();
    void lastPostableLookup();
};

void TestPostable::postRunsLaterOnContextThread()
{
    QObject context;
    Postable postable(&context);
    bool ran = false;
    postable.post([&]() { ran = true; });
    QVERIFY(!ran); // never inside the call that posts it
    QCoreApplication::processEvents();
    QVERIFY(ran);
}

void TestPostable::postKeepsOrder()
{
    QObject context;
    QStringList order;
    // The index is captured by value, since the loop variable no longer exists when the calls run.
    for (int i = 0; i < 5; ++i)
        postToObject(&context, [&order, i]() { order << QString::number(i); });
    QCoreApplication::processEvents();
    QCOMPARE(order, QStringList({"0", "1", "2", "3", "4"}));
}

void TestPostable::moveOnlyCallIsAccepted()
{
    QObject context;
    // A lambda holding a unique_ptr can be moved but not copied, so std::function could not store
    // it.
    auto value = std::make_unique<int>(42);
    int seen = 0;
    postToObject(&context, [&seen, v = std::move(value)]() { seen = *v; });
    // The first call assigns 42 and this one adds 7, so 49 also requires the plain post to run
    // before the timer.
    postToObjectDelayed(&context, 1, [&seen, v = std::make_unique<int>(7)]() { seen += *v; });
    QTRY_COMPARE(seen, 49);
}

void TestPostable::deadContextDropsPendingCalls()
{
    auto *context = new QObject;
    // The token stands for the lifetime of the callable: the lambda owns a copy, and the weak
    // pointer tells when that copy is destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    bool ran = false;
    postToObject(context, [&ran, token]() { ran = true; });
    token.reset();
    QVERIFY(!watch.expired()); // held by the pending call
    // Destroying a QObject removes the events posted to it, and the callable inside has to go with
    // them.
    delete context;
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QVERIFY(watch.expired()); // the callable was destroyed with the event
}

void TestPostable::deadContextDropsDelayedCall()
{
    auto *context = new QObject;
    bool ran = false;
    postToObjectDelayed(context, 10, [&ran]() { ran = true; });
    delete context;
    // Waits five times the delay, so a timer that survived its context would have fired by now.
    QTest::qWait(50);
    QVERIFY(!ran);
}

void TestPostable::delayedTimerKind_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("kind");
    QTest::newRow("0 ms") << 0 << int(Qt::PreciseTimer);
    // The switch lies at 2000 ms: 1999 still gets a precise timer. A coarse timer may be off by
    // about 5 percent, which is 100 ms at that point.
    QTest::newRow("1999 ms") << 1999 << int(Qt::PreciseTimer);
    QTest::newRow("2000 ms") << 2000 << int(Qt::CoarseTimer);
    QTest::newRow("60 s") << 60000 << int(Qt::CoarseTimer);
}

void TestPostable::delayedTimerKind()
{
    QFETCH(int, delay);
    QFETCH(int, kind);
    QCOMPARE(int(delayedTimerType(delay)), kind);
}

void TestPostable::postFromWorkerThreadRunsOnContextThread()
{
    QObject context;
    QThread *ranOn = nullptr;
    QThread *worker = QThread::create([&context, &ranOn]() {
        postToObject(&context, [&ranOn]() { ranOn = QThread::currentThread(); });
    });
    worker->start();
    // wait() does not process events here, so the call is still queued when the worker has ended
    // and been deleted. It must not depend on the posting thread. Only this thread writes ranOn,
    // so no lock is needed.
    QVERIFY(worker->wait(5000));
    delete worker;
    QTRY_VERIFY(ranOn != nullptr);
    QCOMPARE(ranOn, QThread::currentThread());
}

void TestPostable::lastPostableRunsOnlyLastOfBurst()
{
    QObject parent;
    LastPostable *channel = LastPostable::forId(0x1, &parent);
    QStringList ran;
    // All three posts happen before the loop turns, so each one replaces the call still pending on
    // the channel.
    channel->post([&]() { ran << "first"; });
    channel->post([&]() { ran << "second"; });
    channel->post([&]() { ran << "third"; });
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList({"third"}));
}

void TestPostable::lastPostableCallPostedFromRunningCallRunsNextTurn()
{
    QObject parent;
    LastPostable *channel = LastPostable::forId(0x2, &parent);
    QStringList ran;
    channel->post([&]() {
        ran << "outer";
        // The outer call is no longer pending while it runs, so this post must neither cancel it
        // nor run in the same turn.
        channel->post([&]() { ran << "inner"; });
    });
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList({"outer"}));
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList({"outer", "inner"}));
}

void TestPostable::lastPostableKeepsPlaceOfLastPost()
{
    QObject parent;
    QObject other;
    LastPostable *channel = LastPostable::forId(0x3, &parent);
    QStringList ran;
    channel->post([&]() { ran << "dropped"; });
    postToObject(&other, [&]() { ran << "other"; });
    // Replacing a call does not inherit its place in the queue: this one goes to the end, behind
    // the call posted to the other object.
    channel->post([&]() { ran << "last"; });
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList({"other", "last"}));
}

void TestPostable::lastPostableChannelsDoNotCancelEachOther()
{
    QObject parent;
    QStringList ran;
    // Channels under one parent are told apart by id, and plain posts to that parent belong to
    // none of them. All three calls run, in the order they were posted.
    LastPostable::forId(0xa, &parent)->post([&]() { ran << "a"; });
    LastPostable::forId(0xb, &parent)->post([&]() { ran << "b"; });
    postToObject(&parent, [&]() { ran << "plain"; });
    QCoreApplication::processEvents();
    QCOMPARE(ran, QStringList({"a", "b", "plain"}));
}

void TestPostable::lastPostableLookup()
{
    QObject parent;
    QObject otherParent;
    LastPostable *a = LastPostable::forId(0xabc, &parent);
    // The id becomes the object name in hexadecimal without a prefix, and the lookup goes by that
    // name and the parent.
    QCOMPARE(a->objectName(), QStringLiteral("abc"));
    QCOMPARE(LastPostable::forId(0xabc, &parent), a);
    QVERIFY(LastPostable::forId(0xabc, &otherParent) != a);

    // A channel anywhere below the parent is found again.
    auto *child = new QObject(&parent);
    LastPostable *deep = LastPostable::findOrCreate(QStringLiteral("deep"), child);
    // The channel lives under the child, yet asking from the parent returns it and creates no
    // second one. Equal names at different depths below one parent can therefore share a channel.
    QCOMPARE(LastPostable::findOrCreate(QStringLiteral("deep"), &parent), deep);
}

QCNC_TEST(TestPostable)
#include "TestPostable.moc"
