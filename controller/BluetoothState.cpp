/*
 * Combines three sources into one state with a single changed() signal: the configuration, the
 * controller's status flags and the module's own answer. The constructor subscribes to the first
 * two and then reads their present values. Without a provider both flags stay false until a setter
 * is called.
 */
#include "controller/BluetoothState.h"

#include "controller/BluetoothInfo.h"
#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"

namespace controller {

namespace {
// UART_DEVICE_TYPE 1 means no module; anything else (also text that is no
// number) declares one.
bool configuredFrom(const config::Config &config)
{
    return config.intValue(config::ConfigKeys::UART_DEVICE_TYPE) != 1;
}
} // namespace

BluetoothState::BluetoothState(CncDataProvider *provider, QObject *parent)
    : QObject(parent)
    , m_info(new BluetoothInfo(this))
{
    connect(m_info, &BluetoothInfo::changed, this, &BluetoothState::changed);
    if (config::Config *cfg = provider ? provider->config() : nullptr) {
        // The signal carries only a difference, so the key is looked for first; a change to other
        // settings leaves the flag alone.
        connect(cfg, &config::Config::changed, this, [this](const config::Config::SPtr &difference) {
            if (difference && difference->contains(config::ConfigKeys::UART_DEVICE_TYPE))
                setModuleConfigured(configuredFrom(*difference));
        });
        if (cfg->contains(config::ConfigKeys::UART_DEVICE_TYPE))
            setModuleConfigured(configuredFrom(*cfg));
    }
    // The controller reports the module active with bit 8 of the Sys flags.
    if (CncStatus *status = provider ? provider->cncStatus() : nullptr) {
        // The lambda may hold the raw status pointer because status is also the sender: Qt drops
        // the connection when it is destroyed.
        connect(status, &CncStatus::sysFlagsChanged, this, [this, status]() { setActive(status->isBluetoothActive()); });
        setActive(status->isBluetoothActive());
    }
}

void BluetoothState::setInfo(const BluetoothInfo &info)
{
    // No emit here: a differing answer makes m_info emit its own changed(), which the constructor
    // forwards.
    m_info->assign(info);
}

void BluetoothState::setModuleConfigured(bool configured)
{
    if (m_moduleConfigured == configured)
        return;
    m_moduleConfigured = configured;
    emit changed();
}

void BluetoothState::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit changed();
}

} // namespace controller
