#pragma once

#include "machine/MainProviderInheritable.h"

#include <QWidget>

class PinStatus;

namespace Ui {
class IOStatus;
}

// The "I/O" page: the controller's own inputs, analog inputs and outputs
// (PinStatus). The signal lists are made for the board type the board
// information reports, again on every change of it; every configuration
// change rebuilds the rows with the pins' functions read anew, and the
// states shown are the current ones at once. Outputs switch by the
// controller's real-time bytes and are locked while the machine homes.
class IOStatus : public QWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit IOStatus(QWidget *parent = nullptr);
    ~IOStatus() override;

    PinStatus *pinStatus() const;
    Ui::IOStatus *form() const { return ui; }

protected:
    void onInitDone() override;

private:
    void onBoardChanged();
    void onConfigChanged();
    // The current pin, output and analog states onto the rows.
    void showStates();

    Ui::IOStatus *ui;
};
