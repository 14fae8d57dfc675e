#include "widgets/MessageBoxes.h"

#include "core/Postable.h"

#include <QInputDialog>
#include <QPointer>

QMessageBox *showMessageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons)
{
    auto *box = new QMessageBox(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    postToObject(box, [box]() { box->open(); });
    return box;
}

QMessageBox *showInformationMessage(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons)
{
    return showMessageBox(QMessageBox::Information, parent, title, text, buttons);
}

QMessageBox *showQuestionMessage(QWidget *parent, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons)
{
    return showMessageBox(QMessageBox::Question, parent, title, text, buttons);
}

QMessageBox *showWarningMessage(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons)
{
    return showMessageBox(QMessageBox::Warning, parent, title, text, buttons);
}

QMessageBox *showCriticalMessage(QWidget *parent, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons)
{
    return showMessageBox(QMessageBox::Critical, parent, title, text, buttons);
}

void showIntInputDialog(QWidget *parent, const QString &title, const QString &label, int value, int minimum,
                        int maximum, int step, std::function<void(int)> accepted)
{
    auto *dialog = new QInputDialog(parent);
    dialog->setInputMode(QInputDialog::IntInput);
    dialog->setWindowTitle(title);
    dialog->setLabelText(label);
    // The range before the value, so a value outside the old range is kept.
    dialog->setIntRange(minimum, maximum);
    dialog->setIntValue(value);
    dialog->setIntStep(step);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, accepted = std::move(accepted)](int result) {
        if (result == QDialog::Accepted && accepted)
            accepted(dialog->intValue());
    });
    dialog->open();
}
