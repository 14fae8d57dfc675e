/*
 * Makes a socket from the connection's settings and hands it to the base class as the device.
 * openDevice() only starts the attempt; the socket's signals bring the result later, through
 * onDeviceOpened() on success and errorText() on failure.
 */
#include "controller/connection/TCPConnection.h"

#include "controller/connection/Connection.h"

#include <QTcpSocket>

namespace controller::connection {

TCPConnection::TCPConnection(Connection *connection)
    : ConnectionImpl(connection)
    , m_socket(new QTcpSocket)
{
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // Without TCP settings the name and host stay empty and the port 0.
    if (const auto *settings = connection->settingsAs<TcpSettings>()) {
        m_name = settings->first() + QLatin1Char('_') + detail::valueText(settings->second());
        m_host = settings->first();
        m_port = quint16(settings->second());
    }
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
    // Returns before the host is looked up; IPv4 and IPv6 are both accepted.
    m_socket->connectToHost(m_host, m_port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

} // namespace controller::connection
