#pragma once

#include "machine/MainProviderInheritable.h"

#include <QWidget>

class PinStatus;

namespace Ui {
class ExtentionBoardStatus;
}

// The extension board page: the state the controller reports for its
// extension board, in the state colours, and the board's sixteen inputs
// and outputs. The lists are the extension board's whatever board is
// connected; every output switches by the extension board's own real-time
// byte. No analog inputs are shown. The switches are locked while the
// machine homes, and when the extension board itself is the main device.
class ExtentionBoardStatus : public QWidget, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit ExtentionBoardStatus(QWidget *parent = nullptr);
    ~ExtentionBoardStatus() override;

    PinStatus *pinStatus() const;
    Ui::ExtentionBoardStatus *form() const { return ui; }

    void updateState();

protected:
    void onInitDone() override;

private:
    Ui::ExtentionBoardStatus *ui;
};
