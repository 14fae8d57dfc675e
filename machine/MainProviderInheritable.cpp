#include "machine/MainProviderInheritable.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"

void MainProviderInheritable::setServices(IMainExecutor *mainExecutor, IControlFunctions *controlFunctions,
                                          IJogController *jogController,
                                          ActiveProgramHolder *activeProgramHolder,
                                          TaskListHolder *taskListHolder)
{
    m_mainExecutor = mainExecutor;
    m_controlFunctions = controlFunctions;
    m_jogController = jogController;
    m_activeProgramHolder = activeProgramHolder;
    m_taskListHolder = taskListHolder;
}

void MainProviderInheritable::handDownTo(MainProviderInheritable *child) const
{
    child->setServices(m_mainExecutor, m_controlFunctions, m_jogController, m_activeProgramHolder,
                       m_taskListHolder);
    child->onInitDone();
}

bool MainProviderInheritable::canRunCommands() const
{
    if (m_mainExecutor->isRunning())
        return false;
    // The control functions' own jog controller, which is the one that jogs.
    if (m_controlFunctions->jogController()->isJogging())
        return false;
    controller::Controller *c = appController();
    return c && c->isConnected();
}

bool MainProviderInheritable::canSendCommands() const
{
    if (!canRunCommands())
        return false;
    controller::CncStatus *status = appCncStatus();
    return status && status->isIdle();
}

void MainProviderInheritable::connectAvailability(QObject *context, const std::function<void()> &function) const
{
    if (controller::CncStatus *status = appCncStatus())
        QObject::connect(status, &controller::CncStatus::statusChanged, context, function);
    MainExecutorEvents *events = m_mainExecutor->events();
    QObject::connect(events, &MainExecutorEvents::executionStarted, context, [function](Executable *) { function(); });
    QObject::connect(events, &MainExecutorEvents::executionDone, context, [function](Executable *) { function(); });
    QObject::connect(m_controlFunctions->jogController(), &IJogController::joggingChanged, context, function);
}
