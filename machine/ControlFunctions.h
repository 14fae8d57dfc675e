#pragma once

#include "controller/command/CommandContext.h"
#include "machine/IControlFunctions.h"
#include "machine/MainProviderInheritable.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Overriding;
class ToolControl;

// The command facade of the machine (see IControlFunctions). The main window
// makes one, after its jog controller, connects doReset() to the
// controller's reset and hands it its five services; the facade hands them
// on to the override values and the tool control it owns.
//
// Everything it sends is a text line through the controller's command
// sender; real-time bytes are the jog controller's, the overrides' and the
// tool control's. Only the homing lines ("$H", "$HZ") go in a context of the
// facade's own, so a context that is not empty means a homing waits for its
// answer (isHoming); every other line goes without context and nothing here
// waits for its answer or looks at its error: errors and alarms reach the
// user through the controller link.
//
// Moves and probing carry numbers in millimetres, and the board may be in
// G20 (a stock board keeps it after an inch program): they are sent after
// the board's "$G" answer, between "G21" and the lines that give its units,
// distance mode, motion mode and feed back (modal_frame). A work offset names
// the system that answer selects (%P: P1 for G54 .. P6 for G59); when it
// names none of them nothing is written and the operator is told.
// | operation        | needs                 | lines                                                    |
// | homeAll          | canHomeAll            | "$H"                                                     |
// | homeAxis         | canHomeAxis           | "$H" and the axis letter ("$HZ")                         |
// | unlock           | canRunCommands        | "$X" (possible in Alarm)                                 |
// | zeroXY, gantry   | canSendCommands       | "$G", then "G10 L20 %P X0Y0"                             |
// | zeroXY, lathe    | canSendCommands       | "$G", then "G10 L20 %P X0Z0"                             |
// | zeroAxis         | canSendCommands       | "$G", then "G10 L20 %P Z0"                               |
// | goToSafePosition | canGoToSafePosition   | framed: the safe-position setting of the machine kind, split at ";" |
// | goToWorkXYZero   | canSendCommands, each | the axis-return setting split at ";", empty parts dropped (jog lines) |
// | goToWorkZero     | canSendCommands       | framed: the safe-position lines (when allowed), "G90", "G0X0Y0", "G0Z0", "G0A0..." |
// | goToMachineZero  | canSendCommands       | framed: "G90", "G53G0Z0", "G53G0X0Y0", "G53G0A0..."; "$H" instead when not homed |
// | moveTo           | canSendCommands       | framed: the command                                      |
// | probeZ           | canProbeZ             | framed: the Z probe sequence (below)                     |
// The rotary words ("A0", "B0C0" ...) are those of the shown rotary axes.
//
// Z probe, with L the vertical axis of the active executive node ("Z"
// without one) and the probe settings: with a fixed position first the
// safe-position lines, "G53G0X<x>Y<y>" and "G53G0L<start>"; then "G91",
// "G21G17", "G4P0.1", "G38.2L-<search distance>F<search rate>",
// "G0L<pull-off>", "G38.2L-<2 pull-off>F<locate rate>",
// "G10 L20 %P L<plate thickness>", "G90" and "G53G0L<height>", the height
// being the start position with a fixed position, else the machine Z read
// when the probe starts (the board reports it in its report units, $13; it
// is written in millimetres). Distances go through formatGcodeNumber.
// With "useProbeMacro" the probe is the user's macro instead, which needs
// the macro manager.
//
// Without a jog controller (a window that has none) goTo, goToMachine and
// the stop of a jog do nothing.
class ControlFunctions : public QObject, public IControlFunctions, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit ControlFunctions(IJogController *jogController, QObject *parent = nullptr);
    ~ControlFunctions() override;

    bool canRunCommands() const override;
    bool canGoToSafePosition() const override;
    bool canProbeZ() const override;
    bool canSendCommands() const override;
    bool canHomeAll() const override;
    bool canHomeAxis() const override;

    void goToSafePosition() override;
    void probeZ() override;
    void goToWorkXYZero() override;
    void reset() override;
    void unlock() override;
    void zeroXY() override;
    void zeroAxis(controller::AxisId axis) override;
    void goTo(controller::AxisId axis) override;
    void goToMachine(controller::AxisId axis) override;
    void moveTo(const QString &command) override;
    void goToWorkZero() override;
    void goToMachineZero() override;
    void homeAll() override;
    void homeAxis(controller::AxisId axis) override;
    bool isHoming() const override;
    void stop() override;

    IJogController *jogController() const override { return m_jogController; }
    IMainExecutor *mainExecutor() const override { return MainProviderInheritable::mainExecutor(); }
    IToolControl *toolControl() const override;
    IOverriding *overriding() const override;

signals:
    void doReset();

protected:
    void onInitDone() override;

private:
    bool canHome() const;
    void sendCommand(const QString &text);
    // The lines in millimetres between the board's own modes (modal_frame).
    void sendInMillimetres(const QStringList &lines, const QString &name);
    // Reads the board's system first and sends the lines made with its P
    // word ("P2"); nothing when it names none of G54 to G59. In
    // millimetres, or as they are.
    void sendForSystem(const std::function<QStringList(const QString &p)> &lines, bool millimetres,
                       const QString &name);
    void sendHomingCommand(const QString &text);
    void runProbeMacro();
    // The Z probe's lines for the current settings and position, the work
    // offset written to the system of the P word, in millimetres: the
    // machine position the board reports in inches when reportInches.
    QStringList probeZSequence(const QString &system, bool reportInches) const;
    // The words of the shown rotary axes (A, B, C in that order) for the
    // three values; empty when none is shown.
    QString rotaryAxesText(float a, float b, float c) const;
    // The lines and, when a rotary axis is shown, the move to its 0 ("G0A0B0").
    QStringList withRotaryZero(QStringList lines, const QString &move) const;

    IJogController *m_jogController;
    Overriding *m_overriding;
    controller::command::TCommandContext m_context;
    ToolControl *m_toolControl;
};
