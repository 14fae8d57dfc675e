#pragma once

#include "controller/connection/ConnectionImpl.h"

class QTcpSocket;

namespace controller::connection {

// The link over TCP. The name is fixed when the transport is made; host and
// port are read from the settings when it opens.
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
};

} // namespace controller::connection
