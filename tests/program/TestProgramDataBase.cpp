/*
 * Drives AProgramData through fake subclasses that count their work, note it in a recorder and
 * throw on request. The signals and the work calls go into one recorder, so a test can compare a
 * whole load or unload with a single ordered list of labels. The same fakes serve as root and as
 * children, which lets a test follow a load, an unload or a memory sum through the tree. Tasks
 * registered with the data are checked for one rule: they have ended by the time the data is
 * freed. Each test builds its own data, so the tests share no state.
 */
#include "core/AsyncTask.h"
#include "program/AProgramData.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>

namespace {

// Selects how FakeData::loadImpl ends. ErrorText throws a QString, which load() hands back as its
// result; Cancel throws CancelException, which load() turns into the text "Canceled"; Other throws
// a std::runtime_error, which leaves load() as an exception after the clean-up.
enum class Failure { None, ErrorText, Cancel, Other };

// Records its work and fails on request; its children are the same class
// under another name so that ensureChild tells them apart.
class FakeData : public AProgramData
{
    Q_OBJECT
public:
    using AProgramData::AProgramData;

    // Read at every loadImpl call, so a test can let one load fail, set this back to None and load
    // the same object again.
    Failure failure = Failure::None;
    int loads = 0;
    int unloads = 0;
    int bytes = 0;
    bool unloadThrows = false;
    // Runs inside unloadImpl, the moment the data counts as freed. The task tests use it to sample
    // whether a job has ended by then.
    std::function<void()> onUnloadImpl;
    // Not owned. It stays null until watch() is called, and the work calls are then counted but
    // not noted.
    testsupport::SignalRecorder *log = nullptr;
    QString name;

    int memUsage() const override { return bytes; }

    // Connects the recorder to the six signals and keeps it for the notes from loadImpl and
    // unloadImpl. Events from before this call are missing from the log, so tests of an unload or
    // reload call it after the first load. Handlers that a test connects later run after the
    // recorder's, as Qt calls directly connected slots in connection order.
    void watch(testsupport::SignalRecorder *recorder, const QString &label)
    {
        log = recorder;
        name = label;
        recorder->watch(this, &AProgramData::loadStart, label + ":loadStart");
        recorder->watch(this, &AProgramData::dataLoad, label + ":dataLoad");
        // loadEnd carries the outcome, so it needs a lambda that writes the flag into the label.
        // With the recorder as context object, Qt drops the connection when the recorder is
        // destroyed.
        connect(this, &AProgramData::loadEnd, recorder,
                [recorder, label](bool ok) { recorder->note(label + (ok ? ":loadEnd(true)" : ":loadEnd(false)")); });
        recorder->watch(this, &AProgramData::unloadStart, label + ":unloadStart");
        recorder->watch(this, &AProgramData::dataUnload, label + ":dataUnload");
        recorder->watch(this, &AProgramData::unloadEnd, label + ":unloadEnd");
    }

protected:
    void loadImpl() override
    {
        // Counted and noted before the switch, so a load that throws still shows up: one failure
        // and one success give loads == 2.
        ++loads;
        if (log)
            log->note(name + ":loadImpl");
        switch (failure) {
        case Failure::ErrorText:
            throw QStringLiteral("bad program");
        case Failure::Cancel:
            throw CancelException();
        case Failure::Other:
            throw std::runtime_error("unexpected");
        case Failure::None:
            break;
        }
    }
    void unloadImpl() override
    {
        ++unloads;
        if (log)
            log->note(name + ":unloadImpl");
        // The hook comes before the throw, so it also runs for an unload that is set to fail.
        if (onUnloadImpl)
            onUnloadImpl();
        if (unloadThrows)
            throw std::runtime_error("unload failed");
    }
};

class ChildData : public FakeData
{
    Q_OBJECT
public:
    using FakeData::FakeData;
};

class OtherChildData : public FakeData
{
    Q_OBJECT
public:
    using FakeData::FakeData;
};

class IdleTask : public AsyncTask
{
    Q_OBJECT
public:
    // Does nothing, so the task can be registered and cancelled without a thread or any timing.
    void start() override {}
};

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data supplies the rows for
// the test of the same name.
class TestProgramDataBase : public QObject
{
    Q_OBJECT
private slots:
    void loadRunsStepsInOrder();
    void failedLoadReturnsTextAndUnloads_data();
    void failedLoadReturnsTextAndUnloads();
    void failureAfterDataLoadStillUnloads();
    void otherExceptionPassesOutAfterCleanUp();
    void loadAndUnloadIgnoreWrongStates();
    void unloadRunsStepsInOrder();
    void unloadThatThrowsStillEnds();
    void reloadByState_data();
    void reloadByState();
    void reloadWhileLoadingRedoesWorkInPlace();
    void childrenLoadInsideParent();
    void ensureChildCreatesOnceAndLoadsWithParent();
    void ensureChildRetriesFailedLoad();
    void tasksAreCancelledAndAwaitedBeforeUnload();
    void tasksRegisteredTwiceOrDestroyed();
    void failedLoadEndsTasksBeforeFreeing();
    void memoryFiguresSumTheTree();
};

void TestProgramDataBase::loadRunsStepsInOrder()
{
    FakeData data;
    testsupport::SignalRecorder log;
    data.watch(&log, "d");
    QList<AProgramData::State> seen;
    connect(&data, &AProgramData::dataLoad, this, [&]() { seen << data.state(); });
    // The state is already LOADED when loadEnd is sent, while dataLoad still sees LOADING. A
    // handler that needs the finished state has to listen to loadEnd.
    connect(&data, &AProgramData::loadEnd, this, [&]() { seen << data.state(); });

    QVERIFY(data.isUnloaded());
    const QString result = data.load();
    QVERIFY(result.isNull());
    QCOMPARE(log.events(), QStringList({"d:loadStart", "d:loadImpl", "d:dataLoad", "d:loadEnd(true)"}));
    QCOMPARE(seen, QList<AProgramData::State>({AProgramData::LOADING, AProgramData::LOADED}));
    QVERIFY(data.isLoaded());
    QVERIFY(data.isLoadingOrLoaded());
}

void TestProgramDataBase::failedLoadReturnsTextAndUnloads_data()
{
    // The enum travels as an int because Failure is not declared as a Qt meta type here; the test
    // casts it back.
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("result");
    QTest::newRow("error text") << int(Failure::ErrorText) << "bad program";
    QTest::newRow("cancelled") << int(Failure::Cancel) << "Canceled";
}

void TestProgramDataBase::failedLoadReturnsTextAndUnloads()
{
    QFETCH(int, failure);
    QFETCH(QString, result);
    FakeData data;
    data.failure = Failure(failure);
    testsupport::SignalRecorder log;
    data.watch(&log, "d");

    QCOMPARE(data.load(), result);
    // A failed load frees its partial data through unloadImpl but sends none of the unload
    // signals. Listeners learn of the failure from loadEnd(false) alone.
    QCOMPARE(log.events(), QStringList({"d:loadStart", "d:loadImpl", "d:unloadImpl", "d:loadEnd(false)"}));
    QCOMPARE(data.unloads, 1);
    QVERIFY(data.isUnloaded());

    // It can be loaded again once the cause is gone.
    data.failure = Failure::None;
    QVERIFY(data.load().isNull());
    QVERIFY(data.isLoaded());
}

void TestProgramDataBase::failureAfterDataLoadStillUnloads()
{
    FakeData data;
    testsupport::SignalRecorder log;
    data.watch(&log, "d");
    // The recorder was connected first and so notes dataLoad before this handler throws. The
    // QString thrown by a listener is treated like one thrown by loadImpl.
    connect(&data, &AProgramData::dataLoad, this, []() { throw QStringLiteral("listener failed"); });
    QCOMPARE(data.load(), QStringLiteral("listener failed"));
    QCOMPARE(log.events(),
             QStringList({"d:loadStart", "d:loadImpl", "d:dataLoad", "d:unloadImpl", "d:loadEnd(false)"}));
    QVERIFY(data.isUnloaded());
}

void TestProgramDataBase::otherExceptionPassesOutAfterCleanUp()
{
    FakeData data;
    data.failure = Failure::Other;
    // The exception leaves load(), yet loadEnd(false) must still be sent once, or listeners would
    // wait for an end that does not come.
    QSignalSpy ends(&data, &AProgramData::loadEnd);
    QVERIFY_EXCEPTION_THROWN(data.load(), std::runtime_error);
    QCOMPARE(data.unloads, 1);
    QVERIFY(data.isUnloaded());
    QCOMPARE(ends.count(), 1);
    QCOMPARE(ends.at(0).at(0).toBool(), false);
}

void TestProgramDataBase::loadAndUnloadIgnoreWrongStates()
{
    FakeData data;
    testsupport::SignalRecorder log;
    data.watch(&log, "d");
    data.unload(); // not loaded
    QVERIFY(log.events().isEmpty());

    QVERIFY(data.load().isNull());
    log.clear();
    QVERIFY(data.load().isNull()); // already loaded
    QVERIFY(log.events().isEmpty());
    QCOMPARE(data.loads, 1);

    // Nested calls from handlers while the state changes are ignored too.
    QString nested = QStringLiteral("not called");
    // The handler runs in state UNLOADING. The start text of nested is not null, so a null value
    // afterwards proves both that the handler ran and that the nested load() returned without an
    // error; unloads == 1 shows that the nested unload() did no work.
    connect(&data, &AProgramData::dataUnload, this, [&]() {
        nested = data.load();
        data.unload();
    });
    data.unload();
    QVERIFY(nested.isNull());
    QCOMPARE(data.unloads, 1);
    QVERIFY(data.isUnloaded());
}

void TestProgramDataBase::unloadRunsStepsInOrder()
{
    FakeData data;
    QVERIFY(data.load().isNull());
    testsupport::SignalRecorder log;
    data.watch(&log, "d");
    QList<AProgramData::State> seen;
    connect(&data, &AProgramData::dataUnload, this, [&]() { seen << data.state(); });
    connect(&data, &AProgramData::unloadEnd, this, [&]() { seen << data.state(); });
    data.unload();
    QCOMPARE(log.events(), QStringList({"d:unloadStart", "d:unloadImpl", "d:dataUnload", "d:unloadEnd"}));
    QCOMPARE(seen, QList<AProgramData::State>({AProgramData::UNLOADING, AProgramData::UNLOADED}));
}

void TestProgramDataBase::unloadThatThrowsStillEnds()
{
    FakeData data;
    QVERIFY(data.load().isNull());
    data.unloadThrows = true;
    // unloadEnd must come and the state must reach UNLOADED even though unloadImpl threw, so the
    // object is not stuck in UNLOADING.
    QSignalSpy ends(&data, &AProgramData::unloadEnd);
    QVERIFY_EXCEPTION_THROWN(data.unload(), std::runtime_error);
    QCOMPARE(ends.count(), 1);
    QVERIFY(data.isUnloaded());
}

void TestProgramDataBase::reloadByState_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("onlyIfLoaded");
    QTest::addColumn<QStringList>("events");
    // Reloading loaded data is a full unload followed by a full load, with all signals of both.
    const QStringList cycle{"d:unloadStart", "d:unloadImpl", "d:dataUnload", "d:unloadEnd",
                            "d:loadStart",   "d:loadImpl",   "d:dataLoad",   "d:loadEnd(true)"};
    QTest::newRow("loaded") << true << false << cycle;
    QTest::newRow("loaded, only if loaded") << true << true << cycle;
    QTest::newRow("unloaded") << false << false
                              << QStringList({"d:loadStart", "d:loadImpl", "d:dataLoad", "d:loadEnd(true)"});
    QTest::newRow("unloaded, only if loaded") << false << true << QStringList();
}

void TestProgramDataBase::reloadByState()
{
    QFETCH(bool, loaded);
    QFETCH(bool, onlyIfLoaded);
    QFETCH(QStringList, events);
    FakeData data;
    if (loaded)
        QVERIFY(data.load().isNull());
    testsupport::SignalRecorder log;
    data.watch(&log, "d");
    data.reload(onlyIfLoaded);
    QCOMPARE(log.events(), events);
}

void TestProgramDataBase::reloadWhileLoadingRedoesWorkInPlace()
{
    FakeData data;
    testsupport::SignalRecorder log;
    data.watch(&log, "d");
    // Limits the handler to one reload request, so it cannot ask again should dataLoad reach it a
    // second time.
    bool once = true;
    connect(&data, &AProgramData::dataLoad, this, [&]() {
        if (once) {
            once = false;
            // The argument true means "only if loaded", but data that is still LOADING is reloaded
            // as well. The work is redone within the running load: unloadImpl and loadImpl run
            // again, with no unload signals, no second loadStart and a single loadEnd.
            data.reload(true);
        }
    });
    QVERIFY(data.load().isNull());
    QCOMPARE(log.events(), QStringList({"d:loadStart", "d:loadImpl", "d:dataLoad", "d:unloadImpl", "d:loadImpl",
                                        "d:loadEnd(true)"}));
    QVERIFY(data.isLoaded());
}

void TestProgramDataBase::childrenLoadInsideParent()
{
    FakeData root;
    testsupport::SignalRecorder log;
    root.watch(&log, "root");
    auto *child = root.ensureChild<ChildData>();
    child->watch(&log, "child");
    QVERIFY(child->isUnloaded()); // the root is not loaded yet
    QCOMPARE(child->parentData(), &root);
    QCOMPARE(child->depth(), 1);
    QCOMPARE(root.depth(), 0);

    QVERIFY(root.load().isNull());
    // The child's whole load lies between the parent's dataLoad and loadEnd, so the child can
    // build on the parent's data, and the parent's loadEnd means that the children have had their
    // turn.
    QCOMPARE(log.events(), QStringList({"root:loadStart", "root:loadImpl", "root:dataLoad", "child:loadStart",
                                        "child:loadImpl", "child:dataLoad", "child:loadEnd(true)",
                                        "root:loadEnd(true)"}));
    log.clear();
    root.unload();
    // Unloading keeps the same nesting: the parent frees its own data first, then the child
    // unloads, and the parent's unloadEnd comes last.
    QCOMPARE(log.events(), QStringList({"root:unloadStart", "root:unloadImpl", "root:dataUnload",
                                        "child:unloadStart", "child:unloadImpl", "child:dataUnload",
                                        "child:unloadEnd", "root:unloadEnd"}));

    // A failing child does not fail its parent.
    child->failure = Failure::ErrorText;
    QVERIFY(root.load().isNull());
    QVERIFY(root.isLoaded());
    QVERIFY(child->isUnloaded());
}

void TestProgramDataBase::ensureChildCreatesOnceAndLoadsWithParent()
{
    FakeData root;
    QVERIFY(root.load().isNull());
    QSignalSpy created(&root, &AProgramData::childCreated);
    QStringList order;
    // Must be set before the first ensureChild for the class, since it is applied when the child
    // is created, ahead of childCreated.
    root.setChildInitializer<ChildData>([&](ChildData *child) {
        order << "initializer";
        child->bytes = 7;
    });
    connect(&root, &AProgramData::childCreated, this, [&]() { order << "childCreated"; });

    ChildData *child = root.ensureChild<ChildData>();
    QVERIFY(child->isLoaded()); // the root was loaded: at once
    QCOMPARE(child->bytes, 7);
    QCOMPARE(order, QStringList({"initializer", "childCreated"}));
    QCOMPARE(root.ensureChild<ChildData>(), child);
    QCOMPARE(created.count(), 1);
    QCOMPARE(child->loads, 1);

    // Another class is another child, without an initializer.
    OtherChildData *other = root.ensureChild<OtherChildData>();
    // The two classes are unrelated siblings whose pointers cannot be compared directly, hence the
    // casts to their common base.
    QVERIFY(static_cast<AProgramData *>(other) != static_cast<AProgramData *>(child));
    QCOMPARE(other->bytes, 0);
    QCOMPARE(created.count(), 2);
}

void TestProgramDataBase::ensureChildRetriesFailedLoad()
{
    FakeData root;
    QVERIFY(root.load().isNull());
    // The child's first load already fails, so the initializer runs before that load and can
    // configure it.
    root.setChildInitializer<ChildData>([](ChildData *child) { child->failure = Failure::ErrorText; });
    ChildData *child = root.ensureChild<ChildData>();
    QVERIFY(child->isUnloaded());
    child->failure = Failure::None;
    // An existing child that is not loaded gets another load attempt from ensureChild while its
    // parent is loaded. No new object is made, and loads becomes 2: the failed attempt and this
    // one.
    QCOMPARE(root.ensureChild<ChildData>(), child);
    QVERIFY(child->isLoaded());
    QCOMPARE(child->loads, 2);
}

void TestProgramDataBase::tasksAreCancelledAndAwaitedBeforeUnload()
{
    FakeData data;
    QVERIFY(data.load().isNull());

    // Written by the worker thread and polled by the test thread, so it has to be atomic.
    std::atomic<bool> started{false};
    ThreadTask task(10);
    data.addTask(&task);
    task.start([&started](AsyncTask *self) {
        started = true;
        while (!self->isCancelled())
            QThread::msleep(1);
        QThread::msleep(50); // still reading after the cancel was seen
    });
    // The job must be inside its loop before the unload; otherwise the cancel could arrive before
    // there is a running reader to wait for.
    QTRY_VERIFY_WITH_TIMEOUT(started, 10000);

    bool finishedBeforeFree = false;
    // The 50 ms the job sleeps after seeing the cancel make the difference visible: an unload that
    // cancelled without waiting would get here with the job unfinished and leave the flag false.
    data.onUnloadImpl = [&]() { finishedBeforeFree = task.isFinished(); };
    data.unload();
    QVERIFY(task.isCancelled());
    QVERIFY(finishedBeforeFree);
    QVERIFY(data.tasks().isEmpty());
}

// A job started while the data loads (a reader joining the load) may still
// read it when a later step of the load fails: the failure frees the data
// only after the job has ended, as an unload does.
void TestProgramDataBase::failedLoadEndsTasksBeforeFreeing()
{
    FakeData data;
    ThreadTask reader(10);
    std::atomic<bool> started{false};
    connect(&data, &AProgramData::dataLoad, this, [&]() {
        data.addTask(&reader);
        reader.start([&started](AsyncTask *self) {
            started = true;
            while (!self->isCancelled())
                QThread::msleep(1);
        });
        // Holds the load inside the handler until the job really runs, so that the throw below
        // meets an active reader.
        while (!started)
            QThread::msleep(1);
        throw QStringLiteral("listener failed");
    });
    bool finishedBeforeFree = false;
    data.onUnloadImpl = [&]() { finishedBeforeFree = reader.isFinished(); };
    QCOMPARE(data.load(), QStringLiteral("listener failed"));
    QVERIFY(reader.isCancelled());
    QVERIFY(finishedBeforeFree);
    QVERIFY(data.tasks().isEmpty());
    QVERIFY(data.isUnloaded());
}

void TestProgramDataBase::tasksRegisteredTwiceOrDestroyed()
{
    FakeData data;
    QVERIFY(data.load().isNull());
    IdleTask kept;
    data.addTask(&kept);
    // Registering the same task again is ignored, so the list stays at one entry.
    data.addTask(&kept);
    QCOMPARE(data.tasks().size(), 1);
    {
        // Destroyed at the end of the block while still registered. It must drop out of the list
        // by itself, or unload() would cancel a dangling pointer.
        IdleTask gone;
        data.addTask(&gone);
        QCOMPARE(data.tasks().size(), 2);
    }
    QCOMPARE(data.tasks().size(), 1);
    data.unload();
    // A task that was never started is cancelled and removed too, and the unload does not hang
    // waiting for it.
    QVERIFY(kept.isCancelled());
    QVERIFY(data.tasks().isEmpty());
}

void TestProgramDataBase::memoryFiguresSumTheTree()
{
    FakeData root;
    root.bytes = 32;
    root.ensureChild<ChildData>()->bytes = 1000;
    OtherChildData *other = root.ensureChild<OtherChildData>();
    other->bytes = 1536;
    // 32 + 1000 + 1536 = 2568: a node's own bytes plus those of its children. Nothing has been
    // loaded here, so the sum does not depend on the state.
    QCOMPARE(root.memUsageTotal(), 2568);
    QCOMPARE(other->memUsageTotal(), 1536);

    QStringList messages;
    {
        testsupport::MessageCapture log;
        root.printMemoryUsage();
        messages = log.messages();
    }

    // One line per node, the root first and then the children in the order they were created.
    QCOMPARE(messages.size(), 3);
    QVERIFY2(messages[0].startsWith("[aprog_data] ") && messages[0].contains("FakeData("), qPrintable(messages[0]));
    QVERIFY2(!messages[0].startsWith("[aprog_data] -"), qPrintable(messages[0]));
    // The root's line shows the total of its tree: 2568 / 1024 = 2.508, printed as 2.51 Kb. The
    // 1000 bytes of the first child lie below 1024 and stay in bytes, while 1536 / 1024 gives 1.50
    // Kb.
    QVERIFY2(messages[0].endsWith(" memory usage: 2.51 Kb"), qPrintable(messages[0]));
    // The dashes after the prefix mark the depth: none for the root, two for a direct child.
    QVERIFY2(messages[1].startsWith("[aprog_data] --") && messages[1].contains("ChildData("), qPrintable(messages[1]));
    QVERIFY2(messages[1].endsWith(" memory usage: 1000.00 bytes"), qPrintable(messages[1]));
    QVERIFY2(messages[2].endsWith(" memory usage: 1.50 Kb"), qPrintable(messages[2]));
}

QCNC_TEST(TestProgramDataBase)
#include "TestProgramDataBase.moc"
