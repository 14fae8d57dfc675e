#pragma once

// The controller with its link to the fake board, over TCP on 127.0.0.1 or a
// pseudo-terminal opened as a serial port; the controller identifies the
// board and reads its configuration as it does in the program. Needs the
// controller library and the fake controller.

#include "controller/Controller.h"
#include "tests/support/FakeController.h"

#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QTest>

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

    // Opens the link and waits for the session of the open sequence, or with
    // untilSession false only until the board has answered the reset.
    bool openTcp(bool untilSession = true, int timeoutMs = 15000)
    {
        return open([this]() { return connectTcp(); }, untilSession, timeoutMs);
    }
    bool openPty(const QString &linkPath = QString(), bool untilSession = true, int timeoutMs = 15000)
    {
        return open([this, linkPath]() { return connectPty(linkPath); }, untilSession, timeoutMs);
    }

    // Waits until the open sequence is over (no configuration read under
    // way), then forgets what the board received so far.
    bool settle(int timeoutMs = 15000)
    {
        if (!QTest::qWaitFor([this]() { return !controller->isReadingConfig(); }, timeoutMs))
            return false;
        fake.clearRecord();
        return true;
    }

private:
    template<typename Connect>
    bool open(Connect connect, bool untilSession, int timeoutMs)
    {
        QSignalSpy reseted(controller.get(), &controller::Controller::reseted);
        QSignalSpy session(controller.get(), &controller::Controller::newSession);
        if (!connect())
            return false;
        QSignalSpy &awaited = untilSession ? session : reseted;
        return (!awaited.isEmpty() || awaited.wait(timeoutMs)) && controller->isConnected();
    }
};

} // namespace testsupport
