#include "ui/frmMain.h"

#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/Controller.h"
#include "controller/ControllerAccessors.h"
#include "controller/ControllerSession.h"
#include "controller/connection/Connection.h"
#include "core/MainProvider.h"
#include "core/Postable.h"
#include "execution/ScriptVars.h"
#include "machine/AxisCalibration.h"
#include "machine/ControlFunctions.h"
#include "machine/IToolControl.h"
#include "machine/JogController.h"
#include "machine/MachineSetup.h"
#include "machine/frmAxis.h"
#include "machine/frmMoveTo.h"
#include "ui/MachinePanels.h"
#include "settings/MainSettings.h"
#include "settings/WindowGeometryManager.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/LogsWidget.h"
#include "widgets/ThemeManager.h"

#include <QCoreApplication>
#include <QMenuBar>

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_cncSettings(std::make_unique<CncSettings>())
    , m_jogController(createJogController(MainProvider::instance() ? appController() : nullptr, nullptr,
                                          MainProvider::instance() ? appMainSettings() : nullptr,
                                          MainProvider::instance() ? appExecutiveNodes() : nullptr))
    , m_controlFunctions(new ControlFunctions(m_jogController, this))
{
    setObjectName(QStringLiteral("frmMain"));
    m_logViewer = new logger::LogsWidget(this);
    // Services first: every child handed them below finishes its wiring with them.
    setServices(nullptr, m_controlFunctions, new ScriptVars(this), nullptr, nullptr);
    handDownTo(m_controlFunctions);

    QMenu *service = menuBar()->addMenu(tr("&Service"));
    service->setObjectName(QStringLiteral("mnuService"));
    m_actionJournal = service->addAction(tr("Syslog"));
    m_actionJournal->setObjectName(QStringLiteral("actionJournal"));
    connect(m_actionJournal, &QAction::triggered, this, &frmMain::toggleLogViewer);
    m_actionAxisCalibration = service->addAction(tr("Axis Calibration"));
    m_actionAxisCalibration->setObjectName(QStringLiteral("actionAxis_Calibration"));
    connect(m_actionAxisCalibration, &QAction::triggered, this, &frmMain::showAxisCalibration);
    QMenu *machine = menuBar()->addMenu(tr("&Machine"));
    machine->setObjectName(QStringLiteral("mnuMachine"));
    m_actionMoveTo = machine->addAction(tr("Move to..."));
    m_actionMoveTo->setObjectName(QStringLiteral("actionMoveTo"));
    connect(m_actionMoveTo, &QAction::triggered, this, &frmMain::showMoveTo);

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

    m_machinePanels = new MachinePanels(this);
    addDockWidget(Qt::LeftDockWidgetArea, m_machinePanels);
    handDownTo(m_machinePanels);

    if (WindowGeometryManager *geometry = WindowGeometryManager::instance()) {
        geometry->add(this);
        geometry->add(m_logViewer);
    }
    // The look is installed once the start-up has ended and the window exists.
    if (ThemeManager *themes = ThemeManager::instance())
        postToObject(themes, [themes]() { themes->reapply(); });

    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    if (c)
        connect(m_controlFunctions, &ControlFunctions::doReset, c, &controller::Controller::reset);
    m_axisCalibration = createAxisCalibration(this, c, m_jogController);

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
            m_machinePanels->saveSettings();
            settings->save();
        }
    }
    // Made on the controller, which may outlive the window; its panels and
    // the facade that use it go with the window.
    delete m_jogController;
    // Saves "cnc_cfg.ini" once more as it goes.
    m_cncSettings.reset();
}

CncSettings::CncConfig &frmMain::cncSettings()
{
    return m_cncSettings->currentConfig();
}

bool frmMain::saveCncSettings()
{
    return m_cncSettings->save();
}

void frmMain::onNewSession(controller::ControllerSession *session)
{
    // The identified board's own group of "cnc_cfg.ini".
    controller::Controller *controller = session ? session->controller() : nullptr;
    if (controller::CncInfo *info = controller ? controller->cncInfo() : nullptr)
        m_cncSettings->cncKey(info->modelName(), info->boardSerial());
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

void frmMain::showMoveTo()
{
    auto *dialog = new frmMoveTo(MainProvider::instance() ? appCncDataProvider() : nullptr, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result == QDialog::Accepted)
            m_controlFunctions->moveTo(dialog->command());
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void frmMain::showAxisCalibration()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    auto *dialog = new frmAxis(
        m_axisCalibration, [settings]() { return savedTravelResolutions(settings); }, this);
    connect(dialog, &frmAxis::startCalibrationTest, m_axisCalibration, &AxisCalibration::testStart);
    connect(dialog, &frmAxis::startRecalculation, m_axisCalibration, &AxisCalibration::recalculationStart);
    dialog->open();
}
