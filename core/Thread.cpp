#include "core/Thread.h"

#include "core/RaceDetector.h"
#include "core/SignalStack.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

Thread::Thread(QObject *parent)
    : QThread(parent)
{
    // Before anything connected to started() runs on the new thread.
    connect(this, &QThread::started, this, []() { installSignalStack(); }, Qt::DirectConnection);
    // The thread's last own work: what it left to be deleted goes now (the
    // toolkit would delete it right after), then its joiner takes over.
    connect(
        this, &QThread::finished, this,
        [this]() {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            race::handOver(this);
        },
        Qt::DirectConnection);
}

Thread::Thread(std::function<void()> body, QObject *parent)
    : Thread(parent)
{
    m_body = std::move(body);
}

Thread::~Thread()
{
    // Joined before, as a QThread must be: what the thread did happens
    // before what goes with it now.
    race::takeOver(this);
}

void Thread::join()
{
    {
        // The toolkit's join orders the thread's end before what follows.
        race::UnwatchedScope unwatched;
        wait();
    }
    race::takeOver(this);
}

void Thread::run()
{
    if (m_body)
        m_body();
    else
        QThread::run();
}

void parallelFor(int count, int threads, const std::function<void(int)> &work)
{
    std::atomic<int> next{0};
    const auto takePieces = [&]() {
        for (int k = next.fetch_add(1, std::memory_order_relaxed); k < count;
             k = next.fetch_add(1, std::memory_order_relaxed))
            work(k);
    };
    // Counted by each helper as its last step and read after the joins: what
    // the helpers wrote is then seen by the caller for every tool (a race
    // detector does not see the toolkit's join).
    std::atomic<int> finished{0};
    std::vector<std::unique_ptr<Thread>> helpers;
    const int wanted = std::min(threads, count) - 1;
    for (int i = 0; i < wanted; ++i) {
        auto thread = std::make_unique<Thread>([&]() {
            takePieces();
            finished.fetch_add(1, std::memory_order_release);
        });
        thread->setObjectName(QStringLiteral("parallelFor"));
        thread->start();
        // A thread that could not be made never runs: the others (and the
        // caller) take its pieces.
        if (!thread->isRunning() && !thread->isFinished())
            break;
        helpers.push_back(std::move(thread));
    }
    takePieces();
    for (const auto &thread : helpers)
        thread->join();
    finished.load(std::memory_order_acquire);
}
