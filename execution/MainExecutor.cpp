/*
 * Holds at most one running executable and turns start, stop and pause requests into calls on it
 * or single bytes on the link. start() records the executable and connects to its signals before
 * launching it; the done signal clears that record and then announces the end. m_runContext is the
 * receiver of those connections, so deleting it cuts them. A set m_current is what counts as
 * running, and start() refuses another executable meanwhile.
 */
#include "execution/MainExecutor.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/connection/Connection.h"
#include "execution/ProgramExecutionContext.h"
#include "core/Postable.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/MacroProgram.h"
#include "execution/ProgramWithData.h"
#include "execution/ProgramsOrchestrator.h"

#include <QDebug>

MainExecutor::MainExecutor(TaskListHolder *taskListHolder, ActiveProgramHolder *activeProgramHolder, QObject *parent)
    : QObject(parent)
    , m_taskListHolder(taskListHolder)
    , m_activeProgramHolder(activeProgramHolder)
    , m_events(new MainExecutorEvents(this))
{
}

MainExecutor::~MainExecutor()
{
    // The executable may outlive the executor; its signals must not come back.
    delete m_runContext;
}

bool MainExecutor::isProgramRunning() const
{
    return m_current && m_currentIsProgram;
}

bool MainExecutor::isPaused() const
{
    controller::CncStatus *status = appCncStatus();
    return isProgramRunning() && status && status->isHoldOrQueue();
}

bool MainExecutor::canTogglePause() const
{
    controller::Controller *c = appController();
    ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
    return c && c->isConnected() && isProgramRunning() && !(orchestrator && orchestrator->isCheckMode());
}

void MainExecutor::startOrTogglePause()
{
    if (isRunning()) {
        if (!canTogglePause())
            return;
        controller::CncStatus *status = appCncStatus();
        controller::connection::Connection *link = appConnection();
        if (!status || !link)
            return;
        link->writeByte(status->isHold() ? '~' : '!');
        return;
    }
    controller::Controller *c = appController();
    if (!c || !c->isConnected())
        return;
    // Things can change before the posted call runs, so startActiveProgram() and start() check
    // again for a run and for the connection.
    postToObject(this, [this]() { startActiveProgram(); });
}

void MainExecutor::startActiveProgram()
{
    if (isRunning() || !m_activeProgramHolder)
        return;
    ProgramWithData *program = m_activeProgramHolder->activeProgram();
    if (!program || !program->isDataLoaded())
        return;
    start(program);
}

void MainExecutor::start(Executable *executable)
{
    controller::Controller *c = appController();
    if (!executable || isRunning() || !c || !c->isConnected()) {
        qDebug() << "MainExecutor::start refused";
        return;
    }
    // Set before the launch, because an executable may end inside start(), as MacroProgram does by
    // completing in doStart(); the done handler then finds the run recorded and clears it.
    m_current = executable;
    m_currentIsProgram = !isMacro(executable);
    delete m_runContext;
    m_runContext = new QObject(this);
    ExecutableSignals *signalsOf = executable->executableSignals();
    connect(signalsOf, &ExecutableSignals::started, m_runContext,
            [this, executable](ExecutionContext *) { emit m_events->executionStarted(executable); });
    connect(signalsOf, &ExecutableSignals::done, m_runContext, [this, executable]() {
        // Kept aside because the flag is cleared before the events go out: a listener of
        // executionDone already sees nothing running and may start the next executable.
        const bool wasProgram = m_currentIsProgram;
        m_current = nullptr;
        m_currentIsProgram = false;
        // Deleted later, as the handler now running belongs to a connection that has this object
        // as its receiver.
        m_runContext->deleteLater();
        m_runContext = nullptr;
        emit m_events->executionDone(executable);
        if (wasProgram && !executable->isAborted() && !executable->error().isError())
            emit showWorkReport(executable);
    });
    executable->start(createExecutionContext());
}

void MainExecutor::stop(bool restoreOnAbort)
{
    // A repeated graceful stop is ignored, while abortImmediately() still reaches an executable
    // that is already aborted.
    if (!m_current || m_current->isAborted())
        return;
    if (m_currentIsProgram)
        emit setRestoreOnAbort(restoreOnAbort);
    m_current->abort(false);
}

void MainExecutor::abortImmediately()
{
    if (m_current)
        m_current->abort(true);
}

ExecutionContext *MainExecutor::createExecutionContext() const
{
    return new ProgramExecutionContext(appController());
}

bool MainExecutor::isMacro(Executable *executable) const
{
    return dynamic_cast<MacroProgram *>(executable) != nullptr;
}
