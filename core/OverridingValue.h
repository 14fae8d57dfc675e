#pragma once

#include <QObject>

// The signals of one override value (feed, rapid, spindle, torch height).
class OverridingValueEvents : public QObject
{
    Q_OBJECT
public:
    OverridingValueEvents() : QObject(nullptr) {}

signals:
    // The operator's value changed.
    void valueChanged();
    // The controller reported a new value of its own.
    void cncValueChanged();
    // The override was switched on or off.
    void enabledChanged();
};

// One value that the operator sets and the controller follows: the feed,
// rapid and spindle overrides in percent and the torch height control's rate,
// minimum feed rate, minimum height and maximum height. The controller takes
// no value directly, only single real-time bytes that step it up or down or
// reset it; an implementation walks the controller to the operator's value
// (or to its default while switched off) one byte per status report.
//
// This is the view every reader has of a value (panels, the job time
// estimate); the walking itself is the machine control's (OverrideValue),
// which sits above the controller library.
class AOverridingValue
{
public:
    AOverridingValue() = default;
    AOverridingValue(const AOverridingValue &) = delete;
    AOverridingValue &operator=(const AOverridingValue &) = delete;
    virtual ~AOverridingValue() = default;

    // Takes the value when it lies in the range, differs from the current
    // one and is one the value accepts; then the controller follows it.
    // Anything else is ignored without a message.
    virtual void setValue(int value) = 0;
    // Ten up or down; a value that is switched off is first switched on at
    // its default.
    virtual void increase() = 0;
    virtual void decrease() = 0;
    // The operator's value.
    virtual int value() const = 0;
    // The value the controller reports now.
    virtual int cncValue() const = 0;
    // Switched off, the controller returns to the default value.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    // The value in force while switched off.
    virtual void setDefaultValue(int value) = 0;
    // The real-time byte that brings the controller one step nearer.
    virtual int nextCommand() const = 0;
    // The real-time byte that resets the controller's value; 0 when there is none.
    virtual int resetCommand() const { return 0; }
    // Whether the board takes the value's bytes at all.
    virtual bool canSendCommands() const { return true; }
    // Whether the value may be chosen (the range is checked apart).
    virtual bool acceptValue(int value) const
    {
        Q_UNUSED(value)
        return true;
    }

    OverridingValueEvents events;
};
