#pragma once

// A real controller linked over TCP on 127.0.0.1 to the fake board, and the
// helpers the executor tests share: status reports on demand, executors
// made the way the program makes them, and a context bound to the controller.

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/DeviceStatus.h"
#include "controller/SendQueue.h"
#include "controller/connection/Connection.h"
#include "core/SharedPtrDelayedDelete.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/StringExecutor.h"
#include "tests/support/FakeController.h"
#include "tests/support/WaitFor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>

#include <functional>

namespace testsupport {

class ControllerRig
{
public:
    FakeController fake;
    controller::Controller controller;

    // Opens the link, waits until the board is identified and its session
    // made, forgets what the board received so far (the open sequence's
    // queries) and reports Idle; false when that did not happen in time.
    bool open(int timeoutMs = 15000)
    {
        if (!fake.listenTcp())
            return false;
        controller.setTcpSettings(QStringLiteral("127.0.0.1"), fake.tcpPort());
        if (!waitFor([this]() { return link()->isConnected() && controller.session(); }, timeoutMs))
            return false;
        fake.clearRecord();
        return report(QStringLiteral("Idle"));
    }

    // The fake board reports the state; waits until the status shows it.
    bool report(const QString &state, int timeoutMs = 10000)
    {
        fake.setState(state);
        fake.sendLine(fake.statusReport());
        const controller::DeviceStatus::Status expected = controller::DeviceStatus::statusFromName(state);
        return waitFor([this, expected]() { return status()->status() == expected; }, timeoutMs);
    }

    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
    {
        return testsupport::waitFor(condition, timeoutMs);
    }

    // Runs the executable in a context of the controller until it is done;
    // false when it did not end in time.
    bool runToEnd(Executable &executable, int timeoutMs = 60000)
    {
        bool done = false;
        QObject receiver;
        QObject::connect(executable.executableSignals(), &ExecutableSignals::done, &receiver, [&done]() { done = true; });
        executable.start(newContext());
        return waitFor([&done]() { return done; }, timeoutMs);
    }

    controller::CncStatus *status() const { return controller.cncStatus(); }
    controller::SendQueue *queue() const { return controller.queue(); }
    controller::connection::Connection *link() const { return controller.connection(); }
    ExecutionContext *newContext() { return new ControllerExecutionContext(&controller); }

    QSharedPointer<StringExecutor> stringExecutor(const QStringList &lines)
    {
        auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
        executor->feedFromList(lines);
        return executor;
    }
};

} // namespace testsupport
