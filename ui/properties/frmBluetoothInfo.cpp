/*
 * Shows the state of the Bluetooth module as one HTML text in a label. The constructor fills it
 * once and then again at each changed signal of the state; setInfo builds the whole text anew each
 * time, so it can be called at any moment, also with null.
 */
#include "ui/properties/frmBluetoothInfo.h"

#include "ui_frmBluetoothInfo.h"

#include "controller/BluetoothInfo.h"
#include "controller/BluetoothState.h"
#include "widgets/ThemeManager.h"
#include "widgets/UserInteractionBlocker.h"

frmBluetoothInfo::frmBluetoothInfo(controller::BluetoothState *state, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmBluetoothInfo)
{
    ui->setupUi(this);
    ui->bluetoothButton->installEventFilter(new UserInteractionBlocker(this));
    if (ThemeManager *theme = ThemeManager::instance())
        theme->setWidgetClass(ui->bluetoothButton, QStringLiteral("btn"));
    // The connection ends with the state or the dialog, whichever goes first, so the captured
    // pointer is valid whenever the lambda runs.
    if (state)
        connect(state, &controller::BluetoothState::changed, this, [this, state]() { setInfo(state); });
    setInfo(state);
}

frmBluetoothInfo::~frmBluetoothInfo()
{
    delete ui;
}

void frmBluetoothInfo::setInfo(controller::BluetoothState *state)
{
    const controller::BluetoothInfo *info = state ? state->info() : nullptr;
    const bool on = info && info->isOn();
    // Name and pin are escaped below because the label's text is HTML: an angle bracket in a name
    // would otherwise start a tag.
    const QString name = info ? info->name() : QString();
    const QString pin = info ? info->pin() : QString();
    const int error = info ? info->errorCode() : 0;
    // One substitution: a "%1" in a name from the board stays as it came.
    ui->btInfoLabel->setText(QStringLiteral("<html><head/><body><p>%1: %2<br/>%3: %4<br/>%5: %6<br/>%7: %8</p></body></html>")
                                 .arg(tr("Bluetooth configured"), on ? tr("On") : tr("Off"), tr("Device name"),
                                      name.toHtmlEscaped(), tr("Pin code"), pin.toHtmlEscaped(), tr("Error code"),
                                      QString::number(error)));
}
