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
    ui->cbDevice->addItem(tr("No"));
    if (m_remote) {
        for (const QString &name : m_remote->devices())
            ui->cbDevice->addItem(name);
    }
    ui->cbDevice->setCurrentIndex(savedDeviceIndex());
}

int RemoteControlWidget::savedDeviceIndex() const
{
    const QString stored = m_remote ? m_remote->currentDevice() : QString();
    for (int i = 0; i < ui->cbDevice->count(); ++i) {
        if (!stored.isEmpty() && ui->cbDevice->itemText(i) == stored)
            return i;
    }
    return 0;
}

QString RemoteControlWidget::selectedDeviceName() const
{
    return ui->cbDevice->currentIndex() <= 0 ? QString() : ui->cbDevice->currentText();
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
    ui->devImage->setStyleSheet(selectedDeviceName() == QLatin1String("XHC WHB04B")
                                    ? QStringLiteral("image: url(:/images/whb04b.png)")
                                    : QString());
}

void RemoteControlWidget::apply()
{
    if (m_remote)
        m_remote->setDevice(selectedDeviceName());
}
