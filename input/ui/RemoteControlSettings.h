#pragma once

#include <QMainWindow>

namespace Ui {
class RemoteControlSettings;
}

// The window of the external input devices: the "Remotes" tab (the USB
// pendant) and the "Gamepads" tab. OK and Apply apply both tabs, OK and
// Cancel close; closing, by any means, closes the gamepad page, which binds
// the current pad again, also when that tab was never shown. Each opening
// is a new window, deleted when it is closed; its geometry is kept under
// "RemoteControlSettings".
class RemoteControlSettings : public QMainWindow
{
    Q_OBJECT
public:
    explicit RemoteControlSettings(QWidget *parent = nullptr);
    ~RemoteControlSettings() override;

    Ui::RemoteControlSettings *form() const { return ui; }

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_applyButton_clicked();

private:
    Ui::RemoteControlSettings *ui;
};
