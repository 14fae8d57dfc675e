#pragma once

#include "core/Thread.h"

#include <QList>
#include <QObject>
#include <QPointer>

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
    virtual int progress() const;
    virtual int maximum() const;
    void setMaximum(int maximum);

    virtual void cancel();
    virtual bool isCancelled() const;
    // Set when the work function has returned, normally or early.
    virtual bool isFinished() const;
    // Waits until no thread of the job runs any more; nothing to wait for in
    // the base.
    virtual void wait() {}

    // Milliseconds; 0 until estimated.
    virtual qint64 estimatedTime() const;

    // The exception that escaped the work function, or null. Read it only
    // after isFinished().
    virtual std::exception_ptr error() const;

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
    void wait() override;

signals:
    // The thread has ended (delivered in the task's own thread).
    void ended();

private:
    Thread *m_thread;
};

// Jobs that run side by side and are waited for as one: the waiting side
// shows one progress (the sum of the members' progress against the sum of
// their maxima), and one cancel stops every member. A member that fails
// (an exception escaped its work) ends the others: the group cancels them
// the next time it is looked at, and error() then reports the member's
// exception, not a cancellation. A member may join while the group is
// waited for; one that joins a cancelled group is cancelled at once.
//
// GUI thread only: members run their work in their own threads, the group
// just reads their state. It owns no member; a member deleted before the
// group counts as finished.
class TaskGroup : public AsyncTask
{
    Q_OBJECT
public:
    TaskGroup() = default;
    ~TaskGroup() override = default;

    void add(AsyncTask *task);
    QList<AsyncTask *> members() const;

    // Members start on their own; the group has nothing to start.
    void start() override {}
    int progress() const override;
    int maximum() const override;
    // Cancels every member.
    void cancel() override;
    // The group itself was cancelled (not merely a member by a failure).
    bool isCancelled() const override;
    // Every member has ended.
    bool isFinished() const override;
    void wait() override;
    // The longest estimate of the members: they run side by side.
    qint64 estimatedTime() const override;
    // The first failure of a member, in the order they joined; kept once
    // seen, so that it outlives the member that failed.
    std::exception_ptr error() const override;

private:
    // A failed member stops the rest.
    void stopOnFailure() const;

    QList<QPointer<AsyncTask>> m_members;
    bool m_cancelled = false;
    mutable bool m_failed = false;
    mutable std::exception_ptr m_error;
};

// Thrown to the waiting caller when a job was cancelled.
class CancelException : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation was cancelled"; }
};
