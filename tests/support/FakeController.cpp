#include "tests/support/FakeController.h"

#include <QDebug>
#include <QFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

FakeController::FakeController(QObject *parent)
    : FakeFirmware(parent)
{
    connect(this, &FakeFirmware::output, this, &FakeController::onOutput);
    connect(this, &FakeFirmware::closeRequested, this, &FakeController::onCloseRequested);
}

FakeController::~FakeController()
{
    closePty();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
}

// TCP ------------------------------------------------------------------------

bool FakeController::listenTcp(quint16 port)
{
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, &FakeController::onNewConnection);
    }
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeController::tcpPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

void FakeController::stopListening()
{
    if (m_server)
        m_server->close();
}

void FakeController::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (QTcpSocket *old = m_client) {
            // Aborting a connected socket tells its disconnection at once,
            // which lets go of the client: the old socket is held here.
            old->abort();
            old->deleteLater();
        }
        m_client = socket;
        // A board answers each line as it takes it: no answer waits for the
        // acknowledgement of the one before (Nagle's algorithm).
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() {
            if (socket == m_client)
                receive(socket->readAll());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            if (socket == m_client) {
                m_client = nullptr;
                emit clientDisconnected();
            }
            socket->deleteLater();
        });
        emit clientConnected();
    }
}

// Pseudo-terminal ------------------------------------------------------------

bool FakeController::openPty(const QString &linkPath)
{
    closePty();
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        qWarning() << "FakeController: openpty failed:" << strerror(errno);
        m_master = m_slave = -1;
        return false;
    }
    // Raw on both ends: no echo, no CR/LF translation, every byte as it is.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_ptyDevice = QString::fromLocal8Bit(name);
    // The slave end stays open here as well, so that the master never sees a
    // hang-up while the program closes and reopens its port.
    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &FakeController::readPty);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &FakeController::flushPty);

    if (!linkPath.isEmpty()) {
        m_linkPath = linkPath;
        QFile::remove(linkPath);
        if (!QFile::link(m_ptyDevice, linkPath)) {
            qWarning() << "FakeController: cannot link" << linkPath << "to" << m_ptyDevice;
            return false;
        }
    }
    return true;
}

QString FakeController::ptyPath() const
{
    return m_linkPath.isEmpty() ? m_ptyDevice : m_linkPath;
}

void FakeController::closePty()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    m_ptyOutput.clear();
}

void FakeController::readPty()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            receive(QByteArray(buffer, int(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all read; EIO: no slave open, nothing to read
    }
}

void FakeController::flushPty()
{
    while (!m_ptyOutput.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_ptyOutput.constData(), size_t(m_ptyOutput.size()));
        if (n > 0) {
            m_ptyOutput.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_ptyOutput.isEmpty());
}

// Both -----------------------------------------------------------------------

void FakeController::onOutput(const QByteArray &bytes)
{
    if (m_client)
        m_client->write(bytes);
    if (m_master >= 0) {
        m_ptyOutput.append(bytes);
        flushPty();
    }
}

void FakeController::onCloseRequested()
{
    if (m_client) {
        QTcpSocket *client = m_client;
        m_client = nullptr;
        // What the board wrote before it went reaches the host, as the
        // bytes a board's process wrote before it died do (nothing left
        // unread here, which would make the close a reset that may take
        // them along).
        client->readAll();
        client->flush();
        client->abort();
        client->deleteLater();
        emit clientDisconnected();
    }
    if (m_master >= 0)
        closePty();
}

} // namespace testsupport
