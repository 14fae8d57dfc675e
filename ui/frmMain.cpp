#include "ui/frmMain.h"

#include "controller/BoardOwner.h"

#include "tools/ui/frmAtc.h"

#include "ui_frmMain.h"

#include "controller/AdvancedMode.h"
#include "controller/CncErrors.h"
#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/CncStatus.h"
#include "controller/CommandCategory.h"
#include "controller/ControllerAccessors.h"
#include "controller/ControllerSession.h"
#include "controller/CoordinateSystem.h"
#include "controller/ISendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/run/ExecutorAborter.h"
#include "controller/run/ProgramExecutor.h"
#include "core/Format.h"
#include "core/LastPostable.h"
#include "core/ObjectHelpers.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ExecutorWatcher.h"
#include "execution/GCodeProgram.h"
#include "execution/ModalFrame.h"
#include "execution/ProgramCommand.h"
#include "execution/ProgramWithData.h"
#include "execution/ProgramsOrchestrator.h"
#include "probing/ProbeProgram.h"
#include "tasks/ParserStateFollower.h"
#include "tasks/ProbeAnswerFollower.h"
#include "tasks/ProgramEndFollower.h"
#include "tasks/SpindleToolFollower.h"
#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "execution/ScriptVars.h"
#include "execution/ToolChangeRun.h"
#include "input/Actions.h"
#include "input/ControlAttach.h"
#include "input/GamepadManager.h"
#include "input/ui/RemoteControlSettings.h"
#include "input/ui/WindowActions.h"
#include "machine/AlarmButtons.h"
#include "machine/AxisCalibration.h"
#include "machine/ControlFunctions.h"
#include "machine/JogController.h"
#include "machine/MachineSetup.h"
#include "machine/IToolControl.h"
#include "machine/ui/DialogConfirmZeroWork.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroExecutor.h"
#include "macros/MacroManager.h"
#include "macros/ScriptVarsSettings.h"
#include "controller/config/Config.h"
#include "nodes/ExecutiveNodeManager.h"
#include "nodes/WorkProfileManager.h"
#include "ui/settings/ControllerBackup.h"
#include "ui/settings/frmSettings.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"
#include "program/ProgramHelpers.h"
#include "settings/CncBaseSettings.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "settings/ui/WindowGeometryManager.h"
#include "widgets/FileDialog.h"
#include "ui/LinkTrouble.h"
#include "ui/MainViewHorizontal.h"
#include "ui/MainViewVertical.h"
#include "ui/MenuCornerWidget.h"
#include "ui/ProgramControlPanel.h"
#include "ui/ProgramPauseNote.h"
#include "ui/TaskbarProgress.h"
#include "ui/UrlOpener.h"
#include "ui/frmAbout.h"
#include "ui/frmCncCtrl.h"
#include "ui/properties/frmCncProperties.h"
#include "widgets/DynamicOrientation.h"
#include "widgets/LogsWidget.h"
#include "widgets/MessageBoxes.h"
#include "widgets/MotionQuestion.h"
#include "widgets/ScreenFit.h"
#include "widgets/ThemeManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QStatusBar>
#include <QToolBar>

#include <exception>
#include <memory>
#include <utility>
#include <stdexcept>

namespace {

// The alarm box. Qt makes a box's only button its escape button, and its
// buttons default ones: on the box whose only button is "Home" (or "Reset")
// Escape, the window's close button or Enter would home (or reset) the
// machine. Here Escape and the close button only dismiss the box, with no
// button clicked, and it is made as every question in front of motion
// (motion_question::prepare): Ok, or a Close where the alarm offers none,
// is the default and holds the focus, and only keys pressed after the box
// opened answer it.
class AlarmMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // A button that acts on the machine: only an explicit click (or its
    // Alt mnemonic) presses it.
    QPushButton *addMachineButton(const QString &text)
    {
        QPushButton *button = addButton(text, QMessageBox::ActionRole);
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        // QMessageBox would take the close for a click of its escape button.
        QDialog::closeEvent(event);
    }
};

// Channels of the window's coalesced calls.
constexpr quint64 controlsRefreshId = 0x6a1f3e5d0c2b4a91ULL;
constexpr quint64 recentMenuId = 0x2d7c91e04b5fa836ULL;

// Runs a step that reads the board's configuration or the database: a key
// the board has not reported yet raises, and that must never reach the
// event loop. The step is skipped and logged instead.
template<typename F>
bool guarded(const char *what, F &&step)
{
    try {
        step();
        return true;
    } catch (const std::exception &e) {
        qWarning() << what << "skipped:" << e.what();
    } catch (...) {
        qWarning() << what << "skipped";
    }
    return false;
}

} // namespace

QList<ui_binders::UIBinder *> settings_adapter::frmMain::getBinders(Ui::frmMain *form, MainSettings *settings)
{
    return {new ui_binders::Checked<QAction>(form->actionLeftPanel, &settings->panelLeftVisible),
            new ui_binders::Checked<QAction>(form->actionVisualization, &settings->visualization),
            new ui_binders::Checked<QAction>(form->actionConsole, &settings->panelConsoleVisible)};
}

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , Postable(this)
    , settings_adapter::frmMain([this]() { return ui; })
    , ui(new Ui::frmMain)
    , m_settings(MainProvider::instance() ? appMainSettings() : nullptr)
    , m_taskListHolder(new TaskListHolder(this))
    , m_activeProgramHolder(new ActiveProgramHolder(new ProbeProgram()))
    , m_mainExecutor(new MainExecutor(m_taskListHolder, m_activeProgramHolder, this))
    , m_cncSettings(std::make_unique<CncSettings>())
{
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    if (c)
        linkTo(c);
    m_logViewer = new logger::LogsWidget(this);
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
    connect(m_moveToAction, &QAction::triggered, this, [this]() {
        if (m_view)
            m_view->showMoveTo();
    });
    m_moveAroundAction = new QAction(tr("Move around the program bounds..."), this);
    m_moveAroundAction->setObjectName(QStringLiteral("actMoveAroundBorders"));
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

    // The controller's signals.
    if (c) {
        if (controller::connection::Connection *link = connection()) {
            connect(link, &controller::connection::Connection::opened, this, &frmMain::onConnectionOpened,
                    Qt::QueuedConnection);
            // Direct: whether a program runs is known only now; the run's
            // end is still only posted.
            connect(link, &controller::connection::Connection::closed, this, &frmMain::noteLinkLoss);
            connect(link, &controller::connection::Connection::closed, this, &frmMain::onConnectionClosed,
                    Qt::QueuedConnection);
        }
        connect(c, &controller::Controller::reseting, this, &frmMain::onReseting);
        connect(c, &controller::Controller::reseted, this, &frmMain::onReseted);
        connect(c, &controller::Controller::badFwVersion, this, &frmMain::onBadFwVersion);
        connect(c, &controller::Controller::newSession, this, &frmMain::onNewSession);
        connect(c, &controller::Controller::responseError, this, &frmMain::onResponseError);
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
    statusBar()->setVisible(false);

    // The window's G-code program, empty until a file is opened.
    m_activeProgramHolder->setMainProgram(new GCodeProgram);
    connect(m_activeProgramHolder->events(), &ActiveProgramEvents::activeProgramChanged, this,
            &frmMain::onActiveProgramChanged);
    connect(m_activeProgramHolder->events(), &ActiveProgramEvents::mainExecutorChanged, this,
            &frmMain::onMainExecutorChanged);
    if (ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance()) {
        connect(orchestrator, &ProgramsOrchestrator::useHeightMapChanged, this, [this]() { updateControlsState(); });
        connect(orchestrator, &ProgramsOrchestrator::checkModeChanged, this, &frmMain::onCheckModeChanged);
    }

    m_scriptVars = new ScriptVars(this);
    loadScriptVars();
    // What the commands sent mean for the machine (the tool in the spindle,
    // a program end, a probe answer, the parser state) is followed beside
    // the executors; the window only shows it.
    m_spindleTool = new SpindleToolFollower(c, m_scriptVars, this);
    m_programEnds = new ProgramEndFollower(c, this);
    m_probeAnswers = new ProbeAnswerFollower(c, m_scriptVars, this);
    m_parserState = new ParserStateFollower(c, m_mainExecutor, m_controlFunctions, m_programEnds, this);
    connect(m_parserState, &ParserStateFollower::answered, this, [this](const QString &state) {
        if (m_view)
            m_view->setParserState(state);
    });
    // The tool in the spindle goes into the board's record as it changes
    // (a change begun and not ended leaves it not known there).
    connect(m_scriptVars, &ScriptVars::toolChanged, this, [this]() {
        if (m_cncSettings->currentKey().isEmpty())
            return;
        const CncSettings::SpindleTool now{m_scriptVars->isToolKnown(), m_scriptVars->currentTool()};
        CncSettings::SpindleTool &stored = m_cncSettings->currentConfig().spindleTool;
        if (stored == now)
            return;
        stored = now;
        m_cncSettings->save();
    });

    setServices(m_mainExecutor, m_controlFunctions, m_scriptVars, m_activeProgramHolder, m_taskListHolder);
    handDownTo(m_mainExecutor);
    handDownTo(m_controlFunctions);

    setUpHotKeys();

    connect(m_mainExecutor->events(), &MainExecutorEvents::executionDone, this, [](Executable *) {
        // A task may have run with another work profile: the machine
        // returns to the rates of its base profile.
        AdvancedMode *advanced = AdvancedMode::instance();
        WorkProfileManager *profiles = WorkProfileManager::instance();
        if (advanced && advanced->isEnabled() && profiles)
            profiles->setBasicConfigRates();
    });
    connect(m_mainExecutor, &MainExecutor::showWorkReport, this, &frmMain::showWorkReport);
    // The line that stopped a run is shown in the table once the run is over
    // (its messages may still be open).
    connect(m_mainExecutor->events(), &MainExecutorEvents::executionDone, this, [this]() {
        const int line = std::exchange(m_stoppingLine, -1);
        if (m_view && line >= 0)
            m_view->showStoppingLine(line);
    });

    m_restoreState = new RestoreProgramState(c, this);
    connectRestoreProgramState(m_restoreState, m_mainExecutor, m_activeProgramHolder, m_taskListHolder, m_scriptVars, c);
    setupTaskList();

    IToolControl *tool = m_controlFunctions->toolControl();
    if (tool) {
        if (controller::CncParserState *parserState = cncParserState()) {
            connect(parserState, &controller::CncParserState::spindleSpeedChanged, tool,
                    [tool, parserState]() { tool->onCncToolSpeedChanged(parserState->spindleSpeed()); });
            connect(parserState, &controller::CncParserState::feedChanged, this,
                    [this, parserState]() { m_scriptVars->parserState()->setFeed(parserState->feed()); });
            connect(parserState, &controller::CncParserState::coordSystemChanged, this, [this, parserState]() {
                m_scriptVars->parserState()->setCoordinateSystem(parserState->coordSystem());
            });
        }
        connect(tool, &IToolControl::speedSyncTick, this, [this](bool second) {
            if (second)
                refreshParserState();
        });
    }

    m_activeProgramHolder->setActiveProgram();

    if (m_settings) {
        connect(m_settings->recentFiles.events(), &AttrEvents::changed, this, &frmMain::postRecentFilesMenu);
        connect(m_settings->recentHeightmaps.events(), &AttrEvents::changed, this, &frmMain::postRecentFilesMenu);
        connect(m_settings->machineFunction.events(), &AttrEvents::changed, this, &frmMain::updateToolKinds);
    }
    connect(m_activeProgramHolder->events(), &ActiveProgramEvents::probeModeChanged, this,
            &frmMain::postRecentFilesMenu);
    postRecentFilesMenu();

    if (controller::CncInfo *info = cncInfo())
        connect(info, &controller::CncInfo::stateChanged, this, &frmMain::updateToolKinds);
    if (AdvancedMode *advanced = AdvancedMode::instance())
        connect(advanced, &AdvancedMode::enabledChanged, this, &frmMain::updateToolKinds);
    updateToolKinds();

    // The three view toggles keep their settings in step.
    connect(ui->actionVisualization, &QAction::toggled, this, [this](bool on) {
        if (m_settings)
            m_settings->visualization.setValue(on);
    });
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

    m_shownErrors.insert(0, false);
    for (int code = controller::nextCncErrorCode(0); code > 0 && code < 1000 && !m_shownErrors.contains(code);
         code = controller::nextCncErrorCode(code))
        m_shownErrors.insert(code, false);

    connectAvailability(this, [this]() { updateControlsState(); });
    updateControlsState();

    if (WindowGeometryManager *geometry = WindowGeometryManager::instance()) {
        geometry->add(this);
        geometry->add(m_logViewer);
    }

    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });

    auto *orientation = new DynamicOrientation(this);
    connect(orientation, &DynamicOrientation::relayout, this, [this](Qt::ScreenOrientation) { relayoutView(); });
    InplaceFilter::create(menuBar())->setFilter(
        [orientation](QEvent *event) {
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                orientation->toggle();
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
    saveSettingsState();
    // They follow the controller, which outlives the window, and refer to
    // the executor and the machine's functions going below.
    delete m_parserState;
    m_parserState = nullptr;
    delete m_probeAnswers;
    delete m_programEnds;
    m_programEnds = nullptr;
    delete m_spindleTool;
    if (m_view)
        removeChildAdapters({m_view});
    delete m_view;
    m_view = nullptr;
    delete ui;
    // Made on the controller, which may outlive the window; the facade and
    // the panels that use it go with the window.
    delete m_jogController;
    // Saves "cnc_cfg.ini" once more as it goes.
    m_cncSettings.reset();
    // The executor refers to the programs, which the holder owns.
    delete m_mainExecutor;
    m_mainExecutor = nullptr;
    delete m_activeProgramHolder;
    m_activeProgramHolder = nullptr;
}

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
    const QSignalBlocker b1(ui->actionLeftPanel), b2(ui->actionVisualization), b3(ui->actionConsole);
    loadAll();
}

void frmMain::saveSettingsState()
{
    if (!m_settings)
        return;
    saveAll();
    m_settings->save();
}

void frmMain::relayoutView()
{
    DynamicOrientation *orientation = DynamicOrientation::find(this);
    const bool portrait = orientation && orientation->isPortrait();
    if (m_view) {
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
    m_viewArea->setContent(m_view);
    updateMenuCornerWidget(portrait);
}

void frmMain::updateMenuCornerWidget(bool vertical)
{
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    if (vertical) {
        if (QWidget *corner = menuBar()->cornerWidget(Qt::TopRightCorner)) {
            menuBar()->setCornerWidget(nullptr, Qt::TopRightCorner);
            corner->hide();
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
            m_cornerToolBar = nullptr;
        }
    }
    setContextMenuPolicy(Qt::NoContextMenu);
}

// --- controls -------------------------------------------------------------------

void frmMain::updateControlsState()
{
    LastPostable::forId(controlsRefreshId, this)->post([this]() { refreshControls(); });
}

void frmMain::refreshControls()
{
    const bool running = m_mainExecutor->isRunning();
    const bool programRunning = m_mainExecutor->isProgramRunning();
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    const bool connected = c && c->isConnected();
    controller::CncStatus *status = cncStatus();
    const bool idle = status && status->isIdle();
    const bool run = status && status->isRun();
    const bool valid = status && status->isValid();
    const bool probeMode = m_activeProgramHolder->isProbeMode();
    const QStringList recent = m_settings ? m_settings->recentList(probeMode) : QStringList();
    ProgramWithData *program = m_activeProgramHolder->activeProgram();
    const bool loaded = program && program->isDataLoaded();
    controller::CncInfo *info = cncInfo();
    const bool extension = info && info->isExtensionBoard();

    ui->mnuRecent->setEnabled(!running && !recent.isEmpty());
    ui->actFileNew->setEnabled(!running);
    ui->actFileOpen->setEnabled(!running);
    ui->actFileSave->setEnabled(loaded);
    ui->actFileSaveAs->setEnabled(loaded);
    const bool properties = !programRunning && connected && !run && valid;
    ui->action_Properties->setEnabled(properties);
    ui->actionStatus->setEnabled(properties);
    ui->actionATC->setVisible(!extension);
    ui->actionATC->setEnabled(properties);
    ui->actionAxis_Calibration->setVisible(!extension);
    ui->actionAxis_Calibration->setEnabled(!programRunning && connected && idle);
    m_moveToAction->setEnabled(m_controlFunctions->canSendCommands());
    m_moveAroundAction->setEnabled(!running && connected);
    // With their underlined letters, as the form's: Alt+F, O opens.
    ui->actFileOpen->setText(probeMode ? tr("&Open heightmap") : tr("L&oad G code"));
    ui->actProgramRestore->setEnabled(!running && connected && m_restoreState->hasUnfinishedProgram());
    if (m_taskbarProgress && !programRunning)
        m_taskbarProgress->hide();
    ProgramsOrchestrator *orchestrator = ProgramsOrchestrator::instance();
    ui->actFileSaveTransformedAs->setVisible(orchestrator && orchestrator->useHeightMap());
    m_backupAction->setEnabled(info && info->controllerId() > 0);
    if (m_view)
        m_view->updateState();
}

void frmMain::showNotes()
{
    // The program's pause first: it is what the operator acts on now.
    const QString text = !m_pauseNote->text().isEmpty() ? m_pauseNote->text() : m_linkTrouble->text();
    // The bar takes room from the view only while it has something to say.
    statusBar()->setVisible(!text.isEmpty());
    statusBar()->showMessage(text);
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
    if (fileName.isEmpty())
        setWindowTitle(app);
    else
        setWindowTitle(fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(" - ") + app);
}

int frmMain::maxToolNumber() const
{
    controller::CncInfo *info = cncInfo();
    return info ? info->options() : 0;
}

bool frmMain::setCncTool(int number, double length, double radius, int pocket)
{
    if (number < 1 || number > maxToolNumber())
        return false;
    controller::Controller *c = appController();
    if (!c)
        return false;
    const QString text = QStringLiteral("G10L1P%1Z%2R%3T%4")
                             .arg(number)
                             .arg(formatGcodeNumber(length), formatGcodeNumber(radius))
                             .arg(pocket);
    // The length and the radius are millimetres: the board takes them after
    // "G21", its own units and modes given back after them (modal_frame).
    modal_frame::send(
        c, this,
        [text](const modal_frame::BoardState &) {
            modal_frame::Lines made;
            made.lines << text;
            return made;
        },
        {}, tr("the tool-table write of tool %1").arg(number));
    qDebug() << "setCncTool:" << text;
    return true;
}

// --- recent files ------------------------------------------------------------------

void frmMain::postRecentFilesMenu()
{
    LastPostable::forId(recentMenuId, this)->post([this]() { updateRecentFilesMenu(); });
}

void frmMain::updateRecentFilesMenu()
{
    const QList<QAction *> actions = ui->mnuRecent->actions();
    for (QAction *action : actions) {
        if (action->text().isEmpty())
            break;
        ui->mnuRecent->removeAction(action);
        delete action;
    }
    const bool probe = m_activeProgramHolder->isProbeMode();
    const QStringList recent = m_settings ? m_settings->recentList(probe) : QStringList();
    for (const QString &path : recent) {
        auto *action = new QAction(path, this);
        connect(action, &QAction::triggered, this, [this, action]() {
            if (m_view)
                m_view->openFile(action->text());
        });
        ui->mnuRecent->insertAction(ui->mnuRecent->actions().value(0), action);
    }
    updateControlsState();
}

void frmMain::on_actRecentClear_triggered()
{
    if (!m_settings)
        return;
    SettingsAttribute<QStringList> &list =
        m_activeProgramHolder->isProbeMode() ? m_settings->recentHeightmaps : m_settings->recentFiles;
    if (!list.value().isEmpty())
        list.setValue(QStringList());
}

// --- controller events --------------------------------------------------------------

void frmMain::onConnectionOpened()
{
    // The keeper of interrupted programs takes the link's name itself, when
    // the link opens (it is wired to the link where it is made).
    updateControlsState();
}

void frmMain::noteLinkLoss()
{
    m_linkLostProgram = m_mainExecutor->isProgramRunning() ? m_activeProgramHolder->activeProgram() : nullptr;
}

void frmMain::onConnectionClosed()
{
    // Queued behind every line the board sent before the link went: its
    // last report of a started line has been read.
    const QPointer<ProgramWithData> program = std::exchange(m_linkLostProgram, nullptr);
    const int line = program ? interruptedLine(*program) + 1 : 0;
    m_mainExecutor->abortImmediately();
    updateControlsState();
    if (line <= 0)
        return;
    // The board may have gone on with what it had buffered, or stopped at
    // once: the operator must look at the machine. Nothing is sent again
    // when the link comes back.
    const QString text = tr("Job interrupted: link lost at line %1").arg(line);
    qWarning().noquote() << "[main]" << text;
    QApplication::beep();
    m_lastMessage = showWarningMessage(this, windowTitle(), text, QMessageBox::Ok);
}

void frmMain::onReseting()
{
    m_mainExecutor->abortImmediately();
    updateControlsState();
}

void frmMain::onReseted()
{
    // The follower asks for the parser state again; the window has nothing
    // of its own to do.
}

void frmMain::onBadFwVersion(int major, int minor, int micro)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Attention!"),
                                tr("Firmware version of your CNC controller is not supported (%1.%2.%3). "
                                   "Please upgrade to %4.%5.%6 or newer.")
                                    .arg(major)
                                    .arg(minor)
                                    .arg(micro)
                                    .arg(4)
                                    .arg(4)
                                    .arg(40),
                                QMessageBox::NoButton, this);
    box->addButton(tr("Exit"), QMessageBox::AcceptRole);
    giveButtonMnemonics(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, qApp, []() { QCoreApplication::quit(); });
    m_lastMessage = box;
    box->open();
}

int frmMain::bindControllerRecord(controller::ControllerSession *session)
{
    controller::Controller *owner = session ? session->controller() : appController();
    controller::CncInfo *info = owner ? owner->cncInfo() : nullptr;
    if (!info)
        return -1;
    // The board's own group of "cnc_cfg.ini", also when the database fails.
    m_cncSettings->cncKey(info->modelName(), info->boardSerial());
    bool isNew = false;
    const std::optional<int> id = CncBaseSettings().controllerId(info->boardKey(), isNew);
    if (!id) {
        qWarning() << "No controller record for" << info->boardKey();
        return -1;
    }
    info->setControllerId(*id);
    if (MacroManager *macros = appMacroManager())
        macros->loadMacros();
    if (CommandBindingManager *bindings = appCommandBindingManager())
        bindings->loadBindings();
    if (WorkProfileManager *profiles = appWorkProfileManager()) {
        profiles->loadProfiles();
        profiles->ensureBaseProfile();
        AdvancedMode *advanced = AdvancedMode::instance();
        if (advanced && advanced->isEnabled())
            guarded("Basic configuration rates", [profiles]() { profiles->setBasicConfigRates(); });
    }
    if (ExecutiveNodeManager *nodes = appExecutiveNodeManager()) {
        // A board seen for the first time gets its default heads; the load
        // brings back the head active last time, or else makes the first
        // one active.
        if (isNew) {
            QList<controller::Tool::ToolType> offered;
            if (info->hasPlasma())
                offered << controller::Tool::Plasma;
            nodes->createDefaultNodes(offered);
        }
        nodes->loadNodes();
    }
    if (GamepadManager *pads = appGamepadManager())
        pads->rebindActions();
    return *id;
}

void frmMain::onNewSession(controller::ControllerSession *session)
{
    guarded("Controller record", [this, session]() { bindControllerRecord(session); });
    // The tool in the spindle is the board's record's, kept across resets
    // and reconnects: the T of the "$G" answer is only the board's last
    // selection (0 after a reset), never the tool in the spindle.
    const CncSettings::SpindleTool spindle = m_cncSettings->currentConfig().spindleTool;
    m_scriptVars->setToolState(spindle.tool, spindle.known);
    // The board's offsets (its stored positions of G28 and G30 among them,
    // which a height map follows) and its parser state.
    if (controller::Controller *c = appController()) {
        c->requestGrblParams();
        c->requestParserState();
    }
    updateControlsState();
}

void frmMain::onResponseError(const error::Error &error)
{
    if (error::CommandCategory::errorType(error) == 1)
        showAlarmMessage(error.code());
    else
        showErrorMessage(error.code());
}

QWidget *frmMain::messageParent()
{
    // Over the properties dialog only while it is on screen: a hidden one
    // (shown without a session) would hide the box with it.
    frmCncProperties *properties = frmCncProperties::instance();
    if (properties && properties->isVisible())
        return properties;
    return this;
}

QMessageBox *frmMain::openBox(QMessageBox *box)
{
    box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setWindowModality(Qt::WindowModal);
    giveButtonMnemonics(box);
    m_lastMessage = box;
    box->open();
    return box;
}

QMessageBox *frmMain::showAlarmMessage(int code)
{
    const int buttons = alarmMessageButtons(code);
    auto *box = new AlarmMessageBox(messageParent());
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(tr("Alarm %1: ").arg(code) + controller::cncAlarmShortText(code));
    box->setText(controller::cncAlarmText(code));
    if (buttons & AlarmButton::Ok)
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
    QAbstractButton *home = buttons & AlarmButton::Home ? box->addMachineButton(tr("&Home")) : nullptr;
    QAbstractButton *reset = buttons & AlarmButton::Reset ? box->addMachineButton(tr("&Reset")) : nullptr;
    connect(box, &QMessageBox::finished, this, [this, box, home, reset]() {
        QAbstractButton *clicked = box->clickedButton();
        if (clicked && clicked == home) {
            qDebug() << "Home button is clicked";
            m_controlFunctions->homeAll();
        } else if (clicked && clicked == reset) {
            qDebug() << "Reset button is clicked";
            m_controlFunctions->reset();
        } else if (clicked) {
            qDebug().noquote() << clicked->text().remove(QLatin1Char('&')) << "button is clicked";
        } else {
            qDebug() << "Alarm box dismissed";
        }
        box->deleteLater();
    });
    // Home moves the machine: the keys land on Ok, or on a Close of its own
    // where the alarm offers no Ok (alarm 11's lone Home), and only a click
    // or Alt+H homes; a key held from before the box opened never answers it.
    motion_question::prepare(box, box->button(QMessageBox::Ok));
    return openBox(box);
}

QMessageBox *frmMain::showErrorMessage(int code)
{
    const bool known = m_shownErrors.contains(code);
    qDebug() << "knownError = " << known;
    qDebug() << "Error displayed is" << m_shownErrors.value(code, false);
    if (known) {
        if (m_shownErrors.value(code))
            return nullptr;
        m_shownErrors[code] = true;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Error %1: ").arg(code) + controller::cncErrorShortText(code),
                                controller::cncErrorText(code), QMessageBox::Ok, messageParent());
    connect(box, &QMessageBox::finished, this, [this, box, code, known]() {
        if (known)
            m_shownErrors[code] = false;
        box->deleteLater();
    });
    return openBox(box);
}

void frmMain::updateToolKinds()
{
    machine::MachineDescriptor *descriptor = MainProvider::instance() ? appMachineDescriptor() : nullptr;
    machine::Machine *machine = descriptor ? descriptor->machine() : nullptr;
    if (!machine)
        return;
    controller::CncInfo *info = cncInfo();
    const bool plasma = m_settings && m_settings->machineFunction.value() == 1 && info && info->isInitialized()
        && info->hasPlasma();
    QList<machine::ToolType> tools = machine->availableTools();
    AdvancedMode *advanced = AdvancedMode::instance();
    if (!plasma)
        tools.removeOne(machine::tool::Plasma);
    else if (!(advanced && advanced->isEnabled()))
        tools = {machine::tool::Plasma};
    machine->setAvailableTools(tools);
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
    QObject *context = m_activeProgramHolder->activeProgramContext();
    if (ProgramData *data = m_activeProgramHolder->activeProgramData()) {
        connect(data, &ProgramData::fileNameChanged, context, [this]() { updateWindowTitle(); });
        connect(data, &ProgramData::hasLoadedLinesChanged, context, [this]() { updateControlsState(); });
    }
    updateWindowTitle();
    updateControlsState();
}

void frmMain::onMainExecutorChanged()
{
    ProgramWithData *program = m_activeProgramHolder->activeProgram();
    ProgramExecutor::SPtr executor = program ? program->mainExecutor() : ProgramExecutor::SPtr();
    if (!executor)
        return;
    QObject *context = m_activeProgramHolder->activeProgramContext();
    if (!executor->property("frmmain_tuned").toBool()) {
        executor->setProperty("frmmain_tuned", true);
        auto *watcher = new ExecutorWatcher(this, executor);
        connect(watcher, &ExecutorWatcher::hangDetected, this, &frmMain::onHangDetected);
        if (m_settings)
            executor->setAborter(new ExecutorAborter(m_settings->abortSafePositionCommands(), executor.data()));
    }
    ProgramExecutor *raw = executor.data();
    QPointer<ProgramWithData> guard(program);
    connect(raw->executableSignals(), &ExecutableSignals::started, context, [this, guard]() {
        if (!m_taskbarProgress || !guard)
            return;
        ProgramData *data = guard->programData();
        m_taskbarProgress->setMaximum(data ? data->lineCount() : 0);
        m_taskbarProgress->setValue(guard->nextIndex());
        m_taskbarProgress->show();
    });
    connect(raw, &ProgramExecutor::cmdCreated, context, [this, raw, guard](controller::command::TCommand command) {
        if (!command || command->context().data() != raw)
            return;
        connect(command.data(), &controller::command::Command::receivedResponse, this, [this, guard]() {
            if (m_taskbarProgress && guard)
                m_taskbarProgress->setValue(guard->nextIndex());
        });
        connect(command.data(), &controller::command::Command::sent, this,
                [this](controller::command::TCommand sent) { m_programEnds->onRunLineSent(sent); });
    });
    connect(raw->executableSignals(), &ExecutableSignals::done, context, [this, raw]() {
        // The system the program's end put back is the run's own line: it
        // goes while the run holds the board.
        controller::BoardOwner::Acting acting(qobject_cast<controller::BoardHold *>(raw->sequenceHold()));
        m_programEnds->onRunDone(raw->isCompleted());
    });
    connect(raw->executableSignals(), &ExecutableSignals::errorOccurred, context,
            [this, raw](error::Error error) { onExecutorError(raw, error); });
}

void frmMain::onStatusChanged()
{
    controller::CncStatus *status = cncStatus();
    if (m_taskbarProgress && status)
        m_taskbarProgress->setPaused(status->isHoldOrQueue());
}

void frmMain::onExecutorError(Executable *executable, const error::Error &error)
{
    if (!executable || executable->isAborted())
        return;
    ProgramWithData *program = m_activeProgramHolder->activeProgram();
    ProgramData *data = program ? program->programData() : nullptr;
    QString text;
    if (error.categoryId() == error::CommandCategory::categoryId) {
        const controller::command::TCommand command = error::CommandCategory::command(error);
        if (!command || !command->isError())
            return;
        const int line = ProgramCommand(command.data()).lineIndex() + 1;
        m_stoppingLine = line - 1;
        const QString detail = QStringLiteral("%1: %2 < %3\n").arg(line).arg(command->text(), command->responsesText());
        text = tr("Error message(s) received:\n") + detail + QStringLiteral("\n\n")
            + tr("Some errors caught in executed G code program. Please fix the errors and repeat the program.");
        // Nothing of the run was written after the answer; what went before
        // it is the board's, and the operator must know it may still run.
        const QStringList buffered = command->linesInBuffer();
        if (!buffered.isEmpty()) {
            constexpr int shown = 10;
            QStringList lines;
            for (const QString &l : buffered.mid(0, shown))
                lines << controller::command::Command::elided(l, 80);
            if (buffered.size() > shown)
                lines << QStringLiteral("...");
            text += QStringLiteral("\n\n")
                + tr("%n line(s) written after it had reached the controller's buffer when the error came; the feed "
                     "is held, and a cycle start would run them:",
                     "", buffered.size())
                + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
        }
    } else if (error.categoryId() == error::CommandCheckCategory::categoryId) {
        // The line of the command that failed when the error names one (a
        // line the link refuses), else the line handed out last.
        const controller::command::TCommand command = error::CommandCategory::command(error);
        const int commandLine = command ? ProgramCommand(command.data()).lineIndex() : -1;
        const int next = commandLine >= 0 ? commandLine + 1 : program ? program->nextIndex() : 0;
        m_stoppingLine = next - 1;
        const QString lineText = data && next > 0 && next <= data->lineCount() ? data->line(next - 1)->toString() : QString();
        text = tr("Error") + QStringLiteral(":\n%1: %2\n").arg(next).arg(controller::command::Command::elided(lineText, 80))
            + error.message();
    } else {
        return;
    }
    // The run stays until the message is closed, whatever the board still
    // answers: the lines it took before the refusal may be queued in its
    // planner, held by the feed hold below, and a cycle start would run
    // them. Closing the message stops the run gracefully, which stops the
    // board, empties what it holds and waits for Idle before the run ends.
    auto *programExecutor = dynamic_cast<ProgramExecutor *>(executable);
    auto hold = std::make_shared<ProgramExecutor::SPtr>(programExecutor ? programExecutor->sharedExecutor()
                                                                         : ProgramExecutor::SPtr());
    // A tool change that failed or was refused stops the board and its
    // spindle at once (the stop sends the change's framed lines): the
    // program is not cutting on, and nothing waits for the operator. The
    // message only tells.
    const bool change = error.detail(ToolChangeRun::changeErrorDetail).toBool();
    QApplication::beep();
    QMessageBox *box = showWarningMessage(this, windowTitle(), text, change ? QMessageBox::Ok : QMessageBox::Abort);
    m_lastMessage = box;
    if (change) {
        // Posted: the error is still being passed up the run.
        post([this, hold]() {
            m_mainExecutor->stop(false);
            hold->reset();
        });
        return;
    }
    if (controller::connection::Connection *link = connection()) {
        link->writeByte('!');
        // A lost link ends the run at once, as it ends every run.
        connect(link, &controller::connection::Connection::closed, box, [hold]() { hold->reset(); });
    }
    connect(box, &QMessageBox::finished, this, [this, hold]() {
        m_mainExecutor->stop(false);
        hold->reset();
    });
}

void frmMain::onHangDetected()
{
    if (controller::ISendQueue *queue = sendQueue())
        queue->dump();
    m_mainExecutor->abortImmediately();
    if (controller::Controller *c = MainProvider::instance() ? appController() : nullptr)
        c->send(QStringLiteral("M5"));
    QApplication::beep();
    m_lastMessage = showCriticalMessage(this, windowTitle(), tr("G code translation unexpectedly stopped."), QMessageBox::Ok);
}

void frmMain::showWorkReport(Executable *executable)
{
    QApplication::beep();
    qInfo().noquote() << "[main] Job done, time elapsed" << (executable ? executable->executionTimeText() : QString());
    if (!m_settings || !m_settings->showGcodeResult.value() || !executable)
        return;
    m_lastMessage = showInformationMessage(this, windowTitle(),
                                           tr("Job done.\nTime elapsed: %1").arg(executable->executionTimeText()),
                                           QMessageBox::Ok);
}

QString frmMain::commandLineProgram(const QStringList &arguments)
{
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
        m_view->canClose(event);
        if (!event->isAccepted())
            return;
    }
    QMainWindow::closeEvent(event);
}

void frmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_taskbarMade && !m_taskbarProgress) {
        m_taskbarMade = true;
        m_taskbarProgress = TaskbarProgress::create(this);
    }
}

void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        GamepadManager *pads = appGamepadManager();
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
        m_settingsDialog->reopen();
        return m_settingsDialog;
    }
    if (m_settingsDialog)
        return m_settingsDialog;
    m_settingsDialog = new frmSettings(this);
    m_settingsDialog->setAttribute(Qt::WA_DeleteOnClose, false);
    connectSettingsDialog(m_settingsDialog);
    return m_settingsDialog;
}

void frmMain::connectSettingsDialog(QDialog *dialog)
{
    connect(dialog, &QDialog::finished, this, [this](int result) {
        if (result != 1)
            return;
        qDebug() << "Applying settings";
        updateControlsState();
        if (m_view)
            m_view->applySettings();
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

void frmMain::prepareNewTask(ProgramTaskList *list, ProgramTask *task)
{
    // The first task of a list never waits for the operator.
    task->setPauseBeforeTaskStart(!list->isEmpty() && m_settings && m_settings->gcodePauseBeforeNextTask.value());
    const bool services = MainProvider::instance() != nullptr;
    if (controller::config::Config *config = services ? appConfig() : nullptr) {
        // Before the board's configuration is read there is no tool mode.
        try {
            task->setMode(config->toolMode());
        } catch (const std::runtime_error &) {
        }
    }
    ExecutiveNodeManager *nodes = services ? appExecutiveNodeManager() : nullptr;
    const executivenode::ExecutiveNode *node = nodes ? nodes->activeNode() : nullptr;
    if (node && node->toolType() == task->mode())
        task->setSelectedExecutors(QList<int>{node->id()});
    if (m_settings && m_settings->macrosBeforeTaskStart.value()) {
        task->setMacroCallBefore(true);
        task->setMacroBefore(QStringList{m_settings->macroBefore.value()});
    }
    if (m_settings && m_settings->macrosAfterTaskComplete.value()) {
        task->setMacroCallAfter(true);
        task->setMacroAfter(QStringList{m_settings->macroAfter.value()});
    }
}

void frmMain::selectActiveNodeForTasks()
{
    // Until a controller has been seen there is no executive node, so a task
    // made before (a program named on the command line) has none selected;
    // it gets the node that becomes active for its tool mode.
    ExecutiveNodeManager *nodes = MainProvider::instance() ? appExecutiveNodeManager() : nullptr;
    const executivenode::ExecutiveNode *node = nodes ? nodes->activeNode() : nullptr;
    ProgramTaskList *list = m_taskListHolder->taskList();
    if (!node || !list)
        return;
    for (int row = 0; row < list->count(); ++row) {
        ProgramTask *task = list->task(row);
        if (task->selectedExecutors().isEmpty() && task->mode() == node->toolType())
            task->setSelectedExecutors(QList<int>{node->id()});
    }
}

void frmMain::setupTaskList()
{
    connect(m_taskListHolder, &TaskListHolder::newCreated, this, [this]() {
        ProgramTaskList *list = m_taskListHolder->taskList();
        connect(list, &ProgramTaskList::newTaskCreated, this,
                [this, list](ProgramTask *task) { prepareNewTask(list, task); });
        // Each task program's data is followed from its first load on, by
        // connections made before the data has children: a load shows the
        // program (its table, its toolpath build, the estimate reading that
        // build's parse) before the children that the lines load, also when
        // the task is loaded again.
        const auto followed = std::make_shared<QSet<QObject *>>();
        connect(list, &ProgramTaskList::taskAboutToLoad, this, [this, followed](ProgramTask *task) {
            TaskProgram *program = task->taskProgram();
            ProgramData *data = program->programData();
            if (!data || followed->contains(data))
                return;
            followed->insert(data);
            connect(data, &QObject::destroyed, this, [followed, data]() { followed->remove(data); });
            connect(data, &AProgramData::dataLoad, this,
                    [this, program]() { m_activeProgramHolder->setActiveProgram(program); });
            connect(data, &AProgramData::dataUnload, this, [this]() { m_activeProgramHolder->setActiveProgram(nullptr); });
        });
    });
    if (ExecutiveNodeManager *nodes = MainProvider::instance() ? appExecutiveNodeManager() : nullptr)
        connect(nodes, &ExecutiveNodeManager::activeNodeChanged, this, &frmMain::selectActiveNodeForTasks);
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

void frmMain::on_action_Properties_triggered()
{
    if (!m_propertiesDialog) {
        m_propertiesDialog = new frmCncProperties(this);
        m_propertiesDialog->setAttribute(Qt::WA_DeleteOnClose, false);
        connect(m_propertiesDialog, &frmCncProperties::beforeApply, this,
                [this](controller::config::Config *difference) {
                    if (m_view)
                        m_view->beforeConfigApply(difference);
                });
    } else if (!m_propertiesDialog->isVisible()) {
        m_propertiesDialog->reopen();
    }
    m_propertiesDialog->open();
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
    for (const auto &entry : entries) {
        if (hotkey::Action *action = actions->action(entry.first))
            hotkey::associate(action, entry.second);
    }
}

void frmMain::on_actionDocumentation_triggered()
{
    const QString path = QStringLiteral("%1/docs/%2").arg(QCoreApplication::applicationDirPath(),
                                                          QStringLiteral("QuorvelMillrook.pdf"));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    qDebug() << "Try to open file" << canonical;
    if (canonical.isEmpty()) {
        m_lastMessage = showCriticalMessage(this, windowTitle(), tr("Documentation file is not found: %1.").arg(path),
                                            QMessageBox::Ok);
        return;
    }
    if (!UrlOpener::open(QUrl::fromLocalFile(canonical)))
        m_lastMessage = showCriticalMessage(this, windowTitle(), tr("Cannot open documentation file %1.").arg(canonical),
                                            QMessageBox::Ok);
}

void frmMain::on_actionATC_triggered()
{
    if (!m_toolsDialog) {
        m_toolsDialog = new frmAtc(this, this);
        m_toolsDialog->setAttribute(Qt::WA_DeleteOnClose, false);
        if (m_view)
            connect(m_toolsDialog, &frmAtc::updateToolChangeSettings, m_view, &MainView::updateToolChangeSettings);
    } else if (!m_toolsDialog->isVisible()) {
        m_toolsDialog->reopen();
    }
    m_toolsDialog->open();
}

void frmMain::on_actionJournal_triggered()
{
    m_logViewer->setVisible(!m_logViewer->isVisible());
}

void frmMain::on_actionRemotes_and_joysticks_triggered()
{
    // A new window each time, not modal; it deletes itself when closed.
    auto *window = new RemoteControlSettings(this);
    window->setWindowFlag(Qt::Window);
    window->show();
}

void frmMain::backupControllerSettings()
{
    controller::CncInfo *info = cncInfo();
    const int id = info ? info->controllerId() : 0;
    if (id <= 0)
        return;
    if (QMessageBox *box = backupControllerToFile(this, id))
        m_lastMessage = box;
}
