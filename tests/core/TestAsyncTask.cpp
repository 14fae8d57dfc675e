/*
 * Runs jobs on worker threads and checks what the waiting thread sees of them: progress, time
 * estimate, cancellation and escaped exceptions. A ThreadTask gets its work through start(), and
 * the work reports back through the AsyncTask pointer handed to it. The test then waits with
 * wait() or with TaskProgressDialog::exec(), which also rethrows a failure or turns a cancel into
 * CancelException. A TaskGroup joins several tasks and is waited for in the same way. Work
 * functions often capture test locals by reference, so a task has to end before those locals go;
 * flags shared between threads are atomics.
 */
#include "core/AsyncTask.h"
#include "core/TaskProgressDialog.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <stdexcept>

// The job side and the waiting side without any toolkit: no user interface is
// registered, so exec() waits without a dialog.
class TestAsyncTask : public QObject
{
    Q_OBJECT
private slots:
    void estimateDuration_data();
    void estimateDuration();
    void progressIsClamped_data();
    void progressIsClamped();
    void estimateIsMadeOnceAfterHundredMs();
    void noEstimateWithoutProgress();
    void destroyingRunningTaskCancelsAndWaits();
    void execWithoutInterfaceWaitsForLongJob();
    void cancelDuringExecThrowsAfterWorkerReturns();
    void escapedExceptionReachesCaller_data();
    void escapedExceptionReachesCaller();
    void startWithoutWorkDoesNotHang();
    void groupSumsProgressAndEndsWithLastMember();
    void groupEndsEveryMember_data();
    void groupEndsEveryMember();
    void memberJoiningCancelledGroupIsCancelled();
    void deletedMemberCountsAsFinished();
};

namespace {
// Work that runs until its job is cancelled, reporting a fixed progress.
AsyncTask::WorkFunction untilCancelled(int progress)
{
    // The progress is captured by value because the work runs long after this function has
    // returned. Nothing but a cancel ends the loop, so a test has to cancel or destroy the task.
    return [progress](AsyncTask *t) {
        t->setProgress(progress);
        while (!t->isCancelled())
            QThread::msleep(2);
    };
}
} // namespace

void TestAsyncTask::estimateDuration_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("progress");
    QTest::addColumn<qint64>("estimate");
    // The ratio is an integer division done first: 100 / 3 is 33, and 150 * 33 is 4950, not 5000.
    QTest::newRow("150 ms at 3 of 100") << qint64(150) << 100 << 3 << qint64(4950);
    // 1000 / 700 truncates to 1, so the estimate equals the elapsed 120 ms.
    QTest::newRow("integer ratio 1000/700") << qint64(120) << 1000 << 700 << qint64(120);
    // Zero stands for "no estimate". The limit is inclusive: 99 ms gives none, 100 ms in the next
    // row does.
    QTest::newRow("too early") << qint64(99) << 100 << 1 << qint64(0);
    QTest::newRow("exactly 100 ms") << qint64(100) << 100 << 100 << qint64(100);
    QTest::newRow("no progress") << qint64(500) << 100 << 0 << qint64(0);
    // 3000000 * 1000000 does not fit in 32 bits, so the product has to be formed as qint64.
    QTest::newRow("long job") << qint64(3000000) << 1000000 << 1 << qint64(3000000000000LL);
}

void TestAsyncTask::estimateDuration()
{
    QFETCH(qint64, elapsed);
    QFETCH(int, maximum);
    QFETCH(int, progress);
    QFETCH(qint64, estimate);
    QCOMPARE(AsyncTask::estimateDuration(elapsed, maximum, progress), estimate);
}

void TestAsyncTask::progressIsClamped_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("below zero") << 100 << -5 << 0;
    QTest::newRow("above maximum") << 100 << 150 << 100;
    QTest::newRow("inside") << 100 << 42 << 42;
    // With a maximum of 0 the range shrinks to the single value 0, so 7 is stored as 0.
    QTest::newRow("zero maximum") << 0 << 7 << 0;
}

void TestAsyncTask::progressIsClamped()
{
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(int, stored);
    ThreadTask task(maximum);
    QCOMPARE(task.maximum(), maximum);
    task.setProgress(value);
    QCOMPARE(task.progress(), stored);
    // Outside a running work there is no clock, so no estimate.
    QCOMPARE(task.estimatedTime(), qint64(0));
}

void TestAsyncTask::estimateIsMadeOnceAfterHundredMs()
{
    ThreadTask task(100);
    QSignalSpy estimated(&task, &AsyncTask::timeEstimated);
    std::atomic<qint64> elapsedAtFirst{0};
    task.start([&](AsyncTask *t) {
        QElapsedTimer clock;
        clock.start();
        t->setProgress(1); // too early for an estimate
        QThread::msleep(150);
        // Read before the report, so it is a lower bound for the time the task itself measures at
        // that report.
        elapsedAtFirst = clock.elapsed();
        t->setProgress(3);
        QThread::msleep(120);
        t->setProgress(50); // never revises the first estimate
    });
    task.wait();
    QVERIFY(task.isFinished());
    QCOMPARE(estimated.count(), 1);
    const qint64 estimate = task.estimatedTime();
    // The report of 3 gives the factor 100 / 3 = 33, so the estimate is a multiple of 33. Had the
    // later report of 50 replaced it, the factor would be 2 and the value far below 150 * 33 =
    // 4950.
    QCOMPARE(estimate % 33, qint64(0));
    QVERIFY(estimate >= 150 * 33);
    // The job's own clock started a little before the work's.
    QVERIFY(estimate / 33 >= elapsedAtFirst.load());
}

void TestAsyncTask::noEstimateWithoutProgress()
{
    ThreadTask task(100);
    task.start([](AsyncTask *t) {
        // Sleeping past the 100 ms limit leaves the missing progress as the one reason for no
        // estimate; the -3 is clamped to 0 as well.
        QThread::msleep(120);
        t->setProgress(0);
        t->setProgress(-3);
    });
    task.wait();
    QCOMPARE(task.estimatedTime(), qint64(0));
}

void TestAsyncTask::destroyingRunningTaskCancelsAndWaits()
{
    std::atomic<bool> running{false};
    std::atomic<bool> returned{false};
    auto *task = new ThreadTask();
    task->start([&](AsyncTask *t) {
        running = true;
        while (!t->isCancelled())
            QThread::msleep(5);
        // The delay after the cancel is seen tells waiting from mere cancelling: a destructor that
        // did not wait would return before the flag is set.
        QThread::msleep(100);
        returned = true;
    });
    // The delete must meet work that has really begun, not a task still starting up.
    QTRY_VERIFY(running.load());
    delete task;
    QVERIFY(returned.load());
}

void TestAsyncTask::execWithoutInterfaceWaitsForLongJob()
{
    ThreadTask task(100);
    task.start([](AsyncTask *t) {
        // The loop sleeps at least 1200 ms in all. With exact sleeps the eighth report comes at 96
        // ms, too early; the ninth comes at 108 ms and gives 108 * (100 / 9) = 1188 ms.
        for (int i = 1; i <= 100; ++i) {
            QThread::msleep(12);
            t->setProgress(i);
        }
    });
    QObject owner;
    TaskProgressDialog dialog(&owner);
    dialog.exec(&task, QStringLiteral("Estimating job time..."));
    QVERIFY(task.isFinished());
    QCOMPARE(task.progress(), 100);
    // The estimate alone is long enough to call for a dialog, so the next check shows that the
    // missing interface kept it away.
    QVERIFY(task.estimatedTime() >= TaskProgressDialog::kShowDialogAfterMs);
    QVERIFY(!dialog.wasShown());
}

void TestAsyncTask::cancelDuringExecThrowsAfterWorkerReturns()
{
    std::atomic<bool> returned{false};
    ThreadTask task;
    task.start([&](AsyncTask *t) {
        while (!t->isCancelled())
            QThread::msleep(5);
        QThread::msleep(100);
        returned = true;
    });
    // The timer belongs to this thread, so it fires only if exec() processes events while it
    // waits.
    QTimer::singleShot(100, [&]() { task.cancel(); });
    QObject owner;
    TaskProgressDialog dialog(&owner);
    QVERIFY_EXCEPTION_THROWN(dialog.exec(&task, QString()), CancelException);
    QVERIFY(returned.load());
}

void TestAsyncTask::escapedExceptionReachesCaller_data()
{
    QTest::addColumn<bool>("cancelFirst");
    QTest::newRow("error") << false;
    QTest::newRow("error after cancel is a cancel") << true;
}

void TestAsyncTask::escapedExceptionReachesCaller()
{
    QFETCH(bool, cancelFirst);
    ThreadTask task;
    // The cancel comes before start(), yet the work still runs and throws: task.error() is set in
    // both rows.
    if (cancelFirst)
        task.cancel();
    task.start([](AsyncTask *) { throw std::runtime_error("bad line 12"); });
    QObject owner;
    TaskProgressDialog dialog(&owner);
    QString error;
    bool cancelled = false;
    try {
        dialog.exec(&task, QString());
    } catch (const CancelException &) {
        // Caught ahead of runtime_error, so a cancel cannot end up in the wrong handler whatever
        // its base class is.
        cancelled = true;
    } catch (const std::runtime_error &e) {
        error = QString::fromLatin1(e.what());
    }
    QVERIFY(task.isFinished());
    QVERIFY(task.error());
    QCOMPARE(cancelled, cancelFirst);
    QCOMPARE(error, cancelFirst ? QString() : QStringLiteral("bad line 12"));
}

void TestAsyncTask::startWithoutWorkDoesNotHang()
{
    ThreadTask task;
    // With no work given the task must still reach its finished state, or exec() would wait
    // forever.
    task.start();
    QObject owner;
    TaskProgressDialog dialog(&owner);
    dialog.exec(&task, QString());
    QVERIFY(task.isFinished());
}

void TestAsyncTask::groupSumsProgressAndEndsWithLastMember()
{
    std::atomic<bool> release{false};
    ThreadTask quick(10);
    ThreadTask slow(30);
    TaskGroup group;
    group.add(&quick);
    group.add(&slow);
    group.add(&quick); // once only
    QCOMPARE(group.members().size(), 2);
    // 10 + 30; a second entry for the same task would make it 50.
    QCOMPARE(group.maximum(), 40);
    quick.start([](AsyncTask *t) { t->setProgress(10); });
    slow.start([&](AsyncTask *t) {
        t->setProgress(5);
        while (!release.load())
            QThread::msleep(2);
    });
    quick.wait();
    // 10 from the finished member plus 5 from the running one. The slow report comes from another
    // thread, hence the retry.
    QTRY_COMPARE(group.progress(), 15);
    QVERIFY(!group.isFinished());
    // Has to come before exec(), which blocks this thread until the slow member ends.
    release = true;
    QObject owner;
    TaskProgressDialog dialog(&owner);
    dialog.exec(&group, QString());
    QVERIFY(group.isFinished());
    QVERIFY(!quick.isCancelled());
    QVERIFY(!slow.isCancelled());
    QVERIFY(!group.error());
}

// However a member ends the wait, every member has stopped when exec()
// returns, and the caller learns why: the operator's cancel, or the failure
// of one member (not the cancellation it caused in the others).
void TestAsyncTask::groupEndsEveryMember_data()
{
    QTest::addColumn<bool>("cancelGroup");
    QTest::addColumn<int>("failing");
    // No index equals -1, so all three members run until they are cancelled.
    QTest::newRow("cancel of the wait") << true << -1;
    QTest::newRow("first member fails") << false << 0;
    // Failing in the last place checks that a wait which looks at members in order does not hang
    // on the first two, which end only by cancellation.
    QTest::newRow("last member fails") << false << 2;
}

void TestAsyncTask::groupEndsEveryMember()
{
    QFETCH(bool, cancelGroup);
    QFETCH(int, failing);
    ThreadTask tasks[3];
    TaskGroup group;
    for (int i = 0; i < 3; ++i) {
        group.add(&tasks[i]);
        if (i == failing)
            tasks[i].start([](AsyncTask *) { throw std::runtime_error("stage failed"); });
        else
            tasks[i].start(untilCancelled(1));
    }
    // Queued with no delay, the cancel runs once exec() processes events, so it hits a wait
    // already in progress.
    if (cancelGroup)
        QTimer::singleShot(0, [&]() { group.cancel(); });
    QObject owner;
    TaskProgressDialog dialog(&owner);
    QString error;
    bool cancelled = false;
    try {
        dialog.exec(&group, QString());
    } catch (const CancelException &) {
        cancelled = true;
    } catch (const std::runtime_error &e) {
        error = QString::fromLatin1(e.what());
    }
    QCOMPARE(cancelled, cancelGroup);
    QCOMPARE(error, cancelGroup ? QString() : QStringLiteral("stage failed"));
    // A member's failure cancels the other members but does not mark the group itself as
    // cancelled.
    QCOMPARE(group.isCancelled(), cancelGroup);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(tasks[i].isFinished());
        if (i != failing)
            QVERIFY(tasks[i].isCancelled());
    }
}

void TestAsyncTask::memberJoiningCancelledGroupIsCancelled()
{
    TaskGroup group;
    group.cancel();
    ThreadTask late;
    // The group was cancelled while empty, so add() has to pass the cancel on to the newcomer.
    group.add(&late);
    QVERIFY(late.isCancelled());
}

void TestAsyncTask::deletedMemberCountsAsFinished()
{
    TaskGroup group;
    {
        // The inner scope destroys the task while the group lives on. Its destructor cancels the
        // endless work and waits for it.
        ThreadTask gone(50);
        gone.start(untilCancelled(20));
        group.add(&gone);
        QTRY_COMPARE(group.progress(), 20);
        QVERIFY(!group.isFinished());
    }
    QVERIFY(group.isFinished());
    // The deleted member's 50 no longer counts towards the total.
    QCOMPARE(group.maximum(), 0);
    // Must return without waiting, as no member is left to end it.
    group.wait();
}

QCNC_TEST(TestAsyncTask)
#include "TestAsyncTask.moc"
