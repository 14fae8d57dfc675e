#pragma once

#include "controller/Tool.h"
#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

namespace Ui {
class ToolPanel;
}

namespace settings_adapter {
// After every load: the ranges and the values of the two sliders, from
// "spindleSpeed" and "laserPower" within the limits of the settings (when
// their flags are on), else 0 to 24000 and 0 to 1000.
class ToolPanel : public SettingsAdapter<Ui::ToolPanel>
{
public:
    using SettingsAdapter<Ui::ToolPanel>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::ToolPanel *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The operator's panel of the working head: the group "Executive nodes"
// with the head selector and, by the controller's tool mode ($32):
// | 0 milling, 2 lathe | the spindle speed slider and the spindle on/off button |
// | 1 laser            | the laser power slider and the laser test button        |
// | 4 plasma           | the "Arc ok:" lamp and the plasma test button           |
// | 3 blade, 5 none    | nothing below the selector                              |
// The panel does not talk to the controller itself: speeds and switching go
// through the tool control of the command facade, whose state the sliders
// and buttons show (the value asked for, the value in force, whether the
// tool works); the mode chosen in the selector is written to $32 when the
// machine may take commands (else the selector goes back to the controller's
// mode). The ranges of the sliders are those of the active executive node,
// or the limits of the settings when those are on.
class ToolPanel : public QWidget, public MainProviderInheritable, public settings_adapter::ToolPanel
{
    Q_OBJECT
public:
    explicit ToolPanel(QWidget *parent = nullptr);
    ~ToolPanel() override;

    void updateMode();
    void updateRanges();
    void updateValue();
    void updateCurrentValue();
    void updateWorking();
    void updateAvailability();
    void updateThcIndicator();

    Ui::ToolPanel *form() const { return ui; }

protected:
    void onInitDone() override;

private slots:
    void on_gb_node_toggled(bool on);
    void on_cmdSpindle_clicked();
    void on_cmdLaser_clicked();
    void on_cmdPlasma_clicked();

private:
    // The tool mode of the controller; None when it has not reported one.
    controller::Tool::ToolType toolMode() const;
    void toggleTool();

    Ui::ToolPanel *ui;
};
