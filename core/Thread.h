#pragma once

#include <QThread>

#include <functional>

// A thread of the program: everything it runs, from its first call to its
// finishing steps, has a signal stack of its own (installSignalStack), so
// that an overflow of the thread's stack is reported by the crash report
// like a failure of the GUI thread. The program starts its threads as
// Thread objects: the logger's thread, the worker of every background job.
//
// Made with a function, the thread runs it and ends (QThread::create);
// otherwise it runs an event loop like a plain QThread.
//
// Everything the thread did, its deferred deletions included, happens
// before what its joiner does after join() or the destructor, also for a
// race detector, which does not see the toolkit's own join.
class Thread : public QThread
{
    Q_OBJECT
public:
    explicit Thread(QObject *parent = nullptr);
    explicit Thread(std::function<void()> body, QObject *parent = nullptr);
    ~Thread() override;

    // Waits for the thread's end without limit.
    void join();

protected:
    void run() override;

private:
    std::function<void()> m_body;
};

// Runs work(k) for every k in 0 .. count - 1 on the calling thread and on up
// to threads - 1 Thread objects beside it, each taking the next k not yet
// taken; returns when every k is done. For work on hundreds of megabytes
// that one thread would take a good part of a second over: cut it into a few
// times more pieces than threads, so that a slow thread holds up the end by
// one piece only. Where the system gives no thread (no memory for a stack),
// the caller runs the pieces itself. The work must not throw.
void parallelFor(int count, int threads, const std::function<void(int)> &work);
