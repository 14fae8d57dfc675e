#include "tasks/MainExecutor.h"

#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "core/MainProvider.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/DBToolRadiusProvider.h"
#include "execution/ModalFrame.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ProgramWithData.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"
#include "macros/MacroManager.h"
#include "macros/MacroProgram.h"
#include "execution/ScriptVars.h"
#include "settings/MainSettings.h"
#include "probing/ProbeProgram.h"
#include "program/HeightMapData.h"
#include "program/ProgramData.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"

#include <QPointer>

namespace {
constexpr int holdByte = '!';
constexpr int resumeByte = '~';
constexpr int stopByte = 0x19;
} // namespace

MainExecutor::MainExecutor(TaskListHolder *taskListHolder, ActiveProgramHolder *activeProgramHolder, QObject *parent)
    : QObject(parent)
    , Postable(this)
    , m_events(new MainExecutorEvents())
    , m_taskListHolder(taskListHolder)
    , m_activeProgramHolder(activeProgramHolder)
    , m_macroParent(taskListHolder)
    , m_connectionContext(new QObject())
{
}

MainExecutor::~MainExecutor()
{
    delete m_connectionContext;
    delete m_events;
}

controller::Controller *MainExecutor::controller() const
{
    if (m_controller)
        return m_controller;
    return MainProvider::instance() ? appController() : nullptr;
}

bool MainExecutor::isConnected() const
{
    controller::Controller *c = controller();
    return c && c->isConnected();
}

bool MainExecutor::canSendCommands() const
{
    // One sequence holds the board at a time: nothing else goes between its
    // lines.
    if (isRunning() || !isConnected() || !boardIsFree())
        return false;
    // The jog controller is the main window's; without one nothing jogs.
    if (IControlFunctions *functions = controlFunctions()) {
        if (IJogController *jog = functions->jogController(); jog && jog->isJogging())
            return false;
    }
    const controller::CncStatus *status = controller()->cncStatus();
    return status && status->isIdle();
}

bool MainExecutor::isMacro(const Executable *executable) const
{
    return dynamic_cast<const MacroProgram *>(executable) != nullptr;
}

bool MainExecutor::canRunMacro() const
{
    return canSendCommands();
}

bool MainExecutor::canToggleMacro() const
{
    return canSendCommands() || isMacroRunning();
}

void MainExecutor::toggleMacro(int index)
{
    if (isMacroRunning())
        stopMacro();
    else
        runMacro(index);
}

void MainExecutor::runMacro(int index)
{
    MacroManager *macros = MacroManager::instance();
    if (!canSendCommands() || !macros || !macros->hasUserMacroAt(index))
        return;
    runMacroProgram(macros->userMacroAt(index)->id().toString());
}

void MainExecutor::runMacro(const QString &uuidText)
{
    if (!canSendCommands())
        return;
    runMacroProgram(QUuid(uuidText).toString());
}

void MainExecutor::runMacro(const QUuid &id)
{
    runMacro(id.toString());
}

void MainExecutor::runMacroProgram(const QString &id)
{
    auto *program = new MacroProgram(m_macroParent);
    program->deleteOnDone();
    program->setMacroId(id);
    detachCurrent();
    m_current = program;
    attach(program, false);
    QPointer<MacroProgram> guard(program);
    const auto idText = [guard]() { return guard ? guard->macroId() : QString(); };
    ExecutableSignals *signals_ = program->executableSignals();
    connect(signals_, &ExecutableSignals::started, m_connectionContext,
            [this, idText]() { emit m_events->macroStarted(idText()); });
    connect(signals_, &ExecutableSignals::done, m_connectionContext,
            [this, idText]() { emit m_events->macroDone(idText()); });
}

void MainExecutor::runTemporaryMacro(const QString &name, const QString &script)
{
    MacroManager *macros = MacroManager::instance();
    if (!canSendCommands() || !macros)
        return;
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 0, name, QString(), script);
    macro->setTemporary(true);
    macro->setHidden(true);
    macro->setShown(false);
    const QUuid id = macro->id();
    macros->addMacro(macro);
    runMacroProgram(id.toString());
    QPointer<MacroManager> guard(macros);
    connect(m_current->executableSignals(), &ExecutableSignals::done, m_connectionContext, [guard, id]() {
        if (guard)
            guard->removeTemporaryMacro(id);
    });
}

void MainExecutor::stopMacro()
{
    if (!isMacroRunning())
        return;
    controller::Controller *c = controller();
    if (controller::connection::Connection *link = c ? c->connection() : nullptr)
        link->writeByte(stopByte);
    // The stop empties the board: what it was sent is not answered any more
    // (a probe it never ended among it), and the run ends here whatever the
    // board still owes. A late answer is taken quietly by the queue.
    if (controller::ISendQueue *queue = c ? c->sendQueue() : nullptr)
        queue->removeCommands(true, nullptr);
    m_current->abort(true);
    releaseHold();
}

bool MainExecutor::isMacroRunning() const
{
    return m_current && m_current->isRunning() && isMacro(m_current);
}

controller::BoardHold *MainExecutor::stoppableSequence() const
{
    if (isRunning())
        return nullptr;
    controller::Controller *c = controller();
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    return owner ? owner->stoppable() : nullptr;
}

bool MainExecutor::canStop() const
{
    return isRunning() || stoppableSequence();
}

bool MainExecutor::canTogglePause() const
{
    // A macro's moves are held and resumed as a program's are, and so are
    // the moves of a frame of the program's own lines (a probe, a move to
    // zero).
    if (!isConnected() || (!isRunning() && !stoppableSequence()))
        return false;
    const controller::CncStatus *status = controller()->cncStatus();
    return status && !status->isCheck();
}

bool MainExecutor::isRunning() const
{
    return m_current && m_current->isRunning();
}

bool MainExecutor::isStarting() const
{
    // Started, its begin step not run yet: it holds its context already.
    return m_current && !m_current->isRunning() && m_current->context() && !m_current->isAborted();
}

bool MainExecutor::isProgramRunning() const
{
    return isRunning() && !isMacro(m_current);
}

bool MainExecutor::isPaused() const
{
    if (!isRunning() && !stoppableSequence())
        return false;
    controller::Controller *c = controller();
    const controller::CncStatus *status = c ? c->cncStatus() : nullptr;
    return status && status->isHoldOrQueue();
}

Executable *MainExecutor::defaultExecutable() const
{
    if (m_activeProgramHolder && !m_activeProgramHolder->isProbeMode() && m_taskListHolder) {
        ProgramTaskList *list = m_taskListHolder->taskList();
        if (list && list->hasEnabledTasks())
            return list->work();
    }
    ProgramWithData *active = m_activeProgramHolder ? m_activeProgramHolder->activeProgram() : nullptr;
    if (active && active->isDataLoaded())
        return active;
    return nullptr;
}

void MainExecutor::start(Executable *executable)
{
    queueStart(executable, false);
}

void MainExecutor::startAtRest()
{
    queueStart(nullptr, true);
}

void MainExecutor::queueStart(Executable *executable, bool atRest)
{
    if (!executable)
        executable = defaultExecutable();
    if (!executable)
        return;
    // Two requests in one turn of the event loop (a double click, a hot key
    // and a button) would both pass the check of their posted step: the
    // first one's run has only asked for its begin step by then. The second
    // is refused here, so two programs never share the wire.
    if (m_startPending || m_waitingStart)
        return;
    m_startPending = true;
    // The executable may go before the posted step runs (a task list
    // replaced meanwhile); its signals object tells.
    QPointer<ExecutableSignals> alive(executable->executableSignals());
    post([this, executable, alive, atRest]() {
        m_startPending = false;
        if (!alive || !isConnected() || isRunning() || isStarting())
            return;
        // The operator asked at rest; a jog or a homing begun since would
        // otherwise be followed by a run nobody asked for any more.
        if (atRest && !isAtRest())
            return;
        if (!boardIsFree()) {
            // A frame of the program's own lines (a head switch, a tool-table
            // write) holds the board: the run takes it once that one ended.
            waitForBoard(executable);
            return;
        }
        detachCurrent();
        m_current = executable;
        attach(executable, true);
    });
}

void MainExecutor::waitForBoard(Executable *executable)
{
    controller::Controller *c = controller();
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    if (!owner)
        return;
    m_waitingStart = executable->executableSignals();
    QPointer<ExecutableSignals> alive(executable->executableSignals());
    owner->queue(
        tr("a run"), executable->executableSignals(),
        [this, executable, alive](controller::BoardHold *hold) {
            m_waitingStart.clear();
            if (!alive || !isConnected() || isRunning() || isStarting()) {
                hold->release();
                return;
            }
            detachCurrent();
            m_current = executable;
            attach(executable, true, hold);
        },
        [this](const QString &) { m_waitingStart.clear(); });
}

void MainExecutor::detachCurrent()
{
    if (m_current)
        QObject::disconnect(m_current->executableSignals(), nullptr, m_connectionContext, nullptr);
}

bool MainExecutor::boardIsFree() const
{
    controller::Controller *c = controller();
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    return owner && owner->mayStart();
}

void MainExecutor::attach(Executable *executable, bool workReport, controller::BoardHold *given)
{
    controller::Controller *c = controller();
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    QString busy;
    // The run holds the board from its first line to its end: nothing of
    // another sender goes between its lines.
    controller::BoardHold *hold = given;
    if (!hold && owner)
        hold = owner->take(isMacro(executable) ? tr("a macro") : tr("a run"), &busy);
    if (!hold) {
        qWarning().noquote() << "[main_executor]" << "Not started:" << (busy.isEmpty() ? tr("no controller") : busy);
        return;
    }
    ExecutableSignals *signals_ = executable->executableSignals();
    QPointer<controller::BoardHold> guardedHold(hold);
    m_hold = hold;
    const auto releaseHold = [guardedHold]() {
        if (guardedHold)
            guardedHold->release();
    };
    connect(signals_, &ExecutableSignals::done, hold, releaseHold);
    connect(signals_, &QObject::destroyed, hold, releaseHold);
    // While a program runs, the link's flow writes its lines ahead by
    // itself: what the link reads comes to the window in batches, not
    // waking it for each line (a macro, which may wait on each answer,
    // gets them at once).
    QPointer<controller::connection::Connection> link = c ? c->connection() : nullptr;
    const bool batched = !isMacro(executable);
    connect(signals_, &ExecutableSignals::started, m_connectionContext, [this, executable, link, batched]() {
        if (link && batched)
            link->setDeliveryInterval(controller::connection::Connection::runDeliveryIntervalMs);
        emit m_events->executionStarted(executable);
    });
    connect(signals_, &ExecutableSignals::done, m_connectionContext, [this, executable, link, batched]() {
        if (link && batched)
            link->setDeliveryInterval(controller::connection::Connection::defaultDeliveryIntervalMs);
        emit m_events->executionDone(executable);
    });
    if (workReport) {
        connect(signals_, &ExecutableSignals::doneSuccessfully, m_connectionContext,
                [this, executable]() { emit showWorkReport(executable); });
    }
    connect(signals_, &QObject::destroyed, m_connectionContext, [this, executable]() {
        if (m_current == executable)
            m_current = nullptr;
    });
    ProgramExecutionContext *context = createExecutionContext();
    context->setBoardHold(hold);
    executable->start(context);
    // A start that the executable refused (it runs already, or is disabled)
    // holds nothing.
    if (!executable->context() || executable->context() != context)
        releaseHold();
}

void MainExecutor::abortImmediately()
{
    if (m_current)
        m_current->abort(true);
    releaseHold();
}

void MainExecutor::releaseHold()
{
    // An immediate stop ends the run now, whatever it still owes: what is
    // sent after it (the spindle stopped after a hang) goes on a free board.
    if (controller::BoardHold *hold = m_hold.data())
        hold->release();
}

void MainExecutor::stop(bool restoreOnAbort)
{
    stopRun(restoreOnAbort);
}

void MainExecutor::stopAfterError()
{
    stopRun(std::nullopt);
}

void MainExecutor::stopRun(std::optional<bool> restoreOnAbort)
{
    // No run of its own: a frame of the program's own lines that moves the
    // machine (the Z probe, a move to zero) stops as a run does.
    if (controller::BoardHold *sequence = stoppableSequence()) {
        sequence->stop();
        return;
    }
    if (!m_current)
        return;
    if (m_current->isAborted()) {
        // A stop already under way, which the board may not have answered:
        // the operator's stop reaches the board all the same.
        if (isMacroRunning()) {
            stopMacro();
        } else if (m_current->isRunning() && isConnected()) {
            if (controller::connection::Connection *link = controller()->connection())
                link->writeByte(stopByte);
        }
        return;
    }
    // A macro's lines are with the board already: ending its script alone
    // would leave the board moving while the macro counts as done. Stopped
    // as the macro panel stops it.
    if (isMacroRunning()) {
        stopMacro();
        return;
    }
    if (restoreOnAbort && m_current->isRunning() && !isMacro(m_current))
        emit setRestoreOnAbort(*restoreOnAbort);
    m_current->abort(false);
}

void MainExecutor::togglePause()
{
    if (canTogglePause())
        toggleHold();
}

bool MainExecutor::isAtRest() const
{
    if (!isConnected() || !boardIsFree())
        return false;
    if (IControlFunctions *functions = controlFunctions()) {
        if (IJogController *jog = functions->jogController(); jog && jog->isJogging())
            return false;
    }
    const controller::CncStatus *status = controller()->cncStatus();
    return status && (status->isIdle() || status->isCheck());
}

bool MainExecutor::canStart() const
{
    return !isRunning() && !isStarting() && isAtRest();
}

void MainExecutor::startOrTogglePause()
{
    if (isRunning() || stoppableSequence()) {
        if (canTogglePause())
            toggleHold();
        return;
    }
    if (canStart())
        startAtRest();
}

void MainExecutor::requestStart()
{
    if (isRunning() || stoppableSequence()) {
        // A resume of our own run: the operator started it already.
        if (canTogglePause())
            toggleHold();
        return;
    }
    if (m_startQuestion || m_startPending || !canStart() || !defaultExecutable())
        return;
    AUserInterface *ui = AUserInterface::instance();
    if (!ui)
        return;
    const bool probe = m_activeProgramHolder && m_activeProgramHolder->isProbeMode();
    const QString text = probe ? tr("Run height map probing %1?").arg(heightMapToProbe())
                               : tr("Run G code program %1?").arg(programToStart());
    // No title: the box takes the main window's.
    ADialog *question =
        ui->askBeforeMotion(this, ADialog::Warning, QString(), text, {ADialog::Yes, ADialog::No});
    if (!question)
        return;
    m_startQuestion = question;
    connect(question, &ADialog::finished, this, [this, probe](ADialog::Action answer) {
        m_startQuestion = nullptr;
        if (answer != ADialog::Yes)
            return;
        // A probe starts as the Probe button starts it: after the question
        // about the work zero of Z and the safe height.
        if (probe)
            askProbeStart();
        else
            startOrTogglePause();
    });
}

void MainExecutor::askProbeStart()
{
    AUserInterface *ui = AUserInterface::instance();
    if (!ui || !canStart())
        return;
    ADialog *question = ui->askBeforeMotion(
        this, ADialog::Question, tr("Warning"),
        tr("Before start please make sure that work zero of Z axis is set on the workpiece surface and Zt is on "
           "safe height."),
        {ADialog::Yes, ADialog::Cancel});
    if (!question)
        return;
    m_startQuestion = question;
    connect(question, &ADialog::finished, this, [this](ADialog::Action answer) {
        m_startQuestion = nullptr;
        if (answer == ADialog::Yes)
            startOrTogglePause();
    });
}

QString MainExecutor::programToStart() const
{
    // What defaultExecutable() starts: the task list's work (its first
    // enabled task runs first, loaded or not), else the active program.
    const bool probe = m_activeProgramHolder && m_activeProgramHolder->isProbeMode();
    ProgramTaskList *list = m_taskListHolder ? m_taskListHolder->taskList() : nullptr;
    if (list && !probe && list->hasEnabledTasks()) {
        for (int row = 0; row < list->count(); ++row) {
            if (ProgramTask *task = list->task(row); task && task->isEnabled())
                return task->gcodeFile();
        }
    }
    ProgramData *data = m_activeProgramHolder ? m_activeProgramHolder->activeProgramData() : nullptr;
    return data ? data->fileName() : QString();
}

QString MainExecutor::heightMapToProbe() const
{
    auto *probe =
        qobject_cast<ProbeProgram *>(m_activeProgramHolder ? m_activeProgramHolder->probeProgram() : nullptr);
    HeightMapData *map = probe ? probe->heightMapData() : nullptr;
    return map ? map->fileName() : HeightMapData::untitledName();
}

void MainExecutor::toggleHold()
{
    controller::Controller *c = controller();
    controller::connection::Connection *link = c ? c->connection() : nullptr;
    if (!link)
        return;
    const controller::CncStatus *status = c->cncStatus();
    link->writeByte(status && status->isHoldOrQueue() ? resumeByte : holdByte);
}

ProgramExecutionContext *MainExecutor::createExecutionContext()
{
    auto *context = new ProgramExecutionContext(controller());
    new DBToolRadiusProvider(context);
    context->hold<MainSettings>(MainProvider::instance() ? appMainSettings() : nullptr);
    context->hold<ScriptVars>(scriptVars());
    context->hold<IMainExecutor>(this);
    context->hold<TaskListHolder>(m_taskListHolder);
    context->hold<ATaskListHolder>(m_taskListHolder);
    context->hold<IToolRadiusProvider>(context->findChild<DBToolRadiusProvider *>());
    return context;
}
