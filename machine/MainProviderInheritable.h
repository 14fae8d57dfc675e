#pragma once

#include <functional>

class QObject;
class IMainExecutor;
class IControlFunctions;
class ScriptVars;
class ActiveProgramHolder;
class ATaskListHolder;

// The five services of the main window, handed down by an owner to the
// panels, drawers and command objects it creates: the main executor, the
// command facade, the macro API's variables, the active program holder and
// the task list holder. The jog controller is not among them: it is the
// command facade's (IControlFunctions::jogController). An object must not
// touch them before its onInitDone() runs. The task list holder is kept as
// its base, which is what the libraries below the task lists can use; the
// window and the task lists' own code hold the TaskListHolder itself.
class MainProviderInheritable
{
public:
    virtual ~MainProviderInheritable() = default;

    IMainExecutor *mainExecutor() const { return m_mainExecutor; }
    IControlFunctions *controlFunctions() const { return m_controlFunctions; }
    ScriptVars *scriptVars() const { return m_scriptVars; }
    ActiveProgramHolder *activeProgramHolder() const { return m_activeProgramHolder; }
    ATaskListHolder *taskListHolder() const { return m_taskListHolder; }

    // Copies the owner's five services into the child, then tells the child.
    void handDownTo(MainProviderInheritable *child) const;

    // No run in progress, no jog, and the controller connected. A service
    // the owner does not have (no executor, a facade without a jog
    // controller) runs nothing.
    bool canRunCommands() const;
    // canRunCommands() and the machine idle.
    bool canSendCommands() const;
    // Calls the function whenever the answers above may have changed, for as
    // long as the context lives.
    void connectAvailability(QObject *context, const std::function<void()> &function) const;

protected:
    virtual void onInitDone() {}

    void setServices(IMainExecutor *mainExecutor, IControlFunctions *controlFunctions, ScriptVars *scriptVars,
                     ActiveProgramHolder *activeProgramHolder, ATaskListHolder *taskListHolder);

private:
    IMainExecutor *m_mainExecutor = nullptr;
    IControlFunctions *m_controlFunctions = nullptr;
    ScriptVars *m_scriptVars = nullptr;
    ActiveProgramHolder *m_activeProgramHolder = nullptr;
    ATaskListHolder *m_taskListHolder = nullptr;
};
