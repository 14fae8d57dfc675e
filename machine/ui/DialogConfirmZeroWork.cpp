/*
 * Puts a Yes/No warning in front of zeroing. The static confirm() looks at the setting and calls
 * ask() only when it is on; ask() builds the box on the stack and blocks in exec() until it is
 * answered.
 */
#include "machine/ui/DialogConfirmZeroWork.h"

#include "core/MainProvider.h"
#include "settings/MainSettings.h"
#include "widgets/MotionQuestion.h"

DialogConfirmZeroWork::DialogConfirmZeroWork(const QString &text, QWidget *parent) : QMessageBox(parent)
{
    setWindowTitle(tr("Zero work coordinates"));
    setText(tr("Do you really want to zero work coordinate %1?").arg(text));
    setIcon(QMessageBox::Warning);
    setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Made right before it is shown: the keys down now are the ones it ignores.
    motion_question::prepare(this);
}

bool DialogConfirmZeroWork::ask(const QString &text, QWidget *parent)
{
    DialogConfirmZeroWork dialog(text, parent);
    // exec() returns the standard button that closed the box, so No gives false.
    return dialog.exec() == QMessageBox::Yes;
}

bool DialogConfirmZeroWork::confirm(const QString &text)
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    if (!settings || !settings->confirmZeroWork.value())
        return true;
    return ask(text);
}
