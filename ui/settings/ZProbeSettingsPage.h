#pragma once

#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

class MainSettings;

namespace Ui {
class ZProbeSettingsPage;
}

namespace settings_adapter {
// Eleven binders: the five probe values, the fixed position (its flag and
// X, Y, start Z), "useProbeMacro" and the macro cell ("probeMacro").
class ZProbeSettingsAdapter : public SettingsAdapter<Ui::ZProbeSettingsPage>
{
public:
    using SettingsAdapter<Ui::ZProbeSettingsPage>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::ZProbeSettingsPage *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The "Z Probe" page of the settings dialog: the tool-length probe's rates,
// distances and plate thickness, an optional fixed probe position, and a
// user macro that replaces the built-in probe sequence. Generate writes such
// a macro from the values the page shows. The page loads nothing itself:
// its host sets the adapter up and loads and saves it.
// The macro cell is edited in the script editor (the script item delegate).
class ZProbeSettingsPage : public QWidget, public settings_adapter::ZProbeSettingsAdapter
{
    Q_OBJECT
public:
    explicit ZProbeSettingsPage(QWidget *parent = nullptr);
    ~ZProbeSettingsPage() override;

    Ui::ZProbeSettingsPage *form() const { return ui; }

    // The probe macro from the values the widgets show now (stored or not).
    QString generateMacro() const;
    // A number as the macro takes it: a G-code number (formatGcodeNumber),
    // since the macro writes it into its lines.
    static QString macroNumber(double value);

private slots:
    void on_fixedProbePositionCheckBox_toggled(bool checked);
    void on_chb_userMacro_stateChanged(int state);
    void on_btn_generate_clicked();

private:
    Ui::ZProbeSettingsPage *ui;
};
