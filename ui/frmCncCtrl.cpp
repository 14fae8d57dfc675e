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

namespace {

// Fills the placeholders %1 .. %n in one pass: a value that holds "%9" stays
// as it is (a second arg() pass would fill it).
QString substitute(const QString &pattern, const QStringList &values)
{
    QString result;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%') || i + 1 >= pattern.size() || !pattern.at(i + 1).isDigit()) {
            result += c;
            continue;
        }
        // The longest number that names a value.
        int end = i + 1;
        int number = 0;
        int taken = 0;
        while (end < pattern.size() && pattern.at(end).isDigit()) {
            number = number * 10 + pattern.at(end).digitValue();
            ++end;
            if (number >= 1 && number <= values.size())
                taken = end;
        }
        if (taken == 0) {
            result += c;
            continue;
        }
        result += values.at(pattern.midRef(i + 1, taken - i - 1).toInt() - 1);
        i = taken - 1;
    }
    return result;
}

} // namespace

void frmCncCtrl::setInfo(const controller::CncInfo &info)
{
    // Texts from the board are shown as they came, never as markup.
    const QString text = substitute(
        QStringLiteral("<html><head/><body><p>%1: %2<br/>%3: %4<br/>%5: %6<br/>%7: %8<br/>%9: %10 %11</p></body></html>"),
        {tr("Board name"), info.boardName().toHtmlEscaped(), tr("Board serial"), info.boardSerial().toHtmlEscaped(),
         tr("Firmware version"), info.firmwareVersion().toHtmlEscaped(), tr("Fimware revision"),
         info.revision().toHtmlEscaped(), tr("Build date"), info.buildDate().toHtmlEscaped(),
         info.buildTime().toHtmlEscaped()});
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
