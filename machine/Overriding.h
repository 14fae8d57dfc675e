#pragma once

#include "machine/IOverriding.h"
#include "machine/MainProviderInheritable.h"

class OverrideValue;

// Owns the seven override values, creates them from the settings when its
// owner hands it the services (onInitDone) and feeds each the status field
// that reports it. Creating a value starts no walk: the first starts with
// the next controller session or the operator's first change.
//
// | value           | range      | default       | settings (value, on)                          |
// | feed            | 10..200    | 100           | feedOverrideValue, feedOverride               |
// | spindle         | 50..200    | 100           | spindleOverrideValue, spindleOverride         |
// | rapid           | 25..100    | 100           | rapidOverrideValue, rapidOverride             |
// | THC rate        | 1..200     | 50, then $357 | thcRateValue, thcRateOverride                 |
// | THC min feed    | 0..200     | 0, then $362  | thcMinFeedRateValue, thcMinFeedRateOverride   |
// | THC min height  | -300..300  | -10, then $364| thcMinHeightValue, thcMinHeightOverride       |
// | THC max height  | -300..300  | 100, then $365| thcMaxHeightValue, thcMaxHeightOverride       |
//
// The settings are read once; the panels write the operator's changes back.
// The torch height defaults follow the controller configuration on every
// change of it, which writes the reset byte of each disabled torch height
// value again (on a board with torch height control). A configuration that
// lacks one of those keys leaves that default as it was.
class Overriding : public IOverriding, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit Overriding(QObject *parent = nullptr);
    ~Overriding() override;

    AOverridingValue *feed() const override;
    AOverridingValue *rapid() const override;
    AOverridingValue *spindle() const override;
    AOverridingValue *thcRate() const override;
    AOverridingValue *thcMinFeedRate() const override;
    AOverridingValue *thcMinHeight() const override;
    AOverridingValue *thcMaxHeight() const override;

protected:
    void onInitDone() override;

private:
    void updateThcDefaults();

    OverrideValue *m_feed = nullptr;
    OverrideValue *m_rapid = nullptr;
    OverrideValue *m_spindle = nullptr;
    OverrideValue *m_thcRate = nullptr;
    OverrideValue *m_thcMinFeedRate = nullptr;
    OverrideValue *m_thcMinHeight = nullptr;
    OverrideValue *m_thcMaxHeight = nullptr;
};
