/*
 * Forwards the controller's public calls to a ControllerImpl that holds the session, timings,
 * background tasks and read state. The poll interval is the exception, as it is kept by the
 * connection. Whether the board is usable is worked out on each call from the link, the session
 * and the status. Choosing a serial or TCP link goes through one template that first puts the
 * matching transport in place, then posts the values.
 */
#include "controller/Controller.h"

#include "controller/BoardOwner.h"

#include "controller/CncStatus.h"
#include "controller/ControllerImpl.h"
#include "controller/SendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/connection/SerialConnection.h"
#include "controller/connection/TCPConnection.h"

namespace controller {

namespace {

// Moving from serial to TCP: settingsAs<TcpSettings>() finds nothing, so the TCPConnection creator
// is registered and default TcpSettings are set. A second TCP call returns at the first test and
// leaves the link's settings alone. The caller's real values come afterwards through postSettings.
template<typename Settings, typename Transport>
void switchSettingsKind(connection::Connection *link)
{
    if (link->settingsAs<Settings>())
        return;
    // One creator slot: registering this kind's creator replaces the other's.
    link->registerType<connection::ConnectionImpl, Transport, connection::Connection *>();
    link->setSettings(std::make_unique<Settings>());
}

} // namespace

Controller::Controller(QObject *parent)
    : QObject(parent)
    , CncDataProxyProvider()
    , command::CommandSender(this)
{
    setObjectName(QStringLiteral("Controller"));
    // Made in the body, once the bases handed to it through this are built. The methods below use
    // impl without a null test.
    impl = std::make_unique<ControllerImpl>(this);
}

// Defined here because unique_ptr needs the complete ControllerImpl to delete it, and the header
// only declares that type.
Controller::~Controller()
{
    impl.reset();
}

void Controller::setStatusInterval(int ms)
{
    impl->connection->setPollInterval(ms);
}

int Controller::statusInterval() const
{
    return impl->connection->pollInterval();
}

void Controller::setResetTimeout(int ms)
{
    impl->resetTimeoutMs = ms;
}

int Controller::resetTimeout() const
{
    return impl->resetTimeoutMs;
}

void Controller::setIdentificationTimings(const IdentificationTimings &timings)
{
    impl->identificationTimings = timings;
}

// The reference is to the stored field, so a later setIdentificationTimings shows through it; copy
// it to keep the old values.
const IdentificationTimings &Controller::identificationTimings() const
{
    return impl->identificationTimings;
}

void Controller::setConfigReadTimings(const ConfigReadTimings &timings)
{
    impl->configReadTimings = timings;
}

const ConfigReadTimings &Controller::configReadTimings() const
{
    return impl->configReadTimings;
}

GenericFactory<ControllerSession> &Controller::sessionFactories()
{
    return impl->sessionFactories;
}

ControllerSession *Controller::session() const
{
    return impl->session;
}

void Controller::reset()
{
    impl->reset();
}

command::TCommand Controller::requestParserState()
{
    return impl->requestParserState();
}

command::TCommand Controller::requestGrblParams()
{
    return impl->requestGrblParams();
}

const BackgroundTaskList &Controller::backgroundTasks() const
{
    return impl->backgroundTasks.value();
}

void Controller::setBackgroundTasks(const BackgroundTaskList &tasks)
{
    impl->backgroundTasks.setValue(tasks);
}

QString Controller::identificationProblem() const
{
    return impl->identificationProblem;
}

bool Controller::isReadingConfig() const
{
    return impl->readingConfig;
}

bool Controller::hasBoardConfig() const
{
    return impl->boardConfig;
}

// An open link alone is not enough: until a session exists this stays false. The status pointer is
// tested before its use.
bool Controller::isConnected() const
{
    CncStatus *status = cncStatus();
    return connection()->isConnected() && impl->session && status && status->isHostControl();
}

bool Controller::isReady() const
{
    // The order matters: isConnected() is false for a null status, so && keeps isValid() from
    // being called on one.
    return isConnected() && cncStatus()->isValid();
}

void Controller::setSerialSettings(const QString &port, int baud)
{
    switchSettingsKind<connection::SerialSettings, connection::SerialConnection>(connection());
    connection()->postSettings(std::make_unique<connection::SerialSettings>(port, baud));
}

void Controller::setTcpSettings(const QString &host, quint16 port)
{
    switchSettingsKind<connection::TcpSettings, connection::TCPConnection>(connection());
    connection()->postSettings(std::make_unique<connection::TcpSettings>(host, short(port)));
}

void Controller::readConfig(ConfigCallback callback, QObject *guard)
{
    impl->readConfig(std::move(callback), guard);
}

MainResponseHandler *Controller::responseHandler() const
{
    return impl->responseHandler.get();
}

SendQueue *Controller::queue() const
{
    return impl->sendQueue;
}

BoardOwner *Controller::boardOwner() const
{
    return impl->boardOwner;
}

} // namespace controller
