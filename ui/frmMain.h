#pragma once

#include "machine/MainProviderInheritable.h"

#include <QMainWindow>

class IControlFunctions;

// The main window.
// Placeholder until the main window is built: an empty window.
class frmMain : public QMainWindow, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    IControlFunctions *controlFunctions() const { return nullptr; }
};
