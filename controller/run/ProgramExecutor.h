#pragma once

#include "controller/BoardOwner.h"
#include "controller/command/Command.h"
#include "controller/command/CommandContext.h"
#include "core/Executable.h"
#include "controller/run/ControllerExecutionContext.h"

#include <QPointer>
#include <QSharedPointer>

class QTimer;
class ExecutorAborter;
class ExecutorLifecycleHelper;

namespace controller {
class ISendQueue;
}

// The executable that talks to the machine: it produces controller commands
// one at a time, hands them to the send queue of the run's controller and
// follows their answers. It is also the command context of every command it
// sends, and each command holds a strong reference to it.
//
// Its run ends when its last strong reference goes: while a command of it
// lives, a step of it is queued, a retry is scheduled or a helper holds it,
// it is still running. So an executor is always made with
// SharedPtrDelayedDelete::create, started with a ControllerExecutionContext
// (directly or through its factory), and runs once.
//
// It keeps at most one produced command waiting and at most one of its
// commands unsent in the queue; how many are in flight on the link is the
// queue's business. An error answer to any of its commands fails the run and
// stops production; a command that can never be written fails it too.
class ProgramExecutor : public controller::command::CommandContext, public Executable
{
    Q_OBJECT
public:
    using SPtr = QSharedPointer<ProgramExecutor>;

    explicit ProgramExecutor(controller::command::TCommandContext owner = controller::command::TCommandContext());
    ~ProgramExecutor() override;

    // An error answer fails the run: the send queue writes nothing of it
    // that was still waiting once it read that answer.
    bool endsAtFirstError() const override { return true; }

    // A strong reference from the executor's own weak self pointer; null
    // before it is held by a shared pointer and while it is being released.
    SPtr sharedExecutor();

    // One command at a time: the next one is produced only after every
    // earlier one has been answered and released.
    void setWaitForCompletion(bool wait) { m_waitForCompletion = wait; }
    bool isWaitForCompletion() const { return m_waitForCompletion; }
    // A run that ends active without having sent M2/M30 fails.
    void enableProgramEndCheck() { m_checkProgramEnd = true; }
    // Whether it does, as the operator chose for the programs of the window.
    void setCheckProgramEnd(bool check) { m_checkProgramEnd = check; }
    bool isProgramEndSent() const { return m_programEndSent; }

    // The graceful stop sequence; becomes a child of the executor.
    void setAborter(ExecutorAborter *aborter);
    ExecutorAborter *aborter() const { return m_aborter; }
    // Made on first use.
    ExecutorLifecycleHelper *lifecycleHelper();

    // No command is produced until the interval has passed; then the next step runs.
    void scheduleRetry(int ms);
    // Removes this executor's unsent commands from the queue, and the sent ones too with the flag.
    void removeQueuedCommands(bool alsoSent);
    // Runs a nested executor in place of a line: its commands are announced as
    // ours, its error becomes ours, and its end lets this one go on.
    void followNested(const SPtr &nested);

    void postNextStep();
    controller::ISendQueue *sendQueue() const { return m_sendQueue; }
    const controller::command::TCommand &pendingCommand() const { return m_pendingCommand; }

    // The program end: M2 (M02, M002 ...) or M30 as a word of its own.
    static bool isProgramEnd(const QString &commandText);

signals:
    void cmdCreated(controller::command::TCommand command);
    // For every command announced by cmdCreated whose context is the
    // executor (a nested executor's too, see followNested): written,
    // answered (its completing line) and let go by its last holder (being
    // deleted then). Whoever follows a run's lines connects here once, not
    // to each command.
    void lineSent(const controller::command::TCommand &command);
    void lineAnswered(const controller::command::TCommand &command);
    void lineReleased(controller::command::Command &command);

protected:
    // Runs when the last strong reference went: ends the run, deletes later.
    void deleterImpl() override;
    void onEmpty() override { onContextEmpty(); }
    void commandSent(controller::command::Command &command) override;
    void commandAnswered(controller::command::Command &command) override;
    void commandReleased(controller::command::Command &command) override;
    void commandHandedOn(controller::command::Command &command) override;
    virtual void onContextEmpty();
    // The next command to send, or null when there is nothing (more) now.
    virtual controller::command::TCommand nextCommand() = 0;
    // From nextCommand: the line it took made no command (dropped by a
    // transformer or the preprocessor); the step goes on with the next.
    void lineDropped();
    virtual void setControllerContext(ControllerExecutionContext *context);
    void doAbort(bool immediate) override;
    virtual bool canSendNext() const;
    void doStart(ExecutionContext *context) override;
    void beforeAbort(bool immediate) override;

    void watchCommand(const controller::command::TCommand &command);
    // The error a line of the run gives the run (refused by the board or
    // by the queue): a frame marks the errors of its own lines as its own.
    virtual error::Error describeError(const error::Error &error) const { return error; }
    void checkProgramEnd(const controller::command::TCommand &command);

private:
    // What the executor follows of a command (Command::contextFlags).
    enum Follows {
        Announced = 1, // cmdCreated told of it
        Watched = 2,   // the queue took it: its error fails the run, its end lets the next go
    };
    void doSendNext();
    // Produces and sends one command; false when none went.
    bool sendOne();
    // The most lines one step sends.
    static constexpr int linesPerStep = 32;
    bool m_stepPosted = false;
    bool m_lineDropped = false;
    void failRefused(const controller::command::TCommand &command, const QString &refusal);
    // An error answer to a command it watches fails the run.
    void failOnError(const controller::command::TCommand &command);
    // The board refused a line of this run (the send queue stopped it):
    // true, and the run fails when it has not yet.
    bool stoppedByRefusal();
    // Why the gate of the run's context refuses the line now; empty when it
    // goes.
    QString motionRefusal(const controller::command::Command &command) const;

    bool m_programEndSent = false;
    // The run's context while it has a motion gate.
    QPointer<ControllerExecutionContext> m_gatedContext;
    bool m_waitForCompletion = false;
    bool m_checkProgramEnd = false;
    controller::ISendQueue *m_sendQueue = nullptr;
    QPointer<controller::BoardOwner> m_owner;
    bool m_busy = false;
    controller::command::TCommand m_pendingCommand;
    ExecutorLifecycleHelper *m_lifecycleHelper = nullptr;
    QTimer *m_retryTimer = nullptr;
    ExecutorAborter *m_aborter = nullptr;
};
