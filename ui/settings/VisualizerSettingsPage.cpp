/*
 * Builds the 3D view page and lets each radio button write the opposite state into its partner.
 */
#include "ui/settings/VisualizerSettingsPage.h"

#include "ui_VisualizerSettingsPage.h"
#include "widgets/UserInteractionBlocker.h"

#include <QIntValidator>

VisualizerSettingsPage::VisualizerSettingsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VisualizerSettingsPage)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("pageVisualizer"));
    // Any rate may be typed, not only the listed ones; it is stored as typed.
    ui->cboFps->setValidator(new QIntValidator(1, 999, this));
    ui->cboFps->setInputMethodHints(Qt::ImhDigitsOnly);
    blockWheelOnInputs(this);
}

VisualizerSettingsPage::~VisualizerSettingsPage()
{
    delete ui;
}

// The two slots call each other but stop by themselves, because toggled is emitted only on a real
// change: Vectors on turns Raster off, whose slot sets Vectors on again, which changes nothing.
void VisualizerSettingsPage::on_radDrawModeVectors_toggled(bool checked)
{
    ui->radDrawModeRaster->setChecked(!checked);
}

void VisualizerSettingsPage::on_radDrawModeRaster_toggled(bool checked)
{
    ui->radDrawModeVectors->setChecked(!checked);
}

void VisualizerSettingsPage::on_radGrayscaleS_toggled(bool checked)
{
    ui->radGrayscaleZ->setChecked(!checked);
}

void VisualizerSettingsPage::on_radGrayscaleZ_toggled(bool checked)
{
    ui->radGrayscaleS->setChecked(!checked);
}
