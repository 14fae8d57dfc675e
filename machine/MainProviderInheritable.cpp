/*
 * Passes the main window's services from owner to child and answers whether commands may run or be
 * sent now. canSendCommands() builds on canRunCommands(), and connectAvailability() ties a
 * callback to the signals of the objects those two ask: the board owner, the status, the executor
 * and the jog controller. The services are plain pointers that are copied and never deleted here.
 */
#include "machine/MainProviderInheritable.h"

#include "controller/BoardOwner.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/ControllerAccessors.h"
#include "core/MainProvider.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"

namespace {

IJogController *jogOf(const IControlFunctions *functions)
{
    return functions ? functions->jogController() : nullptr;
}

} // namespace

void MainProviderInheritable::setServices(IMainExecutor *mainExecutor, IControlFunctions *controlFunctions,
                                          ScriptVars *scriptVars, ActiveProgramHolder *activeProgramHolder,
                                          ATaskListHolder *taskListHolder)
{
    m_mainExecutor = mainExecutor;
    m_controlFunctions = controlFunctions;
    m_scriptVars = scriptVars;
    m_activeProgramHolder = activeProgramHolder;
    m_taskListHolder = taskListHolder;
}

void MainProviderInheritable::handDownTo(MainProviderInheritable *child) const
{
    // The pointers go in before onInitDone(), because that is where the child may first use them.
    child->setServices(m_mainExecutor, m_controlFunctions, m_scriptVars, m_activeProgramHolder, m_taskListHolder);
    child->onInitDone();
}

bool MainProviderInheritable::canRunCommands() const
{
    // Without an executor there is no run to wait for, so a null one does not block; a missing
    // controller or board owner does, at the end.
    if (m_mainExecutor && m_mainExecutor->isRunning())
        return false;
    // The control functions' own jog controller, which is the one that jogs.
    if (IJogController *jog = jogOf(m_controlFunctions); jog && jog->isJogging())
        return false;
    controller::Controller *c = appController();
    // One sequence holds the board at a time (a frame of the program's own
    // lines, the settings chain, a head switch): nothing else goes between
    // its lines. The code of the sequence itself may.
    controller::BoardOwner *owner = c ? c->boardOwner() : nullptr;
    return c && c->isConnected() && owner && owner->mayStart();
}

bool MainProviderInheritable::canSendCommands() const
{
    if (!canRunCommands())
        return false;
    controller::CncStatus *status = appCncStatus();
    return status && status->isIdle();
}

// The function is not called at once, so the caller must read the first state itself. Services
// that are null now are not connected later: call this after they have been handed down. One
// signal may leave the answer unchanged, so the function must bear repeated calls.
void MainProviderInheritable::connectAvailability(QObject *context, const std::function<void()> &function) const
{
    if (controller::Controller *c = MainProvider::instance() ? appController() : nullptr) {
        if (controller::BoardOwner *owner = c->boardOwner())
            QObject::connect(owner, &controller::BoardOwner::changed, context, function);
    }
    if (controller::CncStatus *status = appCncStatus())
        QObject::connect(status, &controller::CncStatus::statusChanged, context, function);
    if (m_mainExecutor) {
        MainExecutorEvents *events = m_mainExecutor->events();
        QObject::connect(events, &MainExecutorEvents::executionStarted, context,
                         [function](Executable *) { function(); });
        QObject::connect(events, &MainExecutorEvents::executionDone, context, [function](Executable *) { function(); });
    }
    if (IJogController *jog = jogOf(m_controlFunctions))
        QObject::connect(jog, &IJogController::joggingChanged, context, function);
}
