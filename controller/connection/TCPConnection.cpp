#include "controller/connection/TCPConnection.h"

#include "controller/connection/Connection.h"

#include <QTcpSocket>

namespace controller::connection {

TCPConnection::TCPConnection(Connection *connection)
    : ConnectionImpl(connection)
    , m_socket(new QTcpSocket)
{
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    if (const auto *settings = connection->settingsAs<TcpSettings>())
        m_name = settings->first() + QLatin1Char('_') + detail::valueText(settings->second());
    setDevice(m_socket);
    connect(m_socket, &QAbstractSocket::connected, this, [this]() {
        // An unconnected socket has no engine to take the option yet.
        m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        onDeviceOpened();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { errorText(int(error)); });
}

void TCPConnection::openDevice()
{
    const auto *settings = connection()->settingsAs<TcpSettings>();
    const QString host = settings ? settings->first() : QString();
    const quint16 port = settings ? quint16(settings->second()) : 0;
    m_socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

} // namespace controller::connection
