#include "core/AsyncTask.h"
#include "core/SignalStack.h"
#include "core/Thread.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <csignal>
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

QCNC_TEST(TestThread)
#include "TestThread.moc"
