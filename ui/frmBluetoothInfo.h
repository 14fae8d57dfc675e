#pragma once

#include <QDialog>
#include <QPointer>

namespace Ui {
class frmBluetoothInfo;
}
namespace controller {
class BluetoothState;
}

// What the board's Bluetooth module answered to "$BT": whether it is on,
// its name, its PIN and its error code, kept up to date while the dialog is
// open (the answer usually arrives after the dialog opened). Before any
// answer the fields read "-".
//
// The least the state panel needs of the controller dialogs, which are not
// built yet: it shows the answer and nothing more.
class frmBluetoothInfo : public QDialog
{
    Q_OBJECT
public:
    frmBluetoothInfo(controller::BluetoothState *state, QWidget *parent = nullptr);
    ~frmBluetoothInfo() override;

    Ui::frmBluetoothInfo *form() const { return ui; }

private:
    void updateInfo();

    Ui::frmBluetoothInfo *ui;
    QPointer<controller::BluetoothState> m_state;
};
