#pragma once

#include "tools/ICncToolTable.h"

#include "controller/CncDataProvider.h"
#include "controller/command/Command.h"
#include "core/Error.h"
#include "core/Postable.h"
#include "machine/MainProviderInheritable.h"
#include "settings/CncSettings.h"
#include "settings/ui/SettingsAdapter.h"

#include <QMainWindow>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>

#include <memory>

class ActiveProgramHolder;
class ADialog;
class AUserInterface;
class CncToolTable;
class ControllerMessages;
class RunErrorPolicy;
class RunInterruptions;
class SpindleToolRecord;
class WidgetsDialog;
class ParserStateFollower;
class ProbeAnswerFollower;
class ProgramEndFollower;
class SpindleToolFollower;
class AxisCalibration;
class ControlFunctions;
class JogController;
class Executable;
class IControlFunctions;
class MainExecutor;
class MainSettings;
class MainView;
class RestoreProgramState;
class ScreenFitArea;
class ScriptVars;
class LinkTrouble;
class ProgramPauseNote;
class RecentFilesMenu;
class ProgramTask;
class ProgramWithData;
class ProgramTaskList;
class TaskListHolder;
class TaskbarProgress;
class QDialog;
class frmAtc;
class frmCncProperties;
class frmSettings;
class QToolBar;
namespace Ui {
class frmMain;
}
namespace controller {
class ControllerSession;
}
namespace logger {
class LogsWidget;
}

namespace settings_adapter {
// The window's checkable view actions: "Left panel" to "panelLeftVisible",
// "Visualization" to "visualization", "Console" to "panelConsoleVisible". Its
// child adapter is the central view's, while that view exists.
class frmMain : public SettingsAdapter<Ui::frmMain>
{
public:
    using SettingsAdapter<Ui::frmMain>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::frmMain *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The application's one main window. It creates and owns what runs the
// machine on the operator's behalf (the task list holder, the active program
// holder, the main executor, the command facade and the macro API's
// variables), hands them to
// the central view as the five services, turns the controller's events into
// messages, keeps the macro variables in step with the commands sent, and
// carries the menus.
//
// Build order: the task list holder, the program holder with the window's
// empty G-code program, the executor, the
// form, the jog controller, the command facade with it, the axis
// calibration, the controller, queue, status and parser-state
// connections, the script variables (read from the "script_vars" table and
// stored back on change), the executor's services, the hot keys, the keeper of
// interrupted programs, the first (unnamed) task list with the command-line
// program as its task (not loaded: a run loads it), the title, the error map, the controls refresh, the theme and last the
// screen orientation, whose first relayout builds the central view.
//
// Controls refresh: requests before the next event-loop turn give one
// refresh, which enables and renames the actions and ends with the central
// view's refresh.
//
// Controller events: what a lost link, a reset or a run's error does to the
// run is decided beside the executor (RunInterruptions, RunErrorPolicy) and
// told through the window's user interface; a too-old firmware, "ALARM:"
// and "error:" replies are shown by the board's message boxes
// (ControllerMessages); an identified board gets its record in "config.db"
// (controller_record::bind), its gamepads bound again, and the tool in its
// spindle from its group of "cnc_cfg.ini" (SpindleToolRecord, which writes
// every change of it there). The tool table is
// written by CncToolTable, a new task's defaults given by NewTaskDefaults.
//
// Command observation: every command the send queue writes is watched from
// the moment it is written (a direct connection, so that an answer that
// comes in the same turn is not missed): a tool word "T<n>" outside comments
// selects the requested tool, and an M6 the board takes or a macro's T line
// outside a framed tool change (which decides for itself) sets the tool in
// the spindle, put back when the command is not answered "ok";
// a program end (M2, M02, M30 as whole words outside comments) answered "ok"
// without "[Pgm End]" empties the send queue; a "G38.2" outside a probe run
// stores the "PRB:" coordinates.
//
// Settings: loaded into the actions and the view when a view is built, saved
// and written to "settings.ini" before a view is replaced and when the
// window is destroyed. Missing configuration keys (no board yet) leave the
// defaults: nothing here throws into the event loop.
class frmMain : public QMainWindow,
                public Postable,
                public MainProviderInheritable,
                public settings_adapter::frmMain,
                public controller::CncDataProxyProvider,
                public IAtcHost
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    IControlFunctions *controlFunctions() const;
    ControlFunctions *functions() const { return m_controlFunctions; }
    JogController *jogController() const { return m_jogController; }
    AxisCalibration *axisCalibration() const { return m_axisCalibration; }
    QAction *moveToAction() const { return m_moveToAction; }
    QAction *moveAroundAction() const { return m_moveAroundAction; }
    MainExecutor *executor() const { return m_mainExecutor; }
    ActiveProgramHolder *programHolder() const { return m_activeProgramHolder; }
    TaskListHolder *taskLists() const { return m_taskListHolder; }
    ScriptVars *vars() const { return m_scriptVars; }
    // The keeper of interrupted programs: it follows the task runs and offers
    // to resume one that did not end (on every new session, and by the
    // "Restore program" action while no program runs and the link is open).
    RestoreProgramState *restoreProgramState() const { return m_restoreState; }
    MainView *centralView() const { return m_view; }
    QToolBar *cornerToolBar() const { return m_cornerToolBar; }
    Ui::frmMain *form() const { return ui; }
    QMenu *recentMenu() const;
    logger::LogsWidget *logViewer() const { return m_logViewer; }
    QAction *journalAction() const;

    // The record of the connected board in "cnc_cfg.ini", for the tool dialogs.
    CncSettings::CncConfig &cncSettings() override;
    // Writes the records of every board; false when the file could not be written.
    bool saveCncSettings() override;

    // The highest tool number the board accepts (its OPT number); 0 unknown.
    int maxToolNumber() const override;
    // "G10L1P%1Z%2R%3T%4" for a number in 1..maxToolNumber; false, nothing sent, otherwise.
    bool setCncTool(int number, double length, double radius, int pocket) override;
    // Posts one refresh of the controls; a burst gives one.
    void updateControlsState();
    void updateWindowTitle();
    // What the window knows of the board's parser state.
    ParserStateFollower *parserState() const { return m_parserState; }

    // Orientation and settings.
    void relayoutView();
    void updateMenuCornerWidget(bool vertical);
    void loadSettingsState();
    void saveSettingsState();

    // What ends a run from outside (a lost link, a reset) and what becomes
    // of a run that goes wrong.
    RunInterruptions *runInterruptions() const { return m_interruptions; }
    RunErrorPolicy *runErrors() const { return m_runErrors; }

    // The events of the controller and the programs.
    void onBadFwVersion(int major, int minor, int micro);
    void onNewSession(controller::ControllerSession *session);
    // The board's alarm and error boxes.
    ControllerMessages *boardMessages() const { return m_boardMessages; }
    bool isErrorShown(int code) const;
    void updateToolKinds();
    void refreshParserState();
    void onCheckModeChanged();
    void onActiveProgramChanged();
    void onMainExecutorChanged();
    void onStatusChanged();
    void showWorkReport(Executable *executable);
    void showNotes();

    // The file named last on the command line, when it is of a kind the open
    // dialog offers: a G-code program or a DXF drawing.
    static QString commandLineProgram(const QStringList &arguments);

    // Tests put a taskbar progress in place of the platform's (there is none off Windows).
    void setTaskbarProgress(TaskbarProgress *progress) { m_taskbarProgress = progress; }
    TaskbarProgress *taskbarProgress() const { return m_taskbarProgress; }
    // The last message box the window opened (errors, alarms, reports).
    QMessageBox *lastMessage() const;
    // What the status bar says: a program held at its M0, else why there is
    // no board; empty (and the bar hidden) when there is nothing to say.
    QString noteText() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void on_actFileExit_triggered();
    void on_actServiceSettings_triggered();
    void on_actFileOpen_triggered();
    void on_actFileNew_triggered();
    void on_actFileSaveAs_triggered();
    void on_actFileSave_triggered();
    void on_actFileSaveTransformedAs_triggered();
    void on_actAbout_triggered();
    void on_actProgramRestore_triggered();
    void on_actionAxis_Calibration_triggered();
    void on_actionCNC_Controller_triggered();
    void on_action_Properties_triggered();
    void on_action_Hot_keys_triggered();
    void on_actionDocumentation_triggered();
    void on_actionATC_triggered();
    void on_actionJournal_triggered();
    void on_actionRemotes_and_joysticks_triggered();

public:
    // Ties a settings dialog to the window: accepted (result 1), it applies
    // and writes the settings ("Applying settings", a controls refresh, the
    // view's settings, every binder saved, "settings.ini" written); any other
    // result does nothing.
    void connectSettingsDialog(QDialog *dialog);
    // Opens the settings dialog on its macros page, window-modal and without
    // blocking; a non-null id selects that user macro on the Common tab.
    frmSettings *openMacroSettings(const QUuid &id);
    // The settings dialog, built at its first opening and kept (hidden
    // between openings); shown afresh with the current settings.
    frmSettings *settingsDialog();
    frmCncProperties *propertiesDialog();
    frmAtc *toolsDialog();
    void buildDialogsAhead();
    void backupControllerSettings();

private:
    // The current task list and each new one: a task's program becomes the
    // active program once its file is loaded, until it is unloaded.
    void setupTaskList();
    void refreshControls();
    // The hot keys on the window: the registry installed, the machine
    // commands attached (the start through the program panel's question),
    // and the view toggles' menu entries bound to their keys.
    void setUpHotKeys();
    void loadScriptVars();
    // The last message is a box of the window's own, or a dialog told
    // through the window's user interface.
    void noteMessage(QMessageBox *box);
    void noteDialog(ADialog *dialog);

    Ui::frmMain *ui;
    TaskbarProgress *m_taskbarProgress = nullptr;
    bool m_taskbarMade = false;
    SpindleToolFollower *m_spindleTool = nullptr;
    ProgramEndFollower *m_programEnds = nullptr;
    ProbeAnswerFollower *m_probeAnswers = nullptr;
    ParserStateFollower *m_parserState = nullptr;
    AUserInterface *m_messages = nullptr;
    RunInterruptions *m_interruptions = nullptr;
    RunErrorPolicy *m_runErrors = nullptr;
    SpindleToolRecord *m_spindleRecord = nullptr;
    QPointer<WidgetsDialog> m_lastDialog;
    ControllerMessages *m_boardMessages = nullptr;
    MainSettings *m_settings;
    TaskListHolder *m_taskListHolder;
    ActiveProgramHolder *m_activeProgramHolder;
    MainExecutor *m_mainExecutor;
    CncToolTable *m_toolTable;
    ScriptVars *m_scriptVars = nullptr;
    RestoreProgramState *m_restoreState = nullptr;
    JogController *m_jogController = nullptr;
    ControlFunctions *m_controlFunctions = nullptr;
    AxisCalibration *m_axisCalibration = nullptr;
    QAction *m_moveToAction = nullptr;
    QAction *m_moveAroundAction = nullptr;
    MainView *m_view = nullptr;
    // The window's central widget, holding the view.
    ScreenFitArea *m_viewArea = nullptr;
    QToolBar *m_cornerToolBar = nullptr;
    QAction *m_backupAction = nullptr;
    QPointer<QMessageBox> m_lastMessage;
    QPointer<frmSettings> m_settingsDialog;
    // Built at their first opening and kept, as the settings dialog.
    QPointer<frmCncProperties> m_propertiesDialog;
    QPointer<frmAtc> m_toolsDialog;
    LinkTrouble *m_linkTrouble = nullptr;
    ProgramPauseNote *m_pauseNote = nullptr;
    RecentFilesMenu *m_recentFiles = nullptr;
    std::unique_ptr<CncSettings> m_cncSettings;
    logger::LogsWidget *m_logViewer = nullptr;
};
