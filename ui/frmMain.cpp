#include "ui/frmMain.h"

#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/Controller.h"
#include "controller/ControllerAccessors.h"
#include "controller/ControllerSession.h"
#include "controller/connection/Connection.h"
#include "core/MainProvider.h"
#include "controller/run/ExecutorAborter.h"
#include "controller/run/ExecutorLifecycleHelper.h"
#include "core/Postable.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/GCodeProgram.h"
#include "execution/ScriptVars.h"
#include "machine/ControlFunctions.h"
#include "machine/IToolControl.h"
#include "program/ProgramData.h"
#include "settings/MainSettings.h"
#include "settings/WindowGeometryManager.h"
#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/TaskProgram.h"
#include "tasks/TaskListHolder.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/LogsWidget.h"
#include "widgets/ThemeManager.h"

#include <QCoreApplication>
#include <QMenuBar>

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_cncSettings(std::make_unique<CncSettings>())
    , m_taskListHolder(new TaskListHolder(this))
    , m_scriptVars(new ScriptVars(this))
    , m_activeProgramHolder(new ActiveProgramHolder())
    , m_mainExecutor(nullptr)
    , m_controlFunctions(new ControlFunctions(nullptr, this))
{
    setObjectName(QStringLiteral("frmMain"));
    m_logViewer = new logger::LogsWidget(this);
    m_activeProgramHolder->setMainProgram(new GCodeProgram());
    m_activeProgramHolder->setActiveProgram(nullptr);
    m_mainExecutor = new MainExecutor(m_taskListHolder, m_activeProgramHolder, this);
    // Services first: every child handed them below finishes its wiring with them.
    setServices(m_mainExecutor, m_controlFunctions, m_scriptVars, m_activeProgramHolder, m_taskListHolder);
    handDownTo(m_mainExecutor);
    handDownTo(m_controlFunctions);

    controller::Controller *board = MainProvider::instance() ? appController() : nullptr;
    m_restoreState = new RestoreProgramState(board, this);
    connectRestoreProgramState(m_restoreState, m_mainExecutor, m_activeProgramHolder, m_taskListHolder, m_scriptVars,
                               board);
    setupTaskList();
    connect(m_activeProgramHolder->events(), &ActiveProgramEvents::mainExecutorChanged, this,
            &frmMain::onMainExecutorChanged);

    QMenu *service = menuBar()->addMenu(tr("&Service"));
    service->setObjectName(QStringLiteral("mnuService"));
    m_actionJournal = service->addAction(tr("Syslog"));
    m_actionJournal->setObjectName(QStringLiteral("actionJournal"));
    connect(m_actionJournal, &QAction::triggered, this, &frmMain::toggleLogViewer);

    if (MainProvider::instance()) {
        if (controller::Controller *controller = appController())
            connect(controller, &controller::Controller::newSession, this, &frmMain::onNewSession);
    }
    setWindowTitle(QCoreApplication::applicationName());

    m_visualizer = new VisualizerWidget(this);
    m_visualizer->setObjectName(QStringLiteral("visualizer"));
    setCentralWidget(m_visualizer);
    handDownTo(m_visualizer);
    if (MainSettings *settings = MainProvider::instance() ? MainProvider::instance()->mainSettings() : nullptr) {
        // The view's remembered states, until the main window's own settings
        // tree takes it in.
        m_visualizer->setup(settings);
        m_visualizer->loadAll();
        connect(settings->events(), &AttrEvents::changed, m_visualizer, [this]() { m_visualizer->applySettings(); });
    }
    m_visualizer->applySettings();

    if (WindowGeometryManager *geometry = WindowGeometryManager::instance()) {
        geometry->add(this);
        geometry->add(m_logViewer);
    }
    // The look is installed once the start-up has ended and the window exists.
    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });

    controller::Controller *c = appController();
    if (c)
        connect(m_controlFunctions, &ControlFunctions::doReset, c, &controller::Controller::reset);

    IToolControl *tool = m_controlFunctions->toolControl();
    if (controller::CncParserState *parserState = appCncParserState()) {
        connect(parserState, &controller::CncParserState::spindleSpeedChanged, tool,
                [tool, parserState]() { tool->onCncToolSpeedChanged(parserState->spindleSpeed()); });
    }
    if (c) {
        connect(c, &controller::Controller::reseted, this, [this]() { m_parserStateDirty = true; });
        connect(tool, &IToolControl::speedSyncTick, this, [this](bool second) {
            if (second)
                refreshParserState();
        });
    }
}

frmMain::~frmMain()
{
    if (MainProvider::instance()) {
        if (MainSettings *settings = appMainSettings()) {
            m_visualizer->saveAll();
            settings->save();
        }
    }
    // Saves "cnc_cfg.ini" once more as it goes.
    m_cncSettings.reset();
    // The executor refers to the programs; it goes first.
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

void frmMain::setupTaskList()
{
    connect(m_taskListHolder, &TaskListHolder::newCreated, this, [this]() {
        ProgramTaskList *list = m_taskListHolder->taskList();
        connect(list, &ProgramTaskList::taskAboutToLoad, this, [this](ProgramTask *task) {
            TaskProgram *program = task->taskProgram();
            ProgramData *data = program->programData();
            if (!data)
                return;
            disconnect(data, nullptr, this, nullptr);
            connect(data, &AProgramData::dataLoad, this,
                    [this, program]() { m_activeProgramHolder->setActiveProgram(program); });
            connect(data, &AProgramData::dataUnload, this, [this, data]() {
                disconnect(data, nullptr, this, nullptr);
                m_activeProgramHolder->setActiveProgram(nullptr);
            });
        });
    });
    m_taskListHolder->createTaskList();
}

void frmMain::onNewSession(controller::ControllerSession *session)
{
    // The identified board's own group of "cnc_cfg.ini".
    controller::Controller *controller = session ? session->controller() : nullptr;
    if (controller::CncInfo *info = controller ? controller->cncInfo() : nullptr)
        m_cncSettings->cncKey(info->modelName(), info->boardSerial());
}

void frmMain::onMainExecutorChanged()
{
    ProgramWithData *program = m_activeProgramHolder->activeProgram();
    const ProgramExecutor::SPtr executor = program ? program->mainExecutor() : ProgramExecutor::SPtr();
    if (!executor || executor->property("frmmain_tuned").toBool())
        return;
    executor->setProperty("frmmain_tuned", true);
    // The operator's stop is graceful: the machine comes to rest and goes back
    // to the coordinate system and, when set, the safe position; the run ends
    // once the machine has stopped, not when the last line is acknowledged.
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    executor->setAborter(new ExecutorAborter(settings ? settings->abortSafePositionCommands() : QStringList()));
    executor->lifecycleHelper()->prolongToInactivity();
}

void frmMain::toggleLogViewer()
{
    m_logViewer->setVisible(!m_logViewer->isVisible());
}

void frmMain::refreshParserState()
{
    controller::connection::Connection *link = appConnection();
    controller::CncInfo *info = appCncInfo();
    controller::Controller *c = appController();
    if (!m_parserStateDirty || !c || !link || !link->isConnected() || !info || !info->isInitialized()
        || m_controlFunctions->isHoming())
        return;
    m_parserStateDirty = false;
    const controller::command::TCommand command = c->requestParserState();
    if (command)
        connect(command.data(), &controller::command::Command::done, this, [this]() { m_parserStateDirty = true; });
}
