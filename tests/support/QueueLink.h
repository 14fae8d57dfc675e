#pragma once

// The controller link's line path as the controller wires it, without the
// controller: the send queue writes to a connection; every received line goes,
// in an event of its own, to the response dispatcher, whose last handler gives
// status reports to the status and every other line to the send queue. Used
// by the tests and benchmarks that stream commands to the fake controller.
// Needs the controller library and the fake controller.

#include "tests/support/WaitFor.h"
#include "controller/CncStatus.h"
#include "controller/MainResponseHandler.h"
#include "controller/SendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/connection/SerialConnection.h"
#include "controller/connection/TCPConnection.h"
#include "tests/support/FakeController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <memory>

namespace testsupport {

class QueueLink
{
public:
    // Status reports to the status; everything else to the queue.
    class LineRouter : public controller::IResponseHandler
    {
    public:
        LineRouter(controller::CncStatus *status, controller::SendQueue *queue) : m_status(status), m_queue(queue) {}
        bool handleResponseLine(const QString &line) override
        {
            if (line.isEmpty())
                return true;
            if (line.startsWith(QLatin1Char('<'))) {
                m_status->handleResponseLine(line);
                return true;
            }
            if (!m_queue->handleResponseLine(line))
                unclaimed << line;
            return true;
        }
        QStringList unclaimed;

    private:
        controller::CncStatus *m_status;
        controller::SendQueue *m_queue;
    };

    QueueLink()
    {
        using controller::connection::Connection;
        QObject::connect(&queue, &controller::SendQueue::actualSend, &link, &Connection::write);
        controller::MainResponseHandler *d = &dispatcher;
        QObject::connect(
            &link, &Connection::onLine, &link, [d](const QString &line) { d->handleResponseLine(line); },
            Qt::QueuedConnection);
        dispatcher.insert(&router, false);
    }

    // Opens the link to the fake board over TCP on 127.0.0.1; false when it did not open in time.
    bool openTcp(int timeoutMs = testsupport::eventWaitLimitMs)
    {
        using namespace controller::connection;
        if (!fake.listenTcp())
            return false;
        link.registerType<ConnectionImpl, TCPConnection, Connection *>();
        link.setSettings(std::make_unique<TcpSettings>());
        link.postSettings(std::make_unique<TcpSettings>(QStringLiteral("127.0.0.1"), short(fake.tcpPort())));
        return waitOpen(timeoutMs);
    }

    // Opens the link to the fake board over a pseudo-terminal as a serial port.
    bool openPty(int timeoutMs = testsupport::eventWaitLimitMs)
    {
        using namespace controller::connection;
        if (!fake.openPty())
            return false;
        link.registerType<ConnectionImpl, SerialConnection, Connection *>();
        link.setSettings(std::make_unique<SerialSettings>());
        link.postSettings(std::make_unique<SerialSettings>(fake.ptyPath(), 115200));
        return waitOpen(timeoutMs);
    }

    FakeController fake;
    controller::connection::Connection link;
    controller::CncStatus status;
    controller::SendQueue queue{&status};
    controller::MainResponseHandler dispatcher;
    LineRouter router{&status, &queue};

private:
    bool waitOpen(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!link.isConnected() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return link.isConnected();
    }
};

} // namespace testsupport
