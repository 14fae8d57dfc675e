#pragma once

#include "machine/MainProviderInheritable.h"
#include "widgets/DynamicOrientation.h"

#include <QWidget>

namespace Ui {
class ControlPanel;
}

// The "Control" group of eight buttons that turn single clicks into machine
// commands through the command facade (IControlFunctions): home, the Z
// probe, zero X and Y of the current work coordinate system (after the
// zeroing question when "confirmZeroWork" is on), return to the work zero
// of X and Y, the safe position, reset, unlock and move to typed
// coordinates. Each button is enabled by the facade's own test for its
// command, so a button that can be pressed does something; the group is
// enabled while the board is connected, and Reset follows the group only.
//
// Home shows whether the board reports the machine homed: "btn success",
// else "btn danger". On a lathe the tool tips and the question name X and
// Z. In portrait the buttons stand in one column.
class ControlPanel : public QWidget, public MainProviderInheritable, public DynamicOrientationChild
{
    Q_OBJECT
public:
    explicit ControlPanel(QWidget *parent = nullptr);
    ~ControlPanel() override;

    void updateControlsState();

    Ui::ControlPanel *form() const { return ui; }

protected:
    void onInitDone() override;

private slots:
    void on_cmdHome_clicked();
    void on_cmdTouch_clicked();
    void on_cmdZeroXY_clicked();
    void on_cmdMoveTo_clicked();
    void on_cmdAxisReturn_clicked();
    void on_cmdSafePosition_clicked();
    void on_cmdReset_clicked();
    void on_cmdUnlock_clicked();

private:
    bool isLathe() const;

    Ui::ControlPanel *ui;
};
