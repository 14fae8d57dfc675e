/*
 * Reads and writes the tc_params table with statements generated from the QCNC_TC_PARAMS_COLUMNS
 * list, so a new entry there enters the SELECT, INSERT, UPDATE and comparison by itself, provided
 * the table has the column and a read overload fits its type. Loading passes through load, which
 * hands readRecord to readRows as the row converter; storing starts from bindingsOf, whose map
 * supplies both column names and values. loadedColumns, readRecord and updateParams each leave out
 * basket_size by name and must agree on it. No state is kept between calls.
 */
#include "settings/ToolChangeParamsSettings.h"

#include "settings/SettingsBase.h"
#include "settings/SettingsRows.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

// A NULL or a text that is no number reads as 0 (or an empty text, false),
// not as the record's default.
void read(const QVariant &v, int &out)
{
    out = v.toInt();
}
void read(const QVariant &v, double &out)
{
    out = v.toDouble();
}
void read(const QVariant &v, bool &out)
{
    // Accepts a number or the word: 1, "1", 2 and "TRUE" give true, while 0, NULL and "yes" give
    // false, since "yes" converts to 0 and is not "true".
    out = v.toInt() != 0 || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}
void read(const QVariant &v, QString &out)
{
    out = v.toString();
}

// Every column but id and basket_size, in table order.
QStringList loadedColumns()
{
    // Only basket_size is taken out below; id stays in the list, because readRecord fetches it by
    // name and updateParams later needs it to find the row.
    QStringList columns;
#define QCNC_COLUMN(type, getter, setter, column, def) columns << QStringLiteral(column);
    QCNC_TC_PARAMS_COLUMNS(QCNC_COLUMN)
#undef QCNC_COLUMN
    columns.removeAll(QStringLiteral("basket_size"));
    return columns;
}

// Every column but id, with the record's values.
QVariantMap bindingsOf(const ToolChangeParams &p)
{
    // Each key is the placeholder, a colon followed by the column name, so callers get the bare
    // name back by dropping the first character. The map sorts by key, not in table order; that
    // does no harm as long as names and placeholders are taken from the same map.
    QVariantMap map;
#define QCNC_BIND(type, getter, setter, column, def) map.insert(QStringLiteral(":" column), QVariant(p.getter()));
    QCNC_TC_PARAMS_COLUMNS(QCNC_BIND)
#undef QCNC_BIND
    map.remove(QStringLiteral(":id"));
    return map;
}

ToolChangeParams readRecord(const QSqlQuery &query)
{
    ToolChangeParams p;
// Expands to one block per column, in which the declared type picks the read overload. The test on
// the name runs at run time, so the block has to compile for basket_size too; skipping it leaves
// the record's default of 0 in place.
#define QCNC_READ(type, getter, setter, column, def)                                                                \
    if (QLatin1String(column) != QLatin1String("basket_size")) {                                                   \
        type value{};                                                                                              \
        read(query.value(QStringLiteral(column)), value);                                                          \
        p.setter(value);                                                                                           \
    }
    QCNC_TC_PARAMS_COLUMNS(QCNC_READ)
#undef QCNC_READ
    return p;
}

// The where text is put straight after the table name, so it must be empty or begin with a space,
// and it must not end the statement, because ORDER BY follows. Its placeholders have to match the
// keys in bindings.
QList<ToolChangeParams> load(SettingsBase *base, const QString &where, const QVariantMap &bindings)
{
    return readRows(base,
                    QStringLiteral("SELECT ") + loadedColumns().join(QStringLiteral(", "))
                        + QStringLiteral(" FROM tc_params") + where + QStringLiteral(" ORDER BY controller_id;"),
                    bindings, readRecord);
}

QVariantMap controllerBinding(int controllerId)
{
    return {{QStringLiteral(":controller_id"), controllerId}};
}

} // namespace

bool ToolChangeParams::operator==(const ToolChangeParams &other) const
{
// Compares every listed column, id and basket_size included, and doubles exactly. A record
// inserted with basket size 8 therefore differs from the same row loaded again, which carries 0.
#define QCNC_COMPARE(type, getter, setter, column, def)                                                             \
    if (!(m_##getter == other.m_##getter))                                                                          \
        return false;
    QCNC_TC_PARAMS_COLUMNS(QCNC_COMPARE)
#undef QCNC_COMPARE
    return true;
}

QList<ToolChangeParams> ToolChangeParamsSettings::loadAllParams(SettingsBase *db) const
{
    return load(SettingsBase::orApplication(db), QString(), {});
}

QList<ToolChangeParams> ToolChangeParamsSettings::loadParams(int controllerId, SettingsBase *db) const
{
    return load(SettingsBase::orApplication(db), QStringLiteral(" WHERE controller_id = :controller_id"),
                controllerBinding(controllerId));
}

int ToolChangeParamsSettings::insertParams(const ToolChangeParams &params, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return 0;
    // The record's own id is not among the bindings, so the database numbers the new row even when
    // the record already has an id. basket_size is written here, unlike in an update.
    const QVariantMap bindings = bindingsOf(params);
    QStringList columns;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        columns << it.key().mid(1);
    // The first placeholder gets its colon from the opening text and the others from the
    // separator: columns a and b give "(a, b) VALUES (:a, :b)".
    return base
        ->executeInsert(QStringLiteral("INSERT INTO tc_params (") + columns.join(QStringLiteral(", "))
                            + QStringLiteral(") VALUES (:") + columns.join(QStringLiteral(", :"))
                            + QStringLiteral(");"),
                        bindings)
        .value_or(0);
}

int ToolChangeParamsSettings::updateParams(const ToolChangeParams &params, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return params.id();
    QVariantMap bindings = bindingsOf(params);
    // Without this the stored basket size would be overwritten, typically with the 0 that a loaded
    // record carries.
    bindings.remove(QStringLiteral(":basket_size"));
    QStringList assignments;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        assignments << it.key().mid(1) + QStringLiteral(" = ") + it.key();
    // Added only after the loop, so that id serves the WHERE clause and does not turn up among the
    // assignments. controller_id does, so a changed controller moves the row to that controller.
    bindings.insert(QStringLiteral(":id"), params.id());
    base->execute(QStringLiteral("UPDATE tc_params SET ") + assignments.join(QStringLiteral(", "))
                      + QStringLiteral(" WHERE id = :id;"),
                  bindings);
    return params.id();
}

int ToolChangeParamsSettings::saveParams(const ToolChangeParams &params, SettingsBase *db) const
{
    // The record is const and keeps id 0 after an insert; saving it again without taking over the
    // returned id would add a second row for the controller.
    return params.id() == 0 ? insertParams(params, db) : updateParams(params, db);
}

void ToolChangeParamsSettings::deleteParamsById(int id, SettingsBase *db) const
{
    if (SettingsBase *base = SettingsBase::orApplication(db))
        base->execute(QStringLiteral("DELETE FROM tc_params WHERE id = :id"), {{QStringLiteral(":id"), id}});
}

void ToolChangeParamsSettings::deleteControllerParams(int controllerId, SettingsBase *db) const
{
    // The rows' basket_size goes with them, so a later insert has to supply it again.
    if (SettingsBase *base = SettingsBase::orApplication(db))
        base->execute(QStringLiteral("DELETE FROM tc_params WHERE controller_id = :controller_id"),
                      controllerBinding(controllerId));
}

void ToolChangeParamsSettings::deleteAllParams(SettingsBase *db) const
{
    if (SettingsBase *base = SettingsBase::orApplication(db))
        base->execute(QStringLiteral("DELETE FROM tc_params;"));
}

bool ToolChangeParamsSettings::hasParams(int controllerId, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return false;
    const auto query = base->executeQuery(
        QStringLiteral("SELECT COUNT(id) FROM tc_params WHERE controller_id = :controller_id;"),
        controllerBinding(controllerId));
    // COUNT yields one row even when nothing matches, so the count itself must be tested; next()
    // alone would not tell whether the controller has parameters.
    return query->next() && query->value(0).toInt() > 0;
}

int ToolChangeParamsSettings::basketSize(int controllerId, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return 0;
    const auto query = base->executeQuery(
        QStringLiteral("SELECT basket_size FROM tc_params WHERE controller_id = :controller_id"),
        controllerBinding(controllerId));
    // A result of 0 can mean no row, a NULL or a stored 0; callers cannot tell these apart.
    return query->next() ? query->value(0).toInt() : 0;
}

void ToolChangeParamsSettings::setBasketSize(int basketSize, int controllerId, SettingsBase *db) const
{
    // An UPDATE creates no row, so the controller's parameters must have been inserted before a
    // size can be kept.
    if (SettingsBase *base = SettingsBase::orApplication(db))
        base->execute(QStringLiteral("UPDATE tc_params SET basket_size = :basket_size WHERE controller_id = :controller_id"),
                      {{QStringLiteral(":basket_size"), basketSize}, {QStringLiteral(":controller_id"), controllerId}});
}

QString ToolChangeParamsSettings::rotaryAxis(int controllerId, SettingsBase *db)
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return QString();
    const auto query = base->executeQuery(
        QStringLiteral("SELECT rotary_axis FROM tc_params WHERE controller_id = :controller_id"),
        controllerBinding(controllerId));
    return query->next() ? query->value(0).toString() : QString();
}
