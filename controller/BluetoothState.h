#pragma once

#include <QObject>

namespace controller {

class BluetoothInfo;
class CncDataProvider;

// The Bluetooth module as the program knows it: declared by the
// configuration (UART_DEVICE_TYPE, $453), reported active by the controller
// (bit 8 of the status report's system flags), and its own "$BT" answer.
class BluetoothState : public QObject
{
    Q_OBJECT
public:
    BluetoothState(CncDataProvider *provider, QObject *parent = nullptr);

    bool isModuleConfigured() const { return m_moduleConfigured; }
    bool isActive() const { return m_active; }
    BluetoothInfo *info() const { return m_info; }
    // Takes a new "$BT" answer; changed() only when it differs.
    void setInfo(const BluetoothInfo &info);

    void setModuleConfigured(bool configured);
    void setActive(bool active);

signals:
    void changed();

private:
    bool m_moduleConfigured = false;
    bool m_active = false;
    BluetoothInfo *m_info;
};

} // namespace controller
