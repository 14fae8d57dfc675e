#pragma once

#include <QPointer>
#include <QWidget>

#include "input/Gamepad.h"


namespace Ui {
class GamepadWidget;
}

// The "Gamepads" page: the pad chosen from the connected ones ("No" for
// none), its bindings in a table and its picture, on which pressed buttons
// light up. From the page's first showing until it closes, the bindings of
// every pad are held off (trying a button only lights it), whatever would
// bind them meanwhile; closing the page lets go. Choosing a pad makes it
// current at once and shows its stored profile; Apply stores the choice
// ("gamepadDevice") and the bindings as profile 1, Cancel reloads the
// stored bindings; a page that was never shown applies nothing. The stored
// pad, when none of its name is connected, is listed as not connected and
// chosen, so that OK keeps it. The list follows the gamepad manager: when
// it rebuilds its list (a pad plugged in, the refresh button) the page
// lists the pads anew, so that it never holds a pad that is gone, and
// chooses the current or stored one again.
class GamepadWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GamepadWidget(QWidget *parent = nullptr);
    ~GamepadWidget() override;

    Ui::GamepadWidget *form() const { return ui; }
    Gamepad *gamepad() const { return m_gamepad; }
    void apply();
    void cancel();
    void fillDevices();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_refreshButton_clicked();
    void on_cbDevice_currentIndexChanged(int index);

private:
    void setGamepad(Gamepad *gamepad);
    void showPicture();
    void attachTable();
    void selectCurrentDevice();
    void restoreSplitter();
    void saveSplitter();

    // The name a device entry stands for ("No", a pad's, the stored one).
    static constexpr int deviceNameRole = Qt::UserRole + 1;

    Ui::GamepadWidget *ui;
    QPointer<Gamepad> m_gamepad;
    bool m_tableAttached = false;
    // The page has been shown: only then is its device choice the operator's.
    bool m_shown = false;
};
