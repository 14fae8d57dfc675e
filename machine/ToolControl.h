#pragma once

#include "controller/command/Command.h"
#include "controller/Tool.h"
#include "controller/command/CommandContext.h"
#include "machine/IToolControl.h"
#include "machine/MainProviderInheritable.h"

#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <optional>

class ControlledTool;
namespace controller {
class Controller;
}
class QTimer;

// Switches the working tool on and off and keeps its speed in step with the
// controller. The kind of tool (ControlledTool) follows the controller's tool
// mode ($32) and is made anew whenever another executive node becomes active
// or the mode the board is known to hold changes. While the mode is not known
// (before the board's settings are read, after a reset) nothing is switched
// on, and switching off sends "M5"; while the controller's speed range is
// not known a spindle or laser is not switched on and its speed not synced.
//
// The operator's speed (setSpeed, increaseSpeed, decreaseSpeed, and the S
// words of every command the send queue writes) is clamped to the tool's
// range and stored in the tool's speed setting; without an active executive
// node it is not changed. Nothing is sent then: the speed sync, every second
// tick of its timer, sends "S%1" with the rounded device speed in a command
// context of its own when the controller's speed differs, so at most one such
// line waits for its answer and at most one goes out per second. The sync
// waits while the board is not identified, a homing runs, the machine jogs
// or is in alarm, or an executable runs (unless the sync follows a change of
// the tool). A rejected "S" leaves the controller's speed as it was, so the
// next tick sends it again.
//
// The controller's speed comes from its parser state ($G S value), which the
// main window hands to onCncToolSpeedChanged; the working flag comes from the
// status report's accessory field.
//
// Switching (toolToggle): during a paused program the spindle-stop byte 0x9E
// (not in check mode); a lit plasma torch the stop byte 0x19; otherwise the
// tool's on or off command without context. A tool whose commands set the
// motion mode and feed (the laser) is switched on after the board's "$G"
// answer, and its off command is followed by the units, distance mode,
// motion mode and feed that answer gave (modal_frame): a board left in G20
// with "G1 F20" is in G20 G1 F20 again. The working flag changes only when
// the status report says so.
//
// Log lines are debug messages tagged "[tool_control]".
class ToolControl : public IToolControl, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit ToolControl(QObject *parent = nullptr);
    ~ToolControl() override;

    bool canToggleTool() const override;
    void toolToggle() override;
    void increaseSpeed() override;
    void decreaseSpeed() override;
    void setSpeed(double speed) override;
    int speed() const override;
    int deviceSpeed() const override;
    int cncSpeed() const override;
    double cncSpeedRatio() const override;
    bool isWorking() const override { return m_toolWorking; }
    bool isSpeedSynced() const override;
    void onCncToolSpeedChanged(double speed) override;

    // The tool kind now in use; null before the services are given.
    ControlledTool *controlledTool() const { return m_tool.get(); }

    // Milliseconds between two ticks of the speed sync (500 unless set); 0
    // stops the timer, and the ticks come only from tickSync().
    void setSyncInterval(int ms);
    int syncInterval() const;
    // One tick of the speed sync, as the timer gives it.
    void tickSync();

protected:
    void onInitDone() override;

private:
    bool canChangeSpeed() const;
    bool applySpeed(double value, bool fromCommand);
    void onCommandSent(const controller::command::TCommand &command);
    void setWorking(bool working);
    void onSyncTimer();
    void startSyncTimer();
    void createControlledTool();
    void syncSpeed(bool fromToolChange);
    bool canSyncSpeed(bool fromToolChange) const;
    void publishCncSpeed();
    // The on or off command of a tool that sets the board's modes.
    void toggleWithModes(controller::Controller *c, const QString &command, bool off);

    bool m_toolWorking = false;
    // The board's modes before the tool was switched on, given back after
    // it is switched off.
    QStringList m_modesToGiveBack;
    double m_lastCncSpeed = 0.0;
    std::unique_ptr<ControlledTool> m_tool;
    // The tool mode the kind was made for; empty while it is not known.
    std::optional<controller::Tool::ToolType> m_toolMode;
    const QRegularExpression m_speedWord;
    QTimer *m_syncTimer;
    controller::command::TCommandContext m_context;
    int m_tick = 0;
    bool m_manualTicks = false;
};
