/*
 * Runs the machine page, where the chosen type decides which sub-page is shown and which stored
 * mask fills the axis boxes. A change of type or function emits machineTypeFunctionChanged, which
 * has setAxesVisibleSettings reload the boxes and pass the mask on through axesVisibleChanged to
 * the gantry sub-page. The widgets in getBinders are loaded and stored by the adapter, while the
 * axis boxes travel through setAxesVisibleSettings and save, which do nothing when no MainProvider
 * exists.
 */
#include "ui/settings/MachineSettingsPage.h"

#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "settings/MainSettings.h"
#include "ui_MachineSettingsPage.h"
#include "widgets/UserInteractionBlocker.h"

#include <QCheckBox>

QList<ui_binders::UIBinder *> settings_adapter::MachineSettingsPage::getBinders(Ui::MachineSettingsPage *form,
                                                                                MainSettings *settings)
{
    using namespace ui_binders;
    return {value(form->txtQueryStateTime, &settings->queryStateTime),
            currentIndex(form->cboUnits, &settings->units),
            checked(form->chb_rpmLimits, &settings->setSpindleRpmLimits),
            value(form->sb_rpmMin, &settings->spindleSpeedMin),
            value(form->sb_rpmMax, &settings->spindleSpeedMax),
            checked(form->chb_laserLimits, &settings->setLaserPowerLimits),
            value(form->sb_laserMin, &settings->laserPowerMin),
            value(form->sb_laserMax, &settings->laserPowerMax),
            new CurrentIndex<machine::MachineType>(form->cboMachineType, &settings->machineType),
            currentIndex(form->cboMachineFunction, &settings->machineFunction)};
}

MachineSettingsPage::MachineSettingsPage(QWidget *parent)
    : QWidget(parent), settings_adapter::MachineSettingsPage([this]() { return ui; }), ui(new Ui::MachineSettingsPage)
{
    ui->setupUi(this);
    // The index of an item is cast straight to machine::MachineType, so the items must keep the
    // order of that enum. setupUi has already connected the on_ slots by name, so filling an empty
    // list runs the type slot at once; its signal has no receiver until the connections below are
    // made.
    ui->cboMachineType->addItem(tr("Gantry"));
    ui->cboMachineType->addItem(tr("Lathe"));
    ui->cboMachineFunction->addItem(tr("Milling"));
    ui->cboMachineFunction->addItem(tr("Plasma"));
    ui->cboMachineType->adjustSize();
    connect(this, &MachineSettingsPage::machineTypeFunctionChanged, this, &MachineSettingsPage::setAxesVisibleSettings);
    connect(this, &MachineSettingsPage::axesVisibleChanged, ui->wgtGantryMachine, &GantryMachineSettings::setAxesVisible);
    // Each box reports the whole mask and not its own bit, so loading a mask that changes three
    // boxes emits three times on the way. Only boxes inside w_axis are followed.
    for (QCheckBox *box : ui->w_axis->findChildren<QCheckBox *>())
        connect(box, &QCheckBox::stateChanged, this, [this]() { emit axesVisibleChanged(shownAxesMask()); });
    blockWheelOnInputs(this);
    // The slots that show these rows run only when a box changes. A limit stored as off leaves its
    // box as it was and sends no signal, so the rows have to start hidden.
    ui->w_rpmLimits->setVisible(false);
    ui->w_laserLimits->setVisible(false);
}

MachineSettingsPage::~MachineSettingsPage()
{
    delete ui;
}

QList<SettingsAdapterBase *> MachineSettingsPage::getChildAdapters()
{
    if (!ui)
        return {};
    // A sub-page is both a widget and an adapter; the casts pick its adapter side for the list.
    return {static_cast<settings_adapter::GantrySettingsPage *>(ui->wgtGantryMachine),
            static_cast<settings_adapter::LatheSettingsPage *>(ui->wgtLatheMachine)};
}

void MachineSettingsPage::setAdvancedMode(bool advanced)
{
    ui->wgtGantryMachine->setAdvancedMode(advanced);
    // Fills the boxes from the stored mask of the selected type again, replacing ticks that have
    // not been saved.
    setAxesVisibleSettings(machine::MachineType(ui->cboMachineType->currentIndex()));
}

int MachineSettingsPage::shownAxesMask() const
{
    const QCheckBox *boxes[] = {ui->chb_axesX, ui->chb_axesY, ui->chb_axesZ, ui->chb_axesA, ui->chb_axesB, ui->chb_axesC};
    int mask = 0;
    for (int i = 0; i < 6; ++i) {
        // The position in the array is the bit number, so the order X to C must match
        // setAxesVisibleSettings. X, Y and A ticked give 1 + 2 + 8 = 11.
        if (boxes[i]->checkState() != Qt::Unchecked)
            mask |= 1 << i;
    }
    return mask;
}

void MachineSettingsPage::save()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    if (!settings)
        return;
    const int type = ui->cboMachineType->currentIndex();
    // With nothing selected the index is -1, and the stored type is kept.
    if (type >= 0)
        settings->machineType.setValue(machine::MachineType(type));
    const int mask = shownAxesMask();
    if (type == machine::Gantry)
        settings->gantryShowAxis.setValue(mask);
    else
        settings->latheShowAxis.setValue(mask);
    emit axesVisibleChanged(mask);
}

void MachineSettingsPage::updateMachineFunctionRow(bool gantry)
{
    bool visible = false;
    // A lathe leaves the row hidden. For a gantry the provider, the controller or its info may
    // each be missing, and the row is then shown; only an initialized board without plasma hides
    // it. Hiding leaves the selection alone, so the binder still stores it.
    if (gantry) {
        MainProvider *provider = MainProvider::instance();
        controller::Controller *controller = provider ? provider->controller() : nullptr;
        const controller::CncInfo *info = controller ? controller->cncInfo() : nullptr;
        // Before a board is identified the choice is offered.
        visible = !info || !info->isInitialized() || info->hasPlasma();
    }
    ui->cboMachineFunction->setVisible(visible);
    ui->lblMachineFunction->setVisible(visible);
}

void MachineSettingsPage::on_cboMachineType_currentIndexChanged(int index)
{
    if (index == machine::Gantry) {
        ui->wgtGantryMachine->setVisible(true);
        ui->wgtLatheMachine->setVisible(false);
        updateMachineFunctionRow(true);
    } else if (index == machine::Lathe) {
        ui->wgtGantryMachine->setVisible(false);
        ui->wgtLatheMachine->setVisible(true);
        updateMachineFunctionRow(false);
    }
    emit machineTypeFunctionChanged(machine::MachineType(index));
}

void MachineSettingsPage::on_cboMachineFunction_currentIndexChanged(int)
{
    // The signal carries the machine type even when the function changed, so a receiver that needs
    // the function must read it from the list.
    emit machineTypeFunctionChanged(machine::MachineType(ui->cboMachineType->currentIndex()));
}

void MachineSettingsPage::setAxesVisibleSettings(machine::MachineType machine)
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    if (!settings)
        return;
    const int mask = machine == machine::Gantry ? settings->gantryShowAxis.value() : settings->latheShowAxis.value();
    QCheckBox *boxes[] = {ui->chb_axesX, ui->chb_axesY, ui->chb_axesZ, ui->chb_axesA, ui->chb_axesB, ui->chb_axesC};
    // A stored mask of 5 ticks X and Z and clears the other four.
    for (int i = 0; i < 6; ++i)
        boxes[i]->setChecked((mask & (1 << i)) != 0);
    // Boxes that already match the mask emit nothing, so the mask is sent once more here to be
    // sure that listeners get it. It also ends any series of partial masks from the loop.
    emit axesVisibleChanged(mask);
}

void MachineSettingsPage::on_chb_rpmLimits_stateChanged(int state)
{
    ui->w_rpmLimits->setVisible(state == Qt::Checked);
}

void MachineSettingsPage::on_chb_laserLimits_stateChanged(int state)
{
    ui->w_laserLimits->setVisible(state == Qt::Checked);
}
