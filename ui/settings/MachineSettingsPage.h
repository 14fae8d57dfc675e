#pragma once

#include "core/machine/MachineDescriptor.h"
#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

class MainSettings;

namespace Ui {
class MachineSettingsPage;
}

namespace settings_adapter {
// The status poll period, units, spindle and laser limits, machine type and
// machine function. The shown axes are stored by MachineSettingsPage::save.
class MachineSettingsPage : public SettingsAdapter<Ui::MachineSettingsPage>
{
public:
    using SettingsAdapter<Ui::MachineSettingsPage>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::MachineSettingsPage *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The machine page of the settings dialog, with the gantry and lathe
// sub-pages below its own rows (the one of the chosen type shown). While
// the dialog is open the page reacts at once but writes nothing; save()
// and the binders store it when the dialog is accepted.
//
// The axis boxes are not bound: they show the stored mask of the selected
// machine type (gantryShowAxis or latheShowAxis) and save() writes them to
// the mask of that type only.
class MachineSettingsPage : public QWidget, public settings_adapter::MachineSettingsPage
{
    Q_OBJECT
public:
    explicit MachineSettingsPage(QWidget *parent = nullptr);
    ~MachineSettingsPage() override;

    Ui::MachineSettingsPage *form() const { return ui; }

    QList<SettingsAdapterBase *> getChildAdapters() override;

    void setAdvancedMode(bool advanced);
    // Stores the machine type and the shown axes of that type; emits
    // axesVisibleChanged with the mask. Runs before the binders save.
    void save();
    // Bits 0 to 5: X, Y, Z, A, B, C ticked.
    int shownAxesMask() const;

signals:
    void axesVisibleChanged(int mask);
    void machineTypeFunctionChanged(machine::MachineType type);

private slots:
    void on_cboMachineType_currentIndexChanged(int index);
    void on_cboMachineFunction_currentIndexChanged(int index);
    void setAxesVisibleSettings(machine::MachineType machine);
    void on_chb_rpmLimits_stateChanged(int state);
    void on_chb_laserLimits_stateChanged(int state);

private:
    void updateMachineFunctionRow(bool gantry);

    Ui::MachineSettingsPage *ui;
};
