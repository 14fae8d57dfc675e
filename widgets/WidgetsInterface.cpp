#include "widgets/WidgetsInterface.h"

#include "widgets/ParametersDialog.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "widgets/MessageBoxes.h"
#include "widgets/MotionQuestion.h"
#include "widgets/WidgetsDialog.h"
#include "widgets/WidgetsProgressDialog.h"

#include <QApplication>
#include <QWidget>

WidgetsInterface::WidgetsInterface(QWidget *mainWindow)
    : AUserInterface(mainWindow)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("WidgetsInterface"));
}

ADialog *WidgetsInterface::createDialog(QObject *parent, int type, const QString &title, const QString &text,
                                        const QList<ADialog::Action> &actions)
{
    return new WidgetsDialog(type, title, text, actions, m_mainWindow, parent);
}

AProgressDialog *WidgetsInterface::createProgressDialog(QObject *owner)
{
    return new WidgetsProgressDialog(owner);
}

void WidgetsInterface::showMessage(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    giveButtonMnemonics(&box);
    box.exec();
}

QStringList WidgetsInterface::askParameters(const QString &title, const QString &message, const QStringList &names,
                                            const QStringList &defaults)
{
    ParametersDialog dialog(title, message, names, defaults);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.values();
}

bool WidgetsInterface::askToContinue(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Question, title, text);
    QPushButton *proceed = box.addButton(tr("Continue"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The machine moves on after Continue: only a click (or a fresh key)
    // gives it; Return, Escape and the close button cancel.
    motion_question::prepare(&box);
    box.exec();
    return box.clickedButton() == proceed;
}

void WidgetsInterface::beep()
{
    QApplication::beep();
}
