#pragma once

#include "machine/MainProviderInheritable.h"
#include "program/BoundingBox.h"
#include "settings/ui/SettingsAdapter.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class Console;
class ControlPanel;
class CoordinateSystemWidget;
class GCodeTableModel;
class HeightMapData;
class HeightMapDataWidget;
class HeightmapPanel;
class JogWidget;
class MacroPanel;
class OverridingPanel;
class ThcPanel;
class MainSettings;
class ObjectsTracker;
class ProgramControlPanel;
class ProgramData;
class ProgramTaskList;
class ProgramWithData;
class QAction;
class QCloseEvent;
class QMenu;
class QModelIndex;
class QPoint;
class QSplitter;
class QTableView;
class QTimer;
class RevolvingAxisPanel;
class StatePanel;
class TaskListWidget;
class ViewPanel;
class VisualizerWidget;

namespace controller::config {
class Config;
}

namespace Ui {
// The panels of the central view as a layout builds them, in a fixed order.
// The layouts' forms give each place the panel's object name; the panel
// itself is made by MainView::panelFactories and put in that place.
struct MainView
{
    QWidget *viewWidget = nullptr;
    QTableView *tblProgram = nullptr;
    QWidget *heightMapDataWidget = nullptr;
    QWidget *programControlWidget = nullptr;
    QWidget *console = nullptr;
    QWidget *macroPanel = nullptr;
    QWidget *revolvingAxisWidget = nullptr;
    QWidget *stateWidget = nullptr;
    QWidget *controlWidget = nullptr;
    QWidget *jogWidget = nullptr;
    QWidget *coordSystemWidget = nullptr;
    QWidget *overridingWidget = nullptr;
    QWidget *userCommandsWidget = nullptr;
    QWidget *heightmapWidget = nullptr;
    QWidget *toolWidget = nullptr;
    QWidget *tasksWidget = nullptr;
    QWidget *thcWidget = nullptr;
    QWidget *toolChangeWidget = nullptr;
};
} // namespace Ui

namespace settings_adapter {
// The view's own settings: the program table's header under "header", the
// console's visibility from "panelConsoleVisible" (on load only) and the
// console's command history under "recentCommands"; its child adapters are
// those of its panels, the 3D view's first. The layouts add their
// splitters' states.
class MainView : public SettingsAdapter<Ui::MainView>
{
public:
    using SettingsAdapter<Ui::MainView>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::MainView *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The central widget of the main window. A layout (MainViewHorizontal for a
// landscape screen, MainViewVertical for a portrait one) builds the panels
// from its form and hands the view the record of them; the view does what
// does not depend on the layout: it passes the window's services to the
// panels, shows the active program in the program table, refreshes the
// panels when the execution state or the settings change, and offers the
// program file actions to the main window.
//
// Panels plug in through panelFactories(): the table maps a panel's object
// name to the function that makes it. setUi() puts each panel made there in
// the place of the frame of that name, in the same layout or splitter slot;
// a panel without an entry stays an empty frame. Plugging a panel in is one
// line of that table. The view hands its services to the panels,
// refreshes them with its own state and re-applies the settings to them (on
// every change of the settings too); the panels with settings of their own
// are its child adapters. Keyboard control: applySettings and every change
// of the settings hand the "keyboardControl" setting to the hot keys'
// switch; every refresh shows the switch in the 3D view's overlay and in the
// jog panel's look.
//
// File actions. Program files are opened as tasks of the window's current
// task list, which loads them and makes the loaded one the active program:
// the open dialog replaces every task by one per chosen file (the first
// loaded), a recent file goes into the selected task (a new one in an empty
// list) and is loaded, a dropped file becomes a new last task. So a run of
// an opened file is a task run. Before the active program is replaced,
// cleared or the window closes, a program with unsaved changes asks
// "G-code program file was changed. Save?" (Yes, No, Cancel): Cancel stops
// the action; Yes saves, and when that save is cancelled in "Save file as"
// or fails, the action stops too and the program keeps its changes (a
// failed write is shown). Files are written with CRLF line ends.
class MainView : public QWidget, public MainProviderInheritable, public settings_adapter::MainView
{
    Q_OBJECT
public:
    using PanelFactory = std::function<QWidget *(QWidget *parent)>;
    // Object name -> maker of the panel for that place.
    static const QHash<QString, PanelFactory> &panelFactories();

    explicit MainView(QWidget *parent = nullptr);
    ~MainView() override;

    Ui::MainView *panels() const { return ui; }
    GCodeTableModel *tableModel() const { return m_model; }
    // The 3D view of the view panel.
    VisualizerWidget *visualizer() const { return m_visualizer; }
    ViewPanel *viewPanel() const;
    Console *console() const;
    RevolvingAxisPanel *revolvingAxisPanel() const;
    // The panels in their places (null before the layout has built them).
    ProgramControlPanel *programControlPanel() const;
    StatePanel *statePanel() const;
    ControlPanel *controlPanel() const;
    CoordinateSystemWidget *coordinateSystemWidget() const;
    MacroPanel *macroPanel() const;
    // The task list widget of the task panel; null without the panel.
    TaskListWidget *taskListWidget() const;

    // Refreshes the panels' enabled state; the window calls it at the end of
    // each refresh of its own controls.
    virtual void updateState();
    // Re-applies the settings to the panels.
    virtual void applySettings();
    // Keyboard control as the hot keys have it (the "keyboardControl"
    // setting until the hot keys exist).
    bool isKeyboardControlOn() const;
    // Every layout below the view updated and run again.
    void relayout();
    QList<SettingsAdapterBase *> getChildAdapters() override;

    // What the console shows.
    QString consoleText() const;
    // A line for the console.
    void showMessage(const QString &text);

    // The machine dialogs, over the window: the axis calibration (of the
    // window's AxisCalibration), the move to typed coordinates (handed to the
    // facade's move on GO) and the move around the active program's bounds.
    void showAxisCalibration(QWidget *window);
    void showMoveTo();
    void showMoveAroundBorders();
    // The bounds of the active program's toolpath; the zero box without one.
    BoundingBox programBounds() const;

    // The first line of a "$G" answer, for the 3D view's overlay.
    void setParserState(const QString &text);
    QString parserState() const { return m_parserState; }
    // A difference the controller properties dialog is about to write.
    void beforeConfigApply(controller::config::Config *difference);

    // The program table and its line actions.
    void resetLineStates();
    // Row -1 is the active program's next line.
    void selectLine(int row);
    // The line of the program that stopped a run (the line the board refused,
    // or that could not be sent): selected and scrolled to, whatever the
    // following of the run had still to show.
    void showStoppingLine(int row);
    void scrollToRunningLine(int line);
    void insertLine();
    void deleteLines();
    void startFromCurrentLine();
    // Moves the machine to where the current line starts (Ctrl+Up and
    // Ctrl+Down in the table, once per press, and the table's menu). Every
    // move asks first, naming the line, "Move to safe position first?" with
    // Yes (the safe position, then the line), No (straight to the line)
    // and Cancel, the default: Cancel, Escape and the close button move
    // nothing. A question before motion (FileDialog::askBeforeMotion).
    void moveToCurrentLine();
    void jumpToLine();
    void showTableMenu(const QPoint &position);
    QMenu *tableMenu() const { return m_tableMenu; }
    // Whether the table follows the running line.
    bool isAutoScroll() const;
    void setAutoScroll(bool on);
    // How long a run's line marks and the running line may wait before the
    // table shows them (100 ms unless set): at thousands of lines a second
    // the table changes once per interval, not once per line, and its
    // repaints (each a whole view of rows laid out anew) stay a small part
    // of what the window's thread does while a program streams.
    static constexpr int defaultFollowInterval = 100;
    void setFollowInterval(int ms);
    int followInterval() const;

    // File actions.
    void fileNew();
    void fileOpen();
    void openFile(const QString &path);
    void fileSave();
    void fileSaveAs();
    // True when the caller may go on (nothing to save, No, or a save that worked).
    bool maybeSave(ProgramWithData *program = nullptr);
    bool save(ProgramWithData *program);
    bool saveAs(ProgramWithData *program);
    // Ignores the event to keep the window open.
    void canClose(QCloseEvent *event);
    QStringList chooseProgramFiles(QWidget *parent);
    // Loads the file straight into the active program, outside the task
    // list; false, with the error shown, when it cannot be read (the
    // earlier program stays).
    bool loadProgramFile(const QString &path);
    // Reads a ".map" file into the probing program's height map through the
    // editor; false, with the error shown, when it cannot be opened (the map
    // stays as it was).
    bool loadHeightMapFile(const QString &path);
    // True, with the reason shown, when one of the files is no G-code
    // program (a binary file, a document): nothing is opened then.
    bool refuseNonPrograms(const QStringList &paths);
    // The height map editor and panel in their places; null before the
    // layout built them.
    HeightMapDataWidget *heightMapEditor() const;
    HeightmapPanel *heightMapPanel() const;
    // The probing program's map; null without one.
    HeightMapData *probeHeightMap() const;

public slots:
    // The tool settings changed (the tools dialog): the tool change panel
    // reloads them.
    void updateToolChangeSettings();

signals:
    void editMacros(QUuid id);
    void toolChangeSettingsChanged();

protected:
    // Keeps the record (owned from now on) and plugs the panels in.
    void setUi(Ui::MainView *record);
    // The record of a layout form's panel places: both layouts name their
    // places alike.
    template <class Form>
    static Ui::MainView *placesOf(Form *form)
    {
        auto *record = new Ui::MainView;
        record->viewWidget = form->viewWidget;
        record->tblProgram = form->tblProgram;
        record->heightMapDataWidget = form->heightMapDataWidget;
        record->programControlWidget = form->programControlWidget;
        record->console = form->console;
        record->macroPanel = form->macroPanel;
        record->revolvingAxisWidget = form->revolvingAxisWidget;
        record->stateWidget = form->stateWidget;
        record->controlWidget = form->controlWidget;
        record->jogWidget = form->jogWidget;
        record->coordSystemWidget = form->coordSystemWidget;
        record->overridingWidget = form->overridingWidget;
        record->userCommandsWidget = form->userCommandsWidget;
        record->heightmapWidget = form->heightmapWidget;
        record->toolWidget = form->toolWidget;
        record->tasksWidget = form->tasksWidget;
        record->thcWidget = form->thcWidget;
        record->toolChangeWidget = form->toolChangeWidget;
        return record;
    }
    void onInitDone() override;
    void applyPanelSettings();
    // The "keyboardControl" setting given to the hot keys, then shown.
    void applyKeyboardControl();
    // The hot keys of the view: keyboard control on and off, the console
    // and the 3D view following their settings, the start key of the
    // program panel, and the program table's line insertion and deletion.
    void connectHotKeys();
    // Flips "keyboardControl" and the hot keys' switch; switching off gives
    // the console's command line the focus.
    void toggleKeyboardControl();
    // Keyboard control in the 3D view's overlay and in the jog panel's look.
    void showKeyboardControl();
    JogWidget *jogPanel() const;
    OverridingPanel *overridingPanel() const;
    ThcPanel *thcPanel() const;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    // A splitter's state kept in the attribute; an empty state (the first
    // start) or one that cannot be read fails to restore and leaves the
    // split the layout gave (splitByStretchFactors).
    static ui_binders::UIBinder *splitterBinder(QSplitter *splitter, BaseAttribute<QByteArray> *attribute);
    // Splits a splitter whose panes all stretch in the proportion of their
    // stretch factors, now and whenever it is resized until the operator
    // moves a handle or a saved state is restored. Qt's own first split
    // weighs each factor by the pane's size hint, so a pane with a tall hint
    // would take more than its share. A splitter with a pane that does not
    // stretch is left alone: Qt already gives such a pane its natural size
    // and the rest to the others.
    static void splitByStretchFactors(QSplitter *splitter);

private:
    bool isProbeMode() const;
    ProgramTaskList *currentTaskList() const;
    // The task panel gets the holder and the program file dialog; every list
    // the holder makes is watched for its tasks' delete requests.
    void initTaskList();
    void attachList(ProgramTaskList *list);
    // A task's loaded program asks about its unsaved changes when it is
    // unloaded. A task's load asks before it starts (Cancel keeps the
    // program loaded and loads nothing); an unload that was not asked about
    // that way (a run's) asks when it starts and goes on whatever the
    // answer, so Cancel is taken as No there.
    void watchProgramData(ProgramData *data);
    bool mayUnloadTaskProgram(ProgramWithData *program);
    void onActiveProgramChanged();
    // The lines of the active program that the controller will refuse are
    // named once its text has loaded (once per load): in a warning and the
    // log, before a run stops at the first of them.
    void followRefusedWords();
    void reportRefusedWords(ProgramData *data);
    void attachExecutor();
    void connectExecutorSignals();
    void setUpProgramTable();
    void addTableMenuActions();
    void onCommandAnswered(const QString &commandText);
    // A run's marks go straight into the table data; the view learns of them
    // at the next flush.
    void markLine(int line, quint8 state);
    void markResponse(int line, const QString &text);
    void scheduleFlush();
    void flushRunMarks();
    bool onTableKey(QEvent *event);
    QModelIndex clampedToProgram(const QModelIndex &index) const;
    // The panels in the order in which they get the services.
    QList<QWidget *> panelsInInitOrder() const;
    QWidget *plug(QWidget *placeholder);

    Ui::MainView *ui = nullptr;
    GCodeTableModel *m_model;
    QMenu *m_tableMenu;
    QAction *m_insertLineAction = nullptr;
    QAction *m_deleteLineAction = nullptr;
    QString m_parserState;
    VisualizerWidget *m_visualizer = nullptr;
    // The question of a move to a program line is open.
    bool m_askingMoveToLine = false;
    // The context of the connections to the current executor, and the
    // executor and program it follows.
    QPointer<ObjectsTracker> m_trackedExecutor;
    QPointer<QObject> m_attachedExecutor;
    QPointer<QObject> m_attachedProgram;
    // The context of each watched program data's connections.
    QHash<const ProgramData *, QPointer<QObject>> m_dataWatches;
    // Carries the connection to the active program's loads.
    QPointer<QObject> m_refusedWordsWatch;
    // While a file is opened into the task list: the program whose changes
    // were asked about just before (its unload for the open asks no more).
    QPointer<ProgramWithData> m_unloadAnswered;
    QTimer *m_flushTimer;
    // The lines marked since the last flush, and the running line to show.
    int m_dirtyFirst = -1;
    int m_dirtyLast = -1;
    int m_pendingRunningLine = -1;
};
