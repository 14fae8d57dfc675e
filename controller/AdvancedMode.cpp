/*
 * Combines the connected board's model with the user's setting into one on/off state. A change of
 * either source leads to update(), which works the state out afresh and announces it only when it
 * differs from the stored one.
 */
#include "controller/AdvancedMode.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncInfo.h"
#include "settings/MainSettings.h"

namespace {
controller::CncInfo *currentCncInfo()
{
    // The provider is tested first, so the accessor is not called while there is none; callers
    // must handle null.
    return MainProvider::instance() ? appCncInfo() : nullptr;
}

MainSettings *currentSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}
} // namespace

AdvancedMode::AdvancedMode(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("AdvancedMode"));
    if (MainSettings *settings = currentSettings())
        connect(settings->advancedMode.events(), &AttrEvents::changed, this, &AdvancedMode::update);
    if (controller::CncInfo *info = currentCncInfo())
        connect(info, &controller::CncInfo::stateChanged, this, &AdvancedMode::update);
    update();
}

AdvancedMode *AdvancedMode::instance()
{
    return MainProvider::instance() ? appAdvancedMode() : nullptr;
}

bool AdvancedMode::isDeviceSupported()
{
    const controller::CncInfo *info = currentCncInfo();
    if (!info)
        return false;
    const int id = info->deviceId();
    return id == controller::CncInfoState::SERA_4E || id == controller::CncInfoState::SERA_6E;
}

void AdvancedMode::update()
{
    bool enabled = false;
    if (isDeviceSupported()) {
        MainSettings *settings = currentSettings();
        enabled = settings && settings->advancedMode.value();
    }
    if (enabled == m_enabled)
        return;
    // Stored before the signal, so a slot that calls isEnabled() already reads the new state.
    m_enabled = enabled;
    emit enabledChanged(m_enabled);
}
