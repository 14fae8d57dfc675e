/*
 * Fills four labels from the Bluetooth state, once when built and again on each change it signals,
 * so a dialog opened early catches up by itself.
 */
#include "ui/frmBluetoothInfo.h"

#include "ui_frmBluetoothInfo.h"

#include "controller/BluetoothInfo.h"
#include "controller/BluetoothState.h"

frmBluetoothInfo::frmBluetoothInfo(controller::BluetoothState *state, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::frmBluetoothInfo)
    , m_state(state)
{
    ui->setupUi(this);
    if (state)
        connect(state, &controller::BluetoothState::changed, this, &frmBluetoothInfo::updateInfo);
    updateInfo();
}

frmBluetoothInfo::~frmBluetoothInfo()
{
    delete ui;
}

void frmBluetoothInfo::updateInfo()
{
    // m_state reads null once the state object is destroyed, and an info without lines counts as
    // no answer; both cases put the dash in the four labels.
    const controller::BluetoothInfo *info = m_state ? m_state->info() : nullptr;
    const bool answered = info && !info->lines().isEmpty();
    const QString none = QStringLiteral("-");
    ui->lblModule->setText(answered ? (info->isOn() ? tr("on") : tr("off")) : none);
    ui->lblName->setText(answered ? info->name() : none);
    ui->lblPin->setText(answered ? info->pin() : none);
    ui->lblError->setText(answered ? QString::number(info->errorCode()) : none);
}
