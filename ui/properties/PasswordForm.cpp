/*
 * Asks for a password in a dialog whose visible fields follow the mode, and hands the typed text
 * back to the caller. The constructor sets the mode before the entries are first compared, since
 * the mode decides whether they are compared at all. askFor wraps a whole question: it builds a
 * form, runs ask, copies the texts out and deletes the form. ask goes through one function shared
 * by the whole process when that is set, else through the modal loop.
 */
#include "ui/properties/PasswordForm.h"

#include "ui_PasswordForm.h"

#include "core/MainProvider.h"
#include "ui/FileDialog.h"
#include "ui/properties/SecurityManager.h"

#include <QPointer>

namespace {

PasswordForm::AskFunction &askFunction()
{
    static PasswordForm::AskFunction function;
    return function;
}

} // namespace

PasswordForm::PasswordForm(Mode mode, QWidget *parent) : QDialog(parent), ui(new Ui::PasswordForm)
{
    ui->setupUi(this);
    setMode(mode);
    passwordsMatch();
}

PasswordForm::~PasswordForm()
{
    delete ui;
}

bool PasswordForm::askFor(Mode mode, QWidget *parent, QString *password, QString *oldPassword)
{
    // On the heap: the parent may go while the question is open, and the
    // form with it.
    QPointer<QWidget> owner(parent);
    QPointer<PasswordForm> form = new PasswordForm(mode, parent);
    const bool accepted = form->ask() == QDialog::Accepted;
    // A destroyed parent takes the form with it, so the texts can no longer be read and the output
    // strings keep their old contents.
    if (!owner || !form)
        return false;
    *password = form->password();
    if (oldPassword)
        *oldPassword = form->oldPassword();
    // The texts are copied before this, after a cancel as well, so callers must go by the return
    // value.
    delete form;
    return accepted;
}

bool PasswordForm::confirm(QWidget *parent, const QString &typed)
{
    SecurityManager *security = MainProvider::instance() ? appSecurityManager() : nullptr;
    // With no provider or no manager the answer is false too, and the user gets the same message.
    const bool right = security && security->checkPassword(typed);
    if (!right)
        FileDialog::ask(parent, QMessageBox::Critical, tr("Incorrect password"),
                        tr("The current password is incorrect"), QMessageBox::Ok);
    return right;
}

QString PasswordForm::password() const
{
    return ui->line_password->text();
}

QString PasswordForm::oldPassword() const
{
    return ui->line_oldPassword->text();
}

void PasswordForm::setMode(Mode mode)
{
    m_mode = mode;
    switch (mode) {
    case NewPassword:
        setWindowTitle(tr("New password"));
        ui->w_oldPasswod->hide();
        break;
    case ChangePassword:
        setWindowTitle(tr("Change password"));
        ui->lbl_password->setText(tr("New password:"));
        break;
    case DeletePassword:
        setWindowTitle(tr("Delete password"));
        ui->w_oldPasswod->hide();
        ui->w_confirmPasswod->hide();
        break;
    case UnlockMenu:
        setWindowTitle(tr("Unlock menu"));
        ui->w_oldPasswod->hide();
        ui->w_confirmPasswod->hide();
        ui->btn_save->setText(tr("Unlock"));
        break;
    }
    adjustHeight();
}

void PasswordForm::adjustHeight()
{
    int height = this->height();
    if (!ui->w_confirmPasswod->isVisible())
        height -= ui->w_confirmPasswod->height();
    if (!ui->w_newPasswod->isVisible())
        height -= ui->w_newPasswod->height();
    resize(width(), height);
}

bool PasswordForm::passwordsMatch()
{
    // Deletion and unlock hide the confirmation field, so it stays empty and would not equal a
    // typed password.
    const bool compared = m_mode != DeletePassword && m_mode != UnlockMenu;
    if (compared && ui->line_password->text() != ui->line_confirmPassword->text()) {
        ui->lbl_passwordEqual->show();
        return false;
    }
    ui->lbl_passwordEqual->hide();
    return true;
}

int PasswordForm::ask()
{
    if (const AskFunction &function = askFunction()) {
        // A function that neither accepts nor rejects the form counts as a cancel.
        setResult(Rejected);
        function(this);
        return result();
    }
    return exec();
}

void PasswordForm::setAskFunction(AskFunction function)
{
    askFunction() = std::move(function);
}

void PasswordForm::on_btn_save_clicked()
{
    if (passwordsMatch())
        accept();
}

void PasswordForm::on_brn_cancel_clicked()
{
    reject();
}
