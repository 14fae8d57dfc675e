/*
 * Runs the buttons that set, change and delete the password. A click asks through PasswordForm,
 * writes through the SecurityManager, and then updateButtons reads the stored state again to
 * choose the visible buttons. Change and delete loop until the current password is right or the
 * question is cancelled.
 */
#include "ui/properties/SecuritySettingWidget.h"

#include "ui_SecuritySettingWidget.h"

#include "core/MainProvider.h"
#include "ui/FileDialog.h"
#include "ui/properties/PasswordForm.h"
#include "ui/properties/SecurityManager.h"

#include <QPointer>

namespace {

SecurityManager *manager()
{
    // Null without the MainProvider; the slots then report a failed store.
    return MainProvider::instance() ? appSecurityManager() : nullptr;
}

} // namespace

SecuritySettingWidget::SecuritySettingWidget(QWidget *parent) : QWidget(parent), ui(new Ui::SecuritySettingWidget)
{
    // setupUi also connects the on_..._clicked slots by name, so renaming a button in the form or
    // its slot cuts the connection.
    ui->setupUi(this);
    updateButtons();
}

SecuritySettingWidget::~SecuritySettingWidget()
{
    delete ui;
}

void SecuritySettingWidget::updateButtons()
{
    SecurityManager *security = manager();
    const bool set = security && security->isPasswordSet();
    ui->btn_changePassword->setVisible(set);
    ui->btn_deletePassword->setVisible(set);
    ui->btn_setPassword->setVisible(!set);
}

bool SecuritySettingWidget::confirmOldPassword(const QString &typed)
{
    return PasswordForm::confirm(this, typed);
}

void SecuritySettingWidget::storeFailed()
{
    FileDialog::ask(this, QMessageBox::Critical, tr("Security"), tr("The password could not be stored."),
                    QMessageBox::Ok);
}

bool SecuritySettingWidget::askPassword(int mode, QString *password, QString *oldPassword)
{
    // The mode travels as an int, so the header needs no PasswordForm; callers must pass a
    // PasswordForm::Mode value.
    return PasswordForm::askFor(PasswordForm::Mode(mode), this, password, oldPassword);
}

void SecuritySettingWidget::on_btn_setPassword_clicked()
{
    QString password;
    if (!askPassword(PasswordForm::NewPassword, &password))
        return;
    // Fetched after the question, so no manager pointer is held while the form is open.
    SecurityManager *security = manager();
    if (!security || !security->storePassword(password))
        storeFailed();
    // Runs after a failed store too, so the buttons show what is really stored.
    updateButtons();
}

void SecuritySettingWidget::on_btn_changePassword_clicked()
{
    // Asked again, empty, until the old password is right or the user cancels.
    QPointer<SecuritySettingWidget> self(this);
    QString oldPassword;
    QString newPassword;
    while (askPassword(PasswordForm::ChangePassword, &newPassword, &oldPassword)) {
        const bool right = confirmOldPassword(oldPassword);
        // self turns null if the page is destroyed during the confirmation; members may be used
        // only after this test.
        if (!self)
            return;
        if (!right)
            continue;
        SecurityManager *security = manager();
        if (!security || !security->storePassword(newPassword))
            storeFailed();
        updateButtons();
        return;
    }
}

void SecuritySettingWidget::on_btn_deletePassword_clicked()
{
    QPointer<SecuritySettingWidget> self(this);
    QString typed;
    // The same course as for a change: a wrong password leads back to the question, and one
    // finished attempt, stored or failed, ends the loop.
    while (askPassword(PasswordForm::DeletePassword, &typed)) {
        const bool right = confirmOldPassword(typed);
        if (!self)
            return;
        if (!right)
            continue;
        SecurityManager *security = manager();
        if (!security || !security->deletePassword())
            storeFailed();
        updateButtons();
        return;
    }
}
