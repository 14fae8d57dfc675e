#include "widgets/MessageBoxes.h"

#include "core/Postable.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QPointer>
#include <QSet>

namespace {

// The letter after the first single "&" of the text, lower case; null when
// the text has no mnemonic ("&&" is a plain ampersand).
QChar mnemonicOf(const QString &text)
{
    for (int i = text.indexOf(QLatin1Char('&')); i >= 0 && i + 1 < text.size();
         i = text.indexOf(QLatin1Char('&'), i + 2)) {
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toLower();
    }
    return QChar();
}

} // namespace

void giveButtonMnemonics(QMessageBox *box)
{
    if (!box)
        return;
    // The standard buttons first: they keep the letters an operator knows
    // ("&Cancel", "&OK"); the box's own answers take what is left.
    QList<QAbstractButton *> buttons;
    QList<QAbstractButton *> own;
    for (QAbstractButton *button : box->buttons())
        (box->standardButton(button) != QMessageBox::NoButton ? buttons : own) << button;
    buttons << own;
    QSet<QChar> used;
    for (QAbstractButton *button : buttons) {
        const QChar taken = mnemonicOf(button->text());
        if (!taken.isNull())
            used.insert(taken);
    }
    for (QAbstractButton *button : buttons) {
        const QString text = button->text();
        if (text.isEmpty() || !mnemonicOf(text).isNull())
            continue;
        int chosen = -1;
        // A word's first letter reads best; any free letter will do.
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
                if (c.isLetterOrNumber() && (pass == 1 || wordStart) && !used.contains(c.toLower())) {
                    chosen = i;
                    break;
                }
            }
        }
        if (chosen < 0)
            continue;
        used.insert(text.at(chosen).toLower());
        QString marked = text;
        marked.insert(chosen, QLatin1Char('&'));
        button->setText(marked);
    }
}

QMessageBox *showMessageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons)
{
    auto *box = new QMessageBox(icon, title, text, buttons, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The caller may still add buttons: their letters are given as it opens.
    postToObject(box, [box]() {
        giveButtonMnemonics(box);
        box->open();
    });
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
