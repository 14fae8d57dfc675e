/*
 * Shows the program's name, version and build data together with its maker's name and link. The
 * build data sits in one static copy that setBuildInfo() writes and the constructor reads, so it
 * has to be set before a dialog is made; a dialog already open does not change. A link activated
 * in the about label goes through UrlOpener.
 */
#include "ui/frmAbout.h"

#include "ui_frmAbout.h"

#include "ui/UrlOpener.h"

#include <QCoreApplication>

namespace {
frmAbout::BuildInfo &storedBuildInfo()
{
    static frmAbout::BuildInfo info;
    return info;
}
} // namespace

void frmAbout::setBuildInfo(const BuildInfo &info) { storedBuildInfo() = info; }
frmAbout::BuildInfo frmAbout::buildInfo() { return storedBuildInfo(); }

QString frmAbout::makerName() { return tr("Quorvel Millrook team"); }
QString frmAbout::makerDescription() { return tr("Host software for GRBL-derived CNC motion controllers"); }
QString frmAbout::makerUrl() { return QStringLiteral("https://quorvel-millrook.example/"); }

frmAbout::frmAbout(QWidget *parent) : QDialog(parent), ui(new Ui::frmAbout)
{
    ui->setupUi(this);
    const BuildInfo info = buildInfo();
    // The form's text serves as the template. One arg() call for all six values keeps a % sequence
    // inside a value from being taken for another place to fill.
    ui->lblAbout->setText(ui->lblAbout->text()
                              .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                                   info.buildNumber, info.revision, info.buildDate, info.buildTime));
    ui->lblManufacturer->setText(QString());
    const QString nbsp = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    // %2 and %4 each fill two places. The name and description are escaped as plain text; the
    // spaces are not, since they are HTML entities already.
    ui->lblDeveloper->setText(
        QStringLiteral("<html><head/><body>"
                       "<p><span style=\"font-size:12pt; font-weight:600;\">%1</span></p>"
                       "<p>%2<span style=\"font-size:10pt;\">%3</span></p>"
                       "<p>%2<a href=\"%4\"><span style=\"text-decoration: underline;\">%4</span></a></p>"
                       "</body></html>")
            .arg(makerName().toHtmlEscaped(), nbsp, makerDescription().toHtmlEscaped(), makerUrl()));
    adjustSize();
}

frmAbout::~frmAbout()
{
    delete ui;
}

QString frmAbout::aboutText() const { return ui->lblAbout->text(); }
QString frmAbout::developerText() const { return ui->lblDeveloper->text(); }
QString frmAbout::manufacturerText() const { return ui->lblManufacturer->text(); }

void frmAbout::on_cmdOk_clicked()
{
    close();
}

void frmAbout::on_lblAbout_linkActivated(const QString &link)
{
    UrlOpener::open(QUrl(link));
}

// WA_DeleteOnClose makes closing destroy the dialog, so the returned pointer is good only until
// then; open() itself returns at once.
frmAbout *showAboutDialog(QWidget *parent)
{
    auto *dialog = new frmAbout(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
