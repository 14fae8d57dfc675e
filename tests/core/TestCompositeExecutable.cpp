/*
 * Drives a CompositeExecutable, which runs its child steps one after another and reports to the
 * outside as a single executable. Starts and ends travel through posted events, so the tests
 * alternate between a call, some event processing and a look at what was recorded. One
 * SignalRecorder gathers both the names noted by step bodies and the signals, which makes their
 * relative order testable. Each test builds its own composite, and a recorder is declared before
 * it because the step bodies hold a reference to the recorder.
 */
#include "core/CompositeExecutable.h"
#include "tests/support/EventDrain.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using testsupport::SignalRecorder;

namespace {

// The name prefix lets a composite and its child be watched by the same recorder without mixing up
// their signals.
void watchAll(SignalRecorder &recorder, Executable &executable, const QString &name)
{
    ExecutableSignals *s = executable.executableSignals();
    recorder.watch(s, &ExecutableSignals::started, name + QStringLiteral(":started"));
    recorder.watch(s, &ExecutableSignals::done, name + QStringLiteral(":done"));
    recorder.watch(s, &ExecutableSignals::doneSuccessfully, name + QStringLiteral(":ok"));
    recorder.watch(s, &ExecutableSignals::errorOccurred, name + QStringLiteral(":error"));
}

// A step that notes its name in the recorder and completes at once with the given result.
Executable::Body noting(SignalRecorder &recorder, const QString &name, bool ok = true)
{
    // Name and result are copied into the body, but the recorder is held by reference and has to
    // outlive the step.
    return [&recorder, name, ok](const Executable::Completion &c, Executable *) {
        recorder.note(name);
        c(ok);
    };
}

} // namespace

class TestCompositeExecutable : public QObject
{
    Q_OBJECT
private slots:
    void stepsRunInOrderOnLaterTurns();
    void childrenShareTheContext();
    void allDisabledEndsSuccessfully();
    void startStep_data();
    void startStep();
    void failedStepEndsWithItsError();
    void abortWhileChildPendingEndsAtOnce();
    void abortRunningChildAbortsSequence();
    void abortedChildAbortsComposite();
    void callerOwnedChildDeletedBetweenRuns();
    void ownership();
    void requeueAllRunsSequenceAgain();
    void runningChildDestroyedFailsSequence();
    void workTimeSumsSteps();
    void runsAgain();
};

void TestCompositeExecutable::stepsRunInOrderOnLaterTurns()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    composite.addStep(noting(recorder, "a"));
    composite.addStep(noting(recorder, "c"));
    // Inserted at index 1, between the two steps already there, so the run order is a, b, c and
    // not the order of the calls.
    composite.addStep(noting(recorder, "b"), 1);
    watchAll(recorder, composite, "composite");

    composite.start();
    // start() only posts the begin; no signal is sent before events are processed.
    QVERIFY(recorder.events().isEmpty());
    QCoreApplication::processEvents();
    // The composite's begin runs the first step's start request only.
    QCOMPARE(recorder.events(), QStringList({"composite:started"}));
    QTRY_COMPARE(recorder.events(),
                 QStringList({"composite:started", "a", "b", "c", "composite:done", "composite:ok"}));
}

void TestCompositeExecutable::childrenShareTheContext()
{
    CompositeExecutable composite;
    QList<ExecutionContext *> seen;
    for (int i = 0; i < 2; ++i)
        composite.addStep([&seen](const Executable::Completion &c, Executable *self) {
            // self is the step that runs the body, so this reads the context as the step holds it,
            // not the composite's.
            seen << self->context();
            c(true);
        });
    auto *context = new ExecutionContext;
    QPointer<ExecutionContext> guard = context;
    composite.start(context);
    QTRY_VERIFY(composite.isCompleted());
    // Both steps see the very object passed to start(), not one made for each of them.
    QCOMPARE(seen, QList<ExecutionContext *>({context, context}));
    QVERIFY(guard.isNull()); // gone with the last run holding it
}

void TestCompositeExecutable::allDisabledEndsSuccessfully()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    for (const char *name : {"a", "b", "c"})
        composite.addStep(noting(recorder, name))->setEnabled(false);
    watchAll(recorder, composite, "composite");
    composite.start();
    // No step name is in the list: disabled steps are skipped, and a run with nothing to do still
    // ends as a success.
    QTRY_COMPARE(recorder.events(), QStringList({"composite:started", "composite:done", "composite:ok"}));
}

void TestCompositeExecutable::startStep_data()
{
    QTest::addColumn<int>("startStep");
    QTest::addColumn<QStringList>("ran");
    QTest::newRow("0") << 0 << QStringList({"a", "b", "c"});
    QTest::newRow("2") << 2 << QStringList({"c"});
    // Index 5 lies past the last step at 2, so no step runs; the test still waits for
    // doneSuccessfully.
    QTest::newRow("5") << 5 << QStringList();
}

void TestCompositeExecutable::startStep()
{
    QFETCH(int, startStep);
    QFETCH(QStringList, ran);
    SignalRecorder recorder;
    CompositeExecutable composite;
    for (const char *name : {"a", "b", "c"})
        composite.addStep(noting(recorder, name));
    composite.setStartStep(startStep);
    // Connected before start(), so the wait below cannot miss the signal.
    QSignalSpy ok(composite.executableSignals(), &ExecutableSignals::doneSuccessfully);
    composite.start();
    QVERIFY(ok.wait(5000));
    QCOMPARE(recorder.events(), ran);

    // The start step applies to one run only.
    recorder.clear();
    composite.start();
    QVERIFY(ok.wait(5000));
    QCOMPARE(recorder.events(), QStringList({"a", "b", "c"}));
}

void TestCompositeExecutable::failedStepEndsWithItsError()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    composite.addStep(noting(recorder, "a"));
    composite.addStep([&recorder](const Executable::Completion &c, Executable *self) {
        recorder.note("b");
        // Set before the completion is called. A bare c(false) would leave a generic error with
        // code 0, and the test needs to tell 7 from that.
        self->setError(error::CommandCheckCategory::error(7));
        c(false);
    });
    composite.addStep(noting(recorder, "c"));
    QSignalSpy errors(composite.executableSignals(), &ExecutableSignals::errorOccurred);
    watchAll(recorder, composite, "composite");
    composite.start();
    QTRY_VERIFY(recorder.events().contains("composite:done"));
    // The list is compared only after leftover events have run, so a step c started by mistake
    // would show up here.
    testsupport::drainPostedEvents();
    QCOMPARE(recorder.events(), QStringList({"composite:started", "a", "b", "composite:error", "composite:done"}));
    // The step and the composite both have the error, but the composite signals it a single time.
    QCOMPARE(errors.count(), 1);
    // The failing completion keeps the step's detailed error, and the composite passes it on.
    QCOMPARE(errors.at(0).at(0).value<error::Error>().code(), 7);
    QCOMPARE(composite.error().categoryId(), error::CommandCheckCategory::categoryId);
    QCOMPARE(composite.error().code(), 7);
    QVERIFY(!composite.isAborted());
}

void TestCompositeExecutable::abortWhileChildPendingEndsAtOnce()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    composite.addStep(noting(recorder, "a"));
    watchAll(recorder, composite, "composite");
    // Watching the step under its own name makes a start that slips through visible as
    // "a:started".
    watchAll(recorder, *composite.children().first(), "a");
    composite.start();
    // Run the composite's begin only: the step's begin is queued behind it.
    QCoreApplication::processEvents();
    QCOMPARE(recorder.events(), QStringList({"composite:started"}));
    // The step is already the current one while its begin is still queued, which is the state the
    // abort has to handle.
    QVERIFY(composite.currentStep());
    QVERIFY(!composite.currentStep()->isRunning());
    composite.abort(false);
    QTRY_VERIFY(recorder.events().contains("composite:done"));
    testsupport::drainPostedEvents();
    // The step that never began stays silent, while the composite, which had sent started, still
    // sends done.
    QCOMPARE(recorder.events(), QStringList({"composite:started", "composite:done"}));
    QVERIFY(composite.isAborted());
    QVERIFY(composite.children().first()->isAborted());
}

void TestCompositeExecutable::abortRunningChildAbortsSequence()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    Executable::Completion held;
    // The body parks its completion and returns, so the step stays in progress until the abort
    // ends it.
    composite.addStep([&held](const Executable::Completion &c, Executable *) { held = c; });
    composite.addStep(noting(recorder, "b"));
    watchAll(recorder, composite, "composite");
    composite.start();
    // A filled completion proves that the first step's body has run, so the abort meets a running
    // child.
    QTRY_VERIFY(held);
    composite.abort(true);
    QTRY_VERIFY(recorder.events().contains("composite:done"));
    testsupport::drainPostedEvents();
    // Ending the first step by abort must not be taken as a reason to move on to the next one.
    QVERIFY(!recorder.events().contains("b"));
    QVERIFY(!recorder.events().contains("composite:ok"));
    QVERIFY(composite.isAborted());
    QVERIFY(composite.children().first()->isAborted());
}

void TestCompositeExecutable::abortedChildAbortsComposite()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    // The body never calls its completion. Its own abort ends the step, and the composite has to
    // take over that outcome instead of waiting or continuing.
    composite.addStep([](const Executable::Completion &, Executable *self) { self->abort(false); });
    composite.addStep(noting(recorder, "b"));
    watchAll(recorder, composite, "composite");
    composite.start();
    QTRY_VERIFY(recorder.events().contains("composite:done"));
    testsupport::drainPostedEvents();
    QVERIFY(composite.isAborted());
    QVERIFY(!recorder.events().contains("b"));
    QVERIFY(!recorder.events().contains("composite:ok"));
}

void TestCompositeExecutable::callerOwnedChildDeletedBetweenRuns()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    auto *mine = new Executable(noting(recorder, "mine"));
    composite.addStep(noting(recorder, "a"));
    // addExecutable() leaves the step with the caller, so this test deletes it, unlike steps made
    // by addStep().
    composite.addExecutable(mine);
    QSignalSpy ok(composite.executableSignals(), &ExecutableSignals::doneSuccessfully);
    composite.start();
    QVERIFY(ok.wait(5000));
    QCOMPARE(recorder.events(), QStringList({"a", "mine"}));

    delete mine;
    // The composite drops a deleted child from its list by itself, 2 to 1; a stale pointer would
    // be used in the next run.
    QCOMPARE(composite.children().size(), 1);
    recorder.clear();
    composite.start();
    QVERIFY(ok.wait(5000));
    QCOMPARE(recorder.events(), QStringList({"a"}));
}

void TestCompositeExecutable::ownership()
{
    auto *mine = new Executable;
    auto *adopted = new Executable;
    // The signals objects serve as life markers: each goes with its executable, and the QPointer
    // then turns null.
    QPointer<ExecutableSignals> mineSignals = mine->executableSignals();
    QPointer<ExecutableSignals> adoptedSignals = adopted->executableSignals();
    QPointer<ExecutableSignals> stepSignals;
    {
        CompositeExecutable composite;
        composite.addExecutable(mine);
        // An adopted step passes to the composite, so from here on the test must not delete it.
        composite.adoptExecutable(adopted);
        stepSignals = composite.addStep([](const Executable::Completion &c, Executable *) { c(true); })
                          ->executableSignals();
        composite.removeExecutable(adopted);
        QVERIFY(adoptedSignals.isNull()); // removing an owned step deletes it
        // Three steps were added and one removed, which leaves the caller's and the one from
        // addStep().
        QCOMPARE(composite.children().size(), 2);
    }
    QVERIFY(stepSignals.isNull());
    QVERIFY(!mineSignals.isNull()); // the caller's step survives the composite
    delete mine;
}

void TestCompositeExecutable::requeueAllRunsSequenceAgain()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    composite.addStep(noting(recorder, "a"));
    // Lets the requeue happen once. Without the flag each pass would ask for another and the run
    // would never end.
    bool requeued = false;
    composite.addStep([&recorder, &composite, &requeued](const Executable::Completion &c, Executable *) {
        recorder.note("b");
        if (!requeued) {
            requeued = true;
            // Asked for from inside the running step, which still has to call its completion below
            // before the sequence can start over.
            composite.requeueAll();
        }
        c(true);
    });
    QSignalSpy ok(composite.executableSignals(), &ExecutableSignals::doneSuccessfully);
    composite.start();
    QVERIFY(ok.wait(5000));
    QCOMPARE(recorder.events(), QStringList({"a", "b", "a", "b"}));
    // Both passes belong to one run, so success is reported once, after the second.
    QCOMPARE(ok.count(), 1);
}

void TestCompositeExecutable::runningChildDestroyedFailsSequence()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    // This body drops its completion, so the step remains running until it is deleted.
    auto *mine = new Executable([](const Executable::Completion &, Executable *) {});
    composite.addExecutable(mine);
    composite.addStep(noting(recorder, "b"));
    watchAll(recorder, composite, "composite");
    composite.start();
    QTRY_VERIFY(mine->isRunning());
    // Deleted in mid-run, the step can no longer report an end. The composite has to notice the
    // loss itself, or done would never come.
    delete mine;
    QTRY_VERIFY(recorder.events().contains("composite:done"));
    testsupport::drainPostedEvents();
    QVERIFY(!recorder.events().contains("b"));
    QVERIFY(!recorder.events().contains("composite:ok"));
    // The loss of a step counts as a failure, and it stops the sequence before b.
    QVERIFY(composite.error().isError());
}

void TestCompositeExecutable::workTimeSumsSteps()
{
    CompositeExecutable composite;
    Executable *a = composite.addStep([](const Executable::Completion &c, Executable *) { c(true); });
    Executable *b = composite.addStep([](const Executable::Completion &c, Executable *) { c(true); });
    // The offsets stand in for long steps: 5000 + 7000 = 12000 ms without any real waiting.
    a->setWorkTimeOffset(5000);
    b->setWorkTimeOffset(7000);
    composite.start();
    QTRY_VERIFY(composite.isCompleted());
    QVERIFY(composite.workElapsedTime() >= 12000);
    // The extra minute leaves room for a slow machine.
    QVERIFY(composite.workElapsedTime() < 12000 + 60000);
    // Seven characters leave out the last digit, so any time from 10 to 19 seconds matches; 12 s
    // reads 00:00:12.
    QCOMPARE(composite.executionTimeText().left(7), QStringLiteral("00:00:1"));

    // The next run starts from zero: the steps' offsets were used up.
    composite.start();
    QTRY_VERIFY(composite.isCompleted());
    // An offset still in force would show here, as even the smaller one alone reaches 5000.
    QVERIFY(composite.workElapsedTime() < 5000);
}

void TestCompositeExecutable::runsAgain()
{
    SignalRecorder recorder;
    CompositeExecutable composite;
    composite.addStep(noting(recorder, "a"));
    QSignalSpy ok(composite.executableSignals(), &ExecutableSignals::doneSuccessfully);
    for (int i = 0; i < 3; ++i) {
        composite.start();
        // Each run has to end before the next start(), because a start during an active run is
        // ignored.
        QVERIFY(ok.wait(5000));
    }
    QCOMPARE(recorder.events(), QStringList({"a", "a", "a"}));
}

QCNC_TEST(TestCompositeExecutable)
#include "TestCompositeExecutable.moc"
