/*
 * Answers a macro's request for a size, a value or a write with a single statement built from
 * checked names. The public calls first settle which database to use, then scriptTable and
 * scriptColumn turn the script's names into quoted identifiers taken from the database's own
 * lists. controllerFilter adds the board's condition, and its bindings travel with the statement.
 * The name lists are the shared state: they belong to the database in m_namesOf and are dropped
 * when another one is passed in.
 */
#include "macros/script/DatabaseScriptProvider.h"

#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QSqlQuery>

namespace {

SettingsBase *baseOr(SettingsBase *db)
{
    // A database handed in wins. Without one the application's is used, but only once the
    // MainProvider exists; the null returned before that becomes a failure result in the callers.
    if (db)
        return db;
    return MainProvider::instance() ? appSettingsBase() : nullptr;
}

int controllerId()
{
    // Without a provider or board information the id is 0, so a filtered statement then matches
    // rows whose controller_id is 0 instead of dropping the filter.
    if (!MainProvider::instance())
        return 0;
    const controller::CncInfo *info = appCncInfo();
    return info ? info->controllerId() : 0;
}

// " WHERE controller_id = :controller_id" for a table with that column.
QString controllerFilter(bool perController, QVariantMap &bindings)
{
    // The binding is added only together with the text that names its placeholder, so that
    // statement and bindings always match.
    if (!perController)
        return QString();
    bindings.insert(QStringLiteral(":controller_id"), controllerId());
    return QStringLiteral(" WHERE controller_id = :controller_id");
}

enum class ColumnType { None, Integer, Double, String };

// Sorts the column's declared type by the words it contains, integers first: "BIGINT" gives
// Integer, "VARCHAR(20)" gives String through "char". A type with none of these words, or a column
// that is not found, gives None.
ColumnType columnType(SettingsBase *db, const QString &table, const QString &column)
{
    auto query = db->executeQuery(QStringLiteral("SELECT name, type FROM pragma_table_info(:table)"),
                                  {{QStringLiteral(":table"), table}});
    while (query->next()) {
        if (query->value(0).toString().compare(column, Qt::CaseInsensitive) != 0)
            continue;
        const QString type = query->value(1).toString().toLower();
        if (type.contains(QLatin1String("int")))
            return ColumnType::Integer;
        if (type.contains(QLatin1String("real")) || type.contains(QLatin1String("float"))
            || type.contains(QLatin1String("double")))
            return ColumnType::Double;
        if (type.contains(QLatin1String("text")) || type.contains(QLatin1String("char")))
            return ColumnType::String;
        return ColumnType::None;
    }
    return ColumnType::None;
}

// Converts through text, so a script's number 3.0 fits an integer column as "3", while 2.5 fails
// and gives an invalid value. For a double column a decimal comma is accepted: "1,5" is read as
// 1.5, but "1,234.5" becomes "1.234.5" and fails.
QVariant convert(const QVariant &value, ColumnType type)
{
    // An invalid input comes back invalid before the type matters. set_param tells this from a
    // failed conversion by looking at the original value.
    if (!value.isValid())
        return QVariant();
    bool ok = false;
    switch (type) {
    case ColumnType::Double: {
        if (value.userType() == QMetaType::Double)
            return value;
        const double d = value.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case ColumnType::String:
        return value.userType() == QMetaType::QString ? value : QVariant(value.toString());
    case ColumnType::Integer: {
        if (value.userType() == QMetaType::Int)
            return value;
        const int i = value.toString().toInt(&ok, 10);
        return ok ? QVariant(i) : QVariant();
    }
    case ColumnType::None:
        break;
    }
    return QVariant();
}

} // namespace

const QStringList &DatabaseScriptProvider::columnsOf(SettingsBase *db, const QString &table)
{
    if (db != m_namesOf) {
        m_namesOf = db;
        m_tablesRead = false;
        m_tables.clear();
        m_columns.clear();
    }
    // Lower case makes "Tools" and "tools" share one entry, so the columns are read once for both.
    const QString key = table.toLower();
    auto it = m_columns.find(key);
    if (it == m_columns.end())
        it = m_columns.insert(key, db->columns(table));
    // The reference points into m_columns; callers finish their loop over it before asking for
    // another table.
    return *it;
}

// Matches without regard to case and returns the database's own spelling, quoted; the text the
// script passed never reaches a statement as an identifier.
QString DatabaseScriptProvider::scriptTable(SettingsBase *db, const QString &table)
{
    // The digest of the properties lock is nobody's business but the lock's.
    if (table.trimmed().compare(QLatin1String("security"), Qt::CaseInsensitive) == 0)
        return QString();
    if (db != m_namesOf) {
        m_namesOf = db;
        m_tablesRead = false;
        m_tables.clear();
        m_columns.clear();
    }
    // A flag of its own, since an empty list of tables is also a valid answer and must not be read
    // again on each call.
    if (!m_tablesRead) {
        m_tables = db->tables();
        m_tablesRead = true;
    }
    for (const QString &name : qAsConst(m_tables)) {
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return SettingsBase::quoteIdentifier(name);
    }
    return QString();
}

QString DatabaseScriptProvider::scriptColumn(SettingsBase *db, const QString &table, const QString &column)
{
    // Repeats the table check, so that columns are never looked up for a table macros may not
    // reach.
    if (scriptTable(db, table).isEmpty())
        return QString();
    for (const QString &name : columnsOf(db, table)) {
        if (name.compare(column, Qt::CaseInsensitive) == 0)
            return SettingsBase::quoteIdentifier(name);
    }
    return QString();
}

bool DatabaseScriptProvider::hasControllerColumn(SettingsBase *db, const QString &table)
{
    for (const QString &name : columnsOf(db, table)) {
        if (name.compare(QLatin1String("controller_id"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Counts the rows the current board sees. An existing table without such rows gives 0, which
// differs from the -1 of an unknown table.
int DatabaseScriptProvider::getSize(const QString &tableName, SettingsBase *db)
{
    db = baseOr(db);
    if (!db)
        return -1;
    const QString table = scriptTable(db, tableName);
    if (table.isEmpty())
        return -1;
    QVariantMap bindings;
    const QString filter = controllerFilter(hasControllerColumn(db, tableName), bindings);
    auto query = db->executeQuery(QStringLiteral("SELECT count(*) FROM %1%2").arg(table, filter), bindings);
    return query->next() ? query->value(0).toInt() : -1;
}

QVariant DatabaseScriptProvider::readParam(const QString &tableName, int index, const QString &paramName,
                                           SettingsBase *db)
{
    db = baseOr(db);
    if (!db || index < 0)
        return QVariant();
    const QString table = scriptTable(db, tableName);
    const QString column = table.isEmpty() ? QString() : scriptColumn(db, tableName, paramName);
    if (column.isEmpty())
        return QVariant();
    QVariantMap bindings{{QStringLiteral(":offset"), index}};
    const QString filter = controllerFilter(hasControllerColumn(db, tableName), bindings);
    // The order by id gives a position its meaning: index 0 is the lowest id among the filtered
    // rows. An index past the end yields no row and so an invalid value.
    auto query = db->executeQuery(
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY id LIMIT 1 OFFSET :offset").arg(column, table, filter), bindings);
    return query->next() ? query->value(0) : QVariant();
}

int DatabaseScriptProvider::set_param(const QString &tableName, int index, const QString &paramName,
                                      const QVariant &paramValue)
{
    if (index < 0)
        return 0;
    SettingsBase *db = baseOr(nullptr);
    if (!db)
        return 0;
    const QString table = scriptTable(db, tableName);
    const QString column = table.isEmpty() ? QString() : scriptColumn(db, tableName, paramName);
    if (column.isEmpty())
        return 0;
    const QVariant value = convert(paramValue, columnType(db, tableName, paramName));
    // A conversion that failed stops here. An invalid paramValue passes, and is bound as it is.
    if (value.isNull() && paramValue.isValid())
        return 0;
    // An UPDATE that matches no row still succeeds, so the range is checked first. A size of -1 is
    // refused as well, since index is at least 0 here.
    if (index >= getSize(tableName, db))
        return 0;
    QVariantMap bindings{{QStringLiteral(":offset"), index}, {QStringLiteral(":value"), value}};
    const QString filter = controllerFilter(hasControllerColumn(db, tableName), bindings);
    // The inner SELECT uses the same filter and order as readParam, so an index writes the very
    // row it reads.
    const bool written = db->execute(QStringLiteral("UPDATE %1 SET %2 = :value WHERE id = (SELECT id FROM %1%3 "
                                                    "ORDER BY id LIMIT 1 OFFSET :offset)")
                                         .arg(table, column, filter),
                                     bindings);
    // A write the database refused is no success.
    return written ? 1 : 0;
}
