/*
 * Runs the backup from the choice of a file to the report of the outcome, blocking until it is
 * done. The bool and the error text of CncBaseSettings::backupController decide which of two
 * message boxes the caller gets back.
 */
#include "ui/settings/ControllerBackup.h"

#include "settings/CncBaseSettings.h"
#include "ui/FileDialog.h"
#include "widgets/MessageBoxes.h"

#include <QApplication>
#include <QCoreApplication>

QMessageBox *backupControllerToFile(QWidget *parent, int controllerId)
{
    const QString title = QCoreApplication::translate("frmSettings", "Settings backup");
    const QString name = FileDialog::getSaveFileName(
        parent, QCoreApplication::translate("frmSettings", "Save as"),
        QStringLiteral("%1/%2").arg(QCoreApplication::applicationDirPath(), QStringLiteral("config_bkp.db")),
        QCoreApplication::translate("frmSettings", "DBase file (*.db)"));
    // A cancelled dialog gives an empty name; leaving here means no backup, no wait cursor and no
    // box.
    if (name.isEmpty())
        return nullptr;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = CncBaseSettings::backupController(name, controllerId, &error);
    // Override cursors stack, so this one must be popped on both outcomes, before a box appears.
    QApplication::restoreOverrideCursor();
    if (ok)
        return showInformationMessage(
            parent, title, QCoreApplication::translate("frmSettings", "Settings saved to file:\n%1").arg(name),
            QMessageBox::Ok);
    return showCriticalMessage(
        parent, title,
        QCoreApplication::translate("frmSettings", "Settings could not be saved to file:\n%1\n%2").arg(name, error),
        QMessageBox::Ok);
}
