#pragma once

#include <QObject>

// The signals of a program's execution indexes.
class ProgramExecutionStateEvents : public QObject
{
    Q_OBJECT
public:
    ProgramExecutionStateEvents() : QObject(nullptr) {}

signals:
    void runCommandIndexChanged(int index);
    void doneCommandIndexChanged(int index);
    void executionIndexesResetted();
};

// How far a program has come, line by line: the next line to hand to the
// executor, the last line the controller answered, the line the machine
// executes now and the last line finished. The program view, the job progress
// and the resume read it.
class IProgramExecutionState
{
public:
    virtual ~IProgramExecutionState() = default;

    virtual int nextIndex() const = 0;
    virtual int processedIndex() const = 0;
    virtual int runCommandIndex() const = 0;
    virtual int doneCommandIndex() const = 0;
    // The next run begins at line n; lines before it count as done. No signal.
    virtual void setStartIndex(int n) = 0;
    // Back to the first line; emits executionIndexesResetted().
    virtual void resetIndexes() = 0;
    virtual ProgramExecutionStateEvents *events() const = 0;
};

// The line a run cut short stands at: the line the controller last reported
// running, else (no report yet) the first line not done, the run's start
// line. Never a line the controller only answered: an answer tells that the
// line is in its buffer or planner, not that the machine began to move along
// it.
int interruptedLine(const IProgramExecutionState &state);

// The indexes themselves. runCommandIndex and doneCommandIndex are -1 while
// no line runs or is done; their setters signal only real changes.
class ProgramExecutionState : public IProgramExecutionState
{
public:
    ProgramExecutionState() = default;
    // Where the other one stands, without its running and done lines.
    explicit ProgramExecutionState(const ProgramExecutionState &other);
    ProgramExecutionState &operator=(const ProgramExecutionState &) = delete;

    int nextIndex() const override { return m_nextIndex; }
    int processedIndex() const override { return m_processedIndex; }
    int runCommandIndex() const override { return m_runCommandIndex; }
    int doneCommandIndex() const override { return m_doneCommandIndex; }
    void setStartIndex(int n) override;
    void resetIndexes() override;
    ProgramExecutionStateEvents *events() const override { return &m_events; }

    void setRunCommandIndex(int index);
    void setDoneCommandIndex(int index);
    void setProcessedIndex(int index) { m_processedIndex = index; }
    void setNextIndex(int index) { m_nextIndex = index; }
    void advance() { ++m_nextIndex; }

    // The main executor of the last run has ended.
    void setFinished(bool finished) { m_finished = finished; }
    bool isFinished() const { return m_finished; }

private:
    int m_nextIndex = 0;
    int m_processedIndex = 0;
    int m_runCommandIndex = -1;
    int m_doneCommandIndex = -1;
    bool m_finished = false;
    mutable ProgramExecutionStateEvents m_events;
};
