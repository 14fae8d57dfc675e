#pragma once

#include <QObject>

#include <atomic>
#include <exception>
#include <functional>

// Thrown out of a wait for a background job that was cancelled.
class CancelException : public std::exception
{
public:
    const char *what() const noexcept override { return "Operation was cancelled"; }
};

// The state of one background job: its progress and a cancel flag that the
// work function polls.
// Placeholder until background jobs are built: it has the flags and the
// progress, no duration estimate and no progress dialog.
class AsyncTask : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void(AsyncTask *)>;

    explicit AsyncTask(int maximum = 100) : m_maximum(maximum) {}

    virtual void start() = 0;

    // Called from the worker thread; clamped to 0..maximum.
    void setProgress(int value)
    {
        const int max = m_maximum.load(std::memory_order_relaxed);
        m_progress.store(value < 0 ? 0 : (value > max ? max : value), std::memory_order_relaxed);
    }
    int progress() const { return m_progress.load(std::memory_order_relaxed); }
    void setMaximum(int maximum) { m_maximum.store(maximum, std::memory_order_relaxed); }
    int maximum() const { return m_maximum.load(std::memory_order_relaxed); }

    // Only raises the flag; the work function decides when to stop.
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }

protected:
    void setWork(Work work) { m_work = std::move(work); }
    void runWork()
    {
        if (m_work)
            m_work(this);
        m_finished.store(true, std::memory_order_release);
    }

private:
    Work m_work;
    std::atomic<int> m_maximum;
    std::atomic<int> m_progress{0};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
};
