#include "core/AsyncTask.h"

#include "core/Thread.h"

#include <QElapsedTimer>

#include <atomic>
#include <limits>

class AsyncTask::AsyncTaskImpl
{
public:
    explicit AsyncTaskImpl(AsyncTask *owner) : owner(owner) {}

    // The work starts the clock, runs the function and marks the job finished.
    // An exception that escapes the function would end the process from the
    // worker thread; it is kept for the waiting caller instead.
    void setWork(WorkFunction function)
    {
        work = [this, function = std::move(function)]() {
            elapsed.start();
            try {
                function(owner);
            } catch (...) {
                error = std::current_exception();
            }
            finished.store(true, std::memory_order_release);
        };
    }

    AsyncTask *owner;
    std::function<void()> work;
    std::atomic<int> maximum{100};
    std::atomic<int> progress{0};
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::atomic<qint64> estimatedTime{0};
    // Worker only: started and read by the work.
    QElapsedTimer elapsed;
    bool estimated = false;
    // Written by the worker before finished is set.
    std::exception_ptr error;
};

AsyncTask::AsyncTask()
    : QObject(nullptr)
    , m_impl(std::make_unique<AsyncTaskImpl>(this))
{
}

AsyncTask::~AsyncTask() = default;

void AsyncTask::setProgress(int value)
{
    const int max = m_impl->maximum.load();
    const int p = qBound(0, value, qMax(0, max));
    m_impl->progress.store(p);
    if (m_impl->estimated || p <= 0 || !m_impl->elapsed.isValid())
        return;
    const qint64 estimate = estimateDuration(m_impl->elapsed.elapsed(), max, p);
    if (estimate <= 0)
        return;
    m_impl->estimatedTime.store(estimate);
    m_impl->estimated = true;
    emit timeEstimated();
}

int AsyncTask::progress() const
{
    return m_impl->progress.load();
}

int AsyncTask::maximum() const
{
    return m_impl->maximum.load();
}

void AsyncTask::setMaximum(int maximum)
{
    m_impl->maximum.store(maximum);
}

void AsyncTask::cancel()
{
    m_impl->cancelled.store(true);
}

bool AsyncTask::isCancelled() const
{
    return m_impl->cancelled.load();
}

bool AsyncTask::isFinished() const
{
    return m_impl->finished.load(std::memory_order_acquire);
}

qint64 AsyncTask::estimatedTime() const
{
    return m_impl->estimatedTime.load();
}

std::exception_ptr AsyncTask::error() const
{
    return isFinished() ? m_impl->error : std::exception_ptr();
}

qint64 AsyncTask::estimateDuration(qint64 elapsedMs, int maximum, int progress)
{
    if (progress <= 0 || elapsedMs < 100)
        return 0;
    return elapsedMs * (maximum / progress);
}

ThreadTask::ThreadTask()
    : m_thread(new Thread())
{
    m_thread->setObjectName(QStringLiteral("ThreadTask"));
    connect(
        m_thread, &QThread::started, this,
        [this]() {
            if (impl()->work)
                impl()->work();
            else // nothing to run: a waiting caller must not wait forever
                impl()->finished.store(true, std::memory_order_release);
            m_thread->exit(0);
        },
        Qt::DirectConnection);
    connect(m_thread, &QThread::finished, this, &ThreadTask::ended);
}

ThreadTask::ThreadTask(int maximum)
    : ThreadTask()
{
    setMaximum(maximum);
}

ThreadTask::~ThreadTask()
{
    cancel();
    m_thread->join();
    delete m_thread;
}

void ThreadTask::start()
{
    m_thread->start(QThread::InheritPriority);
}

void ThreadTask::start(WorkFunction work)
{
    impl()->setWork(std::move(work));
    start();
}

void ThreadTask::wait()
{
    m_thread->join();
}

void TaskGroup::add(AsyncTask *task)
{
    if (!task || m_members.contains(task))
        return;
    m_members.append(task);
    if (m_cancelled || m_failed)
        task->cancel();
}

QList<AsyncTask *> TaskGroup::members() const
{
    QList<AsyncTask *> list;
    for (const QPointer<AsyncTask> &member : m_members) {
        if (member)
            list.append(member.data());
    }
    return list;
}

int TaskGroup::progress() const
{
    qint64 sum = 0;
    for (const QPointer<AsyncTask> &member : m_members) {
        if (member)
            sum += member->progress();
    }
    return int(qMin<qint64>(sum, std::numeric_limits<int>::max()));
}

int TaskGroup::maximum() const
{
    qint64 sum = 0;
    for (const QPointer<AsyncTask> &member : m_members) {
        if (member)
            sum += qMax(0, member->maximum());
    }
    return int(qMin<qint64>(sum, std::numeric_limits<int>::max()));
}

void TaskGroup::cancel()
{
    m_cancelled = true;
    for (const QPointer<AsyncTask> &member : m_members) {
        if (member)
            member->cancel();
    }
}

bool TaskGroup::isCancelled() const
{
    return m_cancelled;
}

void TaskGroup::stopOnFailure() const
{
    if (m_failed)
        return;
    if (!error())
        return;
    m_failed = true;
    for (const QPointer<AsyncTask> &member : m_members) {
        if (member)
            member->cancel();
    }
}

bool TaskGroup::isFinished() const
{
    stopOnFailure();
    for (const QPointer<AsyncTask> &member : m_members) {
        if (member && !member->isFinished())
            return false;
    }
    return true;
}

void TaskGroup::wait()
{
    // A member may be deleted while another is waited for.
    for (int i = 0; i < m_members.size(); ++i) {
        if (AsyncTask *member = m_members.at(i).data()) {
            member->wait();
            // Seen before anyone may delete the member.
            stopOnFailure();
        }
    }
}

qint64 TaskGroup::estimatedTime() const
{
    qint64 longest = 0;
    for (const QPointer<AsyncTask> &member : m_members) {
        if (member)
            longest = qMax(longest, member->estimatedTime());
    }
    return longest;
}

std::exception_ptr TaskGroup::error() const
{
    if (m_error)
        return m_error;
    for (const QPointer<AsyncTask> &member : m_members) {
        if (member) {
            if (std::exception_ptr e = member->error()) {
                m_error = e;
                return e;
            }
        }
    }
    return nullptr;
}
