#pragma once

// The controller with its link to the fake board, over TCP on 127.0.0.1 or a
// pseudo-terminal opened as a serial port; the controller identifies the
// board and reads its configuration as it does in the program. With it the
// helpers the controller and executor tests share: status reports on
// demand, waits for the poll, executors made the way the program makes
// them and a context bound to the controller. Needs the controller library
// and the fake controller.

#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/DeviceStatus.h"
#include "controller/SendQueue.h"
#include "controller/connection/Connection.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/StringExecutor.h"
#include "core/SharedPtrDelayedDelete.h"
#include "tests/support/EventDrain.h"
#include "tests/support/FakeController.h"
#include "tests/support/WaitFor.h"

#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

namespace testsupport {

// An answer late on a loaded machine is not a board that failed: the open
// sequence's queries wait as long as the tests' waits do, so no test races a
// second's time-out against the board's answer. Tests of the time-outs set
// their own.
inline void waitForAnswersAsTestsWait(controller::Controller &controller)
{
    IdentificationTimings identification = controller.identificationTimings();
    identification.commandTimeoutMs = eventWaitLimitMs;
    controller.setIdentificationTimings(identification);
    ConfigReadTimings read = controller.configReadTimings();
    read.commandTimeoutMs = eventWaitLimitMs;
    controller.setConfigReadTimings(read);
}

struct ControllerBoard
{
    // The poll of the tests: the identification waits for the first status
    // report, and waitPolls() counts in it.
    static constexpr int statusIntervalMs = 20;

    FakeController fake;
    std::unique_ptr<controller::Controller> controller = std::make_unique<controller::Controller>();

    ControllerBoard()
    {
        controller->setStatusInterval(statusIntervalMs);
        waitForAnswersAsTestsWait(*controller);
        // The link polls from its own thread, the fake board answers on the
        // test's: a test thread busy for ten polls is no board that stopped
        // answering. The cap itself is the line flow's tests' business.
        controller->connection()->setMaxUnansweredPolls(1000);
        // A drain lets the link's thread write what it was handed, and the
        // board read it and answer, before it is over.
        drainSettlers()[this] = [this]() { settleLink(); };
    }

    ~ControllerBoard() { drainSettlers().erase(this); }

    // Twice through the link's thread and back, turning this thread's loop
    // meanwhile: the lines handed to the link are written, the board on this
    // thread has read them and answered, and the link has passed the answers
    // it read on.
    void settleLink()
    {
        controller::connection::Connection *link = controller ? controller->connection() : nullptr;
        if (!link)
            return;
        for (int pass = 0; pass < 2; ++pass) {
            auto back = std::make_shared<bool>(false);
            link->afterLinkWork([back]() { *back = true; });
            testsupport::waitFor([back]() { return *back; });
            drainThisThread(3);
        }
    }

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

    // Opens the link and waits for the end of the open sequence (the session
    // made, the configuration read over), or with untilSession false only
    // until the board has answered the reset.
    bool openTcp(bool untilSession = true, int timeoutMs = testsupport::eventWaitLimitMs)
    {
        return open([this]() { return connectTcp(); }, untilSession, timeoutMs);
    }
    bool openPty(const QString &linkPath = QString(), bool untilSession = true, int timeoutMs = testsupport::eventWaitLimitMs)
    {
        return open([this, linkPath]() { return connectPty(linkPath); }, untilSession, timeoutMs);
    }

    // Waits until the open sequence is over (no configuration read under
    // way), then forgets what the board received so far.
    bool settle(int timeoutMs = testsupport::eventWaitLimitMs)
    {
        if (!waitFor([this]() { return !controller->isReadingConfig(); }, timeoutMs))
            return false;
        drainPostedEvents();
        fake.clearRecord();
        return true;
    }

    // Opens over TCP, lets the open sequence end, forgets what the board
    // received and has it report Idle: the controller is ready for commands.
    bool openReady(int timeoutMs = testsupport::eventWaitLimitMs)
    {
        return openTcp(true, timeoutMs) && settle(timeoutMs) && report(QStringLiteral("Idle"), timeoutMs);
    }

    // The fake board reports the state; waits until the status shows it.
    bool report(const QString &state, int timeoutMs = testsupport::eventWaitLimitMs)
    {
        fake.setState(state);
        fake.sendLine(fake.statusReport());
        const controller::DeviceStatus::Status expected = controller::DeviceStatus::statusFromName(state);
        return waitFor([this, expected]() { return status()->status() == expected; }, timeoutMs);
    }

    // Waits until the board has received the given number of further status
    // requests, then runs what is posted. Whatever the controller wrote
    // before them has arrived, the reports before the last have been
    // handled, and that many poll intervals have passed: what was due
    // meanwhile has happened. False when the poll stopped.
    bool waitPolls(int count = 3, int timeoutMs = testsupport::eventWaitLimitMs)
    {
        const int until = fake.statusRequests() + count;
        if (!waitFor([this, until]() { return fake.statusRequests() >= until; }, timeoutMs))
            return false;
        drainPostedEvents();
        return true;
    }

    // Runs the event loop until the condition holds; false when it did not in time.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = testsupport::eventWaitLimitMs)
    {
        return testsupport::waitFor(condition, timeoutMs);
    }

    // Runs the executable in a context of the controller until it is done;
    // false when it did not end in time.
    bool runToEnd(Executable &executable, int timeoutMs = 60000)
    {
        bool done = false;
        QObject receiver;
        QObject::connect(executable.executableSignals(), &ExecutableSignals::done, &receiver,
                         [&done]() { done = true; });
        executable.start(newContext());
        return waitFor([&done]() { return done; }, timeoutMs);
    }

    controller::CncStatus *status() const { return controller->cncStatus(); }
    controller::SendQueue *queue() const { return controller->queue(); }
    controller::connection::Connection *link() const { return controller->connection(); }
    ExecutionContext *newContext() { return new ControllerExecutionContext(controller.get()); }

    QSharedPointer<StringExecutor> stringExecutor(const QStringList &lines)
    {
        auto executor = SharedPtrDelayedDelete::create<StringExecutor>();
        executor->feedFromList(lines);
        return executor;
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
        if (awaited.isEmpty() && !awaited.wait(timeoutMs))
            return false;
        if (untilSession && !waitFor([this]() { return !controller->isReadingConfig(); }, timeoutMs))
            return false;
        // Before the session the link is open, but the controller has no
        // board to send to yet.
        return untilSession ? controller->isConnected() : controller->connection()->isConnected();
    }
};

} // namespace testsupport
