#pragma once

// The machine control as the main window sets it up, against the fake board
// over TCP on 127.0.0.1: a command facade with its services (a recording
// executor and jog controller, executive nodes of the test's choosing, the
// macro variables) and the default settings.

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/DeviceStatus.h"
#include "controller/config/Config.h"
#include "execution/ScriptVars.h"
#include "machine/ControlFunctions.h"
#include "machine/MainProviderInheritable.h"
#include "settings/MainSettings.h"
#include "tests/machine/MachineFakes.h"
#include "tests/support/BoardFree.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>

#include <functional>
#include <memory>

namespace machinetest {

// Hands its services down as the main window does.
class ServiceOwner : public MainProviderInheritable
{
public:
    ServiceOwner(IMainExecutor *executor, IControlFunctions *functions, ScriptVars *vars)
    {
        setServices(executor, functions, vars, nullptr, nullptr);
    }
};

class MachineRig
{
public:
    // A line that only marks how far the board has read: a comment, which
    // the board answers as it reads it (a dwell would wait for the jog
    // moves planned before it).
    static QString fenceLine() { return QStringLiteral("(FENCE)"); }

    // Declared first: the controller may read it until it is gone.
    std::unique_ptr<controller::config::Config> ownConfig;
    testsupport::ControllerBoard board;
    testsupport::TestMainProvider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    FakeExecutor executor;
    FakeJog jog;
    FakeNodes nodes;
    ScriptVars vars;
    std::unique_ptr<ControlFunctions> functions;

    MachineRig()
    {
        provider.controllerObject = board.controller.get();
        provider.mainSettingsObject = settings.get();
        provider.executiveNodesObject = &nodes;
        board.controller->setStatusInterval(5);
    }

    // Makes the facade and gives it its services, as the main window does.
    ControlFunctions *createFunctions()
    {
        functions = std::make_unique<ControlFunctions>(&jog);
        ServiceOwner(&executor, functions.get(), &vars).handDownTo(functions.get());
        return functions.get();
    }

    // Opens the link, waits for the session and an Idle report, and forgets
    // what the board received so far.
    bool open()
    {
        if (!board.openTcp() || !fence())
            return false;
        board.fake.clearRecord();
        return report(QStringLiteral("Idle"));
    }

    // The board reports the state; waits until the status shows it.
    bool report(const QString &state)
    {
        board.fake.setState(state);
        const controller::DeviceStatus::Status expected = controller::DeviceStatus::statusFromName(state);
        return waitFor([this, expected]() { return status()->status() == expected; });
    }

    // Sends a line behind everything sent so far and waits for its answer:
    // every earlier line has then reached the board. A sequence that holds
    // the board (a frame, its modes given back) ends first: the fence is no
    // line of it.
    bool fence()
    {
        if (!waitFor([this]() { return testsupport::boardIsFree(board.controller.get()); }))
            return false;
        const controller::command::TCommand command =
            board.controller->send(fenceLine(), controller::command::TCommandContext());
        return waitFor([command]() { return command->isOk() || command->isError(); });
    }

    // The lines the board received, without the fences.
    QStringList lines() const
    {
        QStringList result = board.fake.receivedCommands();
        result.removeAll(fenceLine());
        return result;
    }

    // The real-time bytes the board received, without the status requests
    // and the tag markers that a stock board takes for real-time bytes.
    QByteArray realTimeBytes() const
    {
        QByteArray bytes = board.fake.realTimeBytes();
        bytes.replace('?', QByteArray());
        bytes.replace(char(0xC0), QByteArray());
        return bytes;
    }

    void setConfig(int key, int value) { config()->setValue(key, value); }

    // Puts a configuration with exactly these values in the controller's
    // place (the controller's own holds every key). Objects that connected to
    // the configuration before keep following the old one.
    controller::config::Config *useConfig(const controller::config::ConfigValues &values)
    {
        ownConfig = std::make_unique<controller::config::Config>(false, nullptr, values);
        board.controller->configSlot.setLink(nullptr);
        board.controller->configSlot.setObject(ownConfig.get());
        return ownConfig.get();
    }

    controller::Controller *controller() const { return board.controller.get(); }
    controller::CncStatus *status() const { return board.controller->cncStatus(); }
    controller::config::Config *config() const { return board.controller->config(); }

    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = testsupport::eventWaitLimitMs)
    {
        return testsupport::waitFor(condition, timeoutMs);
    }

    // Lets the posted work of the event loop run, a few turns.
    static void drain()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

// Bytes as "91 91 93" for readable comparisons.
inline QString hexBytes(const QByteArray &bytes)
{
    QStringList parts;
    for (const char b : bytes)
        parts << QString::number(uchar(b), 16).toUpper();
    return parts.join(QLatin1Char(' '));
}

} // namespace machinetest
