#include "app/Application.h"

#include "app/CncSession.h"
#include "app/Managers.h"
#include "core/UserInterface.h"
#include "app/ToolConsistency.h"
#include "controller/Axes.h"
#include "controller/BackgroundTasks.h"
#include "controller/BackgroundTasksStorage.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "controller/run/ControllerExecutionContext.h"
#include "core/machine/MachineDescriptor.h"
#include "crash_report/CrashReport.h"
#include "execution/ProgramExecutionContext.h"
#include "macros/MacroProgram.h"
#include "settings/ui/WindowGeometryManager.h"
#include "tasks/BackgroundMotionGate.h"
#include "tasks/MainExecutor.h"
#include "input/Actions.h"
#include "input/remote_control/RemoteControl.h"
#include "logger/Logger.h"
#include "macros/CommandBindingManager.h"
#include "nodes/ExecutiveNodeManager.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "settings/SettingsStorage.h"
#include "ui/frmAbout.h"
#include "ui/frmMain.h"
#include "visualizer/OctantView.h"
#include "visualizer/Renderer.h"
#include "widgets/KeyboardLayoutChanger.h"
#include "widgets/Swiper.h"
#include "widgets/ScreenFit.h"
#include "widgets/TouchMouseFilter.h"
#include "widgets/VirtualKeyboard.h"
#include "widgets/WinTouchFixer.h"
#include "widgets/WidgetsInterface.h"

#include <QDebug>

#include <cstdlib>
#include <initializer_list>

namespace {

// "config.db" cannot be used (it cannot be opened, or it is not an SQLite
// database). Rather than leave every table accessor a null database, the
// program runs on a temporary copy of the built-in default and leaves the
// file untouched, so that the user can repair or replace it; nothing set in
// this session is kept. Returns the message for the user.
QString openFallbackDatabase(SettingsBase *&database, const QString &reason)
{
    const QString message = QCoreApplication::translate("Application",
        "The configuration database \"config.db\" cannot be used:\n%1\n\n"
        "The program runs with the default configuration; changes made now are not saved.")
                                .arg(reason);
    qCritical() << "Configuration database:" << message;
    QString error;
    database = SettingsBase::openTemporaryDefault(QStringLiteral("main"), &error);
    if (!database) {
        // Not even the built-in default opens (no SQLite driver, no temporary
        // folder): nothing that needs the database could work.
        qCritical() << "Configuration database: cannot run without it:" << error;
        std::exit(EXIT_FAILURE);
    }
    return message;
}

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
    m_touchFilter = new TouchMouseFilter();
    new crash_report::CrashReport(this);
    m_mainSettings = MainSettings::create();
    QString databaseError;
    m_settingsBase = SettingsBase::open(QStringLiteral("config.db"), QStringLiteral("main"), true, &databaseError);
    QString databaseMessage;
    if (!m_settingsBase)
        databaseMessage = openFallbackDatabase(m_settingsBase, databaseError);
    // Runs after the deferred start, once the log is wired and the main
    // window (which reads the per-controller settings) and the user
    // interface exist: whatever was found damaged at start is told once.
    post([this, databaseMessage]() { reportDamagedSettings(databaseMessage); });
    wireLogSettings();
    qDebug() << "------------------------------------------------------------------- " << this;
    qDebug() << "Platform name:" << QGuiApplication::platformName();
    setDefaultGLFormat(m_mainSettings->vsyncEnabled() ? 1 : 0);

    software_keyboard::KeyboardLayoutChanger::install();
    installTouchFilters();
    // Every window and dialog no larger than the screen it opens on.
    screen_fit::keepWindowsOnScreen(this);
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
    delete m_touchFilter;
    m_touchFilter = nullptr;
}

void Application::reportDamagedSettings(const QString &databaseMessage)
{
    QStringList parts;
    if (!databaseMessage.isEmpty()) {
        qCritical() << "Configuration database:" << databaseMessage;
        parts << databaseMessage;
    }
    const QString damage = SettingsDamage::message(SettingsDamage::takeReports());
    if (!damage.isEmpty()) {
        // Logged now that the log is wired: at load time it went to the console only.
        qWarning().noquote() << "[settings]" << damage;
        parts << damage;
    }
    if (parts.isEmpty())
        return;
    if (AUserInterface *ui = userInterface())
        ui->createDialog(m_mainWindow, ADialog::Warning, QString(), parts.join(QStringLiteral("\n\n")), {ADialog::Ok});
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
    // Before the link is made: its transports take the time-out.
    follow({&settings->connectTimeout}, controller, [settings, controller]() {
        if (controller::connection::Connection *link = controller->connection())
            link->setOpenTimeout(settings->connectTimeout.value() * 1000);
    });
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
               constexpr int axisCount = 6; // X, Y, Z, A, B, C: bits 0 to 5 of the mask
               for (int i = 0; i < axisCount; ++i)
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
    // Before anything that shows a scroll area exists.
    installSwiper(this);
    new software_keyboard::VirtualKeyboard(this);
    connectMachineType(m_mainSettings, machineDescriptor());
    initController();
    connectOctant(m_mainSettings, machineDescriptor(), octantView(), this);
    m_remoteControl = new remote_control::RemoteControl(this);
    m_managers = new Managers(this);
    m_actions = new hotkey::Actions(this);
    frmAbout::BuildInfo about;
    about.revision = buildInfo().revision;
    about.buildNumber = buildInfo().buildNumber;
    about.buildDate = buildInfo().buildDate;
    about.buildTime = buildInfo().buildTime;
    frmAbout::setBuildInfo(about);
    // Builds the log viewer, which starts the logger's thread.
    m_mainWindow = new frmMain();
    setUserInterface(new WidgetsInterface(m_mainWindow));
    // Last, once the machine kind and the controller's configuration are set.
    new ToolConsistency(controller(), machineDescriptor());
}

ExecutionContext *Application::createSessionContext(controller::Controller *owner) const
{
    // Nobody starts a background task's run: what in it can move the
    // machine asks at that moment whether the machine is free for it.
    MainExecutor *executor = m_mainWindow ? m_mainWindow->executor() : nullptr;
    if (executor && executor->controller() == owner) {
        ProgramExecutionContext *context = executor->createExecutionContext();
        setBackgroundMotionGate(context, executor);
        return context;
    }
    auto *context = new ControllerExecutionContext(owner);
    setBackgroundMotionGate(context, nullptr);
    return context;
}

void Application::initController()
{
    controller::Controller *c = controller();
    c->setBackgroundTasks(BackgroundTasksStorage().load(m_settingsBase));
    // The application's session replaces the controller's default one; its
    // background tasks run macros.
    MainSettings *settings = m_mainSettings;
    c->sessionFactories().registerCreator<controller::ControllerSession>(
        std::function<controller::ControllerSession *(controller::Controller *)>([this, settings](controller::Controller *owner) {
            auto *session = new AppCncSession(owner, settings);
            controller::BackgroundTasks *tasks = session->backgroundTasks();
            tasks->executableFactory().registerCreator<Executable>(std::function<Executable *(QString)>(
                [](QString macroId) -> Executable * { return new MacroProgram(macroId); }));
            // The runs of the background tasks get the context of the main
            // executor's runs (settings, macro variables, tool radii).
            tasks->contextFactory().registerCreator<ExecutionContext>(std::function<ExecutionContext *()>(
                [this, owner]() -> ExecutionContext * { return createSessionContext(owner); }));
            return session;
        }));
    connectControllerSettings(m_mainSettings, c);
}

void Application::showUi()
{
    AApplication::showUi();
    m_mainWindow->show();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (!m_touchFilter)
        return QApplication::notify(receiver, event);
    return m_touchFilter->notify(receiver, event,
                                 [this](QObject *r, QEvent *e) { return QApplication::notify(r, e); });
}

ThemeManager *Application::themeManager() const { return m_managers ? m_managers->themeManager() : nullptr; }
MacroManager *Application::macroManager() const { return m_managers ? m_managers->macroManager() : nullptr; }
CommandBindingManager *Application::commandBindingManager() const { return m_managers ? m_managers->commandBindingManager() : nullptr; }
WindowGeometryStore *Application::windowGeometryManager() const { return m_managers ? m_managers->windowGeometryManager() : nullptr; }
ExecutiveNodeManager *Application::executiveNodeManager() const { return m_managers ? m_managers->executiveNodeManager() : nullptr; }
IExecutiveNodeManager *Application::executiveNodes() const { return executiveNodeManager(); }
IExecutiveNodeAxes *Application::executiveNodeAxes() const { return executiveNodeManager(); }
ICommandBindings *Application::commandBindings() const { return commandBindingManager(); }
AdvancedMode *Application::advancedMode() const { return m_managers ? m_managers->advancedMode() : nullptr; }
WorkProfileManager *Application::workProfileManager() const { return m_managers ? m_managers->workProfileManager() : nullptr; }
SecurityManager *Application::securityManager() const { return m_managers ? m_managers->securityManager() : nullptr; }
GamepadManager *Application::gamepadManager() const { return m_managers ? m_managers->gamepadManager() : nullptr; }

IControlFunctions *Application::controlFunctions() const
{
    return m_mainWindow ? m_mainWindow->controlFunctions() : nullptr;
}
