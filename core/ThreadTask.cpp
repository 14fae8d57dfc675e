/*
 * Runs the inherited work once on a QThread it owns: start() launches the thread, its started
 * signal runs the work, and the destructor cancels and joins.
 */
#include "core/ThreadTask.h"

#include <QThread>

ThreadTask::ThreadTask(int maximum)
    : AsyncTask(maximum)
    , m_thread(new QThread)
{
    // Direct, so the work runs in the new thread; a queued call would run in the thread that made
    // m_thread.
    connect(m_thread, &QThread::started, m_thread, [this]() {
        runWork();
        m_thread->exit(0);
    }, Qt::DirectConnection);
}

ThreadTask::~ThreadTask()
{
    cancel();
    m_thread->wait();
    delete m_thread;
}

void ThreadTask::start()
{
    m_thread->start(QThread::InheritPriority);
}

void ThreadTask::start(Work work)
{
    setWork(std::move(work));
    start();
}

void ThreadTask::wait()
{
    m_thread->wait();
}
