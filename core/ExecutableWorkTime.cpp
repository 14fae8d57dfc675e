/*
 * Times a run on a live clock until stopping turns the reading into a stored total, with a timer
 * driving the ticks meanwhile.
 */
#include "core/ExecutableWorkTime.h"

ExecutableWorkTime::ExecutableWorkTime()
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &ExecutableWorkTime::tick);
}

void ExecutableWorkTime::start()
{
    reset();
    m_stopped = false;
    m_timer.start();
}

void ExecutableWorkTime::reset()
{
    // The offset stays: it belongs to the run about to start.
    m_frozen = 0;
}

void ExecutableWorkTime::stop()
{
    if (m_stopped)
        return;
    // The offset moves into the total and is then cleared, because elapsed() adds it again: 5000
    // ms run plus 2000 offset must read 7000, not 9000.
    m_frozen = runningElapsed() + m_offset;
    m_offset = 0;
    m_stopped = true;
    m_timer.stop();
}

qint64 ExecutableWorkTime::elapsed() const
{
    return (m_stopped ? m_frozen : runningElapsed()) + m_offset;
}

void ExecutableSimpleWorkTime::start()
{
    ExecutableWorkTime::start();
    m_elapsed.start();
}

void ExecutableSimpleWorkTime::stop()
{
    if (isStopped())
        return;
    // The base reads the clock through runningElapsed(), so invalidating it first would freeze a
    // run time of 0.
    ExecutableWorkTime::stop();
    m_elapsed.invalidate();
}

qint64 ExecutableSimpleWorkTime::runningElapsed() const
{
    return m_elapsed.isValid() ? m_elapsed.elapsed() : 0;
}
