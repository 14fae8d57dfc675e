#pragma once

// The controller with its link to the fake board, over TCP on 127.0.0.1 or a
// pseudo-terminal opened as a serial port. Needs the controller library and
// the fake controller.

#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/ControllerRuns.h"
#include "core/Executable.h"
#include "tests/support/FakeController.h"

#include <QObject>
#include <QSignalSpy>
#include <QString>

#include <memory>

namespace testsupport {

// An identification that asks the board nothing: it fills the board
// information at once, as a supported board would answer. It stands in for
// the real handshake, which lives above the controller library, in the tests
// of that library; it deletes itself once its run is over.
class InstantIdentification : public QObject, public Executable, public controller::ICncInfoRun
{
public:
    explicit InstantIdentification(controller::Controller *controller)
        : QObject(controller)
        , Executable([controller](const Completion &completion, Executable *) {
            controller::CncInfo *info = controller->cncInfo();
            info->reset();
            info->setVersion(QStringLiteral("1.1h"));
            info->setFirmwareVersion(4, 4, 40);
            info->setRevision(QStringLiteral("g1a2b3c4"));
            info->setBuildDate(QStringLiteral("2024-03-15"));
            info->setBuildTime(QStringLiteral("10:20:30UTC"));
            completion(info->updateState());
        })
    {
        QObject::connect(executableSignals(), &ExecutableSignals::done, this, &QObject::deleteLater);
    }

    Executable *executable() override { return this; }
    QObject *object() override { return this; }
    void startWhenInactive(controller::Controller *) override { start(); }

    // The creator for ControllerRunCreators::cncInfo. The controller's
    // reference does not own the run: the run ends its own life.
    static QSharedPointer<controller::ICncInfoRun> create(controller::Controller *controller)
    {
        return QSharedPointer<controller::ICncInfoRun>(new InstantIdentification(controller),
                                                       [](controller::ICncInfoRun *) {});
    }
};

struct ControllerBoard
{
    FakeController fake;
    std::unique_ptr<controller::Controller> controller = std::make_unique<controller::Controller>();

    // The board is identified at once after each reset (see InstantIdentification);
    // the configuration is not read.
    ControllerBoard() { controller->runCreators().cncInfo = &InstantIdentification::create; }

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
