/*
 * Switches a Connection to TCP or serial and records the lines it delivers. The transport type is
 * registered only when the link's settings are of another kind; otherwise a call just posts new
 * values.
 */
#pragma once

#include "controller/connection/Connection.h"
#include "controller/connection/SerialConnection.h"
#include "controller/connection/TCPConnection.h"
#include "tests/support/EventDrain.h"

#include <QStringList>

#include <memory>

namespace linktest {

using testsupport::drainPostedEvents;

using controller::connection::Connection;
using controller::connection::ConnectionImpl;

// Chooses the transport kind and posts its values, as the controller does.
inline void useTcp(Connection &link, const QString &host, quint16 port)
{
    using namespace controller::connection;
    if (!link.settingsAs<TcpSettings>()) {
        link.registerType<ConnectionImpl, TCPConnection, Connection *>();
        link.setSettings(std::make_unique<TcpSettings>());
    }
    // The cast keeps the port's 16 bits: 50000 is passed as -15536.
    link.postSettings(std::make_unique<TcpSettings>(host, short(port)));
}

inline void useSerial(Connection &link, const QString &port, int baud = 115200)
{
    using namespace controller::connection;
    if (!link.settingsAs<SerialSettings>()) {
        link.registerType<ConnectionImpl, SerialConnection, Connection *>();
        link.setSettings(std::make_unique<SerialSettings>());
    }
    link.postSettings(std::make_unique<SerialSettings>(port, baud));
}

// Every line the link delivers, in order.
struct LineLog
{
    explicit LineLog(Connection &link)
    {
        // The lambda writes through this log's address, and the link is the context, so the log
        // must outlive the link's last line and stay where it was made.
        QObject::connect(&link, &Connection::onLine, &link, [this](const QString &line) { lines << line; });
    }
    QStringList lines;
};

} // namespace linktest
