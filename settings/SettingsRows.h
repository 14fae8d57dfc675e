#pragma once

#include "settings/SettingsBase.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <initializer_list>

// Helpers of the table stores over the configuration database.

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

// The statements of one change, together: all of them, or none when one
// fails (the rest do not run and the transaction rolls back). False then.
inline bool allOrNone(SettingsBase &base, std::initializer_list<std::function<bool()>> steps)
{
    SettingsBase::Transaction transaction(base);
    for (const auto &step : steps) {
        if (!step()) {
            transaction.rollback();
            return false;
        }
    }
    transaction.commit();
    return true;
}
