/*
 * Exercises helpers that tie behaviour to object lifetime: function-based event filters, a tracker
 * that ends with the objects it watches, a connection holder, a scope guard and a shared pointer
 * with deferred deletion. The usual pattern is to delete one side by hand and watch the other
 * through a QPointer, which turns null once its object is destroyed. Where destruction must be
 * immediate, the check follows the delete directly; where it goes through deleteLater, the test
 * first lets deferred deletes run.
 */
#include "core/ObjectHelpers.h"
#include "core/SharedPtrDelayedDelete.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QTest>

namespace {
class Tracked : public SharedPtrDelayedDelete
{
    Q_OBJECT
public:
    explicit Tracked(int value) : value(value) {}
    int value;
};

class Emitter : public QObject
{
    Q_OBJECT
signals:
    void fired();
};
} // namespace

class TestObjectHelpers : public QObject
{
    Q_OBJECT
private slots:
    void inplaceFilterSwallowsOnlyListedTypes();
    void inplaceFilterLetsThroughWhenFunctionSaysSo();
    void inplaceFilterDiesWithWatchedObject();
    void objectsTrackerEndsWithAnyTrackedObject();
    void objectsTrackerIgnoresNull();
    void autoDeleteConnectionDisconnects();
    void autoDeleteConnectionEndsWithReceiver();
    void scopeGuardRunsAndSwallows();
    void delayedDeleteWaitsForEventLoop();
};

void TestObjectHelpers::inplaceFilterSwallowsOnlyListedTypes()
{
    QObject watched;
    int seen = 0;
    // Returning true from the function means the event is swallowed. The list limits which types
    // reach the function at all.
    InplaceFilter::create(&watched)->setFilter([&](QEvent *) { ++seen; return true; }, {QEvent::Wheel});

    // A listed type is handed to the function and swallowed; others pass untouched.
    QEvent wheel(QEvent::Wheel);
    QEvent other(QEvent::User);
    QCoreApplication::sendEvent(&watched, &wheel);
    QCOMPARE(seen, 1);
    QCoreApplication::sendEvent(&watched, &other);
    QCOMPARE(seen, 1);
}

void TestObjectHelpers::inplaceFilterLetsThroughWhenFunctionSaysSo()
{
    // The event must reach the object itself when the function returns false.
    class Receiver : public QObject
    {
    public:
        int events = 0;
        // Event filters run before event(), so this counter grows only for events that the filters
        // let through.
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                ++events;
            return QObject::event(e);
        }
    } receiver;
    int seen = 0;
    InplaceFilter::create(&receiver)->setFilter([&](QEvent *) { ++seen; return false; }, {QEvent::User});
    QEvent user(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &user);
    QCOMPARE(seen, 1);
    QCOMPARE(receiver.events, 1);

    // Qt asks the most recently installed filter first, so a true from this one stops the event
    // before the receiver and the count stays at 1.
    InplaceFilter::create(&receiver)->setFilter([](QEvent *) { return true; }, {QEvent::User});
    QCoreApplication::sendEvent(&receiver, &user);
    QCOMPARE(receiver.events, 1);
}

void TestObjectHelpers::inplaceFilterDiesWithWatchedObject()
{
    auto *watched = new QObject;
    QPointer<InplaceFilter> filter = InplaceFilter::create(watched);
    delete watched;
    // No event loop runs in between, so the filter has to be destroyed within the delete itself.
    QVERIFY(filter.isNull());
}

void TestObjectHelpers::objectsTrackerEndsWithAnyTrackedObject()
{
    auto *a = new QObject;
    auto *b = new QObject;
    QPointer<ObjectsTracker> tracker = new ObjectsTracker({a, b});
    // The second object of the list goes first, which shows that the tracker does not depend on
    // the first one alone.
    delete b;
    QVERIFY(tracker.isNull());
    // The tracker does not own what it tracks, so the survivor is deleted by hand. Its destruction
    // must also cope with the tracker being gone.
    delete a;
}

void TestObjectHelpers::objectsTrackerIgnoresNull()
{
    auto *live = new QObject;
    // A null entry is skipped, not taken for an object that has already died; otherwise the
    // tracker would end at once.
    QPointer<ObjectsTracker> tracker = new ObjectsTracker({nullptr, live});
    QVERIFY(!tracker.isNull());
    delete live;
    QVERIFY(tracker.isNull());
}

void TestObjectHelpers::autoDeleteConnectionDisconnects()
{
    Emitter sender;
    QObject receiver;
    int calls = 0;
    auto *holder = new AutoDeleteConnection(&sender);
    holder->setConnection(connect(&sender, &Emitter::fired, &receiver, [&]() { ++calls; }));
    emit sender.fired();
    QCOMPARE(calls, 1);
    // Sender and receiver both stay alive, so only the holder's destruction can have cut the
    // connection.
    delete holder;
    emit sender.fired();
    QCOMPARE(calls, 1);
}

void TestObjectHelpers::autoDeleteConnectionEndsWithReceiver()
{
    Emitter sender;
    auto *receiver = new QObject;
    QPointer<AutoDeleteConnection> holder = new AutoDeleteConnection(&sender);
    // The link between receiver and holder is made here by the test. It uses deleteLater, so the
    // holder outlives the delete below until the event loop turns, which QTRY_VERIFY takes care
    // of.
    connect(receiver, &QObject::destroyed, holder.data(), &QObject::deleteLater);
    holder->setConnection(connect(&sender, &Emitter::fired, receiver, []() {}));
    delete receiver;
    QTRY_VERIFY(holder.isNull());
}

void TestObjectHelpers::scopeGuardRunsAndSwallows()
{
    int runs = 0;
    {
        ScopeGuard guard([&]() { ++runs; });
    }
    QCOMPARE(runs, 1);
    {
        ScopeGuard guard([&]() {
            ++runs;
            // Destructors are noexcept by default, so an exception leaving the guard's destructor
            // would end the program. The count is raised before the throw, which proves that the
            // function ran.
            throw std::runtime_error("must not escape");
        });
    }
    QCOMPARE(runs, 2);
    {
        // A guard without a function must be destructible too. Neither of these two guards runs
        // anything, so the count stays at 2.
        ScopeGuard empty;
        ScopeGuard dismissed([&]() { ++runs; });
        dismissed.dismiss();
    }
    QCOMPARE(runs, 2);
}

void TestObjectHelpers::delayedDeleteWaitsForEventLoop()
{
    QSharedPointer<Tracked> held = SharedPtrDelayedDelete::create<Tracked>(5);
    QPointer<Tracked> watch = held.data();
    QCOMPARE(watch->value, 5);
    // Dropping the last reference only schedules the deletion.
    held.reset();
    QVERIFY(!watch.isNull()); // still alive until the loop runs the deferred delete
    // Deferred deletes are requested by type because a plain processEvents() does not deliver
    // them. The null receiver means objects of the whole thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watch.isNull());
}

QCNC_TEST(TestObjectHelpers)
#include "TestObjectHelpers.moc"
