#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/CncSettings.h"

#include <QMainWindow>

#include <memory>

class ActiveProgramHolder;
class ControlFunctions;
class MainExecutor;
class QAction;
class RestoreProgramState;
class ScriptVars;
class TaskListHolder;
class VisualizerWidget;
namespace controller {
class ControllerSession;
}
namespace logger {
class LogsWidget;
}

// The main window.
// Placeholder until the main window is built: a window showing the 3D view
// (which follows the settings), with the
// services that exist already: the log viewer (its "Syslog" action shows and
// hides it), the per-controller settings of the connected board, the window
// geometry of both windows, the machine's command facade (with its override
// values and tool control) and the macro API's variables, handed down as its
// services so that the overrides and the tool speed follow the controller.
// It owns the program services as well: the task lists, the active program
// (with the window's G-code program) and the main executor through which
// every run starts, pauses and stops; each run of the active program stops
// gracefully and ends once the machine rests; and the keeper of interrupted
// programs, which follows the task runs, and offers on every new controller
// session to resume one that did not end. It has no jog controller yet:
// nothing jogs. Of the main window's controller wiring it does what the tool
// control needs: the facade's reset resets the controller, the parser state's S value
// reaches the tool control, and "$G" is read again on every second sync tick
// once a reset has made the parser state unknown. Closing it saves the main
// settings.
class frmMain : public QMainWindow, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    ControlFunctions *functions() const { return m_controlFunctions; }
    // The concrete objects behind the services of MainProviderInheritable.
    TaskListHolder *taskListHolder() const { return m_taskListHolder; }
    ActiveProgramHolder *activeProgramHolder() const { return m_activeProgramHolder; }
    MainExecutor *mainExecutor() const { return m_mainExecutor; }
    ScriptVars *scriptVars() const { return m_scriptVars; }
    // The keeper of interrupted programs, which offers to resume them.
    RestoreProgramState *restoreProgramState() const { return m_restoreState; }
    VisualizerWidget *visualizer() const { return m_visualizer; }

    // The record of the connected board in "cnc_cfg.ini", for the tool dialogs.
    CncSettings::CncConfig &cncSettings();
    // Writes the records of every board; false when the file could not be written.
    bool saveCncSettings();

    logger::LogsWidget *logViewer() const { return m_logViewer; }
    QAction *journalAction() const { return m_actionJournal; }

private:
    // The current task list and each new one: a task's program becomes the
    // active program once its file is loaded, until it is unloaded.
    void setupTaskList();
    void onNewSession(controller::ControllerSession *session);
    // Arms each new executor of the active program once: the graceful stop
    // and the end of its run when the machine rests.
    void onMainExecutorChanged();
    void toggleLogViewer();
    void refreshParserState();

    std::unique_ptr<CncSettings> m_cncSettings;
    TaskListHolder *m_taskListHolder;
    ScriptVars *m_scriptVars;
    ActiveProgramHolder *m_activeProgramHolder;
    MainExecutor *m_mainExecutor;
    RestoreProgramState *m_restoreState = nullptr;
    logger::LogsWidget *m_logViewer = nullptr;
    QAction *m_actionJournal = nullptr;
    ControlFunctions *m_controlFunctions;
    bool m_parserStateDirty = false;
    VisualizerWidget *m_visualizer = nullptr;
};
