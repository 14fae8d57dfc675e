#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

namespace Ui {
class ThcPanel;
}

namespace settings_adapter {
// The check states and values of the four slider boxes: thcRateOverride,
// thcRateValue, thcMinFeedRateOverride, thcMinFeedRateValue,
// thcMinHeightOverride, thcMinHeightValue, thcMaxHeightOverride,
// thcMaxHeightValue.
class ThcPanel : public SettingsAdapter<Ui::ThcPanel>
{
public:
    using SettingsAdapter<Ui::ThcPanel>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::ThcPanel *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The torch height control of a plasma machine: a group "THC" with the
// on/off button (each click writes the controller's toggle byte 0xFC; the
// button's state follows the letter "E" of the status report's THC signals),
// the lamps of the up ("U"), down ("D") and THC-off ("F") signals, the
// height control speed and the arc voltage, and four slider boxes that
// override the controller's THC rate, minimum feed rate and minimum and
// maximum heights (their bounds follow the Z travel, $132).
//
// | PLASMA_MODE ($350) | panel | voltage | sliders | up/down lamps | THC-off lamp |
// | 0 Off              | no    | no      | no      | no            | no           |
// | 1 THC voltage      | yes   | yes     | yes     | no            | yes          |
// | 2 THC up-down      | yes   | no      | yes     | yes           | yes          |
// | 3 No THC           | no    | no      | no      | no            | yes          |
// The panel is shown only with the plasma tool mode ($32 = 4), and only a
// configuration change that carries $32 or $350 changes what it shows. A
// configuration without those keys hides it. The group looks "overrided"
// while any of the four overrides is on.
class ThcPanel : public QWidget, public settings_adapter::ThcPanel, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit ThcPanel(QWidget *parent = nullptr);
    ~ThcPanel() override;

    void updateVisibility();

public slots:
    void onOverridingToggled(bool);
    void setSignals();
    void on_btn_enable_clicked(bool checked);

protected:
    void onInitDone() override;

private:
    void setupSliders();
    void setIndicatorColors();

    Ui::ThcPanel *ui;
};
