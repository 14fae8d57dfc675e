#include "controller/Controller.h"

#include "controller/Axes.h"

namespace controller {

ControllerSession::ControllerSession(Controller *controller)
    : QObject(controller)
    , m_controller(controller)
{
}

Controller::Controller(QObject *parent)
    : QObject(parent)
    , CncDataProxyProvider(impl.get())
{
    setObjectName(QStringLiteral("Controller"));
    m_sessionFactories.registerType<ControllerSession, ControllerSession, Controller *>();
    impl->set(impl->axesSlot, new Axes(this));
}

Controller::~Controller() = default;

void Controller::setSerialSettings(const QString &port, int baud)
{
    m_applied.tcp = false;
    m_applied.portOrHost = port;
    m_applied.baudOrPort = baud;
    emit settingsApplied();
}

void Controller::setTcpSettings(const QString &host, quint16 port)
{
    m_applied.tcp = true;
    m_applied.portOrHost = host;
    m_applied.baudOrPort = port;
    emit settingsApplied();
}

void Controller::setStatusInterval(int ms)
{
    m_applied.statusInterval = ms;
    emit settingsApplied();
}

} // namespace controller
