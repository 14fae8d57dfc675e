/*
 * Wires the main window to the controller, the executor, the programs and the menu. The
 * constructor makes the services in order of need, since later ones take earlier ones as
 * arguments, and connects their signals. State changes meet in updateControlsState, which posts
 * one refresh; refreshControls then collects a snapshot, has MainWindowCommands decide and applies
 * the answer to the actions and the view. The view is made by relayoutView and replaced on a
 * change of orientation, so other code must expect m_view to be null or new. The destructor takes
 * the parts down by hand, users before what they use.
 */
#include "ui/frmMain.h"


#include "tools/ui/frmAtc.h"

#include "ui_frmMain.h"

#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/ControllerSession.h"
#include "controller/connection/Connection.h"
#include "controller/run/ProgramExecutor.h"
#include "core/LastPostable.h"
#include "core/ObjectHelpers.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/GCodeProgram.h"
#include "execution/ProgramWithData.h"
#include "execution/ProgramsOrchestrator.h"
#include "probing/ProbeProgram.h"
#include "tasks/ParserStateFollower.h"
#include "tasks/ProbeAnswerFollower.h"
#include "tasks/ProgramEndFollower.h"
#include "tasks/SpindleToolFollower.h"
#include "tasks/MainExecutor.h"
#include "tasks/MainWindowCommands.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/TaskListHolder.h"
#include "tasks/NewTaskDefaults.h"
#include "tasks/TaskProgramActivation.h"
#include "tasks/RunErrorPolicy.h"
#include "tasks/RunInterruptions.h"
#include "tasks/SpindleToolRecord.h"
#include "tools/CncToolTable.h"
#include "widgets/WidgetsDialog.h"
#include "widgets/WidgetsInterface.h"
#include "execution/ScriptVars.h"
#include "input/Actions.h"
#include "input/ControlAttach.h"
#include "tasks/ControllerRecord.h"
#include "input/GamepadManager.h"
#include "input/ui/RemoteControlSettings.h"
#include "input/ui/WindowActions.h"
#include "machine/AvailableTools.h"
#include "machine/AxisCalibration.h"
#include "machine/ControlFunctions.h"
#include "machine/JogController.h"
#include "machine/MachineSetup.h"
#include "machine/IJogController.h"
#include "machine/IToolControl.h"
#include "machine/ui/DialogConfirmZeroWork.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "macros/ScriptVarsSettings.h"
#include "controller/config/Config.h"
#include "nodes/WorkProfileManager.h"
#include "ui/settings/ControllerBackup.h"
#include "ui/settings/frmSettings.h"
#include "program/ProgramData.h"
#include "program/ProgramHelpers.h"
#include "settings/MainSettings.h"
#include "settings/ui/WindowGeometryManager.h"
#include "widgets/FileDialog.h"
#include "ui/ControllerMessages.h"
#include "ui/LinkTrouble.h"
#include "ui/MainViewHorizontal.h"
#include "ui/MainViewVertical.h"
#include "ui/MenuCornerWidget.h"
#include "ui/ProgramControlPanel.h"
#include "ui/ProgramPauseNote.h"
#include "ui/RecentFilesMenu.h"
#include "ui/TaskbarProgress.h"
#include "ui/UrlOpener.h"
#include "ui/frmAbout.h"
#include "ui/frmCncCtrl.h"
#include "ui/properties/frmCncProperties.h"
#include "widgets/DynamicOrientation.h"
#include "widgets/LogsWidget.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ScreenFit.h"
#include "widgets/ThemeManager.h"

#include <QLayout>
#include <QTimer>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDebug>
#include <QFileInfo>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>

#include <memory>
#include <utility>

namespace {

// Channels of the window's coalesced calls.
constexpr quint64 controlsRefreshId = 0x6a1f3e5d0c2b4a91ULL;

} // namespace

// Ties three checkable actions of the form to their settings. The addresses of the settings'
// members are taken here, so the settings pointer must not be null; relayoutView calls setup only
// when there are settings.
QList<ui_binders::UIBinder *> settings_adapter::frmMain::getBinders(Ui::frmMain *form, MainSettings *settings)
{
    return {new ui_binders::Checked<QAction>(form->actionLeftPanel, &settings->panelLeftVisible),
            new ui_binders::Checked<QAction>(form->actionVisualization, &settings->visualization),
            new ui_binders::Checked<QAction>(form->actionConsole, &settings->panelConsoleVisible)};
}

// The lambda given to the settings adapter reads ui when it is called, because base classes are
// constructed before the member ui has a value. MainExecutor takes the task list holder and the
// program holder, so both must be declared before it in the class: members are initialised in the
// order of declaration, whatever the order of this list.
frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , Postable(this)
    , settings_adapter::frmMain([this]() { return ui; })
    , ui(new Ui::frmMain)
    , m_settings(MainProvider::instance() ? appMainSettings() : nullptr)
    , m_taskListHolder(new TaskListHolder(this))
    , m_activeProgramHolder(new ActiveProgramHolder(new ProbeProgram()))
    , m_mainExecutor(new MainExecutor(m_taskListHolder, m_activeProgramHolder, this))
    , m_toolTable(new CncToolTable(nullptr, this))
    , m_cncSettings(std::make_unique<CncSettings>())
{
    // Without a MainProvider there is no controller, and m_settings is null too. The window is
    // still built; the blocks below that need either one test for it.
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    if (c)
        linkTo(c);
    m_logViewer = new logger::LogsWidget(this);
    // Creates the form's actions and connects the slots named on_<object>_<signal> by Qt's naming
    // rule. The actions made by hand further down come after that pass and therefore need their
    // own connect.
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));

    m_jogController = createJogController(c, m_mainExecutor, m_settings,
                                          MainProvider::instance() ? appExecutiveNodes() : nullptr);
    connect(m_jogController, &IJogController::joggingChanged, this, &frmMain::updateControlsState);
    m_controlFunctions = new ControlFunctions(m_jogController, this);
    if (c)
        connect(m_controlFunctions, &ControlFunctions::doReset, c, &controller::Controller::reset);
    m_axisCalibration = createAxisCalibration(this, c, m_jogController);
    // Until the control panel and the program control panel are built, their
    // move dialogs are offered in the Machine menu.
    m_moveToAction = new QAction(tr("Move to..."), this);
    m_moveToAction->setObjectName(QStringLiteral("actMoveTo"));
    ui->menuMachine->insertAction(ui->actionCNC_Controller, m_moveToAction);
    // The view is looked up when the action is triggered and not captured now: none exists yet,
    // and each change of orientation makes another one.
    connect(m_moveToAction, &QAction::triggered, this, [this]() {
        if (m_view)
            m_view->showMoveTo();
    });
    m_moveAroundAction = new QAction(tr("Move around the program bounds..."), this);
    m_moveAroundAction->setObjectName(QStringLiteral("actMoveAroundBorders"));
    // Inserted before the same entry as the action above, so the menu reads: move to, move around,
    // controller.
    ui->menuMachine->insertAction(ui->actionCNC_Controller, m_moveAroundAction);
    connect(m_moveAroundAction, &QAction::triggered, this, [this]() {
        if (m_view)
            m_view->showMoveAroundBorders();
    });

    // Until the settings dialog with its backup button is built, the backup of
    // the connected controller's settings is offered in the Service menu.
    m_backupAction = new QAction(tr("Backup controller settings..."), this);
    m_backupAction->setObjectName(QStringLiteral("actControllerBackup"));
    ui->mnuService->insertAction(ui->actionRemotes_and_joysticks, m_backupAction);
    connect(m_backupAction, &QAction::triggered, this, &frmMain::backupControllerSettings);

    // A run the board goes from under, and a run that goes wrong, are
    // decided beside the executor; the window only shows what they tell.
    m_messages = new WidgetsInterface(this);
    m_interruptions = new RunInterruptions(m_mainExecutor, m_activeProgramHolder, c, this);
    // The interruption and error handlers share one WidgetsInterface. The dialogs they report go
    // to noteDialog, which is how lastMessage can find a box that the window did not open itself.
    m_interruptions->setUserInterface(m_messages);
    connect(m_interruptions, &RunInterruptions::stateChanged, this, &frmMain::updateControlsState);
    connect(m_interruptions, &RunInterruptions::dialogShown, this, &frmMain::noteDialog);
    m_runErrors = new RunErrorPolicy(m_mainExecutor, m_activeProgramHolder, c, this, this);
    m_runErrors->setUserInterface(m_messages);
    m_runErrors->setSettings(m_settings);
    connect(m_runErrors, &RunErrorPolicy::dialogShown, this, &frmMain::noteDialog);

    // The board's alarms and errors, each in a box of its own.
    m_boardMessages = new ControllerMessages(this, m_controlFunctions, this);
    connect(m_boardMessages, &ControllerMessages::boxOpened, this, &frmMain::noteMessage);

    // The controller's signals.
    if (c) {
        // The keeper of interrupted programs takes the link's name itself.
        if (controller::connection::Connection *link = connection())
            connect(link, &controller::connection::Connection::opened, this, &frmMain::updateControlsState,
                    Qt::QueuedConnection);
        // The board's messages are handled by m_boardMessages, created just above for that reason:
        // responseError is connected straight to it, while a bad firmware version passes through
        // the window first.
        connect(c, &controller::Controller::badFwVersion, this, &frmMain::onBadFwVersion);
        connect(c, &controller::Controller::newSession, this, &frmMain::onNewSession);
        connect(c, &controller::Controller::responseError, m_boardMessages, &ControllerMessages::onResponseError);
        if (controller::CncStatus *status = cncStatus()) {
            connect(status, &controller::CncStatus::statusChanged, this, &frmMain::onStatusChanged);
            connect(status, &controller::CncStatus::mpgChanged, this, &frmMain::updateControlsState);
            connect(status, &controller::CncStatus::homingChanged, this, &frmMain::updateControlsState);
        }
    }

    // What keeps the board from the window (a connection refused, a link
    // lost), and a program that holds at its own M0, said in the status bar.
    m_linkTrouble = new LinkTrouble(c ? connection() : nullptr, LinkTrouble::Log::On, this);
    connect(m_linkTrouble, &LinkTrouble::changed, this, &frmMain::showNotes);
    m_pauseNote = new ProgramPauseNote(m_activeProgramHolder, c ? cncStatus() : nullptr, this);
    connect(m_pauseNote, &ProgramPauseNote::changed, this, &frmMain::showNotes);
    // The first call of statusBar() creates the bar. It starts hidden and takes no height until
    // showNotes has a text for it.
    statusBar()->setVisible(false);

    // The window's G-code program, empty until a file is opened.
    m_activeProgramHolder->setMainProgram(new GCodeProgram);
    // Connected after setMainProgram, so a signal raised by that call does not reach these
    // handlers. The setActiveProgram call further down runs with them in place and with the
    // followers they use already made.
    connect(m_activeProgramHolder->events(), &ActiveProgramEvents::activeProgramChanged, this,
            &frmMain::onActiveProgramChanged);
    connect(m_activeProgramHolder->events(), &ActiveProgramEvents::mainExecutorChanged, this,
            &frmMain::onMainExecutorChanged);
    if (ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance()) {
        connect(orchestrator, &ProgramsOrchestrator::useHeightMapChanged, this, [this]() { updateControlsState(); });
        connect(orchestrator, &ProgramsOrchestrator::checkModeChanged, this, &frmMain::onCheckModeChanged);
    }

    m_scriptVars = new ScriptVars(this);
    // The stored variables are loaded before the followers below receive m_scriptVars, so these
    // begin with the values of the last session.
    loadScriptVars();
    // What the commands sent mean for the machine (the tool in the spindle,
    // a program end, a probe answer, the parser state) is followed beside
    // the executors; the window only shows it.
    m_spindleTool = new SpindleToolFollower(c, m_scriptVars, this);
    m_programEnds = new ProgramEndFollower(c, this);
    m_probeAnswers = new ProbeAnswerFollower(c, m_scriptVars, this);
    // Made last of the four followers because it takes m_programEnds. The destructor goes the
    // other way and deletes this one first.
    m_parserState = new ParserStateFollower(c, m_mainExecutor, m_controlFunctions, m_programEnds, this);
    connect(m_parserState, &ParserStateFollower::answered, this, [this](const QString &state) {
        if (m_view)
            m_view->setParserState(state);
    });
    // Modes the board may have left are not shown as its own.
    connect(m_parserState, &ParserStateFollower::stale, this, [this]() {
        if (m_view)
            m_view->setParserState(QString());
    });
    m_spindleRecord = new SpindleToolRecord(m_scriptVars, m_cncSettings.get(), this);

    // The five objects passed here must exist by now. The view does not, so relayoutView calls
    // handDownTo for each view it makes.
    setServices(m_mainExecutor, m_controlFunctions, m_scriptVars, m_activeProgramHolder, m_taskListHolder);
    handDownTo(m_mainExecutor);
    handDownTo(m_controlFunctions);

    setUpHotKeys();

    connect(m_mainExecutor->events(), &MainExecutorEvents::executionDone, this, [](Executable *) {
        // A task may have run with another work profile: the machine
        // returns to the rates of its base profile.
        AdvancedMode *advanced = AdvancedMode::instance();
        WorkProfileManager *profiles = WorkProfileManager::instance();
        // The rates are touched only in advanced mode and with a profile manager present;
        // otherwise the end of a run leaves them alone.
        if (advanced && advanced->isEnabled() && profiles)
            profiles->setBasicConfigRates();
    });
    connect(m_mainExecutor, &MainExecutor::showWorkReport, this, &frmMain::showWorkReport);
    // The line that stopped a run is shown in the table once the run is over
    // (its messages may still be open).
    connect(m_mainExecutor->events(), &MainExecutorEvents::executionDone, this, [this]() {
        // Taken before the view is tested, so the line is asked for at the end of each execution
        // even when nothing can show it. A negative number means there is no line to show; 0 is a
        // valid one.
        const int line = m_runErrors->takeStoppingLine();
        if (m_view && line >= 0)
            m_view->showStoppingLine(line);
    });

    m_restoreState = new RestoreProgramState(c, this);
    connectRestoreProgramState(m_restoreState, m_mainExecutor, m_activeProgramHolder, m_taskListHolder, m_scriptVars, c);
    // Comes after the restore object is connected to the task list holder, so that connection is
    // in place when the list is created and when a program from the command line is added.
    setupTaskList();

    // A key's command refused is said in the console, beside what the
    // operator typed.
    const auto sayRefused = [this](const QString &text) {
        if (m_view)
            m_view->showMessage(text);
    };
    if (IJogController *jog = m_controlFunctions->jogController())
        connect(jog, &IJogController::commandRefused, this, sayRefused);
    IToolControl *tool = m_controlFunctions->toolControl();
    if (tool) {
        connect(tool, &IToolControl::commandRefused, this, sayRefused);
        if (controller::CncParserState *parserState = cncParserState()) {
            // The tool is the context of this connection, which therefore ends with it. The
            // captured parser state is the sender, so the lambda cannot run after that object is
            // gone.
            connect(parserState, &controller::CncParserState::spindleSpeedChanged, tool,
                    [tool, parserState]() { tool->onCncToolSpeedChanged(parserState->spindleSpeed()); });
            connect(parserState, &controller::CncParserState::feedChanged, this,
                    [this, parserState]() { m_scriptVars->parserState()->setFeed(parserState->feed()); });
            connect(parserState, &controller::CncParserState::coordSystemChanged, this, [this, parserState]() {
                m_scriptVars->parserState()->setCoordinateSystem(parserState->coordSystem());
            });
        }
        // The tick carries a flag, and only a tick with the flag set asks for the parser state;
        // the others pass without a request to the board.
        connect(tool, &IToolControl::speedSyncTick, this, [this](bool second) {
            if (second)
                refreshParserState();
        });
    }

    m_activeProgramHolder->setActiveProgram();

    // The kinds of tools depend on three sources: the machine function setting, the board's
    // information and advanced mode. Each is connected on its own, since any of them may be
    // missing here.
    if (m_settings)
        connect(m_settings->machineFunction.events(), &AttrEvents::changed, this, &frmMain::updateToolKinds);
    m_recentFiles = new RecentFilesMenu(ui->mnuRecent, m_settings, m_activeProgramHolder,
                                        [this](const QString &path) {
                                            if (m_view)
                                                m_view->openFile(path);
                                        },
                                        this);
    connect(m_recentFiles, &RecentFilesMenu::updated, this, &frmMain::updateControlsState);
    connect(ui->actRecentClear, &QAction::triggered, m_recentFiles, &RecentFilesMenu::clear);
    m_recentFiles->post();

    if (controller::CncInfo *info = cncInfo())
        connect(info, &controller::CncInfo::stateChanged, this, &frmMain::updateToolKinds);
    if (AdvancedMode *advanced = AdvancedMode::instance())
        connect(advanced, &AdvancedMode::enabledChanged, this, &frmMain::updateToolKinds);
    // A first pass by hand, because the connections above only report later changes.
    updateToolKinds();

    // The three view toggles keep their settings in step.
    connect(ui->actionVisualization, &QAction::toggled, this, [this](bool on) {
        if (m_settings)
            m_settings->visualization.setValue(on);
    });
    // The setting is written before applySettings, which is passed no value and so has to find the
    // new one stored. The visualization toggle above stops at the setting, and the console toggle
    // below shows or hides its panel directly.
    connect(ui->actionLeftPanel, &QAction::toggled, this, [this](bool on) {
        if (m_settings)
            m_settings->panelLeftVisible.setValue(on);
        if (m_view)
            m_view->applySettings();
    });
    connect(ui->actionConsole, &QAction::toggled, this, [this](bool on) {
        if (m_settings)
            m_settings->panelConsoleVisible.setValue(on);
        if (m_view && m_view->panels())
            m_view->panels()->console->setVisible(on);
    });

    if (MacroManager *macros = MainProvider::instance() ? appMacroManager() : nullptr)
        macros->loadMacros();
    if (CommandBindingManager *bindings = MainProvider::instance() ? appCommandBindingManager() : nullptr)
        bindings->loadBindings();

    setWindowTitle(QCoreApplication::applicationName());

    connectAvailability(this, [this]() { updateControlsState(); });
    // Brings the actions to their first state even if no signal ever arrives, as in a window
    // without a controller.
    updateControlsState();

    if (WindowGeometryManager *geometry = WindowGeometryManager::instance()) {
        geometry->add(this);
        geometry->add(m_logViewer);
    }

    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });

    auto *orientation = new DynamicOrientation(this);
    connect(orientation, &DynamicOrientation::relayout, this, [this](Qt::ScreenOrientation) { relayoutView(); });
    // A double click with the left button on the menu bar switches between the portrait and
    // landscape views. The cast to QMouseEvent holds because the filter is registered for
    // MouseButtonDblClick alone; another event type added to that list would need a check first.
    InplaceFilter::create(menuBar())->setFilter(
        [orientation](QEvent *event) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                orientation->toggle();
            // In the manner of Qt's event filters, false lets the click go on to the menu bar, so
            // opening menus works as before.
            return false;
        },
        {QEvent::MouseButtonDblClick});
    orientation->start(this);
    // A screen in its primary orientation reports no change: the first view
    // is built here then.
    if (!m_view)
        relayoutView();

}

frmMain::~frmMain()
{
    // Has to come first: the values are read from the form's actions and from the view, which are
    // both gone a few lines below.
    saveSettingsState();
    // They follow the controller, which outlives the window, and refer to
    // the executor and the machine's functions going below.
    delete m_parserState;
    m_parserState = nullptr;
    delete m_probeAnswers;
    // The parser state follower was built with a pointer to this one, so it has to be gone before
    // this delete.
    delete m_programEnds;
    m_programEnds = nullptr;
    delete m_spindleTool;
    // The view is taken out of the adapters before it is deleted, so that the window keeps no
    // pointer to a dead view. relayoutView does the same.
    if (m_view)
        removeChildAdapters({m_view});
    delete m_view;
    m_view = nullptr;
    // Frees only the form's structure of pointers. The actions and widgets it names are children
    // of the window and go later, in the base class destructor.
    delete ui;
    // Made on the controller, which may outlive the window; the facade and
    // the panels that use it go with the window.
    delete m_jogController;
    // It writes to the record, which saves "cnc_cfg.ini" once more as it goes.
    delete m_spindleRecord;
    m_spindleRecord = nullptr;
    // Emptied here, after the spindle record that was given a raw pointer to it, and not left to
    // the end of the destructor with the other members.
    m_cncSettings.reset();
    // The executor refers to the programs, which the holder owns.
    delete m_mainExecutor;
    m_mainExecutor = nullptr;
    delete m_activeProgramHolder;
    m_activeProgramHolder = nullptr;
}

// Returns a reference into the record, so a caller's change acts on the live values, and
// saveCncSettings is called to store them. onNewSession selects the group of the connected board;
// ask again after that and do not keep the reference.
CncSettings::CncConfig &frmMain::cncSettings()
{
    return m_cncSettings->currentConfig();
}

bool frmMain::saveCncSettings()
{
    return m_cncSettings->save();
}

IControlFunctions *frmMain::controlFunctions() const
{
    return m_controlFunctions;
}

QAction *frmMain::journalAction() const
{
    return ui->actionJournal;
}

QMenu *frmMain::recentMenu() const
{
    return ui->mnuRecent;
}

// --- settings and layout -----------------------------------------------------

void frmMain::loadSettingsState()
{
    if (!m_settings)
        return;
    // Loading sets the check marks, which would emit toggled and run the constructor's handlers:
    // settings written back and the view applied halfway through the load. With the signals
    // blocked, relayoutView has to call applySettings itself afterwards.
    const QSignalBlocker b1(ui->actionLeftPanel), b2(ui->actionVisualization), b3(ui->actionConsole);
    loadAll();
}

void frmMain::saveSettingsState()
{
    if (!m_settings)
        return;
    // Two steps: saveAll brings the values of the bound controls into the settings object, then
    // save stores that object. In the other order the latest changes would wait for the next save.
    saveAll();
    m_settings->save();
}

// Builds the view for the current orientation, at the start and again on each change. An existing
// view is saved, unregistered and deleted first; the new one gets its services, is registered,
// loaded from the settings and placed in the window. Nothing is carried over from view to view
// except through the settings and the shared services.
void frmMain::relayoutView()
{
    DynamicOrientation *orientation = DynamicOrientation::find(this);
    const bool portrait = orientation && orientation->isPortrait();
    if (m_view) {
        // The old view's state must reach the settings before the delete, because the new view is
        // filled from them by loadSettingsState below.
        saveSettingsState();
        removeChildAdapters({m_view});
        delete m_view;
        m_view = nullptr;
    } else {
        // The first size, on a screen that has room for it.
        resize(screen_fit::fitted(this, portrait ? QSize(768, 1024) : QSize(1024, 768)));
    }
    if (portrait)
        m_view = new MainViewVertical(this);
    else
        m_view = new MainViewHorizontal(this);
    connect(m_view, &MainView::editMacros, this, [this](QUuid id) { openMacroSettings(id); });
    handDownTo(m_view);
    addChildAdapters({m_view});
    // Repeated for every new view, and after addChildAdapters, so the binding takes in the view
    // just registered. Without settings this is skipped, and loadSettingsState returns at once.
    if (m_settings)
        setup(m_settings);
    loadSettingsState();
    m_view->applySettings();
    m_view->updateState();
    // The view in a holder that scrolls it only where the screen is smaller
    // than the view's minimum (a small screen, a scaled desktop, the console
    // opened beside the panels): the window never reaches past the screen,
    // and no panel is squeezed below the width of its texts.
    if (!m_viewArea) {
        m_viewArea = new ScreenFitArea(this);
        setCentralWidget(m_viewArea);
    }
    // The holder is made once and stays the central widget; only its content changes with the
    // orientation.
    m_viewArea->setContent(m_view);
    updateMenuCornerWidget(portrait);
}

// Gives the corner widget one of two homes: a fixed tool bar in portrait, the right corner of the
// menu bar in landscape. Each branch clears the other home and creates its own only if it is
// missing, so a second call with the same orientation builds nothing new.
void frmMain::updateMenuCornerWidget(bool vertical)
{
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    if (vertical) {
        if (QWidget *corner = menuBar()->cornerWidget(Qt::TopRightCorner)) {
            menuBar()->setCornerWidget(nullptr, Qt::TopRightCorner);
            corner->hide();
            // The deletion waits for the event loop, since a relayout may have been started by a
            // double click that the menu bar is still handling. Hiding the widget first keeps it
            // from showing in the meantime.
            corner->deleteLater();
        }
        if (!m_cornerToolBar) {
            m_cornerToolBar = addToolBar(QString());
            m_cornerToolBar->setObjectName(QStringLiteral("cornerToolBar"));
            m_cornerToolBar->setMovable(false);
            m_cornerToolBar->setFloatable(false);
            m_cornerToolBar->addWidget(new MenuCornerWidget(c, m_cornerToolBar));
        }
        m_cornerToolBar->show();
    } else {
        if (!menuBar()->cornerWidget(Qt::TopRightCorner)) {
            auto *corner = new MenuCornerWidget(c, menuBar());
            menuBar()->setCornerWidget(corner, Qt::TopRightCorner);
            corner->show();
        }
        if (m_cornerToolBar) {
            removeToolBar(m_cornerToolBar);
            m_cornerToolBar->deleteLater();
            // Cleared at once, although the tool bar lives until the event loop deletes it, so the
            // next change to portrait creates a new one and does not use the one going away.
            m_cornerToolBar = nullptr;
        }
    }
    // QMainWindow offers a context menu for switching tool bars off. Without this line the
    // operator could hide the corner tool bar that way.
    setContextMenuPolicy(Qt::NoContextMenu);
}

// --- controls -------------------------------------------------------------------

void frmMain::updateControlsState()
{
    // Status, executor, recent files and program changes all ask for their refresh here. Calls
    // under the same id and window are merged, so a burst of signals costs one pass. A caller must
    // not count on the actions being up to date when this returns.
    LastPostable::forId(controlsRefreshId, this)->post([this]() { refreshControls(); });
}

void frmMain::refreshControls()
{
    // The snapshot is taken in one go, so the decision sees a single moment. Missing objects read
    // as false: without a status, idle, run and statusValid are all false, so "not idle" does not
    // mean that the board is moving.
    MainWindowCommands::State state;
    state.running = m_mainExecutor->isRunning();
    state.programRunning = m_mainExecutor->isProgramRunning();
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    state.connected = c && c->isConnected();
    controller::CncStatus *status = cncStatus();
    state.idle = status && status->isIdle();
    state.run = status && status->isRun();
    state.statusValid = status && status->isValid();
    const bool probeMode = m_activeProgramHolder->isProbeMode();
    // There are two lists of recent files, one for probing and one for programs, and the menu is
    // enabled by the list of the present mode.
    state.recentFiles = m_settings && !m_settings->recentList(probeMode).isEmpty();
    ProgramWithData *program = m_activeProgramHolder->activeProgram();
    state.loadedProgram = program && program->isDataLoaded();
    controller::CncInfo *info = cncInfo();
    state.extensionBoard = info && info->isExtensionBoard();
    // An id above 0 counts as an identified board; backupControllerSettings applies the same limit
    // before it starts.
    state.identified = info && info->controllerId() > 0;
    state.canSendCommands = m_controlFunctions->canSendCommands();
    // m_restoreState is created late in the constructor, while signals asking for a refresh are
    // connected well before it. A direct call of refreshControls from one of those signals would
    // meet the pointer too early, so requests have to go through updateControlsState.
    state.unfinishedRun = m_restoreState->hasUnfinishedProgram();
    ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
    state.heightMapInUse = orchestrator && orchestrator->useHeightMap();
    // The window only gathers and applies; which command is allowed when is decided from the state
    // alone. A new condition belongs in State and decide, not among the lines below.
    const MainWindowCommands commands = MainWindowCommands::decide(state);

    ui->mnuRecent->setEnabled(commands.recentFiles);
    ui->actFileNew->setEnabled(commands.newFile);
    ui->actFileOpen->setEnabled(commands.openFile);
    ui->actFileSave->setEnabled(commands.saveFile);
    ui->actFileSaveAs->setEnabled(commands.saveFile);
    ui->action_Properties->setEnabled(commands.properties);
    ui->actionStatus->setEnabled(commands.status);
    ui->actionATC->setVisible(commands.toolChangeShown);
    ui->actionATC->setEnabled(commands.toolChange);
    ui->actionAxis_Calibration->setVisible(commands.axisCalibrationShown);
    ui->actionAxis_Calibration->setEnabled(commands.axisCalibration);
    m_moveToAction->setEnabled(commands.moveTo);
    m_moveAroundAction->setEnabled(commands.moveAround);
    // With their underlined letters, as the form's: Alt+F, O opens.
    ui->actFileOpen->setText(probeMode ? tr("&Open heightmap") : tr("L&oad G code"));
    ui->actProgramRestore->setEnabled(commands.restore);
    // The other half of the started handler in onMainExecutorChanged, which shows the progress: it
    // is hidden by the first refresh that finds no program running, however the run ended.
    if (m_taskbarProgress && !state.programRunning)
        m_taskbarProgress->hide();
    ui->actFileSaveTransformedAs->setVisible(commands.saveTransformedShown);
    m_backupAction->setEnabled(commands.backup);
    if (m_view)
        m_view->updateState();
}

void frmMain::showNotes()
{
    // The program's pause first: it is what the operator acts on now.
    const QString text = !m_pauseNote->text().isEmpty() ? m_pauseNote->text() : m_linkTrouble->text();
    // The bar takes room from the view only while it has something to say.
    statusBar()->setVisible(!text.isEmpty());
    // Given no timeout, so the text stays until the next call replaces it. An empty text clears
    // it, and noteText then returns an empty string.
    statusBar()->showMessage(text);
}

// Remembers a plain message box as the latest one. The remembered dialog has to be cleared as
// well, because lastMessage looks at the dialog first and would return an older box.
void frmMain::noteMessage(QMessageBox *box)
{
    m_lastMessage = box;
    m_lastDialog = nullptr;
}

void frmMain::noteDialog(ADialog *dialog)
{
    m_lastMessage = nullptr;
    // The cast gives null for a dialog of another kind. As m_lastMessage was cleared too,
    // lastMessage then returns null and not the box shown before.
    m_lastDialog = qobject_cast<WidgetsDialog *>(dialog);
}

QMessageBox *frmMain::lastMessage() const
{
    return m_lastDialog ? m_lastDialog->box() : m_lastMessage.data();
}

bool frmMain::isErrorShown(int code) const
{
    return m_boardMessages->isErrorShown(code);
}

QString frmMain::noteText() const
{
    return statusBar()->currentMessage();
}

void frmMain::updateWindowTitle()
{
    ProgramData *data = m_activeProgramHolder->activeProgramData();
    const QString fileName = data ? data->fileName() : QString();
    const QString app = QCoreApplication::applicationName();
    // With "/jobs/part.nc" the last slash is at 5, so the title takes the text from 6 on:
    // "part.nc", then " - " and the application's name. A name without a slash gives -1 + 1 = 0
    // and is used whole. Only forward slashes are looked for.
    if (fileName.isEmpty())
        setWindowTitle(app);
    else
        setWindowTitle(fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(" - ") + app);
}

int frmMain::maxToolNumber() const
{
    return m_toolTable->maxToolNumber();
}

bool frmMain::setCncTool(int number, double length, double radius, int pocket)
{
    return m_toolTable->setCncTool(number, length, radius, pocket);
}

// --- controller events --------------------------------------------------------------

void frmMain::onBadFwVersion(int major, int minor, int micro)
{
    m_boardMessages->showBadFirmware(major, minor, micro);
}

// Prepares everything tied to one particular board. The order matters: the board's group is
// selected first, then the controller record is bound and the gamepad's actions are bound again,
// and only then is the spindle's tool restored. A null session falls back to the application's
// controller.
void frmMain::onNewSession(controller::ControllerSession *session)
{
    controller::Controller *owner = session ? session->controller() : appController();
    // The board's own group of "cnc_cfg.ini", also when the database fails.
    if (controller::CncInfo *info = owner ? owner->cncInfo() : nullptr)
        m_spindleRecord->selectBoard(*info);
    controller_record::bind(owner);
    if (GamepadManager *pads = MainProvider::instance() ? appGamepadManager() : nullptr)
        pads->rebindActions();
    // Must follow selectBoard, or the tool would be restored from the group that was selected
    // before this board connected.
    m_spindleRecord->restore();
    // The board's offsets (its stored positions of G28 and G30 among them,
    // which a height map follows) and its parser state.
    if (controller::Controller *c = appController()) {
        c->requestGrblParams();
        c->requestParserState();
    }
    updateControlsState();
}

void frmMain::updateToolKinds()
{
    machine_tools::updateAvailableTools(m_settings, cncInfo());
}

// --- command observation --------------------------------------------------------------

void frmMain::refreshParserState()
{
    m_parserState->refresh();
}

void frmMain::onCheckModeChanged()
{
    ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
    m_parserState->toggleCheckMode(orchestrator && !orchestrator->isCheckMode());
}

// --- program and execution events -----------------------------------------------------

void frmMain::onActiveProgramChanged()
{
    // The two connections below last as long as this object, which the program holder supplies,
    // and not as long as the window. Take the window as context instead and they would add up with
    // each change of program.
    QObject *context = m_activeProgramHolder->activeProgramContext();
    if (ProgramData *data = m_activeProgramHolder->activeProgramData()) {
        connect(data, &ProgramData::fileNameChanged, context, [this]() { updateWindowTitle(); });
        connect(data, &ProgramData::hasLoadedLinesChanged, context, [this]() { updateControlsState(); });
    }
    // Called directly because the connections report only later changes, and the new program may
    // already have a name and loaded lines.
    updateWindowTitle();
    updateControlsState();
}

void frmMain::onMainExecutorChanged()
{
    ProgramWithData *program = m_activeProgramHolder->activeProgram();
    // The shared pointer holds the executor while the connections are made. A null one, with no
    // program or none prepared, leaves nothing to follow.
    ProgramExecutor::SPtr executor = program ? program->mainExecutor() : ProgramExecutor::SPtr();
    if (!executor)
        return;
    QObject *context = m_activeProgramHolder->activeProgramContext();
    // The lambdas take the raw pointer on purpose: a shared one stored in a connection of the
    // executor's own signals would keep the executor alive through itself.
    ProgramExecutor *raw = executor.data();
    QPointer<ProgramWithData> guard(program);
    connect(raw->executableSignals(), &ExecutableSignals::started, context, [this, guard]() {
        if (!m_taskbarProgress || !guard)
            return;
        ProgramData *data = guard->programData();
        // The bar counts lines of the program, with the next line as its value: of 200 lines with
        // the next index at 50 it starts a quarter full, so a run that begins further down does
        // not start from zero.
        m_taskbarProgress->setMaximum(data ? data->lineCount() : 0);
        m_taskbarProgress->setValue(guard->nextIndex());
        m_taskbarProgress->show();
    });
    connect(raw, &ProgramExecutor::lineAnswered, context, [this, raw, guard](const controller::command::TCommand &command) {
        // An answer counts only if the command was sent by this executor. Others that arrive while
        // it runs leave the bar where it is.
        if (command->context().data() == raw && m_taskbarProgress && guard)
            m_taskbarProgress->setValue(guard->nextIndex());
    });
    m_programEnds->followRun(raw, context);
}

void frmMain::onStatusChanged()
{
    controller::CncStatus *status = cncStatus();
    // Sets only the paused look. The value follows the answered lines, and showing and hiding
    // follow the run.
    if (m_taskbarProgress && status)
        m_taskbarProgress->setPaused(status->isHoldOrQueue());
}

// The sound and the log entry come with every report; the box is shown only if the settings ask
// for it. A null executable leaves the time out of the log and shows no box.
void frmMain::showWorkReport(Executable *executable)
{
    QApplication::beep();
    qInfo().noquote() << "[main] Job done, time elapsed" << (executable ? executable->executionTimeText() : QString());
    if (!m_settings || !m_settings->showGcodeResult.value() || !executable)
        return;
    noteMessage(showInformationMessage(this, windowTitle(),
                                           tr("Job done.\nTime elapsed: %1").arg(executable->executionTimeText()),
                                           QMessageBox::Ok));
}

QString frmMain::commandLineProgram(const QStringList &arguments)
{
    // The first argument is the program itself, so fewer than two means no file was named. Only
    // the last argument is considered: a file followed by some option is not opened.
    if (arguments.size() < 2)
        return QString();
    // The kinds the open dialog offers: G-code programs and drawings.
    const QString last = arguments.last();
    return isGcodeFile(last) || isDxfFile(last) ? last : QString();
}

void frmMain::loadScriptVars()
{
    // Loaded before the write-through is connected: nothing is written back.
    const QHash<QString, QVariant> vars = ScriptVarsSettings::loadAll();
    // Values go in through savevar, the same way as a change made later, which is why the saving
    // connection has to wait until the loop is done.
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        m_scriptVars->savevar(it.key(), it.value());
    connect(m_scriptVars, &ScriptVars::varChanged, this, [](const QString &name, const QVariant &value) {
        ScriptVarsSettings::save(name, value);
    });
}

// --- window events ------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_view) {
        // The view answers through the event: if it ignores the event, the window stays open and
        // the base class is not called. The Exit action uses close() and so passes through the
        // same question.
        m_view->canClose(event);
        if (!event->isAccepted())
            return;
    }
    QMainWindow::closeEvent(event);
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // A show event comes each time the window is shown, not just at the start. The separate flag
    // is needed because create may leave the pointer null, and without it each later showing would
    // try again and build the dialogs ahead again.
    if (!m_taskbarMade && !m_taskbarProgress) {
        m_taskbarMade = true;
        m_taskbarProgress = TaskbarProgress::create(this);
        buildDialogsAhead();
    }
}

void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        GamepadManager *pads = appGamepadManager();
        // Read at each change of the window state, so a new value counts from the next one on.
        // Bindings are also released when the setting is now off but this window still holds them;
        // otherwise switching it off at the wrong moment would leave the pad without its bindings.
        const bool offWhenCollapsed = m_settings && m_settings->gamepadControlWhenCollapsed.value();
        // A hold, not a one-time unbind: a board identified while the window
        // is minimised must not bind the pad again behind its back.
        if (pads && offWhenCollapsed && isMinimized())
            pads->holdBindings(this);
        else if (pads && (offWhenCollapsed || pads->isHolding(this)))
            pads->releaseBindings(this);
    }
    QMainWindow::changeEvent(event);
}

// --- actions --------------------------------------------------------------------------

void frmMain::on_actFileExit_triggered()
{
    close();
}

void frmMain::on_actServiceSettings_triggered()
{
    settingsDialog()->open();
}

frmSettings *frmMain::openMacroSettings(const QUuid &id)
{
    frmSettings *dialog = settingsDialog();
    // Chosen after settingsDialog, whose reopen loads the dialog anew and could otherwise undo the
    // choice.
    dialog->showMacro(id);
    dialog->open();
    return dialog;
}

frmSettings *frmMain::settingsDialog()
{
    // Building the dialog's pages (and polishing their widgets with the
    // style sheet) takes the window's thread a few hundred milliseconds: it
    // is done once, and every later opening only shows the current values.
    if (m_settingsDialog && !m_settingsDialog->isVisible()) {
        // Reloaded only while hidden. A dialog already on the screen is returned as it is, so
        // values the operator is still editing are not replaced.
        m_settingsDialog->reopen();
        return m_settingsDialog;
    }
    if (m_settingsDialog)
        return m_settingsDialog;
    m_settingsDialog = new frmSettings(this);
    // The dialog is kept after closing, which is what lets the pointer be used again. The
    // properties and tools dialogs are kept in the same way.
    m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Connected once, right after creation. Doing it at each opening would apply and save the
    // settings several times for one confirmation.
    connectSettingsDialog(m_settingsDialog);
    return m_settingsDialog;
}

void frmMain::connectSettingsDialog(QDialog *dialog)
{
    connect(dialog, &QDialog::finished, this, [this](int result) {
        // 1 is the value of QDialog::Accepted, so a cancelled dialog changes nothing here.
        if (result != 1)
            return;
        qDebug() << "Applying settings";
        updateControlsState();
        if (m_view)
            m_view->applySettings();
        // Comes after applySettings: saving reads the bound controls back into the settings, and
        // the view should show the new values by then.
        saveSettingsState();
    });
}

void frmMain::on_actFileOpen_triggered()
{
    if (m_view)
        m_view->fileOpen();
}

void frmMain::on_actFileNew_triggered()
{
    if (m_view)
        m_view->fileNew();
}

void frmMain::on_actFileSaveAs_triggered()
{
    if (m_view)
        m_view->fileSaveAs();
}

void frmMain::on_actFileSave_triggered()
{
    if (m_view)
        m_view->fileSave();
}

void frmMain::on_actFileSaveTransformedAs_triggered()
{
    const QString name = FileDialog::getSaveFileName(this, tr("Save file as"),
                                                     m_settings ? m_settings->lastFolderPath(QString()) : QString(),
                                                     FileDialog::gcodeFilter());
    // An empty name means that the operator cancelled the dialog.
    if (name.isEmpty())
        return;
    if (ProgramData *data = m_activeProgramHolder->activeProgramData())
        data->save(name);
}

void frmMain::on_actAbout_triggered()
{
    showAboutDialog(this);
}

void frmMain::on_actProgramRestore_triggered()
{
    m_restoreState->checkOnStartup();
}

void frmMain::setupTaskList()
{
    // Neither object is kept in a member: they work through the holders they are given and belong
    // to the window. Both are made before createTaskList, so they are in place for the first task.
    new NewTaskDefaults(m_taskListHolder, m_settings, nullptr, this);
    new TaskProgramActivation(m_taskListHolder, m_activeProgramHolder, this);
    m_taskListHolder->createTaskList();
    // A program named on the command line is a task of the list.
    const QString program = commandLineProgram(QCoreApplication::arguments());
    if (!program.isEmpty())
        m_taskListHolder->taskList()->addTask(program, -1);
}

void frmMain::on_actionAxis_Calibration_triggered()
{
    if (m_view)
        m_view->showAxisCalibration(this);
}

void frmMain::on_actionCNC_Controller_triggered()
{
    if (controller::CncInfo *info = cncInfo())
        showCncControllerDialog(this, *info);
}

frmCncProperties *frmMain::propertiesDialog()
{
    if (!m_propertiesDialog) {
        m_propertiesDialog = new frmCncProperties(this);
        m_propertiesDialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // The lambda finds the view when the signal arrives, so the dialog, built once, also
        // reaches a view made after a change of orientation. The difference is passed on before
        // the properties are applied.
        connect(m_propertiesDialog, &frmCncProperties::beforeApply, this,
                [this](controller::config::Config *difference) {
                    if (m_view)
                        m_view->beforeConfigApply(difference);
                });
    }
    return m_propertiesDialog;
}

void frmMain::on_action_Properties_triggered()
{
    // Built ahead or opened before: each opening starts on its first page.
    const bool built = m_propertiesDialog;
    // Whether the dialog existed is noted before this call, because the call itself fills the
    // pointer. A new dialog needs no reopen, and a visible one is only opened again and keeps its
    // page.
    frmCncProperties *dialog = propertiesDialog();
    if (built && !dialog->isVisible())
        dialog->reopen();
    dialog->open();
}

void frmMain::on_action_Hot_keys_triggered()
{
    if (hotkey::Actions *actions = MainProvider::instance() ? appActions() : nullptr)
        hotkey::openHotKeysDialog(actions, this);
}

void frmMain::setUpHotKeys()
{
    hotkey::Actions *actions = MainProvider::instance() ? appActions() : nullptr;
    // The registry serves one window: a second window (tests) keeps the first one's keys.
    if (!actions || !actions->groups().isEmpty())
        return;
    hotkey::installOnWindow(actions, this);
    // The start callback goes through the program panel of the present view, like a press of its
    // own button, and does nothing while there is no view or panel. The second callback puts the
    // zeroing question to the operator and returns the answer.
    hotkey::ControlAttach(actions).attach(
        m_controlFunctions, m_settings,
        [this]() {
            if (ProgramControlPanel *panel = m_view ? m_view->programControlPanel() : nullptr)
                panel->requestStart();
        },
        [](const QString &axes) { return DialogConfirmZeroWork::ask(axes); });
    const std::pair<int, QAction *> entries[] = {{hotkey::HotKeys::CONSOLE, ui->actionConsole},
                                                 {hotkey::HotKeys::LEFT_PANEL, ui->actionLeftPanel},
                                                 {hotkey::HotKeys::VISUALIZATION, ui->actionVisualization}};
    // Ties each key to the menu's own action, so that key and menu share one check mark and one
    // handler. An id the registry does not know is skipped.
    for (const auto &entry : entries) {
        if (hotkey::Action *action = actions->action(entry.first))
            hotkey::associate(action, entry.second);
    }
}

void frmMain::on_actionDocumentation_triggered()
{
    // Both values go into one arg call, which fills the pattern in a single pass. With two calls
    // in a row, a folder whose name contains "%2" would receive the file name.
    const QString path = QStringLiteral("%1/docs/%2").arg(QCoreApplication::applicationDirPath(),
                                                          QStringLiteral("QuorvelMillrook.pdf"));
    // Resolves links and doubles as the test for existence, since Qt returns an empty string for a
    // file that is not there. The message below therefore names path and not canonical.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    qDebug() << "Try to open file" << canonical;
    if (canonical.isEmpty()) {
        noteMessage(showCriticalMessage(this, windowTitle(), tr("Documentation file is not found: %1.").arg(path),
                                            QMessageBox::Ok));
        return;
    }
    if (!UrlOpener::open(QUrl::fromLocalFile(canonical)))
        noteMessage(showCriticalMessage(this, windowTitle(), tr("Cannot open documentation file %1.").arg(canonical),
                                            QMessageBox::Ok));
}

frmAtc *frmMain::toolsDialog()
{
    if (!m_toolsDialog) {
        m_toolsDialog = new frmAtc(this, this);
        m_toolsDialog->setAttribute(Qt::WA_DeleteOnClose, false);
        if (m_view)
            connect(m_toolsDialog, &frmAtc::updateToolChangeSettings, m_view, &MainView::updateToolChangeSettings);
    }
    return m_toolsDialog;
}

void frmMain::on_actionATC_triggered()
{
    // Built ahead (before the board was known) or opened before: its pages
    // load what is stored now.
    const bool built = m_toolsDialog;
    // As with the properties, built is read before this call fills the pointer, and only a hidden
    // dialog made earlier is loaded anew.
    frmAtc *dialog = toolsDialog();
    if (built && !dialog->isVisible())
        dialog->reopen();
    dialog->open();
}

void frmMain::buildDialogsAhead()
{
    // The dialogs of the menu are built and polished once the window has
    // shown, not at their first opening, which then only shows the current
    // values as every later one does. One a turn, so that the window's
    // thread is never held long.
    const auto polish = [](QDialog *dialog) {
        dialog->ensurePolished();
        // Activating the layout works out the sizes now, so that this cost too is gone from the
        // first opening.
        if (QLayout *layout = dialog->layout())
            layout->activate();
    };
    // The timers have the window as context and do not fire once it is destroyed. Each step starts
    // the next, so events waiting in between are handled first.
    QTimer::singleShot(0, this, [this, polish]() {
        // The operator may have opened a dialog before its turn came; it is then built already and
        // is left alone. The two steps below test for the same reason.
        if (!m_settingsDialog)
            polish(settingsDialog());
        QTimer::singleShot(0, this, [this, polish]() {
            if (!m_propertiesDialog)
                polish(propertiesDialog());
            QTimer::singleShot(0, this, [this, polish]() {
                if (!m_toolsDialog)
                    polish(toolsDialog());
            });
        });
    });
}

void frmMain::on_actionJournal_triggered()
{
    m_logViewer->setVisible(!m_logViewer->isVisible());
}

void frmMain::on_actionRemotes_and_joysticks_triggered()
{
    // A new window each time, not modal; it deletes itself when closed.
    auto *window = new RemoteControlSettings(this);
    // Makes it a window of its own in spite of its parent. Changing the flag hides a widget, so
    // show has to come after it.
    window->setWindowFlag(Qt::Window);
    window->show();
}

void frmMain::backupControllerSettings()
{
    controller::CncInfo *info = cncInfo();
    // No information counts as id 0 and ends here together with an unidentified board, so the file
    // step is reached only with a real id.
    const int id = info ? info->controllerId() : 0;
    if (id <= 0)
        return;
    // A returned box is noted for lastMessage; null means there is no message to remember, and the
    // one noted before stays.
    if (QMessageBox *box = backupControllerToFile(this, id))
        noteMessage(box);
}
