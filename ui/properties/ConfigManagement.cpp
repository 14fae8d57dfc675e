/*
 * Runs the operations that act on the configuration as a whole: backup to a file, restore from
 * one, upload of a settings text file and factory reset. A backup asks the host for a fresh read
 * and is finished by onConfigRead. The other three reduce their input to command lines, which
 * start hands to an apply chain whose report comes back to onChainEnd. The state field tells these
 * callbacks which operation is under way, and a count of dialog openings keeps a late report from
 * reaching a later dialog.
 */
#include "ui/properties/ConfigManagement.h"

#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigBackup.h"
#include "controller/config/DefaultConfig.h"
#include "core/MainProvider.h"
#include "nodes/WorkProfileManager.h"
#include "settings/MainSettings.h"
#include "ui/FileDialog.h"

#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>
#include <memory>

using controller::config::Config;

namespace {

// The folder of a path: the text before its last "/" or "\\" (the whole path
// when it has neither).
QString folderOf(const QString &path)
{
    // The later of the two separators counts, so a mixed path such as "C:/cnc\a.bkp" gives
    // "C:/cnc".
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return slash < 0 ? path : path.left(slash);
}

// Null when there is no main provider; the file dialogs then work without a remembered folder.
MainSettings *mainSettings()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

// The file picked in the folder that the attribute remembers, which then
// remembers the file's folder; empty when the operator cancelled.
QString pickFile(QWidget *parent, SettingsAttribute<QString> *folder, const char *logText, bool save,
                 const QString &filter)
{
    const QString start = folder ? folder->value() : QString();
    qDebug() << logText << start;
    QString path;
    if (save) {
        // With no remembered folder the bare name is proposed, since a leading "/" would point to
        // the root folder.
        const QString proposed =
            start.isEmpty() ? QStringLiteral("cnc_backup.bkp") : start + QStringLiteral("/cnc_backup.bkp");
        path = FileDialog::getSaveFileName(parent, ConfigManagement::tr("Save as"), proposed, filter);
    } else {
        path = FileDialog::getOpenFileName(parent, ConfigManagement::tr("Open"), start, filter);
    }
    // A cancelled dialog leaves before the folder is stored, so the remembered one stays.
    if (path.isEmpty())
        return path;
    qDebug() << "Selected file: " << path;
    if (folder && folderOf(path) != folder->value())
        folder->setValue(folderOf(path));
    return path;
}

// The chosen file's path in green.
QString chosenFileLabel(const QString &path)
{
    // The label shows rich text, so a "&" or "<" in the path has to be escaped or it would be read
    // as markup.
    return QStringLiteral("<html><head/><body><p><span style='color:#008000;'>%1</span></p></body></html>")
        .arg(path.toHtmlEscaped());
}

} // namespace

ConfigManagement::ConfigManagement(IConfigManagementHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_protectionTimer(new QTimer(this))
{
    m_protectionTimer->setSingleShot(true);
    connect(m_protectionTimer, &QTimer::timeout, this, &ConfigManagement::onProtectionTimeout);
}

// Forgets the files picked earlier, and makes the next onConfigRead a plain read that just enables
// the widgets.
void ConfigManagement::startReread()
{
    m_restoreFileName.clear();
    m_grblFileName.clear();
    m_state = Reread;
}

// Raising the count makes the reports of chains started before this call fail their comparison in
// start. Stopping the timer keeps a pending backup from reporting a timeout after the dialog has
// closed.
void ConfigManagement::endOpening()
{
    ++m_opening;
    m_protectionTimer->stop();
}

// Acts only while a reread or a backup is pending. In any other state a read is ignored, so one
// that arrives during a restore does not enable the widgets early. The configuration may be null,
// which a backup reports as a read error.
void ConfigManagement::onConfigRead(Config *config)
{
    switch (m_state) {
    case Reread:
        m_host->setWidgetsEnabled(true);
        m_host->followRead();
        m_state = Idle;
        break;
    case Backup: {
        // Stopped first, so the timeout cannot fire for a read that has already arrived.
        m_protectionTimer->stop();
        // Every key the board reported, its value exactly as reported, in
        // ascending key order.
        const QStringList lines = config ? controller::config::backupLines(*config) : QStringList();
        // A null configuration and one without any values end up here alike, and no file is
        // written.
        if (lines.isEmpty()) {
            qDebug() << "Command queue is empty!";
            m_host->message(QMessageBox::Critical,
                            tr("Configuration read error. Backup cannot be prepared. Please repeat later."));
        } else if (writeBackupFile(lines)) {
            m_host->message(QMessageBox::Information, tr("Configuration is saved to:\n") + m_backupFileName);
        } else {
            qDebug() << "Cannot open file for writing" << m_backupFileName;
            m_host->message(QMessageBox::Critical, tr("Can't open file:\n") + m_backupFileName);
        }
        m_host->setWidgetsEnabled(true);
        m_host->followRead();
        m_state = Idle;
        break;
    }
    default:
        break;
    }
}

void ConfigManagement::backup()
{
    MainSettings *settings = mainSettings();
    const QString path = pickFile(m_host->hostWidget(), settings ? &settings->lastFolderCreateBackup : nullptr,
                                  "Backup CNC settings to folder", true, tr("Backup (*.bkp);;All files (*.*)"));
    if (path.isEmpty())
        return;
    // From here on the name is kept in the member, because the file is written only later, when
    // the read arrives.
    m_backupFileName = path;
    controller::Controller *controller = m_host->hostController();
    if (!controller || !controller->session()) {
        m_host->message(QMessageBox::Critical, tr("The controller is not connected. Backup cannot be prepared."));
        return;
    }
    m_host->setWidgetsEnabled(false);
    m_host->startRead();
    m_state = Backup;
    // The operation ends in onConfigRead or, if no read arrives in time, in onProtectionTimeout.
    m_protectionTimer->start(m_protectionTime);
    qDebug() << "Wait till configuration reading is finished...";
}

bool ConfigManagement::writeBackupFile(const QStringList &lines)
{
    qDebug() << "Save config to file" << m_backupFileName;
    const QByteArray bytes = controller::config::backupFileData(lines);
    qDebug() << "Backup file size is" << bytes.size();
    // A file that is there is replaced only by a complete new one.
    QSaveFile file(m_backupFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check: QSaveFile remembers a write error, and commit then fails and
    // leaves an existing file as it was.
    file.write(bytes);
    return file.commit();
}

void ConfigManagement::browseRestoreFile(QLabel *chosen)
{
    MainSettings *settings = mainSettings();
    const QString path =
        pickFile(m_host->hostWidget(), settings ? &settings->lastFolderRestoreBackup : nullptr,
                 "Browse file to restore settings from folder", false, tr("Backup (*.bkp);;All files (*.*)"));
    // On cancel both the file picked before and its label stay.
    if (path.isEmpty())
        return;
    m_restoreFileName = path;
    chosen->setText(chosenFileLabel(path));
}

void ConfigManagement::browseUploadFile(QLabel *chosen)
{
    MainSettings *settings = mainSettings();
    const QString path =
        pickFile(m_host->hostWidget(), settings ? &settings->lastFolderGrbl : nullptr, "Browse GRBL file in folder",
                 false, tr("GRBL settings files (*.txt);;All files (*.*)"));
    if (path.isEmpty())
        return;
    m_grblFileName = path;
    chosen->setText(chosenFileLabel(path));
}

// One refused line stops the whole file. firstLine is the number of the first entry within the
// file, so that the message names lines as a text editor counts them. The settings are filled in
// on refusal too, so callers may use them only when the result is true.
bool ConfigManagement::settingLines(const QStringList &lines, int firstLine, QStringList *settings)
{
    const controller::config::SettingLinesCheck check = controller::config::checkSettingLines(lines, firstLine);
    *settings = check.settings;
    if (check.isClean())
        return true;
    m_host->message(QMessageBox::Critical, tr("The file holds lines that are not settings (lines %1): nothing is sent.")
                                               .arg(check.refused.join(QStringLiteral(", "))));
    return false;
}

void ConfigManagement::restore()
{
    if (m_restoreFileName.isEmpty()) {
        m_host->message(QMessageBox::Warning, tr("Please select file to restore from."));
        return;
    }
    QFile file(m_restoreFileName);
    // Opened without text translation, as in writeBackupFile, so the digest is checked over the
    // same bytes that were stored.
    if (!file.open(QIODevice::ReadOnly)) {
        m_host->message(QMessageBox::Critical, tr("Can't open file:\n") + m_restoreFileName);
        return;
    }
    const controller::config::BackupContents contents = controller::config::readBackupFile(file.readAll());
    file.close();
    if (contents.result == controller::config::BackupContents::Damaged) {
        qDebug() << "MD5 is invalid!";
        m_host->message(QMessageBox::Critical,
                        tr("Wrong format or damaged backup file provided, configuration cannot be restored."));
        return;
    }
    if (contents.lines.isEmpty()) {
        qDebug() << "File is empty!";
        m_host->message(QMessageBox::Critical, tr("Backup file is empty. Please select another file."));
        return;
    }
    // The data lines start on the file's second line, after the digest.
    QStringList settings;
    if (settingLines(contents.lines, 2, &settings))
        start(settings, Restore);
}

void ConfigManagement::upload()
{
    if (m_grblFileName.isEmpty()) {
        m_host->message(QMessageBox::Warning, tr("Please select file with GRBL settings."));
        return;
    }
    QFile file(m_grblFileName);
    // Text mode turns Windows line ends into "\n"; the "\n" that readLine leaves on each line is
    // trimmed in start.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_host->message(QMessageBox::Critical, tr("Can't open file:\n") + m_grblFileName);
        return;
    }
    QStringList lines;
    while (!file.atEnd())
        lines << QString::fromLocal8Bit(file.readLine());
    file.close();
    QStringList settings;
    // This file has no digest line, so its lines count from 1.
    if (settingLines(lines, 1, &settings))
        start(settings, GrblUpload);
}

void ConfigManagement::reset(const controller::CncInfo *info)
{
    const QMessageBox::StandardButton answer =
        FileDialog::ask(m_host->hostWidget(), QMessageBox::Question, tr("Reset to defaults"),
                        tr("You are going to reset configuration to factory settings, continue?"),
                        QMessageBox::Yes | QMessageBox::No);
    // The defaults are built from the board's information, so without it nothing is sent even
    // after a Yes.
    if (answer != QMessageBox::Yes || !info)
        return;
    // The pointer owns the new configuration and frees it on return; start works on the list of
    // commands made from it.
    const std::unique_ptr<Config> defaults(controller::config::newResetConfig(*info, nullptr));
    qDebug() << "Reset CNC settings!";
    start(defaults->toCommands(), FactoryReset);
}

// The common path of restore, upload and reset; state says which of them is running and later
// selects the closing message. Lines are trimmed and blank ones dropped: " $100=250 \n" is sent as
// "$100=250", and a lone "\n" is not sent at all.
void ConfigManagement::start(const QStringList &lines, int state)
{
    QStringList clean;
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            clean << line.trimmed();
    }
    if (clean.isEmpty()) {
        m_host->message(QMessageBox::Critical, tr("The file holds no settings: nothing is sent."));
        return;
    }
    // Left before the state changes, so the chain already running keeps its own state and its own
    // closing message.
    if (m_host->hostChainRunning())
        return;
    m_host->setWidgetsEnabled(false);
    m_state = state;
    // The report may come when this object is gone, so the callback holds a guarded pointer, which
    // turns null on destruction, and copies of the state and the opening count. If the count was 3
    // at the start and the dialog closed meanwhile, it is 4 and the report is not shown.
    QPointer<ConfigManagement> self(this);
    const int opening = m_opening;
    ConfigApplyChain *chain = ConfigApplyChain::start(
        m_host->hostController(), clean, m_host->hostCommandInterval(),
        [self, state, opening](const ConfigApplyChain::Report &report, Config *read) {
            // After a restore or a reset the base profile takes the board's
            // values, also when the dialog was closed meanwhile.
            if (state == Restore || state == FactoryReset) {
                // Works from the captured state and touches no member, because it also has to run
                // when this object no longer exists. A GRBL upload does not get here.
                if (WorkProfileManager *profiles = WorkProfileManager::instance())
                    profiles->syncBaseProfileAfterWrites(report.confirmed, read);
            }
            // A dialog closed meanwhile: the settings went all the same, nobody to tell.
            if (self && self->m_opening == opening)
                self->onChainEnd(report);
        },
        m_host->hostReplyTimeout());
    // Without a chain no report will come, so the widgets and the state are put back right here.
    if (!chain) {
        m_host->message(QMessageBox::Critical, tr("The controller is not connected: nothing is sent."));
        end();
    }
}

// The text depends on m_state, which still names the operation; end() sets it to Idle and
// therefore has to come last.
void ConfigManagement::onChainEnd(const ConfigApplyChain::Report &report)
{
    qDebug() << "Config read is finished, mgmt state is" << m_state;
    QString text;
    if (report.isClean()) {
        if (m_state == Restore)
            text = tr("Configuration is restored from:\n") + m_restoreFileName;
        else if (m_state == FactoryReset)
            text = tr("Configuration is reset to defaults.");
        else
            text = tr("GRBL settings are restored from:\n") + m_grblFileName;
        m_host->message(QMessageBox::Information, text);
    } else {
        if (m_state == Restore)
            text = tr("The configuration was not restored completely from:\n") + m_restoreFileName;
        else if (m_state == FactoryReset)
            text = tr("The configuration was not reset to defaults completely.");
        else
            text = tr("GRBL settings were not restored completely from:\n") + m_grblFileName;
        // The chain's own account of what went wrong follows the summary.
        m_host->message(QMessageBox::Critical, text + QStringLiteral("\n\n") + report.text());
    }
    end();
}

// The state is already Idle when the host is told to follow the chain, so what it does next finds
// no operation pending.
void ConfigManagement::end()
{
    m_host->setWidgetsEnabled(true);
    m_state = Idle;
    m_host->followChain();
}

void ConfigManagement::onProtectionTimeout()
{
    qDebug() << "Error protection timer expired while being in state" << m_state;
    // Only a backup waits on this timer; in another state there is nothing to break off.
    if (m_state != Backup)
        return;
    m_host->message(QMessageBox::Critical, tr("Backup configuration error. Please repeat the operation."));
    // Switching to Reread lets the null read below end the backup as a plain read: the widgets are
    // enabled and the state becomes Idle. Left in Backup, it would show a second error message. A
    // read that arrives later finds Idle and writes no file.
    m_state = Reread;
    onConfigRead(nullptr);
}
