/*
 * Words the faults found in stored rows and reports the collected list in one log line and one
 * dialog.
 */
#include "nodes/DamagedRows.h"

#include "core/UserInterface.h"

#include <QCoreApplication>
#include <QDebug>

void tellDamagedRows(QObject *parent, const QString &title, const QString &what, const QStringList &faults)
{
    if (faults.isEmpty())
        return;
    // arg() with several strings fills all places in one pass, so a "%1" inside a fault's stored
    // value stays plain text.
    const QString text = QCoreApplication::translate("DamagedRows",
                                                     "The %1 stored for this controller in the configuration database "
                                                     "hold values that cannot be right: %2. Until each is saved again, "
                                                     "its row keeps what it holds.")
                             .arg(what, faults.join(QStringLiteral("; ")));
    qWarning().noquote() << "[config_db]" << text;
    if (AUserInterface *ui = AUserInterface::instance())
        ui->createDialog(parent, ADialog::Warning, title, text, {ADialog::Ok});
}

QString damagedRowFault(const QString &what, const QString &name, const QString &column, const QString &stored,
                        const QString &allowed, const QString &taken)
{
    // Only the first 60 characters of the stored value are quoted, which keeps a long one from
    // swamping the message.
    return QCoreApplication::translate("DamagedRows", "%1 \"%2\": %3 holds \"%4\" (allowed: %5); %6")
        .arg(what, name, column, stored.left(60), allowed, taken);
}
