#pragma once

#include "controller/config/Config.h"
#include "core/Vector.h"
#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"

#include <QStringList>
#include <QWidget>

class QMessageBox;

namespace Ui {
class RevolvingAxisPanel;
}

class RevolvingAxisPanel;

namespace settings_adapter {
// The axis, the three entries, the mode and the fold of the panel
// ("revolvingAxisValue", "revolvingAxisWorkpieceDiameter",
// "revolvingAxisReductionGear", "revolvingAxisMicrostepResolution",
// "revolvingAxisActivate", "revolvingAxisPanel").
class RevolvingAxisPanel : public SettingsAdapter<Ui::RevolvingAxisPanel>
{
public:
    using SettingsAdapter<Ui::RevolvingAxisPanel>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::RevolvingAxisPanel *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The "Revolving axis" panel: the X or the Y motor drives a rotary axis that
// turns the workpiece. The panel rewrites that axis's travel resolution ($100
// for X, $101 for Y) so that one unit of travel is one millimetre along the
// circumference of the workpiece:
//
//   steps per unit = microstep resolution x reduction gear / (diameter x pi)
//
// written with three decimals ("$100=30.558"). Switching the mode on first
// keeps the controller's own $100 and $101 (the linear resolutions) in
// "originalGrbl100Value" and "originalGrbl101Value"; switching it off writes
// both back. While the mode is on, a finished edit of an entry or a change of
// the axis writes the new value for the selected axis (the other axis is not
// restored by the change).
//
// The kept linear resolutions follow the controller's configuration only
// while the mode is off, and only once it is the board's (a session exists
// and no read is under way: until then it holds the defaults of a board
// type, which must not replace the values kept from an earlier session). While it is on, the controller reports the rotary
// value it was given; taking that as the linear one would make switching
// off write the rotary value back for good. So while the mode is on (also
// when it was restored on at start) only the properties dialog changes them:
// beforeConfigApply() takes a written $100 (or else $101) as the new linear
// value and keeps it from the board.
//
// Entries that give no usable resolution (a reduction gear of 0, the
// default, or anything that rounds to 0.000 or is not finite) are refused
// with a message: nothing is written, and a mode that was being switched on
// stays off.
//
// Commands go to the controller as text commands without a context; while
// there is no session, or the configuration is being read, they wait and go
// at the next change of the configuration read.
//
// Hidden until applySettings() finds "panelRevolvingAxisVisible" on.
class RevolvingAxisPanel : public QWidget, public MainProviderInheritable, public settings_adapter::RevolvingAxisPanel
{
    Q_OBJECT
public:
    static constexpr double pi = 3.141592653589793;

    explicit RevolvingAxisPanel(QWidget *parent = nullptr);
    ~RevolvingAxisPanel() override;

    void applySettings();
    // The body works while connected and nothing runs.
    void updateEnabled();

    // The controller's $100 to $105 as last kept, with X and Y replaced by
    // the linear resolutions; for the axis calibration.
    Vector6D travelResolutions() const;
    // A configuration difference the properties dialog is about to write.
    void beforeConfigApply(controller::config::Config *difference);

    // What the formula gives; not finite for a zero diameter.
    static double stepsPerUnit(double diameter, double reductionGear, int microsteps);

    // The commands still waiting to be sent.
    const QStringList &pendingCommands() const { return m_pendingCommands; }
    bool isModeOn() const { return m_modeOn; }
    Ui::RevolvingAxisPanel *form() const { return ui; }
    QMessageBox *refusalMessage() const { return m_refusal; }

    void updateRevolvingAxisValues(QWidget *sender);
    void uploadPendingValues();
    void saveLinearResolutions();

protected:
    void onInitDone() override;

private slots:
    void on_grpRevolvingAxis_toggled(bool checked);

private:
    friend class settings_adapter::RevolvingAxisPanel;
    class ActivateBinder;

    void restoreMode(bool on);
    void refuse(double value);

    Ui::RevolvingAxisPanel *ui;
    Vector6D m_travelResolutions;
    QStringList m_pendingCommands;
    // The mode as this panel acts on it: on once switched on (or restored
    // on), off again once switched off or refused.
    bool m_modeOn = false;
    // Set while the check box is restored from the settings.
    bool m_restoring = false;
    QMessageBox *m_refusal = nullptr;
};
