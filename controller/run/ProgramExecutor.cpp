#include "controller/run/ProgramExecutor.h"

#include "controller/BoardOwner.h"
#include "controller/CommandCategory.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/command/MotionLine.h"
#include "controller/run/ExecutorAborter.h"
#include "controller/run/ExecutorLifecycleHelper.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

using controller::command::TCommand;

ProgramExecutor::ProgramExecutor(controller::command::TCommandContext owner)
    : CommandContext(std::move(owner))
{
    // Every posted step holds the executor until it has run.
    setPoster(static_cast<LockedPostable<CommandContext> *>(this));
}

ProgramExecutor::~ProgramExecutor()
{
    delete m_retryTimer;
}

ProgramExecutor::SPtr ProgramExecutor::sharedExecutor()
{
    return sharedFromThis().staticCast<ProgramExecutor>();
}

void ProgramExecutor::setAborter(ExecutorAborter *aborter)
{
    if (aborter == m_aborter)
        return;
    delete m_aborter;
    m_aborter = aborter;
    if (m_aborter)
        m_aborter->setParent(this);
}

ExecutorLifecycleHelper *ProgramExecutor::lifecycleHelper()
{
    if (!m_lifecycleHelper)
        m_lifecycleHelper = new ExecutorLifecycleHelper(this);
    return m_lifecycleHelper;
}

void ProgramExecutor::scheduleRetry(int ms)
{
    delete m_retryTimer;
    m_retryTimer = new QTimer;
    m_retryTimer->setSingleShot(true);
    // The timer's connection keeps the executor alive until it fires.
    auto hold = std::make_shared<SPtr>(sharedExecutor());
    connect(m_retryTimer, &QTimer::timeout, this, [hold]() {
        if (SPtr self = std::move(*hold))
            self->postNextStep();
    });
    m_retryTimer->start(ms);
}

void ProgramExecutor::removeQueuedCommands(bool alsoSent)
{
    if (m_sendQueue)
        m_sendQueue->removeCommands(alsoSent, this);
}

void ProgramExecutor::followNested(const SPtr &nested)
{
    if (!nested)
        return;
    ProgramExecutor *inner = nested.data();
    connect(inner, &ProgramExecutor::cmdCreated, this, &ProgramExecutor::cmdCreated);
    connect(inner, &ProgramExecutor::lineSent, this, &ProgramExecutor::lineSent);
    connect(inner, &ProgramExecutor::lineAnswered, this, &ProgramExecutor::lineAnswered);
    connect(inner, &ProgramExecutor::lineReleased, this, &ProgramExecutor::lineReleased);
    connect(inner->executableSignals(), &ExecutableSignals::errorOccurred, this,
            [this, inner]() { copyError(*inner); });
    connect(inner->executableSignals(), &ExecutableSignals::done, this, [this, inner]() {
        if (inner->m_programEndSent)
            m_programEndSent = true;
        postNextStep();
    });
}

void ProgramExecutor::postNextStep()
{
    // One step waiting is enough: it looks at everything there is then.
    if (m_stepPosted)
        return;
    m_stepPosted = true;
    poster()->post([this]() {
        m_stepPosted = false;
        doSendNext();
    });
}

bool ProgramExecutor::isProgramEnd(const QString &commandText)
{
    static const QRegularExpression end(QStringLiteral("\\b(M0*2|M30)\\b"));
    // Asked of every line a run writes, twice: a line without an M word
    // ends nothing, and needs no pattern (nor the match's own block).
    if (!commandText.contains(QLatin1Char('M')))
        return false;
    return end.match(commandText).hasMatch();
}

void ProgramExecutor::deleterImpl()
{
    if (isActive() && m_checkProgramEnd && !m_programEndSent) {
        qWarning() << "ProgramExecutor::deleterImpl" << this << "Error, program end was not sent";
        setFailed(true);
    }
    const bool running = isRunning();
    finish();
    // finish() posts the end of a run; the deletion is posted behind it.
    // A composite running this executor waits for its done(): were the
    // executor gone first (deferred deletions flushed ahead of other posted
    // calls), the composite would take the vanished step for a failure.
    // An executor that never ran, or whose run is over, has nothing to
    // announce and goes as any other object.
    Postable *p = running ? poster() : nullptr;
    if (p)
        p->post([this]() { QObject::deleteLater(); });
    else
        QObject::deleteLater();
}

void ProgramExecutor::onContextEmpty()
{
    postNextStep();
}

void ProgramExecutor::setControllerContext(ControllerExecutionContext *context)
{
    controller::Controller *c = context ? context->controller() : nullptr;
    m_sendQueue = c ? c->sendQueue() : nullptr;
    m_owner = c ? c->boardOwner() : nullptr;
    // Its lines are those of the sequence its run holds the board for.
    if (context && context->boardHold())
        setBoardHold(context->boardHold());
}

void ProgramExecutor::doStart(ExecutionContext *context)
{
    auto *controllerContext = qobject_cast<ControllerExecutionContext *>(context);
    if (!controllerContext) {
        // Nothing to send through: the run fails and ends with its last reference.
        qWarning() << "ProgramExecutor::doStart" << this << "started without a controller context";
        setFailed(true);
        return;
    }
    if (controllerContext->hasMotionGate())
        m_gatedContext = controllerContext;
    setControllerContext(controllerContext);
    postNextStep();
}

bool ProgramExecutor::canSendNext() const
{
    // A produced command the queue has not taken yet does not count as
    // waiting: it was made when nothing else was, and must be offered again.
    if (m_waitForCompletion && !m_pendingCommand && !isEmpty())
        return false;
    if (!isActive())
        return false;
    if (m_busy)
        return false;
    if (m_programEndSent)
        return false;
    if (m_retryTimer)
        return !m_retryTimer->isActive();
    return true;
}

void ProgramExecutor::doSendNext()
{
    // Several lines a step while the queue takes them at once: a step is a
    // posted call, and a posted call for each line of a fast run costs more
    // than the line itself. A later step follows every step that sent.
    // A dropped line (a comment) counts as a line of the step: a program
    // with many of them still hands on whole batches of lines at once.
    bool sentAny = false;
    for (int i = 0; i < linesPerStep && canSendNext(); ++i) {
        m_lineDropped = false;
        if (sendOne()) {
            sentAny = true;
            continue;
        }
        if (!m_lineDropped)
            break;
        sentAny = true;
    }
    m_lineDropped = false;
    if (sentAny)
        postNextStep();
}

void ProgramExecutor::lineDropped()
{
    if (m_busy)
        m_lineDropped = true;
    else
        postNextStep();
}

bool ProgramExecutor::sendOne()
{
    struct Busy
    {
        bool &flag;
        explicit Busy(bool &f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(m_busy);

    if (m_sendQueue && stoppedByRefusal())
        return false;
    if (!m_pendingCommand) {
        TCommand command = nextCommand();
        if (!command || isAborted()) {
            m_pendingCommand.reset();
            return false;
        }
        m_pendingCommand = command;
        command->addContextFlags(Announced);
        emit cmdCreated(command);
        // A listener may have stopped the run.
        if (!m_pendingCommand || !isActive())
            return false;
    }
    if (!m_sendQueue)
        return false;
    if (m_sendQueue->pendingCount(this) > 0)
        return false;
    if (const QString refusal = m_sendQueue->refusal(*m_pendingCommand); !refusal.isEmpty()) {
        failRefused(m_pendingCommand, refusal);
        return false;
    }
    // Asked now, not when the line was made: the machine may have been
    // taken since.
    if (const QString refusal = motionRefusal(*m_pendingCommand); !refusal.isEmpty()) {
        failRefused(m_pendingCommand, refusal);
        return false;
    }
    // Another sequence holds the board: the line would never go between its
    // lines, and the run would wait for nothing.
    if (m_owner) {
        m_owner->bind(*m_pendingCommand);
        if (m_owner->admission(*m_pendingCommand) == controller::BoardOwner::Admission::Refuse) {
            // The run's own hold ended (a reset, a lost link): what ended it
            // ends the run; its next line is no failure of the run's.
            const controller::BoardHold *hold = controller::BoardOwner::holdOf(*m_pendingCommand);
            if (m_pendingCommand->isBoundToSequence() && (!hold || hold->isReleased()))
                return false;
            failRefused(m_pendingCommand, m_owner->refusal(*m_pendingCommand));
            return false;
        }
    }
    if (!m_sendQueue->send(m_pendingCommand))
        return false;
    const TCommand command = std::move(m_pendingCommand);
    m_pendingCommand.reset();
    watchCommand(command);
    return true;
}

bool ProgramExecutor::stoppedByRefusal()
{
    const controller::ISendQueue::RunStop stop = m_sendQueue->runStop(this);
    if (stop.reason.isEmpty())
        return false;
    // The board refused a line of this run: nothing more of it is made or
    // written. That answer fails the run when the line was one this run
    // watches; when it was not (a line a macro wrote directly), the run
    // fails here once the answer has been handled and it still goes.
    const TCommand unsent = std::move(m_pendingCommand);
    m_pendingCommand.reset();
    if (stop.answered && isActive()) {
        qWarning().noquote() << "ProgramExecutor" << stop.reason;
        error::Error error = error::CommandCheckCategory::error(error::CommandCheckCategory::refusedLineCode);
        if (unsent)
            error.setDetail(QStringLiteral("command"), QVariant::fromValue(unsent.toWeakRef()));
        error.setDetail(QStringLiteral("refusal"), stop.reason);
        setError(describeError(error));
    }
    return true;
}

QString ProgramExecutor::motionRefusal(const controller::command::Command &command) const
{
    if (!m_gatedContext || !controller::command::canMoveMachine(command.data()))
        return QString();
    const QString why = m_gatedContext->motionRefusal();
    if (why.isEmpty())
        return QString();
    return tr("Command \"%1\" refused: it can move the machine, which is not free for it (%2).")
        .arg(controller::command::Command::elided(command.text()), why);
}

void ProgramExecutor::failRefused(const TCommand &command, const QString &refusal)
{
    // The queue would refuse it at every wake-up and the run would never
    // end. It fails as a line the controller rejected does, so that the
    // operator learns which line stopped the run.
    qWarning().noquote() << "ProgramExecutor" << refusal;
    error::Error error = error::CommandCheckCategory::error(error::CommandCheckCategory::refusedLineCode);
    error.setDetail(QStringLiteral("command"), QVariant::fromValue(command.toWeakRef()));
    error.setDetail(QStringLiteral("refusal"), refusal);
    // Alive while the error is reported, so that its listeners find the
    // command (and its program line).
    const TCommand refused = command;
    m_pendingCommand.reset();
    setError(describeError(error));
}

void ProgramExecutor::watchCommand(const TCommand &command)
{
    // Its answer and its end come through commandAnswered and
    // commandReleased when it is one of this executor's; one of another
    // context tells through its signals.
    if (command->context().data() == this) {
        command->addContextFlags(Watched);
    } else {
        connect(command.data(), &controller::command::Command::receivedResponse, this,
                [this](const TCommand &c) { failOnError(c); });
        connect(command.data(), &controller::command::Command::done, this, [this]() { postNextStep(); });
    }
    checkProgramEnd(command);
}

void ProgramExecutor::failOnError(const TCommand &command)
{
    if (command->isOk() || error().isError())
        return;
    setError(describeError(error::CommandCategory::fromCommand(command)));
}

// The executor's own commands; those of a nested executor come through its
// signals, which followNested passes on.
void ProgramExecutor::commandSent(controller::command::Command &command)
{
    if (command.contextFlags() & Announced)
        emit lineSent(command.sharedFromThis());
}

void ProgramExecutor::commandAnswered(controller::command::Command &command)
{
    const TCommand answered = command.sharedFromThis();
    if (command.contextFlags() & Announced)
        emit lineAnswered(answered);
    if (command.contextFlags() & Watched)
        failOnError(answered);
}

void ProgramExecutor::commandReleased(controller::command::Command &command)
{
    if (command.contextFlags() & Announced)
        emit lineReleased(command);
    // While a line of this run waits in the queue a step makes nothing: the
    // next step comes when that line is handed on (commandHandedOn).
    if ((command.contextFlags() & Watched) && !(m_sendQueue && m_sendQueue->pendingCount(this) > 0))
        postNextStep();
}

void ProgramExecutor::commandHandedOn(controller::command::Command &command)
{
    Q_UNUSED(command)
    // The queue has room again: the lines of a batch follow.
    postNextStep();
}

void ProgramExecutor::checkProgramEnd(const TCommand &command)
{
    if (!m_programEndSent && isProgramEnd(command->text()))
        m_programEndSent = true;
}

void ProgramExecutor::beforeAbort(bool immediate)
{
    if (immediate) {
        // The run ends now, whatever the machine does: no wait for rest.
        if (m_lifecycleHelper)
            m_lifecycleHelper->release();
        return;
    }
    // Keeps the executor referenced through the abort, until the next turn.
    poster()->post([]() {});
    if (m_lifecycleHelper)
        m_lifecycleHelper->release();
}

void ProgramExecutor::doAbort(bool immediate)
{
    if (!immediate && m_aborter) {
        if (SPtr self = sharedExecutor())
            m_aborter->abort(self);
    }
    m_pendingCommand.reset();
    delete m_retryTimer;
    m_retryTimer = nullptr;
    removeQueuedCommands(!immediate);
}
