#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/CncSettings.h"

#include <QMainWindow>

#include <memory>

class IControlFunctions;
class QAction;
namespace controller {
class ControllerSession;
}
namespace logger {
class LogsWidget;
}

// The main window.
// Placeholder until the main window is built: an empty window with the
// services that exist already: the log viewer (its "Syslog" action shows and
// hides it), the per-controller settings of the connected board, and the
// window geometry of both windows. Closing it saves the main settings.
class frmMain : public QMainWindow, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    IControlFunctions *controlFunctions() const { return nullptr; }

    // The record of the connected board in "cnc_cfg.ini", for the tool dialogs.
    CncSettings::CncConfig &cncSettings();
    // Writes the records of every board; false when the file could not be written.
    bool saveCncSettings();

    logger::LogsWidget *logViewer() const { return m_logViewer; }
    QAction *journalAction() const { return m_actionJournal; }

private:
    void onNewSession(controller::ControllerSession *session);
    void toggleLogViewer();

    std::unique_ptr<CncSettings> m_cncSettings;
    logger::LogsWidget *m_logViewer = nullptr;
    QAction *m_actionJournal = nullptr;
};
