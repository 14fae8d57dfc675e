#include "core/Thread.h"

#include "core/SignalStack.h"

Thread::Thread(QObject *parent)
    : QThread(parent)
{
    // Before anything connected to started() runs on the new thread.
    connect(this, &QThread::started, this, []() { installSignalStack(); }, Qt::DirectConnection);
}

Thread::Thread(std::function<void()> body, QObject *parent)
    : Thread(parent)
{
    m_body = std::move(body);
}

Thread::~Thread() = default;

void Thread::run()
{
    if (m_body)
        m_body();
    else
        QThread::run();
}
