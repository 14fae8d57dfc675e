#pragma once

#include <QDialog>

namespace Ui {
class frmCncCtrl;
}
namespace controller {
class CncInfo;
}

// The connected board's name, serial number, firmware version, revision and
// build date as the connection handshake read them. It shows them as they
// were when it was filled and does not follow later changes.
class frmCncCtrl : public QDialog
{
    Q_OBJECT
public:
    explicit frmCncCtrl(QWidget *parent = nullptr);
    ~frmCncCtrl() override;

    void setInfo(const controller::CncInfo &info);
    QString text() const;

private:
    Ui::frmCncCtrl *ui;
};

// Creates the dialog over the parent, deleted when closed, fills it with the
// board information and opens it window-modal without waiting.
frmCncCtrl *showCncControllerDialog(QWidget *parent, const controller::CncInfo &info);
