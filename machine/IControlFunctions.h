#pragma once

#include "controller/AxisId.h"

#include <QString>

class IJogController;
class IMainExecutor;
class IOverriding;
class IToolControl;

// The command facade of the machine: the one way in which panels, the main
// view, the alarm box, hot keys and the pendant ask for homing, unlocking, a
// reset, zeroing, moves to work zero, machine zero and the safe position and
// the Z probe, and how they learn whether the machine allows it now.
//
// An operation whose test fails does nothing and says nothing: the panels
// disable their buttons through the same tests. The operations call the tests
// through this interface, so a class that overrides a test changes the
// operation as well.
class IControlFunctions
{
public:
    virtual ~IControlFunctions() = default;

    // Nothing runs (no program, no macro), no jog, connected.
    virtual bool canRunCommands() const = 0;
    // canSendCommands and the setting "useHomePositionLimits".
    virtual bool canGoToSafePosition() const = 0;
    // canSendCommands and the setting "useToolHeightLimit".
    virtual bool canProbeZ() const = 0;
    // canRunCommands and the machine is Idle.
    virtual bool canSendCommands() const = 0;
    // Homing allowed (Idle or Alarm, home position limits on) and enabled ($22 bit 0).
    virtual bool canHomeAll() const = 0;
    // The same with homing per axis enabled ($22 bit 1).
    virtual bool canHomeAxis() const = 0;

    virtual void goToSafePosition() = 0;
    virtual void probeZ() = 0;
    // The axis-return command of the machine kind ("$J=G21G90X0Y0").
    virtual void goToWorkXYZero() = 0;
    // Always: the controller resets the board.
    virtual void reset() = 0;
    // "$X", also from Alarm.
    virtual void unlock() = 0;
    virtual void zeroXY() = 0;
    virtual void zeroAxis(controller::AxisId axis) = 0;
    virtual void goTo(controller::AxisId axis) = 0;
    virtual void goToMachine(controller::AxisId axis) = 0;
    // One command line of a move dialog.
    virtual void moveTo(const QString &command) = 0;
    virtual void goToWorkZero() = 0;
    // Homes first when the machine has not been homed.
    virtual void goToMachineZero() = 0;
    virtual void homeAll() = 0;
    virtual void homeAxis(controller::AxisId axis) = 0;
    // A homing command waits for its answer.
    virtual bool isHoming() const = 0;
    // Stops the running program (without keeping it for a restore), else the jog.
    virtual void stop() = 0;

    virtual IJogController *jogController() const = 0;
    virtual IMainExecutor *mainExecutor() const = 0;
    virtual IToolControl *toolControl() const = 0;
    virtual IOverriding *overriding() const = 0;
};
