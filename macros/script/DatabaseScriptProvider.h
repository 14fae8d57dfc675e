#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QString>
#include <QVariant>

class SettingsBase;

// $.dbtable: single values of the configuration database's tables, by
// table name, row position (ascending id, from 0) and column name. A table
// with a controller_id column is seen per controller: only the rows of the
// connected board count. Names are checked against the database's own
// table and column lists before they go into a statement (the table of the
// properties lock, "security", counts as unknown); values and ids are
// bound. Failures are results: -1, undefined, 0.
//
// One provider serves one macro run: the names of tables and columns are
// read from the database once per run and kept (a library reads hundreds of
// values, and each lookup of the names costs as much as the value itself).
class DatabaseScriptProvider : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    Q_INVOKABLE int get_size(const QString &tableName) { return getSize(tableName, nullptr); }
    Q_INVOKABLE QVariant read_param(const QString &tableName, int index, const QString &paramName)
    {
        return readParam(tableName, index, paramName, nullptr);
    }
    // 1 when the row's column was written; a value that does not convert to
    // the column's type (or a column of no known type) writes nothing.
    Q_INVOKABLE int set_param(const QString &tableName, int index, const QString &paramName, const QVariant &paramValue);

    int getSize(const QString &tableName, SettingsBase *db);
    QVariant readParam(const QString &tableName, int index, const QString &paramName, SettingsBase *db);

private:
    // The quoted name of a table macros may reach; empty otherwise.
    QString scriptTable(SettingsBase *db, const QString &table);
    // The quoted name of the table's column; empty when it has none such.
    QString scriptColumn(SettingsBase *db, const QString &table, const QString &column);
    bool hasControllerColumn(SettingsBase *db, const QString &table);
    const QStringList &columnsOf(SettingsBase *db, const QString &table);

    SettingsBase *m_namesOf = nullptr;
    QStringList m_tables;
    bool m_tablesRead = false;
    QHash<QString, QStringList> m_columns;
};
