#pragma once

#include <QObject>
#include <QString>

namespace controller::connection {
class Connection;
}

// Where the link to the board goes, as the operator set it: "127.0.0.1:1030"
// for TCP, "/dev/ttyUSB0 at 115200 baud" for a serial port; empty without
// settings.
QString linkAddress(const controller::connection::Connection *link);

// Why the window has no board while the link is down for a reason: the
// address and the transport's reason, without its error number ("No
// connection to 127.0.0.1:1030: Connection refused", "Connection to
// /dev/ttyUSB0 at 115200 baud lost: ..."), and that the link tries again.
// While an opening is under way and nothing failed before it, "Connecting to
// 127.0.0.1:1030…". Empty while the link is open, before the first attempt,
// and after a close on purpose. The link retries at its reopen delay and fails the same
// way each time: with the log on, each new reason is logged once (a warning
// under "[ctrl]"), and the opening that ends it once.
class LinkTrouble : public QObject
{
    Q_OBJECT
public:
    enum class Log { Off, On };

    LinkTrouble(controller::connection::Connection *link, Log log, QObject *parent = nullptr);

    QString text() const { return m_text; }

signals:
    void changed(const QString &text);

private:
    // connecting: the text says an opening is under way, no failure.
    void set(const QString &text, bool connecting = false);

    controller::connection::Connection *m_link;
    Log m_log;
    QString m_text;
    bool m_connecting = false;
    // The last text logged: the same failure at every retry is logged once.
    QString m_logged;
};
