/*
 * Turns the signals of one executor into index updates on a program's state. Each command is
 * labelled with this run's id and its line when it is created; the later sent, answered, released
 * and running steps read that label back instead of keeping a map of commands. Sent lines wait in
 * one ordered list until a later line is seen running or the run ends. The receiver of the signals
 * is a separate parentless object, so it can go on after the executor and the public object are
 * gone.
 */
#include "execution/ExecutionIndexesControl.h"

#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "execution/BindableExecutor.h"
#include "execution/ProgramCommand.h"
#include "execution/ProgramExecutionState.h"

#include <QDebug>
#include <QPointer>

#include <utility>

using controller::command::Command;
using controller::command::TCommand;

namespace {
// Only ever touched on the GUI thread.
int instanceCounter = 0;
} // namespace

class ExecutionIndexesControl::Impl : public QObject
{
public:
    Impl(ProgramExecutor *executor, ProgramExecutionState *state)
        : QObject(nullptr)
        , id(instanceCounter++)
        , state(state)
        , executor(executor)
    {
    }

    void onStarted(ExecutionContext *context);
    // The executor is gone; while a reset of the controller is pending this
    // stays to count the board's reports of lines it started before the
    // reset reached it, and goes once the reset is over.
    void outliveExecutor();
    void onCommand(const TCommand &command);
    // The line of the run a command of it is; -1 for another's.
    int lineOf(const Command &command) const;
    void onSent(const Command &command);
    void onAnswered(const Command &command);
    void onReleased(const Command &command);
    void onReplaced(const ProgramExecutor::SPtr &replacing);
    void onRunning();
    void onExecutorDone();
    void label(const TCommand &command, int line);
    void addDoneCandidate(int line);
    void updateDone();

    const int id;
    ProgramExecutionState *state;
    ProgramExecutor *executor;
    // Guards the bare queue pointer below: onRunning touches the queue only while this is not
    // null.
    QPointer<QObject> queueEvents;
    controller::ISendQueue *queue = nullptr;
    QPointer<controller::Controller> controller;
    bool resetPending = false;
    // Lines in the order they were sent; a replaced line enters when its replacing run ends.
    // updateDone relies on this order.
    QVector<int> doneCandidates;
};

void ExecutionIndexesControl::Impl::onStarted(ExecutionContext *context)
{
    auto *controllerContext = qobject_cast<ControllerExecutionContext *>(context);
    controller::Controller *c = controllerContext ? controllerContext->controller() : nullptr;
    controller::ISendQueue *q = c ? c->sendQueue() : nullptr;
    // A repeated start on the same queue stops here, so its signals are not connected twice.
    if (!q || q == queue)
        return;
    queue = q;
    queueEvents = q->events();
    connect(q->events(), &controller::QueueEvents::activeCommandChanged, this, &Impl::onRunning);
    controller = c;
    connect(c, &controller::Controller::reseting, this, [this]() { resetPending = true; });
    connect(c, &controller::Controller::reseted, this, [this]() { resetPending = false; });
}

void ExecutionIndexesControl::Impl::outliveExecutor()
{
    executor = nullptr;
    // With no reset pending, or no queue ever seen, no further report matters and the object goes
    // at once.
    if (!resetPending || !controller || !queueEvents) {
        delete this;
        return;
    }
    // Whichever of the following events comes first ends the wait. If reseted never arrives, a
    // closed link or a destroyed controller or queue still frees the object. The deletion is
    // deferred because it is requested from inside a signal this object is receiving.
    const auto leave = [this]() { deleteLater(); };
    connect(controller, &controller::Controller::reseted, this, leave);
    if (controller::connection::Connection *link = controller->connection())
        connect(link, &controller::connection::Connection::closed, this, leave);
    connect(controller, &QObject::destroyed, this, leave);
    connect(queueEvents, &QObject::destroyed, this, leave);
}

void ExecutionIndexesControl::Impl::label(const TCommand &command, int line)
{
    ProgramCommand meta;
    meta.setExecutorId(id);
    meta.setLineIndex(line);
    meta.save(command.data());
}

void ExecutionIndexesControl::Impl::onCommand(const TCommand &command)
{
    // Commands of nested runs come through here as well; their replaced line
    // labels them.
    if (!command || command->context().data() != executor || !state)
        return;
    label(command, state->nextIndex() - 1);
}

int ExecutionIndexesControl::Impl::lineOf(const Command &command) const
{
    // The run's own lines, labelled when they were made.
    if (command.context().data() != executor)
        return -1;
    // Commands of a replacing run carry the same id but another context, so they were refused
    // above; their line is handled by onReplaced.
    const ProgramCommand meta(&command);
    return meta.executorId() == id ? meta.lineIndex() : -1;
}

void ExecutionIndexesControl::Impl::onSent(const Command &command)
{
    const int line = lineOf(command);
    if (line >= 0)
        addDoneCandidate(line);
}

void ExecutionIndexesControl::Impl::onAnswered(const Command &command)
{
    const int line = lineOf(command);
    if (line >= 0 && state)
        state->setProcessedIndex(line);
}

void ExecutionIndexesControl::Impl::onReleased(const Command &command)
{
    // A line released without an error stays a candidate, since an answer does not yet mean the
    // machine has moved past it.
    if (!command.isError())
        return;
    const int line = lineOf(command);
    const int at = line >= 0 ? doneCandidates.indexOf(line) : -1;
    if (at >= 0)
        doneCandidates.remove(at);
}

void ExecutionIndexesControl::Impl::onReplaced(const ProgramExecutor::SPtr &replacing)
{
    if (!replacing || !state)
        return;
    // Fixed now and captured by value below, because the program may have moved on by the time the
    // replacing run makes its commands or ends.
    const int line = state->nextIndex() - 1;
    // The replacing run's answers do not pass lineOf, so no later answer would move the processed
    // index to this line.
    state->setProcessedIndex(line);
    ProgramExecutor *r = replacing.data();
    connect(r, &ProgramExecutor::cmdCreated, this, [this, line](const TCommand &command) { label(command, line); });
    connect(r->executableSignals(), &ExecutableSignals::done, this, [this, line]() { addDoneCandidate(line); });
}

void ExecutionIndexesControl::Impl::onRunning()
{
    if (!queue || !queueEvents || !state)
        return;
    // At every line the controller starts: the one property, not a map.
    const ProgramCommand active = ProgramCommand::fromValue(queue->activeProperty(ProgramCommand::propertyKey()));
    if (active.executorId() != id || active.lineIndex() == -1)
        return;
    // The state must have the new running line first, as updateDone reads it back from there.
    state->setRunCommandIndex(active.lineIndex());
    updateDone();
}

void ExecutionIndexesControl::Impl::addDoneCandidate(int line)
{
    doneCandidates.append(line);
    // The 256th waiting line pushes out the oldest one.
    if (doneCandidates.size() > maxDoneCandidates) {
        doneCandidates.removeFirst();
        qWarning() << "[eic]"
                   << "m_doneCmdCandidates overflow" << line;
    }
}

void ExecutionIndexesControl::Impl::updateDone()
{
    if (doneCandidates.isEmpty() || !state)
        return;
    // With 3, 4, 5, 6 waiting and 5 running, 3 and 4 become done and 5, 6 stay. A running line
    // that is not in the list, such as a replaced line whose run has not ended, changes nothing.
    const int running = doneCandidates.indexOf(state->runCommandIndex());
    if (running < 0)
        return;
    for (int i = 0; i < running; ++i)
        state->setDoneCommandIndex(doneCandidates.at(i));
    doneCandidates.remove(0, running);
}

void ExecutionIndexesControl::Impl::onExecutorDone()
{
    if (!state || !executor)
        return;
    state->setFinished(true);
    updateDone();
    if (executor->isAborted())
        return;
    // The list is emptied before the state is told, so no line can be marked a second time from
    // it.
    const QVector<int> remaining = std::exchange(doneCandidates, {});
    for (int line : remaining)
        state->setDoneCommandIndex(line);
}

ExecutionIndexesControl::ExecutionIndexesControl(const ProgramExecutor::SPtr &executor, ProgramExecutionState *state)
    : QObject(executor.data())
    , d(new Impl(executor.data(), state))
{
    // Done before any signal is connected, so the new run starts counting from cleared indexes.
    if (state->isFinished())
        state->resetIndexes();
    // The state is its program's; a run can end after the program is gone
    // (a window closed while it ran), and then nothing is marked.
    Impl *impl = d;
    // Every handler that uses the state checks for this null first; keep that check in new ones.
    connect(state->events(), &QObject::destroyed, impl, [impl]() { impl->state = nullptr; });
    ProgramExecutor *e = executor.data();
    connect(e->executableSignals(), &ExecutableSignals::started, impl,
            [impl](ExecutionContext *c) { impl->onStarted(c); });
    connect(e->executableSignals(), &ExecutableSignals::done, impl, [impl]() { impl->onExecutorDone(); });
    connect(e, &ProgramExecutor::cmdCreated, impl, [impl](const TCommand &c) { impl->onCommand(c); });
    connect(e, &ProgramExecutor::lineSent, impl, [impl](const TCommand &c) { impl->onSent(*c); });
    connect(e, &ProgramExecutor::lineAnswered, impl, [impl](const TCommand &c) { impl->onAnswered(*c); });
    connect(e, &ProgramExecutor::lineReleased, impl, [impl](Command &c) { impl->onReleased(c); });
    if (auto *bindable = qobject_cast<BindableExecutor *>(e))
        connect(bindable, &BindableExecutor::cmdReplaced, impl,
                [impl](const ProgramExecutor::SPtr &r) { impl->onReplaced(r); });
}

ExecutionIndexesControl::~ExecutionIndexesControl()
{
    // The executor is being destroyed here, so the implementation must drop its pointer; it then
    // deletes itself now or later.
    d->outliveExecutor();
}

int ExecutionIndexesControl::id() const
{
    return d->id;
}
