#include "widgets/MotionQuestion.h"

#include "widgets/FreshKeys.h"
#include "widgets/MessageBoxes.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace motion_question {

namespace {

void clearDefaults(QDialog *form)
{
    const QList<QPushButton *> buttons = form->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        // Not those of a box opened over the form.
        if (button->window() != form)
            continue;
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

// The form's Show comes after its children's, the button box's among them.
class NoDefaultOnShow : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            clearDefaults(static_cast<QDialog *>(watched));
        return false;
    }
};

// A message box presses the button whose letter is typed without Alt: an
// operator typing on in a field when the box took the keyboard would answer
// it. The box sees the key once its focused button has passed it on.
class NoPlainLetters : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || watched != parent())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QList<QAbstractButton *> buttons = static_cast<QMessageBox *>(watched)->buttons();
        for (QAbstractButton *button : buttons) {
            const QKeySequence shortcut = button->shortcut();
            if (!shortcut.isEmpty() && key->key() == int(shortcut[0] & ~Qt::KeyboardModifierMask)) {
                event->accept();
                return true;
            }
        }
        return false;
    }
};

} // namespace

QAbstractButton *safeButton(QMessageBox *box)
{
    if (!box)
        return nullptr;
    // Cancel first: where a question offers No besides it, No still goes
    // on (to the line, without the safe position) and Cancel stops it all.
    for (const QMessageBox::StandardButton which : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort}) {
        if (QAbstractButton *button = box->button(which))
            return button;
    }
    // Buttons of our own texts: the first one that rejects.
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        const QMessageBox::ButtonRole role = box->buttonRole(button);
        if (role == QMessageBox::RejectRole || role == QMessageBox::NoRole)
            return button;
    }
    return nullptr;
}

QAbstractButton *prepare(QMessageBox *box, QAbstractButton *safe)
{
    if (!box)
        return nullptr;
    if (!safe || !box->buttons().contains(safe))
        safe = safeButton(box);
    // A box whose every button acts (the alarm box's lone Home) still has
    // one that only closes it, for the keys to land on.
    if (!safe)
        safe = box->addButton(QCoreApplication::translate("motion_question", "Close"), QMessageBox::RejectRole);
    // Every answer has its Alt and letter.
    giveButtonMnemonics(box);
    if (auto *push = qobject_cast<QPushButton *>(safe))
        box->setDefaultButton(push);
    box->setEscapeButton(safe);
    // The focus stays on the safe button, so that Space (which presses the
    // button with the focus) and Return keep still: the others take it
    // neither by Tab nor by a click, and none of them becomes the default.
    const QList<QAbstractButton *> buttons = box->buttons();
    for (QAbstractButton *button : buttons) {
        if (button == safe)
            continue;
        button->setFocusPolicy(Qt::NoFocus);
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setAutoDefault(false);
    }
    safe->setFocusPolicy(Qt::StrongFocus);
    safe->setFocus();
    box->installEventFilter(new NoPlainLetters(box));
    auto *guard = new FreshKeysOnly(box);
    guard->setParent(box);
    return safe;
}

void keepFormFromDefault(QDialog *form)
{
    if (!form)
        return;
    clearDefaults(form);
    form->installEventFilter(new NoDefaultOnShow(form));
}

} // namespace motion_question
