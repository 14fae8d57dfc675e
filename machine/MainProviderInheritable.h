#pragma once

#include <functional>

class QObject;
class IMainExecutor;
class IControlFunctions;
class IJogController;
class ActiveProgramHolder;
class TaskListHolder;

// The five services of the main window, handed down by an owner to the
// panels, drawers and command objects it creates. An object must not touch
// them before its onInitDone() runs.
class MainProviderInheritable
{
public:
    virtual ~MainProviderInheritable() = default;

    IMainExecutor *mainExecutor() const { return m_mainExecutor; }
    IControlFunctions *controlFunctions() const { return m_controlFunctions; }
    IJogController *jogController() const { return m_jogController; }
    ActiveProgramHolder *activeProgramHolder() const { return m_activeProgramHolder; }
    TaskListHolder *taskListHolder() const { return m_taskListHolder; }

    // Copies the owner's five services into the child, then tells the child.
    void handDownTo(MainProviderInheritable *child) const;

    // No run in progress, no jog, and the controller connected.
    bool canRunCommands() const;
    // canRunCommands() and the machine idle.
    bool canSendCommands() const;
    // Calls the function whenever the answers above may have changed, for as
    // long as the context lives.
    void connectAvailability(QObject *context, const std::function<void()> &function) const;

protected:
    virtual void onInitDone() {}

    void setServices(IMainExecutor *mainExecutor, IControlFunctions *controlFunctions,
                     IJogController *jogController, ActiveProgramHolder *activeProgramHolder,
                     TaskListHolder *taskListHolder);

private:
    IMainExecutor *m_mainExecutor = nullptr;
    IControlFunctions *m_controlFunctions = nullptr;
    IJogController *m_jogController = nullptr;
    ActiveProgramHolder *m_activeProgramHolder = nullptr;
    TaskListHolder *m_taskListHolder = nullptr;
};
