#include "ui/settings/ColorsSettingsPage.h"

#include "ui_ColorsSettingsPage.h"
#include "widgets/ColorPicker.h"

ColorsSettingsPage::ColorsSettingsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ColorsSettingsPage)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("pageColors"));
}

ColorsSettingsPage::~ColorsSettingsPage()
{
    delete ui;
}

QList<ColorPicker *> ColorsSettingsPage::pickers() const
{
    return findChildren<ColorPicker *>();
}

void ColorsSettingsPage::setBladeShown(bool shown)
{
    ui->lbl_tabBladeColor->setVisible(shown);
    ui->clpTanBladeColor->setVisible(shown);
}

void ColorsSettingsPage::setPlasmaShown(bool shown)
{
    for (QWidget *widget : {static_cast<QWidget *>(ui->lbl_PlasmaColor), static_cast<QWidget *>(ui->clpPlasmaTorchOffColor),
                            static_cast<QWidget *>(ui->lbl_torchColor), static_cast<QWidget *>(ui->clpPlasmaTorchOnColor)})
        widget->setVisible(shown);
}
