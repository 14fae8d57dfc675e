#include "ui/frmCncCtrl.h"

#include "ui_frmCncCtrl.h"

#include "controller/CncInfo.h"

frmCncCtrl::frmCncCtrl(QWidget *parent) : QDialog(parent), ui(new Ui::frmCncCtrl)
{
    ui->setupUi(this);
}

frmCncCtrl::~frmCncCtrl()
{
    delete ui;
}

void frmCncCtrl::setInfo(const controller::CncInfo &info)
{
    // Two steps: QString::arg takes at most nine arguments at once.
    const QString text =
        QStringLiteral("<html><head/><body><p>%1: %2<br/>%3: %4<br/>%5: %6<br/>%7: %8<br/>%9: %10 %11</p></body></html>")
            .arg(tr("Board name"), info.boardName(), tr("Board serial"), info.boardSerial(), tr("Firmware version"),
                 info.firmwareVersion(), tr("Fimware revision"), info.revision())
            .arg(tr("Build date"), info.buildDate(), info.buildTime());
    ui->lblCncController->setText(text);
}

QString frmCncCtrl::text() const
{
    return ui->lblCncController->text();
}

frmCncCtrl *showCncControllerDialog(QWidget *parent, const controller::CncInfo &info)
{
    auto *dialog = new frmCncCtrl(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setInfo(info);
    dialog->open();
    return dialog;
}
