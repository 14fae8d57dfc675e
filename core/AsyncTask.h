#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <memory>

class QThread;

// The state of one background job: progress against a maximum, the cancel and
// finished flags, and a one-time estimate of its duration. The work function
// runs in a worker thread and polls isCancelled(); the GUI thread reads the
// state while it waits. Every field shared by the two threads is atomic.
class AsyncTask : public QObject
{
    Q_OBJECT
public:
    class AsyncTaskImpl;
    using WorkFunction = std::function<void(AsyncTask *)>;

    AsyncTask();
    ~AsyncTask() override;

    virtual void start() = 0;

    // Clamped to 0..maximum; the first progress after at least 100 ms of work
    // makes the duration estimate.
    void setProgress(int value);
    int progress() const;
    int maximum() const;
    void setMaximum(int maximum);

    void cancel();
    bool isCancelled() const;
    // Set when the work function has returned, normally or early.
    bool isFinished() const;

    // Milliseconds; 0 until estimated.
    qint64 estimatedTime() const;

    // The exception that escaped the work function, or null. Read it only
    // after isFinished().
    std::exception_ptr error() const;

    // elapsed × (maximum ÷ progress) with an integer ratio; 0 (no estimate yet)
    // for no progress or less than 100 ms of work.
    static qint64 estimateDuration(qint64 elapsedMs, int maximum, int progress);

signals:
    void timeEstimated();

protected:
    AsyncTaskImpl *impl() const { return m_impl.get(); }

private:
    std::unique_ptr<AsyncTaskImpl> m_impl;
};

// An AsyncTask whose work runs in a thread of its own; the thread ends as soon
// as the work returns.
class ThreadTask : public AsyncTask
{
    Q_OBJECT
public:
    ThreadTask();
    explicit ThreadTask(int maximum);
    // Cancels the work and waits for it without limit.
    ~ThreadTask() override;

    // The work must have been set: use the form that takes it.
    void start() override;
    void start(WorkFunction work);
    // Waits for the thread without limit.
    void wait();

private:
    QThread *m_thread;
};

// Thrown to the waiting caller when a job was cancelled.
class CancelException : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation was cancelled"; }
};
