#include "controller/connection/Connection.h"

#include "core/LastPostable.h"

#include <QDebug>

#include <stdexcept>

namespace controller::connection {

namespace {
// The channel through which settings are posted; serves nothing else.
constexpr quint64 settingsChannelId = 0x5e771c0a11e57001ULL;
} // namespace

Connection::Connection(QObject *parent)
    : QObject(parent)
    , m_transport(std::make_unique<ConnectionImpl>(this))
{
}

Connection::~Connection()
{
    m_transport.reset();
    m_settings.reset();
}

void Connection::setSettings(std::unique_ptr<ConnectionSettings> settings)
{
    m_settings = std::move(settings);
}

void Connection::postSettings(std::unique_ptr<ConnectionSettings> settings)
{
    std::shared_ptr<ConnectionSettings> held(std::move(settings));
    LastPostable::forId(settingsChannelId, this)->post([this, held]() {
        if (held)
            applySettings(*held);
    });
}

void Connection::applySettings(const ConnectionSettings &settings)
{
    if (!m_settings) {
        qWarning().noquote() << "[ctrl]" << "Connection settings posted before their kind was chosen; ignored";
        return;
    }
    if (!m_settings->assign(&settings))
        return;
    qDebug().noquote() << "Connection settings changed:" << m_settings->toString();
    recreate();
}

void Connection::recreate()
{
    if (!isRegistered<ConnectionImpl>())
        throw std::runtime_error("Type does not registered");
    // The old transport goes first, so that it has let its port go before
    // the new one opens it; nothing is emitted for it.
    m_transport.reset();
    QObject *created = create<ConnectionImpl, Connection *>(this);
    m_transport.reset(static_cast<ConnectionImpl *>(created));
    connect(m_transport.get(), &ConnectionImpl::onError, this, &Connection::onTransportError);
    m_transport->open();
}

void Connection::onTransportError()
{
    ConnectionImpl *transport = m_transport.get();
    transport->close();
    // Bound to the transport: a settings change that deletes it cancels the reopen.
    transport->postDelayed(m_reopenDelayMs, [this]() { recreate(); });
}

void Connection::write(const QByteArray &data)
{
    m_transport->write(data);
}

void Connection::writeByte(int byte)
{
    const char c = char(byte);
    m_transport->write(&c, 1);
}

void Connection::sendRealTime(int byte)
{
    writeByte(byte & 0xff);
}

void Connection::close()
{
    m_transport->close();
}

bool Connection::isConnected() const
{
    return m_transport->state() == ConnectionImpl::OPEN;
}

QString Connection::name() const
{
    return m_transport->name();
}

QString Connection::lastError() const
{
    return m_transport->lastError();
}

} // namespace controller::connection
