#pragma once

#include <QString>

namespace remote_control {

class DeviceActions;

// What every input device has: the name the operator chooses it by (the
// device setting stores it) and its table of actions, which the wiring
// connects to the machine. Shared by the pendant and the gamepads.
class BaseDevice
{
public:
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    DeviceActions *actions() const { return m_actions; }
    void setActions(DeviceActions *actions) { m_actions = actions; }

private:
    QString m_name;
    DeviceActions *m_actions = nullptr;
};

} // namespace remote_control
