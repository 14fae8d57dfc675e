#pragma once

#include "core/OverridingValue.h"

#include <QMetaObject>
#include <QString>

class QObject;

// What every override value has in common: the operator's value, its range,
// its default and whether it is switched on, and the walk that brings the
// controller to it.
//
// The target is the value while the override is on, the default value while
// it is off. The controller's value is read from the status report each time.
// A walk (sync) writes one real-time byte (nextCommand) straight to the link,
// bypassing the send queue, and waits: the next status report that shows a
// new value of this override (onCncValueChanged) writes the next byte, until
// the controller's value equals the target. There is no timer: without
// status reports no further byte goes out, and a controller that does not
// follow (it clamps, or the board lacks the feature) leaves the value syncing.
//
// Nothing is written to a board that has not been identified: while the
// board information is incomplete a sync ends at once. A new controller
// session restarts the sync of every value. Nor is a step taken from a value
// the board has not reported yet (a percentage of 0, before the first "Ov:"
// field): the walk waits for the report rather than move the board's
// override away and back.
//
// Log lines are debug messages tagged "[overriding]".
class OverrideValue : public AOverridingValue
{
public:
    // The value is stored as given, even outside the range. The owner is the
    // context of the connection to the controller's new sessions.
    OverrideValue(QObject *owner, int value, bool enabled, int minimum, int maximum, int defaultValue);
    ~OverrideValue() override;

    void setValue(int value) override;
    void increase() override;
    void decrease() override;
    int value() const override { return m_value; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }
    void setDefaultValue(int value) override;

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int defaultValue() const { return m_defaultValue; }
    bool isSyncing() const { return m_syncing; }
    // The value while enabled, else the default.
    int targetValue() const { return m_enabled ? m_value : m_defaultValue; }

    // The status report showed a new value of this override.
    void onCncValueChanged();
    // Starts a walk unless the controller is there already or one runs.
    void startSync();

protected:
    // Target and controller value at most 9 apart.
    bool isFineStep() const;
    // The controller has reported this value; a percentage is never 0 once it has.
    virtual bool isCncValueKnown() const { return cncValue() != 0; }
    bool isOutOfSync() const { return targetValue() != cncValue(); }

private:
    void step(int delta);
    void syncStep();
    bool stopSyncIfReached();
    void sendStep(int byte);
    void sendReset();
    QString stateText() const;

    QObject *m_owner;
    QMetaObject::Connection m_session;
    bool m_enabled;
    int m_minimum;
    int m_maximum;
    int m_value;
    int m_defaultValue;
    bool m_syncing = false;
};

// The overrides of the GRBL 1.1 protocol, in percent.
class FeedOverrde : public OverrideValue
{
public:
    using OverrideValue::OverrideValue;
    int cncValue() const override;
    // 0x93 / 0x94 by 1 %, 0x91 / 0x92 by 10 %.
    int nextCommand() const override;
};

// The rapid override knows only 25, 50 and 100 %: one byte sets each.
class RapidOverrde : public OverrideValue
{
public:
    using OverrideValue::OverrideValue;
    int cncValue() const override;
    // 0x97 for 25, 0x96 for 50, 0x95 for anything else.
    int nextCommand() const override;
    bool acceptValue(int value) const override;
};

class SpindleOverrde : public OverrideValue
{
public:
    using OverrideValue::OverrideValue;
    int cncValue() const override;
    // 0x9C / 0x9D by 1 %, 0x9A / 0x9B by 10 %.
    int nextCommand() const override;
};

// The torch height control's values: the firmware's bytes 0xF0 to 0xFB, for
// each value a reset, an up and a down byte. They are written only to a
// board with the plasma option whose configuration selects plasma with
// height control ($32 is 4, $350 neither 0 nor 3).
class ThcValue : public OverrideValue
{
public:
    using OverrideValue::OverrideValue;
    bool canSendCommands() const override;

protected:
    // 0 is a value of its own here; a report without "THC:" leaves the board
    // without height control, which canSendCommands already tells.
    bool isCncValueKnown() const override { return true; }
};

class ThcRate : public ThcValue
{
public:
    using ThcValue::ThcValue;
    int cncValue() const override;
    int nextCommand() const override;
    int resetCommand() const override { return 0xF0; }
};

class ThcMinFeedRate : public ThcValue
{
public:
    using ThcValue::ThcValue;
    int cncValue() const override;
    int nextCommand() const override;
    int resetCommand() const override { return 0xF3; }
};

class ThcMinHeight : public ThcValue
{
public:
    using ThcValue::ThcValue;
    int cncValue() const override;
    int nextCommand() const override;
    int resetCommand() const override { return 0xF6; }
};

class ThcMaxHeight : public ThcValue
{
public:
    using ThcValue::ThcValue;
    int cncValue() const override;
    int nextCommand() const override;
    int resetCommand() const override { return 0xF9; }
};
