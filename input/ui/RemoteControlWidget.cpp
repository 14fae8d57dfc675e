/*
 * Lets the operator choose a pendant and hands the choice to the remote control on apply(). The
 * combo box is rebuilt from m_remote whenever devicesUpdated arrives, and the picture follows the
 * selected entry. Without a MainProvider m_remote is null, and the list holds just "No".
 */
#include "input/ui/RemoteControlWidget.h"

#include "ui_RemoteControlWidget.h"

#include "core/MainProvider.h"
#include "input/InputResources.h"
#include "input/remote_control/RemoteControl.h"

RemoteControlWidget::RemoteControlWidget(QWidget *parent)
    : QWidget(parent)
    , ui(nullptr)
    , m_remote(MainProvider::instance() ? appRemoteControl() : nullptr)
{
    initInputResources();
    ui = new Ui::RemoteControlWidget;
    ui->setupUi(this);
    if (m_remote)
        connect(m_remote, &remote_control::RemoteControl::devicesUpdated, this, &RemoteControlWidget::fillDevices);
    fillDevices();
}

RemoteControlWidget::~RemoteControlWidget()
{
    delete ui;
}

void RemoteControlWidget::fillDevices()
{
    ui->cbDevice->clear();
    // Stays at index 0 and carries no data; the index lookups below rely on that.
    ui->cbDevice->addItem(tr("No"));
    if (m_remote) {
        for (const QString &name : m_remote->devices())
            ui->cbDevice->addItem(name, name);
        // The stored pendant stays a choice while it is unplugged: OK or
        // Apply then keep it, and it is opened when it is plugged in again.
        const QString stored = m_remote->currentDevice();
        // A stored name that is neither connected nor among the known devices gets no entry, so
        // "No" is selected.
        if (!stored.isEmpty() && ui->cbDevice->findData(stored) < 0 && m_remote->knownDevices().contains(stored))
            ui->cbDevice->addItem(tr("%1 (not connected)").arg(stored), stored);
    }
    // The selection comes from the remote's current device, so a refill drops a choice not yet
    // applied.
    ui->cbDevice->setCurrentIndex(savedDeviceIndex());
}

int RemoteControlWidget::savedDeviceIndex() const
{
    const QString stored = m_remote ? m_remote->currentDevice() : QString();
    if (stored.isEmpty())
        return 0;
    // Searches the data, not the visible text, so a "(not connected)" entry is found by its bare
    // name. With two devices listed and the second stored, the result is 2.
    const int index = ui->cbDevice->findData(stored, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return index < 0 ? 0 : index;
}

QString RemoteControlWidget::selectedDeviceName() const
{
    // Covers index -1 of an empty list as well as "No".
    return ui->cbDevice->currentIndex() <= 0 ? QString() : ui->cbDevice->currentData().toString();
}

void RemoteControlWidget::on_refreshButton_clicked()
{
    if (m_remote)
        m_remote->updateDevices();
}

void RemoteControlWidget::on_cbDevice_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    showDevicePicture();
}

void RemoteControlWidget::showDevicePicture()
{
    // The empty style sheet removes the picture left by an earlier selection.
    ui->devImage->setStyleSheet(selectedDeviceName() == QLatin1String("XHC WHB04B")
                                    ? QStringLiteral("image: url(:/images/whb04b.png)")
                                    : QString());
}

void RemoteControlWidget::apply()
{
    // For "No" the name passed is empty.
    if (m_remote)
        m_remote->setDevice(selectedDeviceName());
}
