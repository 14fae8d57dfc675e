/*
 * Takes a single Executable through its life: start, begin, body, completion and the signals at
 * the end. start() and the body's completion post their effect, so tests check the state right
 * after a call and again once events have run. HeldBody keeps a run open until the test calls the
 * stored completion, and a SignalRecorder notes the order of the signals. Further tests cover who
 * owns the ExecutionContext, how the factory makes one, and how work time is counted. Objects
 * captured by a body are declared before the executable, so that they outlive it.
 */
#include "core/Executable.h"
#include "core/ExecutableWorkTime.h"
#include "tests/support/EventDrain.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <any>
#include <memory>

using testsupport::SignalRecorder;

namespace {

// Records the signals of an executable, in order, under short names.
void watchAll(SignalRecorder &recorder, Executable &executable)
{
    ExecutableSignals *s = executable.executableSignals();
    recorder.watch(s, &ExecutableSignals::started, QStringLiteral("started"));
    recorder.watch(s, &ExecutableSignals::done, QStringLiteral("done"));
    recorder.watch(s, &ExecutableSignals::doneSuccessfully, QStringLiteral("doneSuccessfully"));
    recorder.watch(s, &ExecutableSignals::errorOccurred, QStringLiteral("error"));
}

// The completion of the last run of a body, to finish it from the test.
struct HeldBody
{
    // Empty until the body first runs, so it also tells a test that a run has begun. It is not
    // cleared afterwards; tests with several runs watch the call count instead.
    Executable::Completion completion;
    int calls = 0;
    Executable::Body body()
    {
        // The body captures this struct by pointer, so a HeldBody must stay in place and outlive
        // the executable.
        return [this](const Executable::Completion &c, Executable *) {
            ++calls;
            // The copy allows the completion to be called after the body has returned.
            completion = c;
        };
    }
};

// Adds no behaviour. Its own Q_OBJECT lets qobject_cast tell it from the plain context.
class TracedContext : public ExecutionContext
{
    Q_OBJECT
};

} // namespace

class TestExecutable : public QObject
{
    Q_OBJECT
private slots:
    void cleanRunSignalOrder();
    void startIsPostedAndStartedFollowsExecution();
    void abortBeforeBeginCancelsSilently();
    void secondCompletionIgnored();
    void restartFromDoneSuppressesDoneSuccessfully();
    void abortRunningBody();
    void disabledIgnoresStart();
    void startWhileActiveIgnored();
    void firstErrorSignalledOnce();
    void failedBodyEmitsDoneOnly();
    void deletingFromDoneIsSafe();
    void contextOwnership();
    void factoryMakesContext();
    void brokenFactoryLeavesExecutableUnchanged_data();
    void brokenFactoryLeavesExecutableUnchanged();
    void executionTimeText_data();
    void executionTimeText();
    void offsetCountsForOneRunOnly();
    void workTimeTicksWhileRunning();
};

void TestExecutable::cleanRunSignalOrder()
{
    HeldBody held;
    Executable executable(held.body());
    SignalRecorder recorder;
    watchAll(recorder, executable);
    // An executable that has never run already counts as completed, so this state alone does not
    // prove that a run took place.
    QVERIFY(executable.isCompleted()); // before any run

    executable.start();
    QTRY_VERIFY(held.completion);
    QVERIFY(executable.isRunning());
    QVERIFY(executable.isActive());
    QVERIFY(!executable.isCompleted());
    held.completion(true);
    QVERIFY(executable.isRunning()); // the end is posted
    QTRY_COMPARE(recorder.events(), QStringList({"started", "done", "doneSuccessfully"}));
    QVERIFY(!executable.isRunning());
    QVERIFY(executable.isCompleted());
    // The run gives up its context when it ends, so nothing is held between runs.
    QVERIFY(!executable.context());
}

void TestExecutable::startIsPostedAndStartedFollowsExecution()
{
    SignalRecorder recorder;
    Executable executable([&recorder](const Executable::Completion &c, Executable *) {
        recorder.note(QStringLiteral("body"));
        c(true);
    });
    watchAll(recorder, executable);
    executable.start();
    QVERIFY(recorder.events().isEmpty());
    QVERIFY(!executable.isRunning());
    QVERIFY(executable.context()); // pending: the context is held already
    // The started signal follows the body call, so a body that completes at once is noted first.
    // The done signals still come after started because the completion only posts the end.
    QTRY_COMPARE(recorder.events(), QStringList({"body", "started", "done", "doneSuccessfully"}));
}

void TestExecutable::abortBeforeBeginCancelsSilently()
{
    HeldBody held;
    Executable executable(held.body());
    SignalRecorder recorder;
    watchAll(recorder, executable);

    executable.start();
    // The begin event is still queued here. The abort has to disarm it, not just set a mark.
    executable.abort(false);
    QVERIFY(executable.isAborted());
    // The context is let go inside abort() itself, before any event is processed.
    QVERIFY(!executable.context());
    testsupport::drainPostedEvents();
    QCOMPARE(held.calls, 0);
    QVERIFY(recorder.events().isEmpty());
    // No signal was sent, yet the state differs from a fresh executable: an aborted run does not
    // count as completed.
    QVERIFY(!executable.isCompleted());

    executable.start();
    // start() clears the mark at once, while the new begin is still pending.
    QVERIFY(!executable.isAborted());
    QTRY_COMPARE(held.calls, 1);
    held.completion(true);
    QTRY_COMPARE(recorder.events(), QStringList({"started", "done", "doneSuccessfully"}));
}

void TestExecutable::secondCompletionIgnored()
{
    Executable executable([](const Executable::Completion &c, Executable *) {
        // The first result wins. If the second call counted, the run would end with an error, as
        // failedBodyEmitsDoneOnly shows for false.
        c(true);
        c(false);
    });
    SignalRecorder recorder;
    watchAll(recorder, executable);
    executable.start();
    QTRY_COMPARE(recorder.events(), QStringList({"started", "done", "doneSuccessfully"}));
    QVERIFY(executable.isCompleted());
    QVERIFY(!executable.error().isError());
}

void TestExecutable::restartFromDoneSuppressesDoneSuccessfully()
{
    HeldBody held;
    Executable executable(held.body());
    SignalRecorder recorder;
    watchAll(recorder, executable);
    int doneCount = 0;
    QObject::connect(executable.executableSignals(), &ExecutableSignals::done, [&]() {
        // Restarts from the first done only; otherwise each run would start another without end.
        if (++doneCount == 1)
            executable.start();
    });
    executable.start();
    QTRY_COMPARE(held.calls, 1);
    held.completion(true);
    QTRY_COMPARE(held.calls, 2);
    // The first run succeeded but sends no doneSuccessfully, because a new run was already
    // requested when the done handler returned.
    QCOMPARE(recorder.events(), QStringList({"started", "done", "started"}));
    held.completion(true);
    QTRY_COMPARE(recorder.events(), QStringList({"started", "done", "started", "done", "doneSuccessfully"}));
}

void TestExecutable::abortRunningBody()
{
    HeldBody held;
    Executable executable(held.body());
    SignalRecorder recorder;
    watchAll(recorder, executable);
    executable.start();
    QTRY_COMPARE(held.calls, 1);
    executable.abort(false);
    QTRY_COMPARE(recorder.events(), QStringList({"started", "done"}));
    // The abort ended the body's run through its completion, with false.
    QVERIFY(executable.error().isError());
    QVERIFY(executable.isAborted());
    QVERIFY(!executable.isCompleted());
    QVERIFY(!executable.isRunning());
    // The body's own late completion and a second abort change nothing.
    held.completion(true);
    executable.abort(true);
    testsupport::drainPostedEvents();
    // Still just started and done: the ended run accepts no further result.
    QCOMPARE(recorder.events().size(), 2);
}

void TestExecutable::disabledIgnoresStart()
{
    HeldBody held;
    Executable executable(held.body());
    QSignalSpy enabled(executable.executableSignals(), &ExecutableSignals::enabledChanged);
    SignalRecorder recorder;
    watchAll(recorder, executable);
    executable.setEnabled(false);
    executable.setEnabled(false);
    // The second call changes nothing, so it sends no signal.
    QCOMPARE(enabled.count(), 1);
    executable.start();
    // A refused start takes no context, so nothing is left pending that setEnabled(true) could set
    // off later.
    QVERIFY(!executable.context());
    testsupport::drainPostedEvents();
    QCOMPARE(held.calls, 0);
    QVERIFY(recorder.events().isEmpty());
    executable.setEnabled(true);
    QCOMPARE(enabled.count(), 2);
}

void TestExecutable::startWhileActiveIgnored()
{
    HeldBody held;
    Executable executable(held.body());
    executable.start();
    executable.start(); // pending
    QTRY_COMPARE(held.calls, 1);
    // Guards the context of the current run, to show that the refused start does not replace it.
    QPointer<ExecutionContext> first = executable.context();
    auto *other = new ExecutionContext;
    QPointer<ExecutionContext> otherGuard = other;
    executable.start(other); // active: the unowned context is dropped with the request
    QVERIFY(otherGuard.isNull());
    QCOMPARE(executable.context(), first.data());
    testsupport::drainPostedEvents();
    // The second start was refused while pending and the third while the body was open, so the
    // body ran once.
    QCOMPARE(held.calls, 1);
    held.completion(true);
    QTRY_VERIFY(!executable.isRunning());
}

void TestExecutable::firstErrorSignalledOnce()
{
    HeldBody held;
    Executable executable(held.body());
    QSignalSpy errors(executable.executableSignals(), &ExecutableSignals::errorOccurred);
    executable.start();
    QTRY_COMPARE(held.calls, 1);
    executable.setError(error::Error()); // no error: nothing
    QCOMPARE(errors.count(), 0);
    executable.setError(error::CommandCheckCategory::error(3));
    executable.setError(error::CommandCheckCategory::error(5));
    // Code 3 is signalled; code 5 replaces it in the executable without a second signal, so a
    // listener and error() can differ.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<error::Error>().code(), 3);
    QCOMPARE(executable.error().code(), 5); // overwritten silently
    // An error alone takes the executable out of the active state, but the run is not closed until
    // finish() is handled.
    QVERIFY(!executable.isActive());
    executable.finish();
    executable.finish(); // a second request is harmless
    QTRY_VERIFY(!executable.isRunning());
    QVERIFY(!executable.isCompleted());

    // The next run starts without the error.
    executable.start();
    // Cleared by start() itself, before the posted begin.
    QVERIFY(!executable.error().isError());
    QTRY_COMPARE(held.calls, 2);
    held.completion(true);
    QTRY_VERIFY(executable.isCompleted());
    QCOMPARE(errors.count(), 1);
}

void TestExecutable::failedBodyEmitsDoneOnly()
{
    Executable executable([](const Executable::Completion &c, Executable *) { c(false); });
    SignalRecorder recorder;
    watchAll(recorder, executable);
    executable.start();
    QTRY_COMPARE(recorder.events(), QStringList({"started", "done"}));
    QVERIFY(executable.error().isError());
    // A body that fails without naming an error gets a generic one. Its code is 0, so tests for
    // failure must use isError() and not compare the code with zero.
    QCOMPARE(executable.error().categoryId(), error::GenericCategory::categoryId);
    QCOMPARE(executable.error().code(), 0);
    QVERIFY(!executable.isAborted());
}

void TestExecutable::deletingFromDoneIsSafe()
{
    auto *executable = new Executable([](const Executable::Completion &c, Executable *) { c(true); });
    QPointer<ExecutableSignals> signalsObject = executable->executableSignals();
    // The delete happens while done is being sent, with doneSuccessfully still to come after a
    // good run. Code that follows the done signal may not touch the executable unless it knows
    // that it still exists.
    QObject::connect(executable->executableSignals(), &ExecutableSignals::done, [executable]() { delete executable; });
    executable->start();
    QTRY_VERIFY(signalsObject.isNull());
}

void TestExecutable::contextOwnership()
{
    // A raw context nobody owns becomes owned by the run and dies with it.
    HeldBody held;
    Executable executable(held.body());
    auto *raw = new TracedContext;
    // Turns null when the context is deleted, so the test can follow the object without owning it.
    QPointer<ExecutionContext> guard = raw;
    ExecutionContext *seen = nullptr;
    QObject::connect(executable.executableSignals(), &ExecutableSignals::started,
                     [&seen](ExecutionContext *c) { seen = c; });
    executable.start(raw);
    QTRY_COMPARE(seen, static_cast<ExecutionContext *>(raw));
    held.completion(true);
    QTRY_VERIFY(guard.isNull());

    // A context with an owner is shared, and outlives the run while the owner holds it.
    QSharedPointer<ExecutionContext> owned(new TracedContext);
    executable.start(owned.data());
    QTRY_COMPARE(held.calls, 2);
    // Asked for during the run, toShared() leads to the same object the test owns.
    QCOMPARE(owned->toShared().data(), owned.data());
    held.completion(true);
    QTRY_VERIFY(!executable.isRunning());
    QPointer<ExecutionContext> ownedGuard = owned.data();
    QVERIFY(!ownedGuard.isNull());
    owned.reset();
    // Null right after the owner lets go, which shows that the ended run kept no reference.
    QVERIFY(ownedGuard.isNull());
}

void TestExecutable::factoryMakesContext()
{
    HeldBody held;
    Executable executable(held.body());
    ExecutionContext *seen = nullptr;
    QObject::connect(executable.executableSignals(), &ExecutableSignals::started,
                     [&seen](ExecutionContext *c) { seen = c; });
    executable.start();
    QTRY_VERIFY(seen);
    QVERIFY(!qobject_cast<TracedContext *>(seen)); // the plain context by default
    held.completion(true);
    QTRY_VERIFY(!executable.isRunning());

    // Registered under ExecutionContext, the type start() asks for. The creator also returns that
    // base type, as its exact signature counts: a creator taking an int is refused in the test
    // below.
    executable.factory().registerCreator<ExecutionContext>(
        std::function<ExecutionContext *()>([]() -> ExecutionContext * { return new TracedContext; }));
    // Cleared first, because the old pointer would satisfy the wait at once although its context
    // is gone.
    seen = nullptr;
    executable.start();
    QTRY_VERIFY(seen);
    QVERIFY(qobject_cast<TracedContext *>(seen));
    held.completion(true);
    QTRY_VERIFY(!executable.isRunning());
}

void TestExecutable::brokenFactoryLeavesExecutableUnchanged_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("creator of another type") << 0;
    QTest::newRow("empty creator") << 1;
}

void TestExecutable::brokenFactoryLeavesExecutableUnchanged()
{
    QFETCH(int, kind);
    HeldBody held;
    Executable executable(held.body());
    if (kind == 0) {
        // The creator expects an int while start() asks for one without arguments, so the stored
        // function has the wrong type and the cast throws.
        executable.factory().registerCreator<ExecutionContext, int>(
            std::function<ExecutionContext *(int)>([](int) -> ExecutionContext * { return new ExecutionContext; }));
        QVERIFY_EXCEPTION_THROWN(executable.start(), std::bad_any_cast);
    } else {
        // Here the type fits and the cast works; it is the call of the empty function that throws.
        executable.factory().registerCreator<ExecutionContext>(std::function<ExecutionContext *()>());
        QVERIFY_EXCEPTION_THROWN(executable.start(), std::bad_function_call);
    }
    // The exception must leave before anything is stored or posted: no context is held, and the
    // drain below runs no body.
    QVERIFY(!executable.context());
    testsupport::drainPostedEvents();
    QCOMPARE(held.calls, 0);
    // A context given by the caller still works.
    executable.start(new ExecutionContext);
    // With a context supplied the factory is not needed, so its broken creator does no harm.
    QTRY_COMPARE(held.calls, 1);
}

void TestExecutable::executionTimeText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // 3725 s is 3600 + 2 * 60 + 5.
    QTest::newRow("1h 2m 5s") << qint64(3725000) << "01:02:05";
    // Part seconds are cut off, not rounded up.
    QTest::newRow("just below a second") << qint64(999) << "00:00:00";
    // 360000 s / 3600 is 100 hours: the hour field grows to three digits and does not roll over
    // into days.
    QTest::newRow("over 99 hours") << qint64(360000000) << "100:00:00";
}

void TestExecutable::executionTimeText()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    Executable executable;
    executable.setWorkTimeOffset(ms);
    // Without a run the offset is the whole elapsed time, so the text can be checked exactly.
    QCOMPARE(executable.workElapsedTime(), ms);
    QCOMPARE(executable.executionTimeText(), text);
}

void TestExecutable::offsetCountsForOneRunOnly()
{
    Executable executable([](const Executable::Completion &c, Executable *) { c(true); });
    executable.setWorkTimeOffset(3725000);
    executable.start();
    QTRY_VERIFY(executable.isCompleted());
    QVERIFY(executable.workElapsedTime() >= 3725000);
    // The upper bound allows a minute of real time and would catch an offset added twice.
    QVERIFY(executable.workElapsedTime() < 3725000 + 60000);

    executable.start();
    QTRY_VERIFY(executable.isCompleted());
    QVERIFY(executable.workElapsedTime() < 60000); // each new run starts at zero
}

void TestExecutable::workTimeTicksWhileRunning()
{
    HeldBody held;
    Executable executable(held.body());
    QCOMPARE(executable.workTime()->tickInterval(), 1000); // once a second unless set
    // Set before start(), so the run ticks at 50 ms and the test need not wait for whole seconds.
    executable.workTime()->setTickInterval(50);
    QSignalSpy ticks(executable.executableSignals(), &ExecutableSignals::workElapsedTimeChanged);
    executable.start();
    QTRY_COMPARE(held.calls, 1);
    QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 20000);
    // Two ticks of 50 ms make at least 100 ms.
    QVERIFY(executable.workElapsedTime() >= 100);
    held.completion(true);
    QTRY_VERIFY(!executable.isRunning());
    const int atEnd = ticks.count();
    const qint64 frozen = executable.workElapsedTime();
    // Three intervals, 150 ms, are long enough for a timer still running to add a tick or move the
    // time on.
    QTest::qWait(3 * executable.workTime()->tickInterval());
    QCOMPARE(ticks.count(), atEnd);
    QCOMPARE(executable.workElapsedTime(), frozen);
}

QCNC_TEST(TestExecutable)
#include "TestExecutable.moc"
