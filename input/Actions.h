#pragma once

#include <QObject>

namespace hotkey {

// The registry of hot-key groups and actions, with the keyboard-control
// switch that turns all hot keys on and off.
// Placeholder until its subsystem is built: only the switch exists (on when
// made, as the registry starts); the main view applies the operator's
// "keyboardControl" setting to it and shows its state. The actions, their
// hot keys and their holders come with the input devices.
class Actions : public QObject
{
    Q_OBJECT
public:
    explicit Actions(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("Actions")); }

    bool isEnabled() const { return m_enabled; }
    // Emits enabledChanged only when the switch changes.
    void setEnabled(bool enabled)
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        emit enabledChanged();
    }

signals:
    void enabledChanged();

private:
    bool m_enabled = true;
};

} // namespace hotkey
