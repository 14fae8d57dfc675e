#pragma once

#include "controller/config/ConfigApplyChain.h"

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>

class QLabel;
class QTimer;
class QWidget;

namespace controller {
class CncInfo;
class Controller;
namespace config {
class Config;
}
} // namespace controller

// What the configuration management needs of the dialog that shows it.
class IConfigManagementHost
{
public:
    virtual ~IConfigManagementHost() = default;

    // The parent of the file dialogs and message boxes.
    virtual QWidget *hostWidget() = 0;
    virtual controller::Controller *hostController() const = 0;
    virtual int hostCommandInterval() const = 0;
    virtual int hostReplyTimeout() const = 0;
    // A chain of setting writes the dialog started has not reported yet.
    virtual bool hostChainRunning() const = 0;
    virtual void setWidgetsEnabled(bool enabled) = 0;
    // Starts a configuration read; its end comes to onConfigRead.
    virtual void startRead() = 0;
    // After a read: the ranges the configuration bounds.
    virtual void followRead() = 0;
    // After a chain: the ranges, the pages and what they write unedited.
    virtual void followChain() = 0;
    virtual void message(QMessageBox::Icon icon, const QString &text) = 0;
};

// The configuration management page's operations on the board's numbered
// configuration: Backup (a fresh read written to a digest-guarded file),
// Restore (a backup file's settings), Upload (a text file's settings) and
// Reset (the board's factory values). One runs at a time, as the state
// says; the host keeps its buttons disabled until it ends.
//
// Backup waits for its read at most the protection time (5000 ms unless
// set); a later end of that read is ignored. Restore, Upload and Reset send
// only setting lines ("$N=V"), through a ConfigApplyChain that ends with a
// read; a file holding any other line sends nothing and names its lines. The
// chain goes on when the dialog closes; after a Restore or a Reset the base
// work profile follows what the board then holds, also then.
class ConfigManagement : public QObject
{
    Q_OBJECT
public:
    enum State { Idle = 0, Reread = 1, Backup = 2, Restore = 3, FactoryReset = 4, GrblUpload = 5 };

    explicit ConfigManagement(IConfigManagementHost *host, QObject *parent = nullptr);

    int state() const { return m_state; }
    // The dialog is shown: a read is to come, the chosen files are forgotten.
    void startReread();
    // The end of a configuration read (null when it failed).
    void onConfigRead(controller::config::Config *config);
    // The dialog closed: what this opening waited for (a backup's read, the
    // end of a restore, upload or reset) is nobody's; a chain of settings it
    // started still goes on.
    void endOpening();

    void setProtectionTime(int ms) { m_protectionTime = ms; }
    int protectionTime() const { return m_protectionTime; }
    QString backupFileName() const { return m_backupFileName; }
    QString restoreFileName() const { return m_restoreFileName; }
    QString grblFileName() const { return m_grblFileName; }

    void backup();
    // The file to restore from or upload; the label shows the one chosen.
    void browseRestoreFile(QLabel *chosen);
    void browseUploadFile(QLabel *chosen);
    void restore();
    void upload();
    void reset(const controller::CncInfo *info);

private:
    bool writeBackupFile(const QStringList &lines);
    // The setting lines of a file; false (nothing) after telling the user of
    // a line that is no setting.
    bool settingLines(const QStringList &lines, int firstLine, QStringList *settings);
    void start(const QStringList &lines, int state);
    void onChainEnd(const ConfigApplyChain::Report &report);
    void end();
    void onProtectionTimeout();

    IConfigManagementHost *m_host;
    int m_state = Idle;
    // Counts the closings.
    int m_opening = 0;
    int m_protectionTime = 5000;
    QTimer *m_protectionTimer;
    QString m_backupFileName;
    QString m_restoreFileName;
    QString m_grblFileName;
};
