#include "controller/Controller.h"

#include "controller/connection/Connection.h"
#include "controller/connection/SerialConnection.h"
#include "controller/connection/TCPConnection.h"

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
    impl->set(impl->connectionSlot, new connection::Connection(this));
}

Controller::~Controller() = default;

template<typename Settings, typename Transport>
void Controller::switchSettingsKind()
{
    connection::Connection *link = connection();
    if (link->settingsAs<Settings>())
        return;
    // One creator slot: registering this kind's creator replaces the other's.
    link->registerType<connection::ConnectionImpl, Transport, connection::Connection *>();
    link->setSettings(std::make_unique<Settings>());
}

void Controller::setSerialSettings(const QString &port, int baud)
{
    switchSettingsKind<connection::SerialSettings, connection::SerialConnection>();
    connection()->postSettings(std::make_unique<connection::SerialSettings>(port, baud));
    m_applied.tcp = false;
    m_applied.portOrHost = port;
    m_applied.baudOrPort = baud;
    emit settingsApplied();
}

void Controller::setTcpSettings(const QString &host, quint16 port)
{
    switchSettingsKind<connection::TcpSettings, connection::TCPConnection>();
    connection()->postSettings(std::make_unique<connection::TcpSettings>(host, short(port)));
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
