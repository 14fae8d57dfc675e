#pragma once

#include <QObject>

// The signals of one override value (feed, rapid, spindle, torch height).
class OverridingValueEvents : public QObject
{
    Q_OBJECT
public:
    OverridingValueEvents() : QObject(nullptr) {}

signals:
    void valueChanged();
    void cncValueChanged();
    void enabledChanged();
};

// One override value as its readers see it: the operator's value in percent
// and whether the override is switched on.
// Placeholder until the overrides of the machine control are built: they
// derive from this class and add the synchronisation with the controller.
class AOverridingValue
{
public:
    virtual ~AOverridingValue() = default;

    virtual int value() const = 0;
    virtual bool isEnabled() const = 0;

    OverridingValueEvents events;
};
