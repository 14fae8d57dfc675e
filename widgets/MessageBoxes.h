#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Message boxes that never block: each is returned before it opens, window-
// modal, on a later turn of the event loop, so the caller can still add its
// own buttons and connect to it. The box deletes itself when closed.
QMessageBox *showMessageBox(QMessageBox::Icon icon, QWidget *parent, const QString &title, const QString &text,
                            QMessageBox::StandardButtons buttons);
QMessageBox *showInformationMessage(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons);
QMessageBox *showQuestionMessage(QWidget *parent, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons);
QMessageBox *showWarningMessage(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons);
QMessageBox *showCriticalMessage(QWidget *parent, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons);

// Gives every button of the box that has none a mnemonic, so that Alt and
// a letter answers it from the keyboard (a pendant's keys, a keyboard
// without a mouse): the first letter of one of its words that no other
// button of the box uses, else any such letter of it; the standard buttons
// choose first ("OK" becomes "&OK", "Cancel" "&Cancel", a "Continue" beside
// it "C&ontinue"). Buttons that have one keep it. Call it once the box has
// all its buttons.
void giveButtonMnemonics(QMessageBox *box);

// Asks for an integer in a window-modal dialog; accepted is called with the
// value only when the user accepts.
void showIntInputDialog(QWidget *parent, const QString &title, const QString &label, int value, int minimum,
                        int maximum, int step, std::function<void(int)> accepted);
