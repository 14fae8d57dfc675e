#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Values of "config.db" rows that no editor would have stored, found while
// the rows were read: logged, and the operator is told in one box (through
// the application's user interface, when there is one) what they are and
// that the rows keep them until saved again. Nothing without faults.
void tellDamagedRows(QObject *parent, const QString &title, const QString &what, const QStringList &faults);

// One fault's text: "<what> "<name>": <column> holds "<stored>" (allowed:
// <allowed>); <taken>".
QString damagedRowFault(const QString &what, const QString &name, const QString &column, const QString &stored,
                        const QString &allowed, const QString &taken);
