/*
 * Lets a test set what the machine control sees and read back what it asked for. Answers come from
 * public fields that the test writes directly, and the recorded requests are kept as text in the
 * order they came. Writing a field tells nobody; setJogging() and setActive() also emit the change
 * signal, so use them when the code under test has to react. Nodes and axes are held as plain
 * pointers, so the test keeps them alive.
 */
#pragma once

// Stand-ins for the services the machine control reaches through
// interfaces: the main executor, the jog controller and the executive nodes.
// Each records what it was asked to do.

#include "execution/IMainExecutor.h"
#include "machine/IExecutiveNodeManager.h"
#include "machine/IJogController.h"

#include <QStringList>

namespace machinetest {

// The three flags are independent: setting programRunning does not set running, so a test that
// plays a running program sets each flag it needs.
class FakeExecutor : public IMainExecutor
{
public:
    bool running = false;
    bool programRunning = false;
    bool paused = false;
    QStringList calls;
    // A real events object, from which a test can emit the executor's signals.
    MainExecutorEvents eventsObject;

    bool isRunning() const override { return running; }
    bool isProgramRunning() const override { return programRunning; }
    bool isPaused() const override { return paused; }
    void stop(bool restoreOnAbort) override
    {
        // Recorded with its argument, as "stop(true)" or "stop(false)". The flags stay as they
        // were; the test clears them itself if the stop is to take effect.
        calls << QStringLiteral("stop(%1)").arg(restoreOnAbort ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // The method is const, which makes the member const here, while the interface hands out a
    // plain pointer; hence the cast.
    MainExecutorEvents *events() const override { return const_cast<MainExecutorEvents *>(&eventsObject); }

    // Nothing below is asked by the machine control.
    bool canRunMacro() const override { return false; }
    bool canToggleMacro() const override { return false; }
    void toggleMacro(int) override {}
    void runMacro(int) override {}
    void runMacro(const QString &) override {}
    void runMacro(const QUuid &) override {}
    void stopMacro() override {}
    bool isMacroRunning() const override { return false; }
    bool canTogglePause() const override { return false; }
    void start(Executable *) override {}
    void abortImmediately() override {}
    void togglePause() override {}
    bool canStart() const override { return false; }
    void startOrTogglePause() override {}
    void requestStart() override {}
};

// Records the moves and stops it is asked for but never moves by itself: the test plays the start
// and end of a jog with setJogging().
class FakeJog : public IJogController
{
public:
    bool jogging = false;
    QStringList calls;
    // Empty until the test fills it, and the same list for every axis.
    QList<int> feeds;

    void goTo(controller::AxisId axis) override { calls << QStringLiteral("goTo ") + controller::axisIdName(axis); }
    void goToMachine(controller::AxisId axis) override
    {
        calls << QStringLiteral("goToMachine ") + controller::axisIdName(axis);
    }
    // Leaves jogging as it is, so a stop that has been asked for but not yet carried out can be
    // tested.
    void stop() override { calls << QStringLiteral("stop"); }
    bool isJogging() const override { return jogging; }
    // The flag is set before the signal, so a handler that calls isJogging() sees the new value.
    // The signal goes out even when the value is unchanged.
    void setJogging(bool on)
    {
        jogging = on;
        emit joggingChanged();
    }

    // The rest of the interface records nothing.
    void setSteps(const Vector6D &) override {}
    void setFeeds(const Vector6D &) override {}
    void setOnHoldStep(double) override {}
    void pressDirection(bool, const Vector3D &) override {}
    void releaseDirection(bool, const Vector3D &) override {}
    void jogAround(const Vector3D &, const Vector3D &, int, bool, const TraceFinished &) override {}
    void calibrationJog(bool, double, int, controller::AxisId) override {}
    void attachFeedXYNext(IKeyPress *) override {}
    void attachFeedXYPrev(IKeyPress *) override {}
    void attachFeedZNext(IKeyPress *) override {}
    void attachFeedZPrev(IKeyPress *) override {}
    void attachStepNext(IKeyPress *) override {}
    void attachStepPrev(IKeyPress *) override {}
    void attachStop(IKeyPress *) override {}
    void attachXYWorkZero(IKeyPress *) override {}
    // Recorded as "stop" too, so the record does not tell the two calls apart.
    void cancelJog() override { stop(); }
    void attachXLeft(IKeyPress *) override {}
    void attachXRight(IKeyPress *) override {}
    void attachYBack(IKeyPress *) override {}
    void attachYAhead(IKeyPress *) override {}
    void attachZDown(IKeyPress *) override {}
    void attachZUp(IKeyPress *) override {}
    void attachABack(IKeyPress *) override {}
    void attachAAhead(IKeyPress *) override {}
    void stepJog(controller::AxisId, double, double) override {}
    void continuousJogStart(controller::AxisId, double) override {}
    void continuousJogContinue(controller::AxisId, double) override {}
    void continuousJogStop(controller::AxisId, double) override {}
    bool canJog() const override { return !jogging; }
    bool canStop() const override { return true; }
    const QList<int> &feedList(const controller::AxisId &) const override { return feeds; }
    void setAxisNames(const QStringList &) override {}
};

// A milling node with wide limits by default; a test changes just the fields it is about.
class FakeNode : public executivenode::IExecutiveNode
{
public:
    controller::Tool::ToolType type = controller::Tool::Milling;
    // The axes are null until the test sets them.
    controller::Axis *vertical = nullptr;
    controller::Axis *x = nullptr;
    controller::Axis *y = nullptr;
    int minRpm = 0;
    int maxRpm = 24000;
    int minPower = 0;
    int maxPower = 1000;

    controller::Tool::ToolType toolType() const override { return type; }
    controller::Axis *verticalAxis() const override { return vertical; }
    controller::Axis *xAxis() const override { return x; }
    controller::Axis *yAxis() const override { return y; }
    int minSpindleRpm() const override { return minRpm; }
    int maxSpindleRpm() const override { return maxRpm; }
    int minLaserPower() const override { return minPower; }
    int maxLaserPower() const override { return maxPower; }
};

class FakeNodes : public IExecutiveNodeManager
{
public:
    // Null means that no node is active, which is the state at the start.
    executivenode::IExecutiveNode *active = nullptr;

    executivenode::IExecutiveNode *activeNode() const override { return active; }
    // Stores the node before the signal, so handlers read the new one; null takes the active node
    // away.
    void setActive(executivenode::IExecutiveNode *node)
    {
        active = node;
        emit activeNodeChanged();
    }
};

} // namespace machinetest
