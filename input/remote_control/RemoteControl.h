#pragma once

#include "core/Postable.h"
#include "input/remote_control/UsbBackend.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace remote_control {

class Usb;
class XhcWhb04bDevice;

// The USB pendant in the program: made once by the application, it builds
// the USB layer and the pendant on the first turn of the event loop,
// connects the pendant's actions to the machine (the command facade, the
// executor, the overrides, the tool, the user macros by index, and the jog
// controller, whose rate is the axis' maximum rate times the feed percent),
// feeds the pendant's display with the work position, and opens the
// pendant named by "remoteControlDevice" (closing it when the setting is
// emptied). The services are looked up at every action, so they follow the
// current main window and controller. A running wheel jog ends when the
// application loses the focus.
class RemoteControl : public QObject, public Postable
{
    Q_OBJECT
public:
    explicit RemoteControl(QObject *parent = nullptr, UsbBackend *backend = libUsbBackend());
    ~RemoteControl() override;

    // The stored device name, or empty.
    QString currentDevice() const;
    // The names of the known devices found in the last device list.
    QStringList devices() const;
    // The names of every device this program can drive, plugged in or not.
    QStringList knownDevices() const;
    // Lists the devices again; devicesUpdated follows.
    void updateDevices();
    // Stores the name when a known device has it, else the empty name.
    void setDevice(const QString &name);

    // Null until the deferred set-up ran.
    Usb *usb() const;
    XhcWhb04bDevice *pendant() const;

signals:
    void devicesUpdated();

private:
    class RemoteControlImpl;
    std::unique_ptr<RemoteControlImpl> d;
};

} // namespace remote_control
