#pragma once

#include "core/machine/MachineDescriptor.h"
#include "settings/ui/SettingsAdapter.h"

#include <QDialog>
#include <QUuid>

class MacrosTabsPage;
class MainSettings;

namespace Ui {
class frmSettings;
}

namespace settings_adapter {
// The binders of the dialog's own pages, page by page in category order
// (sender, control, height map, parser, visualizer, tool models, console,
// panels, appearance, colours, keyboard); the adapters of the connection,
// journal, machine and Z-probe pages are its children, in that order.
class frmSettings : public SettingsAdapter<Ui::frmSettings>
{
public:
    using SettingsAdapter<Ui::frmSettings>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::frmSettings *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The application settings dialog: a list of categories on the left, one
// page per category on the right (a row's text is the title of its page's
// first group box, and row n shows page n), "Set to defaults", OK and Cancel.
//
// Built once: closed, it deletes itself, unless the opener keeps it (the main
// window does, so that an opening costs no building and no polishing of
// the pages' hundreds of widgets) and shows it again after reopen(), which
// shows the current settings and tables as a new dialog would, on its first
// page. Until OK nothing is stored but what acts at once: the
// controller backup and the Security page's password buttons. The theme and
// the fonts chosen on the appearance page are applied to the whole program at
// once; Cancel, loading the stored values back, applies those again. OK first runs
// the connection page's check (a refusal keeps the dialog open on that page
// and stores nothing), then stores in a fixed order: the macro tabs, the
// macro calls, the background tasks, the machine page (machine type and
// shown axes), the task macro lists, the safe-position and axis-return
// commands of the machine type just stored, and last every bound widget; an
// attribute announces a change only when its value differs, and the main
// window writes "settings.ini" when the dialog is accepted. Cancel drops the
// macro tabs' edits and loads every bound widget again from the unchanged
// settings. "Set to defaults" shows the compiled-in values in the bound
// widgets without storing them; the command fields, the task macro lists and
// the tables keep their content.
//
// The keyboard-control switch is disabled while the main executor runs
// something, following its start and end signals while the dialog is open.
// The advanced-mode switch shows only on boards that have the mode, the
// blade's model and colour only with the mode on, the torch's only on boards
// with plasma; they follow the machine type and function chosen on the
// machine page, as do the command fields of the control page.
class frmSettings : public QDialog, public settings_adapter::frmSettings
{
    Q_OBJECT
public:
    explicit frmSettings(QWidget *parent = nullptr);
    ~frmSettings() override;

    Ui::frmSettings *form() const { return ui; }
    QList<SettingsAdapterBase *> getChildAdapters() override;

    void done(int result) override;

    // Opens on the macros page with that macro selected on its Common tab;
    // does nothing without a macros page.
    void showMacro(const QUuid &id);
    // For a dialog kept between openings, before it opens again: the
    // settings, the tables and what depends on the board read afresh.
    void reopen();

private slots:
    void on_cmdOK_clicked();
    void on_cmdCancel_clicked();
    void on_cmdDefaults_clicked();
    // Shows the row's page (connected by hand, not by name).
    void showCategory(int row);
    void on_pushButtonControllerBackup_clicked();
    // One entry per controller row of the configuration database: the
    // board serial, with the row id as item data.
    void fillControllers();

private:
    // What each opening shows; built: the pages have just been built.
    void showCurrent(bool built);
    // One category row per page, in page order.
    void fillCategories();
    // Keyboard control is out of reach while a run is in progress.
    void followExecutor();
    void initMacroLists();
    void storeMacroLists();
    // MainSettings::CurrentMachineType stands for the stored type.
    void updateReturnCommand(int machineType);
    void onMachineTypeChanged(machine::MachineType type);
    // The advanced-mode switch only on boards that have the mode; the blade's
    // tool model and colour only with the mode on, which is returned.
    bool updateAdvancedModeWidgets();
    // The torch's tool model and colours only on boards with plasma.
    void updatePlasmaWidgets();
    MacrosTabsPage *macrosTabs() const;
    bool applySettings();

    Ui::frmSettings *ui;
};
