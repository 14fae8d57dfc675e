#pragma once

#include "machine/MainProviderInheritable.h"

#include <QMainWindow>

class ControlFunctions;

// The main window.
// Placeholder until the main window is built: an empty window that owns the
// machine's command facade (with its override values and tool control) and
// the macro API's variables, and hands them down as its services, so that the
// overrides and the tool speed follow the controller in the running program.
// It has no main executor and no jog controller yet: nothing runs and nothing
// jogs. Of the main window's controller wiring it does what the tool control
// needs: the facade's reset resets the controller, the parser state's S value
// reaches the tool control, and "$G" is read again on every second sync tick
// once a reset has made the parser state unknown.
class frmMain : public QMainWindow, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    ControlFunctions *functions() const { return m_controlFunctions; }

private:
    void refreshParserState();

    ControlFunctions *m_controlFunctions;
    bool m_parserStateDirty = false;
};
