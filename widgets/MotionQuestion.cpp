#include "widgets/MotionQuestion.h"

#include "widgets/FreshKeys.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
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

void prepare(QMessageBox *box)
{
    if (!box)
        return;
    if (QAbstractButton *safe = safeButton(box)) {
        if (auto *push = qobject_cast<QPushButton *>(safe))
            box->setDefaultButton(push);
        box->setEscapeButton(safe);
        // The box opens with the focus on the default button, so that Space
        // (which presses the button with the focus) keeps still too.
        safe->setFocus();
    }
    auto *guard = new FreshKeysOnly(box);
    guard->setParent(box);
}

void keepFormFromDefault(QDialog *form)
{
    if (!form)
        return;
    clearDefaults(form);
    form->installEventFilter(new NoDefaultOnShow(form));
}

} // namespace motion_question
