#include "controller/Controller.h"

#include "controller/Axes.h"
#include "controller/CncGrblParams.h"
#include "controller/CncInfo.h"
#include "controller/CncParserState.h"
#include "controller/CncStatus.h"
#include "controller/CoordinateSystem.h"
#include "controller/MainResponseHandler.h"
#include "controller/SendQueue.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "controller/config/DefaultConfig.h"
#include "controller/connection/Connection.h"
#include "controller/connection/SerialConnection.h"
#include "controller/connection/TCPConnection.h"

#include <QDebug>

namespace controller {

ControllerSession::ControllerSession(Controller *controller)
    : QObject(controller)
    , m_controller(controller)
{
}

namespace {

// The lines that no command claims: status reports go to the status, every
// other line is offered to the send queue. Placeholder until the controller
// facade is built (banners, errors and unsolicited messages are its part).
class OwnLineHandler : public IResponseHandler
{
public:
    OwnLineHandler(CncStatus *status, SendQueue *queue) : m_status(status), m_queue(queue) {}

    bool handleResponseLine(const QString &line) override
    {
        if (line.isEmpty())
            return true;
        if (line.startsWith(QLatin1Char('<'))) {
            m_status->handleResponseLine(line);
            return true;
        }
        if (!m_queue->handleResponseLine(line))
            qWarning() << "[ctrl]" << "Unhandled non floating response: " << line;
        return true;
    }

private:
    CncStatus *m_status;
    SendQueue *m_queue;
};

} // namespace

Controller::Controller(QObject *parent)
    : QObject(parent)
    , CncDataProxyProvider(impl.get())
    , command::CommandSender(this)
    , m_responseHandler(std::make_unique<MainResponseHandler>())
{
    setObjectName(QStringLiteral("Controller"));
    m_sessionFactories.registerType<ControllerSession, ControllerSession, Controller *>();
    createModels();
    wireLink();
}

bool Controller::isConnected() const
{
    CncStatus *status = cncStatus();
    return connection()->isConnected() && status && status->isHostControl();
}

bool Controller::isReady() const
{
    return isConnected() && cncStatus()->isValid();
}

void Controller::wireLink()
{
    connection::Connection *link = connection();
    CncStatus *status = cncStatus();
    connect(m_queue, &SendQueue::actualSend, link, &connection::Connection::write);
    // Placeholder until the reset and open sequence is built: an open link
    // takes commands at once; a closed one drops them.
    connect(link, &connection::Connection::closed, this, [this, status]() {
        m_queue->setBlocked(true, true, linkBlockKey);
        status->reset();
    });
    connect(link, &connection::Connection::opened, this, [this]() { m_queue->setBlocked(false, false, linkBlockKey); });
    MainResponseHandler *dispatcher = m_responseHandler.get();
    connect(link, &connection::Connection::onLine, this,
            [dispatcher](const QString &line) { dispatcher->handleResponseLine(line); }, Qt::QueuedConnection);
    m_queue->setBlocked(true, false, linkBlockKey);
    m_ownHandler = std::make_unique<OwnLineHandler>(status, m_queue);
    m_responseHandler->insert(m_ownHandler.get(), false);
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
    auto *status = new CncStatus(this);
    p->set(p->cncStatusSlot, status);
    m_queue = new SendQueue(status, this);
    p->set(p->sendQueueSlot, static_cast<ISendQueue *>(m_queue));
    p->set(p->cncGrblParamsSlot, new CncGrblParams(this));
    auto *coordinateSystem = new CoordinateSystem(this);
    p->set(p->coordinateSystemSlot, coordinateSystem);
    p->set(p->axesSlot, new Axes(p, this));
    p->set(p->workPositionSlot, new WorkPosition(p, this));
    p->set(p->connectionSlot, new connection::Connection(this));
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
