#include "core/CompositeExecutable.h"

#include "core/ObjectHelpers.h"

#include <QPointer>
#include <QVariant>

namespace {
const char *const compositeOwner = "composite_owner";
}

void ExecutableCompositeWorkTime::reset()
{
    ExecutableWorkTime::reset();
    for (Executable *child : *m_children)
        child->workTime()->reset();
    m_finishedTotal = 0;
}

void ExecutableCompositeWorkTime::stop()
{
    for (Executable *child : *m_children)
        child->workTime()->stop();
    ExecutableWorkTime::stop();
}

qint64 ExecutableCompositeWorkTime::runningElapsed() const
{
    qint64 total = m_finishedTotal;
    for (const Executable *child : *m_children) {
        if (child->isRunning())
            total += child->workElapsedTime();
    }
    return total;
}

void ExecutableCompositeWorkTime::addFinishedChild(const Executable &child)
{
    if (!isStopped())
        m_finishedTotal += child.workElapsedTime();
}

struct CompositeExecutable::Private
{
    int startStep = 0;
    Executable *current = nullptr;
    QPointer<AutoDeleteConnection> currentConnection;
    QList<Executable *> children;
    QList<Executable *> pending;
    ExecutableCompositeWorkTime *workTime = nullptr;
    QPointer<ExecutionContext> context;

    void dropConnection()
    {
        delete currentConnection.data();
        currentConnection = nullptr;
    }
};

CompositeExecutable::CompositeExecutable()
    : d(std::make_unique<Private>())
{
    d->workTime = new ExecutableCompositeWorkTime(&d->children);
    setWorkTime(d->workTime);
}

CompositeExecutable::~CompositeExecutable()
{
    clear();
    d->dropConnection();
}

const QList<Executable *> &CompositeExecutable::children() const
{
    return d->children;
}

Executable *CompositeExecutable::currentStep() const
{
    return d->current;
}

Executable *CompositeExecutable::addStep(Body body, int position)
{
    auto *step = new Executable(std::move(body));
    insert(step, position, true);
    return step;
}

void CompositeExecutable::addExecutable(Executable *child, int position)
{
    insert(child, position, false);
}

void CompositeExecutable::adoptExecutable(Executable *child, int position)
{
    insert(child, position, true);
}

void CompositeExecutable::insert(Executable *child, int position, bool owned)
{
    if (!child || child == this || d->children.contains(child))
        return;
    if (owned)
        child->executableSignals()->setProperty(compositeOwner, true);
    if (position < 0 || position > d->children.size())
        d->children.append(child);
    else
        d->children.insert(position, child);
    // The owner of a caller-owned step may delete it at any time.
    QObject::connect(child->executableSignals(), &QObject::destroyed, executableSignals(),
                     [this, child]() { onChildDestroyed(child); });
}

void CompositeExecutable::removeExecutable(Executable *child)
{
    if (!child || !d->children.contains(child))
        return;
    QObject::disconnect(child->executableSignals(), nullptr, executableSignals(), nullptr);
    onChildDestroyed(child);
    if (child->executableSignals()->property(compositeOwner).toBool())
        delete child;
}

void CompositeExecutable::clear()
{
    while (!d->children.isEmpty())
        removeExecutable(d->children.first());
}

void CompositeExecutable::onChildDestroyed(Executable *child)
{
    d->children.removeAll(child);
    d->pending.removeAll(child);
    if (d->current != child)
        return;
    // The running step went away and its done() will never come; the
    // sequence cannot be said to have completed.
    d->current = nullptr;
    d->dropConnection();
    if (isRunning()) {
        d->pending.clear();
        setFailed(true);
        finish();
    }
}

void CompositeExecutable::setStartStep(int step)
{
    d->startStep = step;
}

void CompositeExecutable::requeueAll()
{
    if (isActive() && !d->children.isEmpty())
        d->pending.append(d->children);
}

void CompositeExecutable::doStart(ExecutionContext *context)
{
    d->current = nullptr;
    d->pending = d->children;
    d->context = context;
    if (d->startStep > 0) {
        const int skip = qMin(d->startStep, d->pending.size());
        d->pending.erase(d->pending.begin(), d->pending.begin() + skip);
        d->startStep = 0;
    }
    runNext();
}

void CompositeExecutable::runNext()
{
    if (d->current)
        return;
    if (d->pending.isEmpty()) {
        finish();
        return;
    }
    if (!isActive())
        return; // the abort or failure path ends the run
    Executable *child = d->pending.takeFirst();
    d->current = child;
    if (!child->isEnabled()) {
        d->current = nullptr;
        executableSignals()->post([this]() { runNext(); });
        return;
    }
    d->dropConnection();
    auto *holder = new AutoDeleteConnection(child->executableSignals());
    QObject::connect(executableSignals(), &QObject::destroyed, holder, &QObject::deleteLater);
    holder->setConnection(QObject::connect(child->executableSignals(), &ExecutableSignals::done, executableSignals(),
                                           [this, child]() { onChildDone(child); }));
    d->currentConnection = holder;
    child->start(d->context.data());
}

void CompositeExecutable::onChildDone(Executable *child)
{
    d->workTime->addFinishedChild(*child);
    onChildFinished(child);
    d->dropConnection();
}

void CompositeExecutable::onChildFinished(Executable *child)
{
    if (child != d->current || !isRunning())
        return;
    const bool completed = child->isCompleted();
    const bool aborted = child->isAborted();
    copyError(*child);
    d->current = nullptr;
    d->dropConnection();
    if (completed) {
        executableSignals()->post([this]() { runNext(); });
        return;
    }
    if (aborted && !isAborted())
        abort(true);
    d->pending.clear();
    finish();
}

void CompositeExecutable::doAbort(bool immediate)
{
    if (Executable *child = d->current) {
        const bool wasRunning = child->isRunning();
        child->abort(immediate);
        // A step whose begin had not run yet will never emit done().
        if (!wasRunning)
            onChildFinished(child);
        return;
    }
    d->pending.clear();
    finish();
}
