#pragma once

#include <QDialog>

namespace Ui {
class frmBluetoothInfo;
}
namespace controller {
class BluetoothState;
}

// What the board's Bluetooth module answered to "$BT": whether it is on,
// its device name, its pin code and its error code. Before any answer it
// shows "Off", an empty name and pin and 0, and it changes in place when the
// answer comes (the state panel sends "$BT" right before opening it) and on
// every later change of the state. Texts from the board are shown as they
// came, never as markup. The icon button only shows the module: it takes no
// input.
class frmBluetoothInfo : public QDialog
{
    Q_OBJECT
public:
    frmBluetoothInfo(controller::BluetoothState *state, QWidget *parent = nullptr);
    ~frmBluetoothInfo() override;

    void setInfo(controller::BluetoothState *state);
    Ui::frmBluetoothInfo *form() const { return ui; }

private:
    Ui::frmBluetoothInfo *ui;
};
