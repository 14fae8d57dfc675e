#include "app/Application.h"

#include "app/Managers.h"
#include "controller/Axes.h"
#include "controller/Controller.h"
#include "core/MachineDescriptor.h"
#include "crash_report/CrashReport.h"
#include "input/Actions.h"
#include "input/RemoteControl.h"
#include "logger/Logger.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "ui/frmMain.h"
#include "visualizer/OctantView.h"
#include "visualizer/Renderer.h"
#include "widgets/Touch.h"
#include "widgets/VirtualKeyboard.h"
#include "widgets/WidgetsInterface.h"

#include <QDebug>
#include <QPointer>

#include <initializer_list>

namespace {
// Connects the change signals of the attributes to the handler, in the
// context's thread and lifetime, then runs the handler once.
template<typename Handler>
void follow(std::initializer_list<const Attribute *> attributes, QObject *context, Handler handler)
{
    for (const Attribute *attribute : attributes)
        QObject::connect(attribute->events(), &AttrEvents::changed, context, handler);
    handler();
}
} // namespace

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
    connectLogSettings(m_mainSettings, logger::Logger::instance(this));
}

void Application::connectLogSettings(MainSettings *settings, logger::Logger *logger)
{
    QObject::connect(settings->syslogEnable.events(), &AttrEvents::changed, logger,
                     [settings, logger]() { logger->setEnabled(settings->syslogEnable.value()); });
    QObject::connect(settings->syslogSeverity.events(), &AttrEvents::changed, logger,
                     [settings, logger]() { logger->setSeverity(settings->syslogSeverity.value()); });
    QObject::connect(settings->syslogMaxSize.events(), &AttrEvents::changed, logger,
                     [settings, logger]() { logger->setMaxSize(settings->syslogMaxSize.value()); });
    logger->setEnabled(settings->syslogEnable.value());
    logger->setSeverity(settings->syslogSeverity.value());
    logger->setMaxSize(settings->syslogMaxSize.value());
}

void Application::connectMachineType(MainSettings *settings, machine::MachineDescriptor *descriptor)
{
    follow({&settings->machineType}, descriptor,
           [settings, descriptor]() { descriptor->setMachineType(settings->machineType.value()); });
}

void Application::connectControllerSettings(MainSettings *settings, controller::Controller *controller)
{
    // Any of the five re-applies the whole choice; the controller decides
    // whether the link must be reopened.
    follow({&settings->port, &settings->baud, &settings->tcpIP, &settings->tcpPort, &settings->connProtocol}, controller,
           [settings, controller]() {
               if (settings->connProtocol.value() != MainSettings::Serial)
                   controller->setTcpSettings(settings->tcpIP.value(), quint16(settings->tcpPort.value()));
               else
                   controller->setSerialSettings(settings->port.value(), settings->baud.value());
           });

    follow({&settings->queryStateTime}, controller,
           [settings, controller]() { controller->setStatusInterval(settings->queryStateTime.value()); });

    follow({&settings->machineType, &settings->aAxisType, &settings->gantryShowAxis, &settings->latheShowAxis},
           controller, [settings, controller]() {
               // Read at every call: the controller may replace its axes.
               controller::Axes *axes = controller->axes();
               if (!axes)
                   return;
               const int mask = settings->shownAxes();
               for (int i = 0; i < controller::Axes::Count; ++i)
                   axes->axis(i)->setEnabled((mask & (1 << i)) != 0);
               const QVector3D &direction = settings->rotaryAxisADirection();
               axes->a()->setRotationVector(direction.x(), direction.y(), direction.z());
               axes->a()->setBaseAxis(axes->z());
           });
}

void Application::connectOctant(MainSettings *settings, machine::MachineDescriptor *descriptor, OctantView *octant,
                                QObject *context)
{
    const auto apply = [settings, descriptor, octant]() {
        if (descriptor->machineType() == machine::Lathe)
            octant->setOctant(settings->latheCutterOppositeSide.value() ? 1 : 2);
        else
            octant->setOctant(0);
    };
    QObject::connect(descriptor, &machine::MachineDescriptor::changed, context, apply);
    follow({&settings->latheCutterOppositeSide}, context, apply);
}

void Application::startUp()
{
    AApplication::startUp();
    installEventFilter(new Swiper(this));
    new software_keyboard::VirtualKeyboard(this);
    connectMachineType(m_mainSettings, machineDescriptor());
    initController();
    connectOctant(m_mainSettings, machineDescriptor(), octantView(), this);
    m_remoteControl = new remote_control::RemoteControl(this);
    m_managers = new Managers(this);
    m_actions = new hotkey::Actions(this);
    m_mainWindow = new frmMain();
    setUserInterface(new WidgetsInterface(m_mainWindow));
}

void Application::initController()
{
    // The application's session replaces the controller's default one.
    controller()->sessionFactories().registerCreator<controller::ControllerSession>(
        std::function<controller::ControllerSession *(controller::Controller *)>(
            [](controller::Controller *c) { return new controller::ControllerSession(c); }));
    connectControllerSettings(m_mainSettings, controller());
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
