#pragma once

#include "tests/support/FakeFirmware.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace testsupport {

// The fake firmware behind a real transport: a TCP port on 127.0.0.1 (one
// client at a time; a new client replaces the old one) or a pseudo-terminal
// that the program opens as a serial port. Tests use it through the
// FakeFirmware interface plus the transport calls below.
class FakeController : public FakeFirmware
{
    Q_OBJECT
public:
    explicit FakeController(QObject *parent = nullptr);
    ~FakeController() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when it cannot listen.
    bool listenTcp(quint16 port = 0);
    quint16 tcpPort() const;
    bool hasTcpClient() const { return !m_client.isNull(); }
    // Stops accepting clients (the port then refuses connections).
    void stopListening();

    // Opens a new pseudo-terminal in raw mode. With a link path, a symbolic
    // link there points at it, so that a reopened pseudo-terminal keeps the
    // path the program was given. False when no pseudo-terminal is available.
    bool openPty(const QString &linkPath = QString());
    // The path the program opens: the link when there is one, else the terminal.
    QString ptyPath() const;
    QString ptyDevice() const { return m_ptyDevice; }
    void closePty();

signals:
    void clientConnected();
    void clientDisconnected();

private:
    void onNewConnection();
    void onOutput(const QByteArray &bytes);
    void onCloseRequested();
    void readPty();
    void flushPty();

    QTcpServer *m_server = nullptr;
    QPointer<QTcpSocket> m_client;

    int m_master = -1;
    int m_slave = -1;
    QString m_ptyDevice;
    QString m_linkPath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_ptyOutput;
};

} // namespace testsupport
