#pragma once

#include "settings/ui/SettingsAdapter.h"

#include <QWidget>

class MainSettings;

namespace Ui {
class LogSettingsWidget;
}

namespace settings_adapter {
// "syslogEnable", "syslogMaxSize" and "syslogSeverity" (the list index is
// the logger's severity level), stored as the widgets hold them.
class LogSettingsWidget : public SettingsAdapter<Ui::LogSettingsWidget>
{
public:
    using SettingsAdapter<Ui::LogSettingsWidget>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::LogSettingsWidget *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The journal page of the settings dialog: recording on or off, the lowest
// severity recorded and the size limit of the log files. The page only edits
// the settings; the logger follows them when they are stored.
class LogSettingsWidget : public QWidget, public settings_adapter::LogSettingsWidget
{
    Q_OBJECT
public:
    explicit LogSettingsWidget(QWidget *parent = nullptr);
    ~LogSettingsWidget() override;

    Ui::LogSettingsWidget *form() const { return ui; }

private:
    Ui::LogSettingsWidget *ui;
};
