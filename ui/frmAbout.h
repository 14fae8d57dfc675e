#pragma once

#include <QDialog>

namespace Ui {
class frmAbout;
}

// The About box: the program's icon, name, version, revision and build date,
// and a block about its maker with a link.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    // What the application knows of its build; each text is "Undefined" when
    // not known. The application sets it at start.
    struct BuildInfo
    {
        QString revision = undefined();
        QString buildNumber = undefined();
        QString buildDate = undefined();
        QString buildTime = undefined();
        static QString undefined() { return QStringLiteral("Undefined"); }
    };
    static void setBuildInfo(const BuildInfo &info);
    static BuildInfo buildInfo();

    // The maker block: name, one-line description, web address.
    static QString makerName();
    static QString makerDescription();
    static QString makerUrl();

    explicit frmAbout(QWidget *parent = nullptr);
    ~frmAbout() override;

    QString aboutText() const;
    QString developerText() const;
    QString manufacturerText() const;

private slots:
    void on_cmdOk_clicked();
    void on_lblAbout_linkActivated(const QString &link);

private:
    Ui::frmAbout *ui;
};

// Creates the About box over the parent, deleted when closed, and opens it
// window-modal without waiting.
frmAbout *showAboutDialog(QWidget *parent);
