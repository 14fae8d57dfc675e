#pragma once

#include "machine/MainProviderInheritable.h"

#include <QMainWindow>

class IControlFunctions;
class VisualizerWidget;

// The main window.
// Placeholder until the main window is built: a window showing the 3D view,
// which follows the settings.
class frmMain : public QMainWindow, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    IControlFunctions *controlFunctions() const { return nullptr; }
    VisualizerWidget *visualizer() const { return m_visualizer; }

private:
    VisualizerWidget *m_visualizer = nullptr;
};
