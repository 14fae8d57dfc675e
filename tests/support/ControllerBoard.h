#pragma once

// The controller with its link to the fake board, over TCP on 127.0.0.1 or a
// pseudo-terminal opened as a serial port. Needs the controller library and
// the fake controller.

#include "controller/Controller.h"
#include "tests/support/FakeController.h"

#include <QSignalSpy>
#include <QString>

#include <memory>

namespace testsupport {

struct ControllerBoard
{
    FakeController fake;
    std::unique_ptr<controller::Controller> controller = std::make_unique<controller::Controller>();

    // Points the controller at the fake's TCP port; false when the fake cannot listen.
    bool connectTcp()
    {
        if (!fake.listenTcp())
            return false;
        controller->setTcpSettings(QStringLiteral("127.0.0.1"), fake.tcpPort());
        return true;
    }

    // Points the controller at a new pseudo-terminal (through the link path when given).
    bool connectPty(const QString &linkPath = QString())
    {
        if (!fake.openPty(linkPath))
            return false;
        controller->setSerialSettings(fake.ptyPath(), 115200);
        return true;
    }

    // Opens the link and waits until the board has answered the reset of the open sequence.
    bool openTcp(int timeoutMs = 10000)
    {
        QSignalSpy reseted(controller.get(), &controller::Controller::reseted);
        return connectTcp() && reseted.wait(timeoutMs) && controller->isConnected();
    }
    bool openPty(const QString &linkPath = QString(), int timeoutMs = 10000)
    {
        QSignalSpy reseted(controller.get(), &controller::Controller::reseted);
        return connectPty(linkPath) && reseted.wait(timeoutMs) && controller->isConnected();
    }
};

} // namespace testsupport
