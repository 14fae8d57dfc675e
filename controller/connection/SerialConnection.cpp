/*
 * Builds a serial port from the connection's settings, fixes its frame format and hands it to the
 * base class as the device. An open either succeeds at once and goes on to onDeviceOpened(), or
 * fails and comes back as an error text.
 */
#include "controller/connection/SerialConnection.h"

#include "controller/connection/Connection.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace controller::connection {

SerialConnection::SerialConnection(Connection *connection)
    : ConnectionImpl(connection)
    , m_port(new QSerialPort)
{
    if (const auto *settings = connection->settingsAs<SerialSettings>()) {
        m_port->setPortName(settings->first());
        m_name = m_port->portName();
        m_port->setBaudRate(settings->second(), QSerialPort::AllDirections);
    }
    m_port->setParity(QSerialPort::NoParity);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setStopBits(QSerialPort::OneStop);
    setDevice(m_port);
    // The port also emits this signal with NoError when its error state is cleared, which is
    // nothing to report.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError)
            errorText(int(error));
    });
}

QStringList SerialConnection::availablePorts()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names << info.portName();
    return names;
}

void SerialConnection::openDevice()
{
    // A repeated call must not announce an open port a second time.
    if (m_port->isOpen())
        return;
    // A failed open is reported by the port through errorOccurred.
    if (m_port->open(QIODevice::ReadWrite))
        onDeviceOpened();
}

} // namespace controller::connection
