#include "app/Application.h"

#include "app/Managers.h"
#include "controller/Controller.h"
#include "core/MachineDescriptor.h"
#include "crash_report/CrashReport.h"
#include "input/Actions.h"
#include "input/RemoteControl.h"
#include "logger/Logger.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "ui/frmMain.h"
#include "visualizer/Renderer.h"
#include "widgets/Touch.h"
#include "widgets/VirtualKeyboard.h"
#include "widgets/WidgetsInterface.h"

#include <QDebug>
#include <QPointer>

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
    , AApplication(this)
    , MainProvider()
{
    m_touchDispatcher = new TouchDispatcher();
    new crash_report::CrashReport(this);
    m_mainSettings = MainSettings::create();
    m_settingsBase = SettingsBase::open(QStringLiteral("config.db"), QStringLiteral("main"), true);
    wireLogSettings();
    qDebug() << "------------------------------------------------------------------- " << this;
    qDebug() << "Platform name:" << QGuiApplication::platformName();
    Renderer::setDefaultFormat(m_mainSettings->vsyncEnabled() ? 1 : 0);

    // The context-menu filter is process-wide: one only, whatever happens later.
    static bool contextMenuInstalled = false;
    installEventFilter(new WinTouchFixer(this));
    if (!contextMenuInstalled) {
        contextMenuInstalled = true;
        installEventFilter(new TouchContextMenu(this));
    }
}

Application::~Application()
{
    delete m_remoteControl;
    m_remoteControl = nullptr;
    delete m_mainWindow;
    m_mainWindow = nullptr;
    delete m_managers;
    m_managers = nullptr;
    delete m_mainSettings;
    m_mainSettings = nullptr;
    delete m_settingsBase;
    m_settingsBase = nullptr;
    delete m_touchDispatcher;
    m_touchDispatcher = nullptr;
}

void Application::wireLogSettings()
{
    logger::Logger::instance(this);
}

void Application::startUp()
{
    AApplication::startUp();
    installEventFilter(new Swiper(this));
    new software_keyboard::VirtualKeyboard(this);
    machineDescriptor()->setMachineType(machine::Gantry);
    initController();
    m_remoteControl = new remote_control::RemoteControl(this);
    m_managers = new Managers(this);
    m_actions = new hotkey::Actions(this);
    m_mainWindow = new frmMain();
    // The log viewer starts the logger's thread when the main window builds
    // it; this starts it when no viewer did, so the log reaches its files.
    if (logger::Logger *log = logger::Logger::current())
        log->start();
    setUserInterface(new WidgetsInterface(m_mainWindow));
}

void Application::initController()
{
    // The application's session replaces the controller's default one.
    controller()->sessionFactories().registerCreator<controller::ControllerSession>(
        std::function<controller::ControllerSession *(controller::Controller *)>(
            [](controller::Controller *c) { return new controller::ControllerSession(c); }));
}

void Application::showUi()
{
    AApplication::showUi();
    m_mainWindow->show();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (m_touchDispatcher && m_touchDispatcher->preNotify(receiver, event))
        return true;
    QPointer<QObject> guard(receiver);
    const bool result = QApplication::notify(receiver, event);
    if (m_touchDispatcher)
        m_touchDispatcher->postNotify(guard.data(), event);
    return result;
}

ThemeManager *Application::themeManager() const { return m_managers ? m_managers->themeManager() : nullptr; }
MacroManager *Application::macroManager() const { return m_managers ? m_managers->macroManager() : nullptr; }
CommandBindingManager *Application::commandBindingManager() const { return m_managers ? m_managers->commandBindingManager() : nullptr; }
WindowGeometryManager *Application::windowGeometryManager() const { return m_managers ? m_managers->windowGeometryManager() : nullptr; }
ExecutiveNodeManager *Application::executiveNodeManager() const { return m_managers ? m_managers->executiveNodeManager() : nullptr; }
AdvancedMode *Application::advancedMode() const { return m_managers ? m_managers->advancedMode() : nullptr; }
WorkProfileManager *Application::workProfileManager() const { return m_managers ? m_managers->workProfileManager() : nullptr; }
SecurityManager *Application::securityManager() const { return m_managers ? m_managers->securityManager() : nullptr; }
GamepadManager *Application::gamepadManager() const { return m_managers ? m_managers->gamepadManager() : nullptr; }

IControlFunctions *Application::controlFunctions() const
{
    return m_mainWindow ? m_mainWindow->controlFunctions() : nullptr;
}
