#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"

#include <QString>
#include <QWidget>

class AOverridingValue;
class SliderBox;
namespace Ui {
class OverridingPanel;
}

// Ties a slider box to an override value both ways, each side written only
// when the two differ: the value's target, its value in force (the slider's
// marker) and its on/off state go to the box, the box's value (250 ms after
// the slider rests) and its title check box go to the value. The box takes
// the value's present state at once. The context ends the connections.
void bindSliderBox(QObject *context, AOverridingValue *value, SliderBox *box);

namespace settings_adapter {
// The check states and values of the three slider boxes (feedOverride,
// feedOverrideValue, rapidOverride, rapidOverrideValue, spindleOverride,
// spindleOverrideValue) and the group's expanded state (feedPanel).
class OverridingPanel : public SettingsAdapter<Ui::OverridingPanel>
{
public:
    using SettingsAdapter<Ui::OverridingPanel>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::OverridingPanel *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The feed, rapid and spindle overrides: a collapsible group "Overriding"
// with one slider box each (its check box switches the override, its field
// and slider set the percentage, its marker shows the value in force). The
// rapid box has three positions, 25, 50 and 100 %.
//
// Collapsed, the title lists the values of the overrides that are on, as
// "Overriding (120/-/80)" (rebuilt at each fold). The group looks
// "overrided" while any override is on. The spindle box follows the tool
// mode ($32): "Spindle speed:" for a mill, "Laser power:" for a laser,
// hidden for the other kinds. While the pendant has control the boxes are
// locked. The main view shows the panel by "panelOverridingVisible".
class OverridingPanel : public QWidget, public settings_adapter::OverridingPanel, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit OverridingPanel(QWidget *parent = nullptr);
    ~OverridingPanel() override;

    void onMpgChanged();
    void updateVisibility();
    // The title of the spindle box for a tool type (controller::Tool::ToolType).
    static QString spindleTitle(int toolType);

public slots:
    void on_grpOverriding_toggled(bool checked);

protected:
    void onInitDone() override;

private:
    void updateOverrided();

    Ui::OverridingPanel *ui;
};
