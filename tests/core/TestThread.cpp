#include "core/AsyncTask.h"
#include "core/SignalStack.h"
#include "core/Thread.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <atomic>
#include <csignal>
#include <mutex>
#include <map>
#include <vector>
#include <thread>

namespace {

// What the code saw of its thread's signal stack.
struct StackSeen
{
    bool present = false;
    unsigned long size = 0;
    std::thread::id thread;

    void look()
    {
        present = hasSignalStack(&size);
        thread = std::this_thread::get_id();
    }
};

} // namespace

// Every thread the program starts runs with a signal stack of its own, so
// that an overflow of its stack can still be reported: the code it runs sees
// one however it is given to the thread.
class TestThread : public QObject
{
    Q_OBJECT
private slots:
    void codeOfTheProgramsThreadsHasASignalStack_data();
    void codeOfTheProgramsThreadsHasASignalStack();
    void aSignalStackAlreadyThereIsKept();
    void parallelForRunsEveryPieceOnce_data();
    void parallelForRunsEveryPieceOnce();
};

void TestThread::codeOfTheProgramsThreadsHasASignalStack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("function of a thread") << "function";
    QTest::newRow("call on a thread's event loop") << "event loop";
    QTest::newRow("slot of started") << "started";
    QTest::newRow("work of a background job") << "job";
}

void TestThread::codeOfTheProgramsThreadsHasASignalStack()
{
    QFETCH(QString, how);
    StackSeen seen;
    if (how == QLatin1String("function")) {
        Thread thread([&seen]() { seen.look(); });
        thread.start();
        QVERIFY(thread.wait(10000));
    } else if (how == QLatin1String("event loop")) {
        Thread thread;
        // Deleted here once the thread has ended.
        QObject worker;
        worker.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(&worker, [&seen]() { seen.look(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        QVERIFY(thread.wait(10000));
    } else if (how == QLatin1String("started")) {
        Thread thread;
        connect(&thread, &QThread::started, &thread, [&seen, &thread]() {
            seen.look();
            thread.quit();
        }, Qt::DirectConnection);
        thread.start();
        QVERIFY(thread.wait(10000));
    } else {
        ThreadTask job;
        job.start([&seen](AsyncTask *) { seen.look(); });
        job.wait();
    }
    QVERIFY(seen.thread != std::this_thread::get_id());
    QVERIFY(seen.present);
    QVERIFY2(seen.size >= 64 * 1024, qPrintable(QString::number(seen.size)));
}

void TestThread::aSignalStackAlreadyThereIsKept()
{
    // A thread the program did not start through Thread, given a small
    // stack of its own before it asks.
    static char own[32 * 1024];
    bool kept = false;
    std::thread plain([&kept]() {
        stack_t stack{};
        stack.ss_sp = own;
        stack.ss_size = sizeof(own);
        if (::sigaltstack(&stack, nullptr) != 0)
            return;
        unsigned long size = 0;
        kept = installSignalStack() && hasSignalStack(&size) && size == sizeof(own);
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        ::sigaltstack(&disable, nullptr);
    });
    plain.join();
    QVERIFY(kept);
}

void TestThread::parallelForRunsEveryPieceOnce_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("threads");
    QTest::newRow("more pieces than threads") << 500 << 4;
    QTest::newRow("more threads than pieces") << 3 << 8;
    QTest::newRow("the caller alone") << 20 << 1;
    QTest::newRow("no piece") << 0 << 4;
}

// Pieces run once each, by the caller and its helper threads (which have
// signal stacks like every thread of the program), all done on return.
void TestThread::parallelForRunsEveryPieceOnce()
{
    QFETCH(int, pieces);
    QFETCH(int, threads);
    std::vector<std::atomic<int>> runs(std::size_t(pieces) + 1);
    std::mutex mutex;
    std::map<std::thread::id, bool> withStack;
    parallelFor(pieces, threads, [&](int k) {
        runs[std::size_t(k)].fetch_add(1);
        StackSeen stack;
        stack.look();
        const std::lock_guard<std::mutex> lock(mutex);
        withStack[stack.thread] = stack.present;
    });
    for (int k = 0; k < pieces; ++k)
        QCOMPARE(runs[std::size_t(k)].load(), 1);
    QCOMPARE(runs[std::size_t(pieces)].load(), 0);
    QVERIFY(int(withStack.size()) <= std::max(1, std::min(pieces, threads)));
    if (pieces > 0 && threads == 1)
        QVERIFY(withStack.count(std::this_thread::get_id()) == 1);
    // The caller's stack is the test's own; its helpers have their own.
    for (const auto &seen : withStack)
        QVERIFY(seen.first == std::this_thread::get_id() || seen.second);
}

QCNC_TEST(TestThread)
#include "TestThread.moc"
