/*
 * Records what input code asks of the machine, without any machine behind it. SpyControls owns the
 * log and one spy of each service, and hands the spies out through the facade's getters. Each spy
 * writes a short text to that log, so calls to different services keep their order among one
 * another. Logged commands change no state: what the spies answer is either fixed or set by the
 * test. Calls with an empty body leave no trace, so the log can't tell whether they were made.
 */
#pragma once

// Spies of the machine services the input devices drive: the command
// facade with its jog controller, executor, tool control and overrides.
// Every call lands in one shared log, in order, so that a test reads what
// a key, a pendant action or a gamepad button did as one list.

#include "core/IKeyPress.h"
#include "core/OverridingValue.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"
#include "machine/IJogController.h"
#include "machine/IOverriding.h"
#include "machine/IToolControl.h"

#include <QStringList>

namespace inputtest {

// The spies hold a plain pointer to this, so it must outlive them.
struct CallLog
{
    QStringList calls;
    void add(const QString &call) { calls << call; }
    // The calls so far; the log starts again empty.
    QStringList take()
    {
        const QStringList result = calls;
        calls.clear();
        return result;
    }
};

// One override that logs steps as "<name>.increase" and "<name>.decrease". The value stays 100
// however many steps come in, and setValue is not logged.
class SpyValue : public AOverridingValue
{
public:
    SpyValue(CallLog *log, const QString &name) : m_log(log), m_name(name) {}
    void setValue(int) override {}
    void increase() override { m_log->add(m_name + QStringLiteral(".increase")); }
    void decrease() override { m_log->add(m_name + QStringLiteral(".decrease")); }
    int value() const override { return 100; }
    int cncValue() const override { return 100; }
    void setEnabled(bool) override {}
    bool isEnabled() const override { return true; }
    void setDefaultValue(int) override {}
    int nextCommand() const override { return 0; }

private:
    CallLog *m_log;
    QString m_name;
};

// Only feed and spindle exist. The other overrides are null, so code under test that reaches for
// them has to check first.
class SpyOverriding : public IOverriding
{
public:
    explicit SpyOverriding(CallLog *log) : feedValue(log, QStringLiteral("feed")), spindleValue(log, QStringLiteral("spindle")) {}
    SpyValue feedValue;
    SpyValue spindleValue;
    // The getter is const but hands out a mutable object, hence the cast. The spy is a member, so
    // the caller must not delete it.
    AOverridingValue *feed() const override { return const_cast<SpyValue *>(&feedValue); }
    AOverridingValue *rapid() const override { return nullptr; }
    AOverridingValue *spindle() const override { return const_cast<SpyValue *>(&spindleValue); }
    AOverridingValue *thcRate() const override { return nullptr; }
    AOverridingValue *thcMinFeedRate() const override { return nullptr; }
    AOverridingValue *thcMinHeight() const override { return nullptr; }
    AOverridingValue *thcMaxHeight() const override { return nullptr; }
};

// Logs the toggle alone. Speed changes are swallowed, and isWorking stays false even after
// toolToggle.
class SpyTool : public IToolControl
{
public:
    explicit SpyTool(CallLog *log) : m_log(log) {}
    bool canToggleTool() const override { return true; }
    void toolToggle() override { m_log->add(QStringLiteral("toolToggle")); }
    void increaseSpeed() override {}
    void decreaseSpeed() override {}
    void setSpeed(double) override {}
    int speed() const override { return 0; }
    int deviceSpeed() const override { return 0; }
    int cncSpeed() const override { return 0; }
    double cncSpeedRatio() const override { return 0; }
    bool isWorking() const override { return false; }
    bool isSpeedSynced() const override { return true; }
    void onCncToolSpeedChanged(double) override {}

private:
    CallLog *m_log;
};

// The test plays the executor: start, stop and the macro calls are only logged, while running and
// macroRunning change when the test sets them or calls startRun and endRun.
class SpyExecutor : public IMainExecutor
{
public:
    explicit SpyExecutor(CallLog *log) : m_log(log) {}
    bool running = false;
    bool macroRunning = false;
    MainExecutorEvents eventsObject;

    // A program starts or ends as the executor announces it.
    void startRun()
    {
        // Set before the signal, so that a slot asking isRunning already gets the new state. The
        // signal carries no program, and nothing is logged.
        running = true;
        emit eventsObject.executionStarted(nullptr);
    }
    void endRun()
    {
        // As in startRun, the state changes first: whoever reacts to the end already finds the
        // executor idle, unless macroRunning is set.
        running = false;
        emit eventsObject.executionDone(nullptr);
    }

    // Only a program stands in the way. A macro that is running does not make this false.
    bool canRunMacro() const override { return !running; }
    bool canToggleMacro() const override { return true; }
    void toggleMacro(int index) override { m_log->add(QStringLiteral("toggleMacro(%1)").arg(index)); }
    void runMacro(int index) override { m_log->add(QStringLiteral("runMacro(%1)").arg(index)); }
    // Logs the same form as the index overload, so index 3 and the id "3" both read "runMacro(3)".
    void runMacro(const QString &id) override { m_log->add(QStringLiteral("runMacro(%1)").arg(id)); }
    // QUuid's text comes with braces, so they appear inside the parentheses of the entry.
    void runMacro(const QUuid &id) override { m_log->add(QStringLiteral("runMacro(%1)").arg(id.toString())); }
    void stopMacro() override { m_log->add(QStringLiteral("stopMacro")); }
    bool isMacroRunning() const override { return macroRunning; }
    bool canTogglePause() const override { return running; }
    // True for a program or a macro, whereas isProgramRunning is true for a program alone. With
    // only macroRunning set, the two differ.
    bool isRunning() const override { return running || macroRunning; }
    bool isProgramRunning() const override { return running; }
    bool isPaused() const override { return false; }
    void start(Executable *) override { m_log->add(QStringLiteral("start")); }
    void abortImmediately() override { m_log->add(QStringLiteral("abortImmediately")); }
    // Reads "stop(true)" or "stop(false)". The parentheses tell it from "jog.stop",
    // "controls.stop" and the "stop <axis> <feed>" of a continuous jog.
    void stop(bool restore) override { m_log->add(QStringLiteral("stop(%1)").arg(restore ? "true" : "false")); }
    void togglePause() override { m_log->add(QStringLiteral("togglePause")); }
    bool canStart() const override { return false; }
    void startOrTogglePause() override { m_log->add(QStringLiteral("startOrTogglePause")); }
    void requestStart() override { m_log->add(QStringLiteral("requestStart")); }
    MainExecutorEvents *events() const override { return const_cast<MainExecutorEvents *>(&eventsObject); }

private:
    CallLog *m_log;
};

// The jog controller: the key sources it is given, and the pendant's jogs.
class SpyJog : public IJogController
{
public:
    explicit SpyJog(CallLog *log) : m_log(log) {}
    // Filled by the test and empty until then. feedList returns this same list for every axis, by
    // reference.
    QList<int> feeds;

    void setSteps(const Vector6D &) override {}
    void setFeeds(const Vector6D &) override {}
    void setOnHoldStep(double) override {}
    void goTo(controller::AxisId) override {}
    void goToMachine(controller::AxisId) override {}
    void pressDirection(bool, const Vector3D &) override {}
    void releaseDirection(bool, const Vector3D &) override {}
    void jogAround(const Vector3D &, const Vector3D &, int, bool, const TraceFinished &) override {}
    void calibrationJog(bool, double, int, controller::AxisId) override {}
    // The attach methods send nothing when called. They subscribe to the key, and the log gets its
    // lines later, when the key is pressed or released.
    void attachFeedXYNext(IKeyPress *key) override { follow(key, QStringLiteral("feedXYNext")); }
    void attachFeedXYPrev(IKeyPress *key) override { follow(key, QStringLiteral("feedXYPrev")); }
    void attachFeedZNext(IKeyPress *key) override { follow(key, QStringLiteral("feedZNext")); }
    void attachFeedZPrev(IKeyPress *key) override { follow(key, QStringLiteral("feedZPrev")); }
    void attachStepNext(IKeyPress *key) override { follow(key, QStringLiteral("stepNext")); }
    void attachStepPrev(IKeyPress *key) override { follow(key, QStringLiteral("stepPrev")); }
    // Logged as "jogStop pressed", which is the key being used. A direct call of stop gives
    // "jog.stop".
    void attachStop(IKeyPress *key) override { follow(key, QStringLiteral("jogStop")); }
    void attachXYWorkZero(IKeyPress *key) override { follow(key, QStringLiteral("jogXYWorkZero")); }
    void stop() override { m_log->add(QStringLiteral("jog.stop")); }
    void cancelJog() override { m_log->add(QStringLiteral("jog.cancel")); }
    void attachXLeft(IKeyPress *key) override { follow(key, QStringLiteral("X-")); }
    void attachXRight(IKeyPress *key) override { follow(key, QStringLiteral("X+")); }
    void attachYBack(IKeyPress *key) override { follow(key, QStringLiteral("Y-")); }
    void attachYAhead(IKeyPress *key) override { follow(key, QStringLiteral("Y+")); }
    void attachZDown(IKeyPress *key) override { follow(key, QStringLiteral("Z-")); }
    void attachZUp(IKeyPress *key) override { follow(key, QStringLiteral("Z+")); }
    void attachABack(IKeyPress *key) override { follow(key, QStringLiteral("A-")); }
    void attachAAhead(IKeyPress *key) override { follow(key, QStringLiteral("A+")); }
    // Gives axis, step and feed in that order: a step of 0.1 at feed 500 ends in "0.1 500".
    // Numbers have no trailing zeros, so 1.0 reads "1".
    void stepJog(controller::AxisId axis, double step, double feed) override
    {
        m_log->add(QStringLiteral("stepJog %1 %2 %3").arg(controller::axisIdName(axis)).arg(step).arg(feed));
    }
    // A continuous jog shows as "start", any number of "continue" and "stop" lines, each with its
    // axis and feed. Nothing checks their order here, that is left to the test.
    void continuousJogStart(controller::AxisId axis, double feed) override
    {
        m_log->add(QStringLiteral("start %1 %2").arg(controller::axisIdName(axis)).arg(feed));
    }
    void continuousJogContinue(controller::AxisId axis, double feed) override
    {
        m_log->add(QStringLiteral("continue %1 %2").arg(controller::axisIdName(axis)).arg(feed));
    }
    void continuousJogStop(controller::AxisId axis, double feed) override
    {
        m_log->add(QStringLiteral("stop %1 %2").arg(controller::axisIdName(axis)).arg(feed));
    }
    // Stays false even between continuousJogStart and continuousJogStop. Code under test must keep
    // its own record of a jog under way.
    bool isJogging() const override { return false; }
    bool canJog() const override { return true; }
    bool canStop() const override { return true; }
    const QList<int> &feedList(const controller::AxisId &) const override { return feeds; }
    void setAxisNames(const QStringList &) override {}

private:
    // A key source logs "<name> pressed" and "<name> released".
    void follow(IKeyPress *key, const QString &name)
    {
        // A null key is accepted and simply never logs.
        if (!key)
            return;
        // The lambda ignores the signal's arguments, so each emission adds a line, repeats of a
        // held key included. With this spy as context the connection ends when the spy or the key
        // is destroyed. Attaching a key twice logs it twice.
        QObject::connect(key, &IKeyPress::pressed, this, [this, name]() { m_log->add(name + QStringLiteral(" pressed")); });
        QObject::connect(key, &IKeyPress::released, this, [this, name]() { m_log->add(name + QStringLiteral(" released")); });
    }

    CallLog *m_log;
};

class SpyControls : public IControlFunctions
{
public:
    // Declared before the spies that point to it, so it is built first and destroyed last.
    CallLog log;
    SpyJog jog{&log};
    SpyExecutor executor{&log};
    SpyTool tool{&log};
    SpyOverriding overrides{&log};

    // The permissions are all granted, so a missing entry comes from the input code and not from a
    // refusal here.
    bool canRunCommands() const override { return true; }
    bool canGoToSafePosition() const override { return true; }
    bool canProbeZ() const override { return true; }
    bool canSendCommands() const override { return true; }
    bool canHomeAll() const override { return true; }
    bool canHomeAxis() const override { return true; }
    void goToSafePosition() override { log.add(QStringLiteral("goToSafePosition")); }
    void probeZ() override { log.add(QStringLiteral("probeZ")); }
    void goToWorkXYZero() override { log.add(QStringLiteral("goToWorkXYZero")); }
    void reset() override { log.add(QStringLiteral("reset")); }
    void unlock() override { log.add(QStringLiteral("unlock")); }
    void zeroXY() override { log.add(QStringLiteral("zeroXY")); }
    void zeroAxis(controller::AxisId axis) override { log.add(QStringLiteral("zeroAxis(%1)").arg(controller::axisIdName(axis))); }
    // The moves to a position and the homing calls below are accepted without an entry.
    void goTo(controller::AxisId) override {}
    void goToMachine(controller::AxisId) override {}
    void moveTo(const QString &) override {}
    void goToWorkZero() override { log.add(QStringLiteral("goToWorkZero")); }
    void goToMachineZero() override { log.add(QStringLiteral("goToMachineZero")); }
    void homeAll() override {}
    void homeAxis(controller::AxisId) override {}
    bool isHoming() const override { return false; }
    // Named apart from the jog controller's "jog.stop", so a test sees which of the two was asked.
    void stop() override { log.add(QStringLiteral("controls.stop")); }
    // The same spy on every call, so connections made through one getter call hold for the next.
    IJogController *jogController() const override { return const_cast<SpyJog *>(&jog); }
    IMainExecutor *mainExecutor() const override { return const_cast<SpyExecutor *>(&executor); }
    IToolControl *toolControl() const override { return const_cast<SpyTool *>(&tool); }
    IOverriding *overriding() const override { return const_cast<SpyOverriding *>(&overrides); }
};

} // namespace inputtest
