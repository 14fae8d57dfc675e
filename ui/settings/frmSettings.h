#pragma once

#include "settings/SettingsAdapter.h"

#include <QDialog>

class AppearanceSettingsPage;
class BackgroundTasksSettingsWidget;
class ColorsSettingsPage;
class ConnectionSettingsPage;
class LogSettingsWidget;
class MacroCallsSettingsPage;
class MachineSettingsPage;
class MainSettings;
class QComboBox;
class QPushButton;
class QStandardItemModel;
class ToolModelsSettingsPage;
class VisualizerSettingsPage;
class ZProbeSettingsPage;

namespace Ui {
class frmSettings;
}

namespace settings_adapter {
// The dialog binds no widgets of its own yet; its pages' adapters are its
// children: connection, journal, machine, Z probe.
class frmSettings : public SettingsAdapter<Ui::frmSettings>
{
public:
    using SettingsAdapter<Ui::frmSettings>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::frmSettings *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The application settings dialog: a list of categories and one page per
// category. OK first checks the connection page (a refusal keeps the dialog
// open on it and stores nothing), then stores the macro calls, the
// background tasks, the machine type and shown axes, and every bound widget;
// the main window writes "settings.ini" when the dialog is accepted. Cancel
// loads the widgets again from the unchanged settings. The Security page and
// its password buttons act at once.
//
// The pages in the program so far: Connection, Machine information, Syslog,
// Z Probe, Macro calls, Background tasks, Security and Settings backup. The
// dialog's other own pages (sender, control, height map, parser, visualizer,
// tool models, console, panels, appearance, colours, keyboard) and the
// macro tabs are not in it yet.
class frmSettings : public QDialog, public settings_adapter::frmSettings
{
    Q_OBJECT
public:
    explicit frmSettings(QWidget *parent = nullptr);
    ~frmSettings() override;

    Ui::frmSettings *form() const { return ui; }
    QList<SettingsAdapterBase *> getChildAdapters() override;

    void done(int result) override;

private slots:
    void on_cmdOK_clicked();
    void on_cmdCancel_clicked();
    void on_cmdDefaults_clicked();
    // Shows the row's page. (Not named on_..., so the form does not look
    // for a signal of a widget it has not got.)
    void showCategory(int row);
    // Backs the chosen controller up into a file the operator picks.
    void backupController();
    // One entry per controller row of the configuration database.
    void fillControllers();

private:
    // Adds a page: the row's text is the title of the page's first group box.
    void addPage(QWidget *page);
    bool applySettings();
    // The advanced-mode switch only on boards that have the mode; the blade's
    // tool model and colour only with the mode on, which is returned.
    bool updateAdvancedModeWidgets();
    // The torch's tool model and colours only on boards with plasma.
    void updatePlasmaWidgets();

    Ui::frmSettings *ui;
    ConnectionSettingsPage *m_connection = nullptr;
    MachineSettingsPage *m_machine = nullptr;
    LogSettingsWidget *m_journal = nullptr;
    ZProbeSettingsPage *m_zProbe = nullptr;
    MacroCallsSettingsPage *m_macroCalls = nullptr;
    BackgroundTasksSettingsWidget *m_backgroundTasks = nullptr;
    QStandardItemModel *m_macroModel = nullptr;
    QComboBox *m_controllers = nullptr;
    QPushButton *m_backupButton = nullptr;
    // Display pages.
    VisualizerSettingsPage *m_visualizer = nullptr;
    ToolModelsSettingsPage *m_toolModels = nullptr;
    AppearanceSettingsPage *m_appearance = nullptr;
    ColorsSettingsPage *m_colors = nullptr;
};
