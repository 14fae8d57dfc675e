#pragma once

#include <QWidget>

namespace Ui {
class RemoteControlWidget;
}
namespace remote_control {
class RemoteControl;
}

// The "Remotes" page: the USB pendant to open, chosen from the known
// pendants plugged in ("No" for none), with its picture; the stored pendant
// is listed (as not connected) also while it is unplugged, so that OK keeps
// it. The list follows the pendant wiring's device list and shows the
// stored choice after each refill. Nothing is opened or closed before
// apply().
class RemoteControlWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RemoteControlWidget(QWidget *parent = nullptr);
    ~RemoteControlWidget() override;

    Ui::RemoteControlWidget *form() const { return ui; }
    void apply();
    void fillDevices();
    // The chosen name; empty for "No".
    QString selectedDeviceName() const;

private slots:
    void on_refreshButton_clicked();
    void on_cbDevice_currentIndexChanged(int index);

private:
    int savedDeviceIndex() const;
    void showDevicePicture();

    Ui::RemoteControlWidget *ui;
    remote_control::RemoteControl *m_remote;
};
