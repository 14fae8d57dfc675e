#pragma once

#include <QWidget>

namespace Ui {
class SecuritySettingWidget;
}

// The Security page of the settings: sets, changes and deletes the password
// of the controller properties (SecurityManager). Without a password only
// "Set password" shows, with one only "Change password" and "Delete
// password". A change or deletion asks for the current password; a wrong
// one is told ("Incorrect password") and the question comes again, empty,
// until the right password or Cancel. Every step writes the database at
// once; the settings dialog's own OK and Cancel do not touch the password.
// A write the database refuses is told to the user.
class SecuritySettingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SecuritySettingWidget(QWidget *parent = nullptr);
    ~SecuritySettingWidget() override;

    void updateButtons();
    // checkPassword; a wrong password is told to the user.
    bool confirmOldPassword(const QString &typed);

    Ui::SecuritySettingWidget *form() const { return ui; }

private slots:
    void on_btn_setPassword_clicked();
    void on_btn_changePassword_clicked();
    void on_btn_deletePassword_clicked();

private:
    void storeFailed();
    // Asks in the PasswordForm mode; false when cancelled or the page went meanwhile.
    bool askPassword(int mode, QString *password, QString *oldPassword = nullptr);

    Ui::SecuritySettingWidget *ui;
};
