/*
 * Builds the tool-model page and lets its host hide the blade and plasma parts, while a mill type
 * change switches the cone angle on or off.
 */
#include "ui/settings/ToolModelsSettingsPage.h"

#include "ui_ToolModelsSettingsPage.h"
#include "widgets/UserInteractionBlocker.h"

namespace {
// Position in cb_MillType, so reordering that list needs a change here.
const int conicMill = 1;
}

ToolModelsSettingsPage::ToolModelsSettingsPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ToolModelsSettingsPage)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("pageTool"));
    blockWheelOnInputs(this);
}

ToolModelsSettingsPage::~ToolModelsSettingsPage()
{
    delete ui;
}

void ToolModelsSettingsPage::setBladeShown(bool shown)
{
    ui->w_tanBlade->setVisible(shown);
}

void ToolModelsSettingsPage::setPlasmaShown(bool shown)
{
    ui->w_plasma->setVisible(shown);
    ui->sb_plasmaSize->setVisible(shown);
}

// An index of -1, an empty selection, disables the angle too.
void ToolModelsSettingsPage::on_cb_MillType_currentIndexChanged(int index)
{
    // A flat mill has no cone angle.
    ui->lblToolAngle->setEnabled(index == conicMill);
    ui->txtToolAngle->setEnabled(index == conicMill);
}
