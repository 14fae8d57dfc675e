#pragma once

// Game controllers the test plugs in and out, in place of Qt Gamepad's
// manager, for the gamepad manager. The Gamepad objects still make a
// QGamepad for each id; the test drives its change signals.

#include "input/GamepadManager.h"

#include <QMap>

namespace testsupport {

class FakeGamepadSource : public GamepadSource
{
    Q_OBJECT
public:
    using GamepadSource::GamepadSource;

    QList<int> connectedGamepads() const override { return m_pads.keys(); }
    QString gamepadName(int deviceId) const override { return m_pads.value(deviceId); }

    void plugIn(int deviceId, const QString &name)
    {
        m_pads.insert(deviceId, name);
        emit gamepadConnected(deviceId);
    }
    void unplug(int deviceId)
    {
        m_pads.remove(deviceId);
        emit gamepadDisconnected(deviceId);
    }

private:
    QMap<int, QString> m_pads;
};

} // namespace testsupport
