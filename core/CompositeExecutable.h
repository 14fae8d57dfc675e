#pragma once

#include "core/Executable.h"
#include "core/ExecutableWorkTime.h"

#include <QList>

#include <memory>

// The work time of a composite: the steps that ended in this run plus the
// steps running now.
class ExecutableCompositeWorkTime : public ExecutableWorkTime
{
    Q_OBJECT
public:
    explicit ExecutableCompositeWorkTime(const QList<Executable *> *children) : m_children(children) {}

    void reset() override;
    void stop() override;
    qint64 runningElapsed() const override;

    // Counts a step that ended, while this time counts.
    void addFinishedChild(const Executable &child);

private:
    const QList<Executable *> *m_children;
    qint64 m_finishedTotal = 0;
};

// Runs its steps one after another, each on its own event-loop turn, all in
// the composite's context. A failed step ends the sequence with its error, an
// aborted step aborts it; disabled steps are skipped. Steps added with addStep
// or adoptExecutable belong to the composite; addExecutable leaves a step with
// its caller. Positions: -1 appends.
class CompositeExecutable : public Executable
{
public:
    CompositeExecutable();
    ~CompositeExecutable() override;

    Executable *addStep(Body body, int position = -1);
    void addExecutable(Executable *child, int position = -1);
    void adoptExecutable(Executable *child, int position = -1);
    void removeExecutable(Executable *child);
    void clear();

    // Leading steps the next run skips.
    void setStartStep(int step);
    // Runs the whole sequence once more after the steps still pending.
    void requeueAll();

    const QList<Executable *> &children() const;
    Executable *currentStep() const;

protected:
    void doStart(ExecutionContext *context) override;
    void doAbort(bool immediate) override;
    virtual void onChildFinished(Executable *child);

private:
    struct Private;
    friend struct Private;
    std::unique_ptr<Private> d;

    void insert(Executable *child, int position, bool owned);
    void runNext();
    void onChildDone(Executable *child);
    void onChildDestroyed(Executable *child);
};
