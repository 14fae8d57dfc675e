#include "widgets/MotionQuestion.h"

#include "widgets/FreshKeys.h"

#include <QAbstractButton>
#include <QPushButton>

namespace motion_question {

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

} // namespace motion_question
