#pragma once

#include "machine/MainProviderInheritable.h"

#include <QMainWindow>

class ActiveProgramHolder;
class EstimatedTimeUpdater;
class IControlFunctions;
class MainExecutor;
class ScriptVars;
class TaskListHolder;

// The main window.
// Placeholder until the main window is built: an empty window that owns the
// program services the window's panels will use: the task lists, the active
// program (with the window's G-code program), the main executor and the job
// time estimate of the active program.
class frmMain : public QMainWindow, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    IControlFunctions *controlFunctions() const { return nullptr; }
    TaskListHolder *taskListHolder() const { return m_taskListHolder; }
    ActiveProgramHolder *activeProgramHolder() const { return m_activeProgramHolder; }
    MainExecutor *mainExecutor() const { return m_mainExecutor; }
    ScriptVars *scriptVars() const { return m_scriptVars; }
    EstimatedTimeUpdater *estimatedTimeUpdater() const { return m_estimate; }

private:
    TaskListHolder *m_taskListHolder;
    ScriptVars *m_scriptVars;
    ActiveProgramHolder *m_activeProgramHolder;
    MainExecutor *m_mainExecutor;
    EstimatedTimeUpdater *m_estimate;
};
