#pragma once

#include "controller/connection/ConnectionImpl.h"

#include <QStringList>

class QSerialPort;

namespace controller::connection {

// The link over a serial port: 8 data bits, no parity, one stop bit, no flow
// control; port name and baud rate are taken when the transport is made.
class SerialConnection : public ConnectionImpl
{
    Q_OBJECT
public:
    explicit SerialConnection(Connection *connection);

    QString name() const override { return m_name; }

    // The port names the system offers, in its order.
    static QStringList availablePorts();

protected:
    void openDevice() override;

private:
    QSerialPort *m_port;
    QString m_name;
};

} // namespace controller::connection
