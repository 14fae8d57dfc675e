#include "controller/Controller.h"

#include "controller/Axes.h"
#include "controller/CncGrblParams.h"
#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/CoordinateSystem.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "controller/config/DefaultConfig.h"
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
    createModels();
}

void Controller::createModels()
{
    registerVectorMetaTypes();
    CncDataProvider *p = impl.get();
    // The configuration holds every key from the start, with the defaults of
    // a board not identified yet; the axes read it when they are built.
    auto *info = new CncInfo(this);
    p->set(p->cncInfoSlot, info);
    p->set(p->configSlot, config::newDefaultConfig(*info, this));
    p->set(p->cncGrblParamsSlot, new CncGrblParams(this));
    auto *coordinateSystem = new CoordinateSystem(this);
    p->set(p->coordinateSystemSlot, coordinateSystem);
    p->set(p->axesSlot, new Axes(p, this));
    p->set(p->workPositionSlot, new WorkPosition(p, this));
    auto *parserState = new CncParserState(this);
    p->set(p->cncParserStateSlot, parserState);
    // The coordinate system follows the "$G" answers without sending anything back.
    connect(parserState, &CncParserState::coordSystemChanged, coordinateSystem,
            [parserState, coordinateSystem]() { coordinateSystem->select(parserState->coordSystem(), true); });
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
