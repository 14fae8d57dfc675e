#pragma once

#include "machine/MainProviderInheritable.h"
#include "settings/CncSettings.h"

#include <QMainWindow>

#include <memory>

class AxisCalibration;
class ControlFunctions;
class JogController;
class MachinePanels;
class QAction;
class VisualizerWidget;
namespace controller {
class ControllerSession;
}
namespace logger {
class LogsWidget;
}

// The main window.
// Placeholder until the main window is built: a window showing the 3D view
// (which follows the settings), with the
// services that exist already: the log viewer (its "Syslog" action shows and
// hides it), the per-controller settings of the connected board, the window
// geometry of both windows, the machine's command facade (with its override
// values and tool control) and the macro API's variables, handed down as its
// services so that the overrides and the tool speed follow the controller.
// Its jog controller drives the jog, override and torch height control
// panels, which stand in a dock at the side until the central view holds
// them; its Machine menu opens the move-to dialog and the axis calibration.
// It has no main executor yet: nothing runs. Of the main window's controller
// wiring it does what the tool control
// needs: the facade's reset resets the controller, the parser state's S value
// reaches the tool control, and "$G" is read again on every second sync tick
// once a reset has made the parser state unknown. Closing it saves the main
// settings.
class frmMain : public QMainWindow, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    ControlFunctions *functions() const { return m_controlFunctions; }
    JogController *jogController() const { return m_jogController; }
    AxisCalibration *axisCalibration() const { return m_axisCalibration; }
    MachinePanels *machinePanels() const { return m_machinePanels; }
    QAction *moveToAction() const { return m_actionMoveTo; }
    QAction *axisCalibrationAction() const { return m_actionAxisCalibration; }
    VisualizerWidget *visualizer() const { return m_visualizer; }

    // The record of the connected board in "cnc_cfg.ini", for the tool dialogs.
    CncSettings::CncConfig &cncSettings();
    // Writes the records of every board; false when the file could not be written.
    bool saveCncSettings();

    logger::LogsWidget *logViewer() const { return m_logViewer; }
    QAction *journalAction() const { return m_actionJournal; }

private:
    void onNewSession(controller::ControllerSession *session);
    void toggleLogViewer();
    void refreshParserState();
    void showMoveTo();
    void showAxisCalibration();

    std::unique_ptr<CncSettings> m_cncSettings;
    logger::LogsWidget *m_logViewer = nullptr;
    QAction *m_actionJournal = nullptr;
    JogController *m_jogController;
    ControlFunctions *m_controlFunctions;
    AxisCalibration *m_axisCalibration = nullptr;
    MachinePanels *m_machinePanels = nullptr;
    QAction *m_actionMoveTo = nullptr;
    QAction *m_actionAxisCalibration = nullptr;
    bool m_parserStateDirty = false;
    VisualizerWidget *m_visualizer = nullptr;
};
