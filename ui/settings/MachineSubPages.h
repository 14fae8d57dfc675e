#pragma once

#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

class MainSettings;

namespace Ui {
class GantryMachineSettings;
class LatheMachineSettings;
} // namespace Ui

namespace settings_adapter {
// The linear axis A, the A, B and C axis types (by item data), the rotary
// axis A geometry and the manual tool change position.
class GantrySettingsPage : public SettingsAdapter<Ui::GantryMachineSettings>
{
public:
    using SettingsAdapter<Ui::GantryMachineSettings>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::GantryMachineSettings *form, MainSettings *settings) override;
};

// The spindle motor type, the rotary axis letter, the tailstock axis letter
// ("No" stands for none, stored as an empty text) and the cutter side.
class LatheSettingsPage : public SettingsAdapter<Ui::LatheMachineSettings>
{
public:
    using SettingsAdapter<Ui::LatheMachineSettings>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::LatheMachineSettings *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// What the extra axes of a gantry do, the rotary axis A geometry and where a
// manual tool change moves the machine. An axis type combo that cannot show
// its stored value selects nothing and keeps that value when saved.
class GantryMachineSettings : public QWidget, public settings_adapter::GantrySettingsPage
{
    Q_OBJECT
public:
    explicit GantryMachineSettings(QWidget *parent = nullptr);
    ~GantryMachineSettings() override;

    Ui::GantryMachineSettings *form() const { return ui; }

    // Fills the axis type combos; axis A can be a tangential blade only in
    // advanced mode. Called once per dialog, before the binders load.
    void setAdvancedMode(bool advanced);
    // Shows the axis A block when bit 3 of the shown-axes mask is set.
    void setAxesVisible(int mask);

private slots:
    void on_cboAxisAType_currentIndexChanged(int index);

private:
    Ui::GantryMachineSettings *ui;
    bool m_advancedMode = false;
};

// How a lathe's spindle is driven, its rotary axis, tailstock axis and cutter side.
class LatheMachineSettings : public QWidget, public settings_adapter::LatheSettingsPage
{
    Q_OBJECT
public:
    explicit LatheMachineSettings(QWidget *parent = nullptr);
    ~LatheMachineSettings() override;

    Ui::LatheMachineSettings *form() const { return ui; }

private:
    Ui::LatheMachineSettings *ui;
};
