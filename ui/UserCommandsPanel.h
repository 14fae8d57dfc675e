#pragma once

#include "controller/config/Config.h"
#include "machine/MainProviderInheritable.h"
#include "settings/ui/SettingsAdapter.h"
#include "widgets/DynamicOrientation.h"

#include <QWidget>

class QMessageBox;

namespace Ui {
class UserCommandsPanel;
}

namespace settings_adapter {
// Whether the panel is folded: "userCommandsPanel".
class UserCommandsPanel : public SettingsAdapter<Ui::UserCommandsPanel>
{
public:
    using SettingsAdapter<Ui::UserCommandsPanel>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::UserCommandsPanel *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// Three switches of the controller the operator flips during work:
// | cmdDisableSteppers | $37: "0" (checked, steppers released when stopped) or "7"  |
// | cmdSoftLimits      | $20: "1" (checked) or "0"                                      |
// | cmdMobileApp       | checked while the pendant (MPG) has control; unchecking sends  |
// |                    | "$MPG=0" in Idle or Alarm, otherwise it stays checked and says |
// |                    | "Action forbidden, controller is busy."                        |
// The two settings are written into the controller's configuration, which
// sends the difference to the board; the buttons follow the configuration
// (a difference without the key leaves its button alone) and work only while
// commands may be sent. The mobile-app button works only while connected
// with the pendant in control: it can only give control back to the host.
//
// Hidden until applySettings() finds "panelUserCommandsVisible" on.
class UserCommandsPanel : public QWidget,
                          public MainProviderInheritable,
                          public DynamicOrientationChild,
                          public settings_adapter::UserCommandsPanel
{
    Q_OBJECT
public:
    explicit UserCommandsPanel(QWidget *parent = nullptr);
    ~UserCommandsPanel() override;

    void updateControlsState();
    void applySettings();

    Ui::UserCommandsPanel *form() const { return ui; }
    QMessageBox *busyMessage() const { return m_busyMessage; }

protected:
    void onInitDone() override;

private slots:
    void on_cmdMobileApp_toggled(bool checked);
    void on_cmdSoftLimits_clicked(bool checked);
    void on_cmdDisableSteppers_clicked(bool checked);
    void on_grpUserCommands_toggled(bool checked);

private:
    // With the whole configuration or a difference: the keys it holds are
    // read from the current configuration.
    void updateFromConfig(const controller::config::Config &config);
    void updateMobileAppState();
    void writeSetting(int key, int value);

    Ui::UserCommandsPanel *ui;
    QMessageBox *m_busyMessage;
};
