/*
 * Builds the override values from the stored settings, ties each to the status signal that reports
 * it, and hands them out through plain getters. After that, control runs without this class: a
 * status signal reaches the value's onCncValueChanged, which carries on its walk. Configuration
 * changes take a second path, through updateThcDefaults, and touch only the torch height values.
 * The getters return null until onInitDone has run.
 */
#include "machine/Overriding.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "machine/OverrideValue.h"
#include "settings/MainSettings.h"

namespace {

using Keys = controller::config::ConfigKeys;

} // namespace

Overriding::Overriding(QObject *parent)
    : IOverriding(parent)
{
}

Overriding::~Overriding()
{
    // The values are not QObject children, so nothing else frees them. Deleting is harmless when
    // onInitDone never ran, as the pointers are then still null.
    for (OverrideValue *value :
         {m_feed, m_rapid, m_spindle, m_thcRate, m_thcMinFeedRate, m_thcMinHeight, m_thcMaxHeight})
        delete value;
}

AOverridingValue *Overriding::feed() const { return m_feed; }
AOverridingValue *Overriding::rapid() const { return m_rapid; }
AOverridingValue *Overriding::spindle() const { return m_spindle; }
AOverridingValue *Overriding::thcRate() const { return m_thcRate; }
AOverridingValue *Overriding::thcMinFeedRate() const { return m_thcMinFeedRate; }
AOverridingValue *Overriding::thcMinHeight() const { return m_thcMinHeight; }
AOverridingValue *Overriding::thcMaxHeight() const { return m_thcMaxHeight; }

void Overriding::onInitDone()
{
    MainSettings *s = appMainSettings();
    controller::CncStatus *status = appCncStatus();
    // Passes the value through, so creating, connecting and storing it is one expression. Without
    // a status object the value still exists but hears of no reports.
    auto create = [this, status](OverrideValue *value, void (controller::CncStatus::*changed)()) {
        if (status)
            connect(status, changed, this, [value]() { value->onCncValueChanged(); });
        return value;
    };
    using S = controller::CncStatus;
    // The arguments after the owner are value, switch, minimum, maximum and default. A swapped int
    // and bool would still compile.
    m_feed = create(new FeedOverrde(this, s->feedOverrideValue.value(), s->feedOverride.value(), 10, 200, 100),
                    &S::feedOverrideChanged);
    m_spindle = create(
        new SpindleOverrde(this, s->spindleOverrideValue.value(), s->spindleOverride.value(), 50, 200, 100),
        &S::spindleOverrideChanged);
    m_rapid = create(new RapidOverrde(this, s->rapidOverrideValue.value(), s->rapidOverride.value(), 25, 100, 100),
                     &S::rapidOverrideChanged);
    m_thcRate = create(new ThcRate(this, s->thcRateValue.value(), s->thcRateOverride.value(), 1, 200, 50),
                       &S::thcRateChanged);
    m_thcMinFeedRate = create(
        new ThcMinFeedRate(this, s->thcMinFeedRateValue.value(), s->thcMinFeedRateOverride.value(), 0, 200, 0),
        &S::thcMinFeedRateChanged);
    // The heights are stored as decimals; the controller steps whole units.
    m_thcMinHeight = create(new ThcMinHeight(this, int(s->thcMinHeightValue.value()), s->thcMinHeightOverride.value(),
                                             -300, 300, -10),
                            &S::thcMinHeightChanged);
    // The cast cuts toward zero: 12.7 becomes 12 and -10.6 becomes -10.
    m_thcMaxHeight = create(new ThcMaxHeight(this, int(s->thcMaxHeightValue.value()), s->thcMaxHeightOverride.value(),
                                             -300, 300, 100),
                            &S::thcMaxHeightChanged);
    // Connected last because updateThcDefaults uses the torch height pointers without a null test.
    // The defaults given above hold until the first change signal.
    if (controller::config::Config *config = appConfig())
        connect(config, &controller::config::Config::changed, this, &Overriding::updateThcDefaults);
}

void Overriding::updateThcDefaults()
{
    const controller::config::Config *config = appConfig();
    if (!config)
        return;
    const QPair<int, OverrideValue *> defaults[] = {
        {Keys::THC_RATE, m_thcRate},
        {Keys::THC_OFF_MIN_RATE, m_thcMinFeedRate},
        {Keys::THC_OFF_MIN_HEIGHT, m_thcMinHeight},
        {Keys::THC_OFF_MAX_HEIGHT, m_thcMaxHeight},
    };
    for (const auto &entry : defaults) {
        // A board without torch height control may not have the key at all.
        if (config->contains(entry.first))
            entry.second->setDefaultValue(config->intValue(entry.first));
    }
}
