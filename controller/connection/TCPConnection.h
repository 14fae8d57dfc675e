#pragma once

#include "controller/connection/ConnectionImpl.h"

class QTcpSocket;

namespace controller::connection {

// The link over TCP. Name, host and port are taken from the settings when
// the transport is made.
class TCPConnection : public ConnectionImpl
{
    Q_OBJECT
public:
    explicit TCPConnection(Connection *connection);

    QString name() const override { return m_name; }

protected:
    void openDevice() override;

private:
    QTcpSocket *m_socket;
    QString m_name;
    QString m_host;
    quint16 m_port = 0;
};

} // namespace controller::connection
