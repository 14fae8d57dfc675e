/*
 * Builds the warning box and decides whether it has to be shown at all, so callers need only the
 * result of confirm().
 */
#include "widgets/DialogConfirmZeroWork.h"

#include "core/MainProvider.h"
#include "settings/MainSettings.h"

DialogConfirmZeroWork::DialogConfirmZeroWork(const QString &text, QWidget *parent) : QMessageBox(parent)
{
    setWindowTitle(tr("Zero work coordinates"));
    setText(tr("Do you really want to zero work coordinate %1?").arg(text));
    setIcon(QMessageBox::Warning);
    setStandardButtons(QMessageBox::Yes | QMessageBox::No);
}

bool DialogConfirmZeroWork::confirm(const QString &text)
{
    // appMainSettings() is called only once a MainProvider exists; without provider or settings
    // the answer is yes, with no question.
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    if (!settings || !settings->confirmZeroWork.value())
        return true;
    DialogConfirmZeroWork dialog(text);
    return dialog.exec() != QMessageBox::No;
}
