#pragma once

#include <QStringView>

#include <atomic>

class AsyncTask;
class ProgramData;

// The lines a parser reads, and the background job it reads them for: the job
// can cancel the parse and shows its progress.
class ParserLineSource
{
public:
    // The task may be null when nobody waits for the parse.
    ParserLineSource(const ProgramData *data, AsyncTask *task);

    int lineCount() const { return m_lineCount; }
    QStringView line(int i) const;
    // The task was cancelled, or the stop flag is set.
    bool isCancelled() const;
    // A flag that ends the parse without cancelling the task: its owner stops
    // a parse that went out of date and starts another behind the same wait.
    void setStopFlag(const std::atomic<bool> *flag) { m_stop = flag; }
    // The job's progress: told at the first line, then every few hundred,
    // and at the last.
    void setProgress(int value);

    const ProgramData *data() const { return m_data; }
    AsyncTask *task() const { return m_task; }

private:
    const ProgramData *m_data;
    AsyncTask *m_task;
    int m_lineCount;
    const std::atomic<bool> *m_stop = nullptr;
    static constexpr int kProgressLines = 512;
    int m_nextProgress = 0;
};
