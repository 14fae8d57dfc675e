#pragma once

#include <QObject>

// The working tool of the machine (spindle, laser or plasma torch) as the
// panels, the main window and the pendant command it: on and off, and its
// speed in the program's units (rpm or laser power).
class IToolControl : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Connected, no jog, and either nothing runs or the controller holds (Hold:0).
    virtual bool canToggleTool() const = 0;
    // Switches the tool on or off; the working flag follows the status report.
    virtual void toolToggle() = 0;
    // One unit up or down, or a new speed; clamped to the tool's range.
    virtual void increaseSpeed() = 0;
    virtual void decreaseSpeed() = 0;
    virtual void setSpeed(double speed) = 0;
    // The operator's speed, cut toward zero.
    virtual int speed() const = 0;
    // The speed as the controller's S value, rounded.
    virtual int deviceSpeed() const = 0;
    // The controller's speed in the program's units, cut toward zero.
    virtual int cncSpeed() const = 0;
    // The controller's speed over the tool's maximum; 0 without a range.
    virtual double cncSpeedRatio() const = 0;
    // The tool is on, as the status report says.
    virtual bool isWorking() const = 0;
    // The controller runs at the operator's speed.
    virtual bool isSpeedSynced() const = 0;
    // The S value of the controller's parser state ("$G"), whenever it changes.
    virtual void onCncToolSpeedChanged(double speed) = 0;

signals:
    void speedChanged();
    void cncSpeedChanged();
    void workingChanged();
    // Every 500 ms, true on every second tick (when the speed is synced).
    void speedSyncTick(bool second);
    // A command the operator asked for was not sent; the text says why, for
    // where the operator looks.
    void commandRefused(const QString &text);
};
