#pragma once

#include "settings/SettingsBase.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

// The rows of one SELECT, each made into a record by read(); none without a
// database, and none past a query that failed.
template <typename Record>
QList<Record> readRows(SettingsBase *base, const QString &sql, const QVariantMap &bindings,
                       Record (*read)(const QSqlQuery &query))
{
    QList<Record> records;
    if (!base)
        return records;
    const auto query = base->executeQuery(sql, bindings);
    while (query->next())
        records << read(*query);
    return records;
}
