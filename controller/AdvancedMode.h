#pragma once

#include <QObject>

// The switch of the advanced features: on exactly when the connected board is
// a model that has them (SERA-4E or SERA-6E) and the setting advancedMode is on.
// Lives here, beside the board information it reads, so that every part from
// the program model upwards can ask it.
class AdvancedMode : public QObject
{
    Q_OBJECT
public:
    // Follows the setting and the board information from now on, and
    // evaluates once (emitting only when the result is on).
    explicit AdvancedMode(QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }

    // The running application's switch; null when there is none.
    static AdvancedMode *instance();
    // Whether the board known now is a model with the advanced features.
    static bool isDeviceSupported();

signals:
    void enabledChanged(bool enabled);

private:
    void update();

    bool m_enabled = false;
};
