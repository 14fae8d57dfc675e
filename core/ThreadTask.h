#pragma once

#include "core/AsyncTask.h"

class QThread;

// A background job that runs its work function once in a thread of its own.
// Placeholder until background jobs are built.
class ThreadTask : public AsyncTask
{
    Q_OBJECT
public:
    explicit ThreadTask(int maximum = 100);
    // Cancels and waits for the work to return.
    ~ThreadTask() override;

    void start() override;
    void start(Work work);
    // Waits for the thread without time limit.
    void wait();

private:
    QThread *m_thread;
};
