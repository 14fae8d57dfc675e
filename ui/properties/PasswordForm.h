#pragma once

#include <QDialog>

#include <functional>

namespace Ui {
class PasswordForm;
}

// The password question, in four modes: a new password (entered twice), a
// change (the old one, then the new one twice), a deletion and the unlock of
// the properties dialog (the password once). Save accepts a new or changed
// password only when both entries are equal, else the red "Passwords
// mismatch" shows and the question stays; a deletion and an unlock always
// accept. The caller checks the password itself.
class PasswordForm : public QDialog
{
    Q_OBJECT
public:
    enum Mode { NewPassword = 0, ChangePassword = 1, DeletePassword = 2, UnlockMenu = 3 };
    Q_ENUM(Mode)

    // Runs in place of the modal loop when set (tests answer through it):
    // it gets the form and leaves it accepted or rejected.
    using AskFunction = std::function<void(PasswordForm *)>;

    PasswordForm(Mode mode, QWidget *parent = nullptr);
    ~PasswordForm() override;

    Mode mode() const { return m_mode; }
    QString password() const;
    QString oldPassword() const;
    // Hides the mismatch line and says true when the entries may be taken.
    bool passwordsMatch();

    // The modal question: QDialog::Accepted or Rejected.
    int ask();
    // Asks on a form of its own over parent: false when cancelled, or when
    // the parent went while the question was open.
    static bool askFor(Mode mode, QWidget *parent, QString *password, QString *oldPassword = nullptr);
    // The security manager's checkPassword; a wrong password is told to the
    // user over parent.
    static bool confirm(QWidget *parent, const QString &typed);
    static void setAskFunction(AskFunction function);

    Ui::PasswordForm *form() const { return ui; }

private slots:
    void on_btn_save_clicked();
    void on_brn_cancel_clicked();

private:
    void setMode(Mode mode);
    void adjustHeight();

    Ui::PasswordForm *ui;
    Mode m_mode = NewPassword;
};
