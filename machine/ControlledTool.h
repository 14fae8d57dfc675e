#pragma once

#include "controller/Tool.h"
#include "settings/SettingsAttribute.h"

#include <QString>

#include <optional>

class MainSettings;
namespace controller::config {
class Config;
}
namespace executivenode {
class IExecutiveNode;
}

// What the tool control needs to know of the working tool the controller's
// tool mode ($32) selects: how it is switched on and off, whether its speed
// is kept in step with the controller, and how a speed in the program's units
// (rpm, laser power) maps to the controller's S value and back.
//
// | kind    | $32   | on / off command         | speed synced | off by 0x19 | range (no node)  | setting      |
// | Spindle | 0, 2  | "M3 S%1" / "M5"          | yes          | no          | 0..24000 rpm     | spindleSpeed |
// | Laser   | 1     | "G1 F500 M3 S%1" / "M5 G0" | yes        | no          | 0..1000          | laserPower   |
//
// The laser's lines set the motion mode and the feed (F500 read in the
// board's units): the board's own are read before it is switched on and
// given back after it is switched off (ToolControl).
// | Plasma  | 4     | "M3" / "M3"              | no           | while on    | none             | none         |
// | Empty   | other | none                     | no           | no          | none             | none         |
//
// %1 is the rounded device speed. The range of a spindle or laser is the
// active executive node's (spindle rpm or laser power), the defaults above
// without a node.
//
// Spindle and laser map linearly between the program's range [a, b] (their
// minimum and maximum) and the controller's range [q, p]: the active node's
// own range when the node drives a spindle (Milling, Lathe: its rpm) or a
// laser (its power), otherwise $31 and $30. With a node of the matching kind
// both ranges agree and the map is the identity. 0, and every value while b
// is 0, map to themselves. A range of one value (equal limits) maps every
// value to the top of the other range: there is nothing to interpolate, and
// a division by the empty width would put NaN or infinity in an S word.
class ControlledTool
{
public:
    ControlledTool(MainSettings *settings, controller::config::Config *config,
                   SettingsAttribute<int> *speedSetting = nullptr);
    ControlledTool(const ControlledTool &) = delete;
    ControlledTool &operator=(const ControlledTool &) = delete;
    virtual ~ControlledTool();

    // The command that switches the tool off when it works, on when not.
    virtual QString toggleCommand(bool working) const = 0;
    // The on and off commands set the board's motion mode and feed, which
    // the switching gives back afterwards.
    virtual bool setsModes() const { return false; }
    virtual bool syncsSpeed() const { return false; }
    // The tool is switched off by the real-time stop byte (0x19).
    virtual bool usesRealTimeOff(bool working) const
    {
        Q_UNUSED(working)
        return false;
    }
    // Controller's S value to the program's units, and back.
    virtual double fromDevice(double value) const
    {
        Q_UNUSED(value)
        return 0.0;
    }
    virtual double toDevice(double value) const
    {
        Q_UNUSED(value)
        return 0.0;
    }
    virtual double minimum() const { return 0.0; }
    virtual double maximum() const { return 0.0; }
    // The controller's range the speed maps to is known: while it is not
    // ($30 or $31 not read yet), the tool is not switched on and its speed
    // not sent.
    virtual bool isRangeKnown() const { return true; }

    // The setting that keeps the operator's speed; null for none.
    SettingsAttribute<int> *speedSetting() const { return m_speedSetting; }
    double speed() const { return m_speed; }
    void setSpeed(double speed) { m_speed = speed; }
    double cncSpeed() const { return m_cncSpeed; }
    void setCncSpeed(double speed) { m_cncSpeed = speed; }
    // The speed as an S value: toDevice rounded to the nearest integer, halves up.
    int deviceSpeed() const;

    // The kind for a tool mode, Unknown for none; the caller owns it.
    static ControlledTool *create(std::optional<controller::Tool::ToolType> mode, MainSettings *settings,
                                  controller::config::Config *config);

protected:
    MainSettings *settings() const { return m_settings; }
    controller::config::Config *config() const { return m_config; }

private:
    MainSettings *m_settings;
    SettingsAttribute<int> *m_speedSetting;
    double m_speed = 0.0;
    double m_cncSpeed = 0.0;
    controller::config::Config *m_config;
};

// A tool with a speed: the linear map between the program's and the
// controller's ranges, and the words that switch it.
class SpeedControlledTool : public ControlledTool
{
public:
    // What tells one such tool from another.
    struct Kind
    {
        // The setting that keeps the operator's speed.
        SettingsAttribute<int> MainSettings::*speedSetting;
        const char *onCommand; // %1: the S value
        const char *offCommand;
        // The active node's limits of the speed, and the top without a node.
        int (executivenode::IExecutiveNode::*minimumOfNode)() const;
        int (executivenode::IExecutiveNode::*maximumOfNode)() const;
        double maximumWithoutNode;
        bool setsModes;
    };

    SpeedControlledTool(MainSettings *settings, controller::config::Config *config, const Kind &kind);
    QString toggleCommand(bool working) const override;
    bool setsModes() const override { return m_kind.setsModes; }
    bool syncsSpeed() const override { return true; }
    double fromDevice(double value) const override;
    double toDevice(double value) const override;
    double minimum() const override;
    double maximum() const override;
    bool isRangeKnown() const override;

private:
    // [q, p]: the active node's range when it drives a spindle or a laser, else $31..$30.
    void deviceRange(double *low, double *high) const;
    // The program's speed to the controller's, or back.
    double mapSpeed(double value, bool ontoDevice) const;

    const Kind &m_kind;
};

class Spindle : public SpeedControlledTool
{
public:
    Spindle(MainSettings *settings, controller::config::Config *config);
};

class Laser : public SpeedControlledTool
{
public:
    Laser(MainSettings *settings, controller::config::Config *config);
};

// The torch is lit by M3 and put out by the stop byte, which also ends a cut at once.
class Plasma : public ControlledTool
{
public:
    using ControlledTool::ControlledTool;
    QString toggleCommand(bool working) const override;
    bool usesRealTimeOff(bool working) const override { return working; }
};

// The tool mode ($32) is not known yet (the board's settings are being
// read again): nothing is switched on; the off command is "M5", which
// stops a spindle and a laser alike.
class UnknownTool : public ControlledTool
{
public:
    using ControlledTool::ControlledTool;
    QString toggleCommand(bool working) const override;
};

// A tangential blade, no tool, or a mode this program does not know: nothing to switch.
class Empty : public ControlledTool
{
public:
    using ControlledTool::ControlledTool;
    QString toggleCommand(bool working) const override;
};
