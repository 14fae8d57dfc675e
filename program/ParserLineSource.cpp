#include "program/ParserLineSource.h"

#include "core/AsyncTask.h"
#include "program/ProgramData.h"

ParserLineSource::ParserLineSource(const ProgramData *data, AsyncTask *task)
    : m_data(data)
    , m_task(task)
    , m_lineCount(data ? data->lineCount() : 0)
{
}

QStringView ParserLineSource::line(int i) const
{
    return *m_data->line(i);
}

bool ParserLineSource::isCancelled() const
{
    return (m_task && m_task->isCancelled()) || (m_stop && m_stop->load(std::memory_order_relaxed));
}

void ParserLineSource::setProgress(int value)
{
    // Told every few hundred lines and at the end: a bar of a few hundred
    // pixels moves the same, and a parse of millions of lines does not write
    // the job's shared progress (and read the clock) at every line.
    if (value < m_nextProgress && value < m_lineCount)
        return;
    m_nextProgress = value + kProgressLines;
    if (m_task)
        m_task->setProgress(value);
}
