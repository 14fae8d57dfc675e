/*
 * Reads and writes configuration rows as generic maps from column name to value. One column list
 * per table drives the SELECT, the INSERT and its bindings, so a column added to a list takes part
 * in all three. Readers answer nullopt when a statement or a row fails, which keeps a failure
 * apart from an empty table. Inserts that take a controller id put it in place of the row's own,
 * with a marker for shared rows that differs by table. No transaction is opened here; a caller
 * that writes several rows as a unit has to do so.
 */
#include "settings/db/ConfigRows.h"

#include "settings/SettingsBase.h"

#include <QDebug>
#include <QSqlQuery>
#include <QSqlRecord>

namespace configdb {

namespace {

const QString kId = QStringLiteral("id");
const QString kControllerId = QStringLiteral("controller_id");

// bindRow and insertRow both build their names here, so that the binding keys match the SQL text.
// The column index becomes :index, without back-quotes.
QString placeholder(const QString &column)
{
    return QLatin1Char(':') + column;
}

// The names here are the program's own. They are written in back-quotes
// (some, like index, are SQL keywords) rather than in double quotes: SQLite
// reads a double-quoted name that matches no column as a text literal, which
// would turn a wrong name into silently wrong data instead of an error.
QString sqlName(const QString &name)
{
    return QLatin1Char('`') + name + QLatin1Char('`');
}

// The prefix goes in front of the quotes, so that N. is read as a table alias and not as part of
// the column name.
QString columnList(const QStringList &columns, const QString &prefix = QString())
{
    QStringList quoted;
    for (const QString &column : columns)
        quoted << prefix + sqlName(column);
    return quoted.join(QStringLiteral(", "));
}

// "SELECT id, <columns> FROM <table>".
QString selectStatement(const QString &table, const QStringList &columns)
{
    return QStringLiteral("SELECT id, %1 FROM %2").arg(columnList(columns), sqlName(table));
}

std::optional<Rows> selectRows(SettingsBase &db, const QString &sql, const QVariantMap &bindings = QVariantMap())
{
    auto query = db.executeQuery(sql, bindings);
    // Checked before reading, since a failed statement would otherwise look like an empty table.
    if (db.lastError().isValid())
        return std::nullopt;
    Rows rows;
    while (query->next()) {
        const QSqlRecord record = query->record();
        Row row;
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i));
        rows << row;
    }
    // A row that cannot be read ends the result early; that is no result.
    if (query->lastError().isValid()) {
        qCritical() << "Reading rows failed:" << query->lastError().text() << "Query text:" << sql;
        return std::nullopt;
    }
    return rows;
}

// Binds every named column; a column missing from the row is bound as NULL.
QVariantMap bindRow(const QStringList &columns, const Row &row)
{
    QVariantMap bindings;
    for (const QString &column : columns)
        bindings.insert(placeholder(column), row.value(column));
    return bindings;
}

// Each name in columns needs a binding under its placeholder. Unless the caller lists id as well,
// the database assigns it.
std::optional<int> insertRow(SettingsBase &db, const QString &table, const QStringList &columns,
                             const QVariantMap &bindings)
{
    QStringList placeholders;
    // Built in the same order as the column list, since VALUES are matched to columns by position:
    // name and index give :name, :index.
    for (const QString &column : columns)
        placeholders << placeholder(column);
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(sqlName(table), columnList(columns),
                                 placeholders.join(QStringLiteral(", ")));
    return db.executeInsert(sql, bindings);
}

} // namespace

// Leaves out id, as do the other lists: selectStatement adds it for reading, and inserts that must
// keep an id prepend it. The list is built once, on first use, and shared by reference.
const QStringList &backgroundTaskColumns()
{
    static const QStringList columns = {QStringLiteral("uuid"), QStringLiteral("frequency"), QStringLiteral("enabled"),
                                        QStringLiteral("description")};
    return columns;
}

const QStringList &workProfileColumns()
{
    static const QStringList columns = {
        QStringLiteral("controller_id"),      QStringLiteral("name"),
        QStringLiteral("g0_velocity"),        QStringLiteral("acceleration"),
        QStringLiteral("junction_deviation"), QStringLiteral("override_gcode_xy_feedrate"),
        QStringLiteral("xy_feed_rate"),       QStringLiteral("base_profile")};
    return columns;
}

const QStringList &macroColumns()
{
    static const QStringList columns = {
        QStringLiteral("controller_id"), QStringLiteral("uuid"),   QStringLiteral("name"),
        QStringLiteral("index"),         QStringLiteral("description"), QStringLiteral("script"),
        QStringLiteral("hidden"),        QStringLiteral("show"),   QStringLiteral("hot_key")};
    return columns;
}

const QStringList &commandBindingColumns()
{
    static const QStringList columns = {QStringLiteral("controller_id"), QStringLiteral("uuid"),
                                        QStringLiteral("index"),         QStringLiteral("command"),
                                        QStringLiteral("macros"),        QStringLiteral("enabled")};
    return columns;
}

const QStringList &probeMacroColumns()
{
    static const QStringList columns = {QStringLiteral("uuid"),   QStringLiteral("name"),
                                        QStringLiteral("description"), QStringLiteral("script"),
                                        QStringLiteral("params_id"),   QStringLiteral("hot_key")};
    return columns;
}

const QStringList &probeParamColumns()
{
    static const QStringList columns = {
        QStringLiteral("search_dist"),
        QStringLiteral("second_point_offset"),
        QStringLiteral("size_x"),
        QStringLiteral("size_y"),
        QStringLiteral("tool_diam"),
        QStringLiteral("xy_fast_rate"),
        QStringLiteral("z_fast_rate"),
        QStringLiteral("search_rate"),
        QStringLiteral("slow_rate"),
        QStringLiteral("offset"),
        QStringLiteral("safe_z"),
        QStringLiteral("is_machine_safe_z"),
        QStringLiteral("pause"),
        QStringLiteral("zero_xy_after"),
        QStringLiteral("zero_z_after"),
        QStringLiteral("edge_offset"),
        QStringLiteral("cs_rotate_enable"),
        QStringLiteral("center_x"),
        QStringLiteral("center_y"),
        QStringLiteral("test_mode"),
        QStringLiteral("first_edge_start_point_dx"),
        QStringLiteral("first_edge_start_point_dy"),
        QStringLiteral("second_edge_start_point_dx"),
        QStringLiteral("second_edge_start_point_dy"),
        QStringLiteral("select_rotation_edge"),
    };
    return columns;
}

const QStringList &executiveNodeColumns()
{
    static const QStringList columns = {
        QStringLiteral("controller_id"),
        QStringLiteral("name"),
        QStringLiteral("tool_type"),
        QStringLiteral("zero_offset"),
        QStringLiteral("driver_type"),
        QStringLiteral("rotary_axis"),
        QStringLiteral("x_axis"),
        QStringLiteral("y_axis"),
        QStringLiteral("vertical_axis"),
        QStringLiteral("pin"),
        QStringLiteral("activation_action"),
        QStringLiteral("activation_delay_before"),
        QStringLiteral("activation_delay_after"),
        QStringLiteral("activation_macro_bindings_id"),
        QStringLiteral("deactivation_action"),
        QStringLiteral("deactivation_delay_before"),
        QStringLiteral("deactivation_delay_after"),
        QStringLiteral("deactivation_macro_bindings_id"),
        QStringLiteral("work_profile_id"),
        QStringLiteral("bind_gcode_tool_number"),
        QStringLiteral("gcode_tool_number"),
        QStringLiteral("min_spindle_rpm"),
        QStringLiteral("max_spindle_rpm"),
        QStringLiteral("min_laser_pwr"),
        QStringLiteral("max_laser_pwr"),
    };
    return columns;
}

// NULL, a missing value and 0 all convert to false, so each of them means shared; 3 means one
// controller's own.
bool isGlobal(const QVariant &controllerId)
{
    return !controllerId.toBool();
}

std::optional<Rows> readBackgroundTasks(SettingsBase &db)
{
    return selectRows(db, selectStatement(QStringLiteral("background_tasks"), backgroundTaskColumns()));
}

std::optional<int> insertBackgroundTask(SettingsBase &db, const Row &task)
{
    return insertRow(db, QStringLiteral("background_tasks"), backgroundTaskColumns(),
                     bindRow(backgroundTaskColumns(), task));
}

// Base profiles come first, then the others, each group by id: with base profile 4 and plain
// profiles 2 and 3 the order is 4, 2, 3. The filter looks for 0, so a row with NULL as
// controller_id would not be found.
std::optional<Rows> readWorkProfiles(SettingsBase &db, int controllerId)
{
    return selectRows(db,
                      selectStatement(QStringLiteral("work_profile"), workProfileColumns())
                          + QStringLiteral(" WHERE controller_id = 0 OR controller_id = :controller_id"
                                           " ORDER BY base_profile DESC, id"),
                      {{placeholder(kControllerId), controllerId}});
}

std::optional<int> insertWorkProfile(SettingsBase &db, const Row &profile, int controllerId)
{
    QVariantMap bindings = bindRow(workProfileColumns(), profile);
    // A base profile goes to the target controller, any other becomes shared. With target 5, a
    // base profile is stored under 5 and a plain one under 0, whatever controller the row named.
    bindings.insert(placeholder(kControllerId), profile.value(QStringLiteral("base_profile")).toBool() ? controllerId : 0);
    return insertRow(db, QStringLiteral("work_profile"), workProfileColumns(), bindings);
}

// There is no filter: the rows of every controller and the shared ones come back, in no fixed
// order.
std::optional<Rows> readMacros(SettingsBase &db)
{
    return selectRows(db, selectStatement(QStringLiteral("macros"), macroColumns()));
}

std::optional<int> insertMacro(SettingsBase &db, const Row &macro, int controllerId)
{
    QVariantMap bindings = bindRow(macroColumns(), macro);
    // A shared macro stays shared, stored as NULL and not as 0 like a work profile; any other goes
    // to the target. With target 5, NULL and 0 become NULL, and 3 becomes 5.
    bindings.insert(placeholder(kControllerId),
                    isGlobal(macro.value(kControllerId)) ? QVariant() : QVariant(controllerId));
    return insertRow(db, QStringLiteral("macros"), macroColumns(), bindings);
}

std::optional<Rows> readCommandBindings(SettingsBase &db)
{
    return selectRows(db, selectStatement(QStringLiteral("macrocalls"), commandBindingColumns()));
}

std::optional<int> insertCommandBinding(SettingsBase &db, const Row &binding, int controllerId)
{
    QVariantMap bindings = bindRow(commandBindingColumns(), binding);
    // Same rule as in insertMacro. The uuid and macros values are written as the row holds them.
    bindings.insert(placeholder(kControllerId),
                    isGlobal(binding.value(kControllerId)) ? QVariant() : QVariant(controllerId));
    return insertRow(db, QStringLiteral("macrocalls"), commandBindingColumns(), bindings);
}

std::optional<Rows> readProbeMacros(SettingsBase &db)
{
    return selectRows(db, selectStatement(QStringLiteral("probe_macros"), probeMacroColumns()));
}

// Updates the macro when its id is stored already, else inserts it under that same id.
bool writeProbeMacro(SettingsBase &db, const Row &macro)
{
    const QVariant id = macro.value(kId);
    auto existing = selectRows(db, QStringLiteral("SELECT id FROM probe_macros WHERE id = :id"), {{placeholder(kId), id}});
    // A failed look-up must not pass for a missing row, which would lead to an insert.
    if (!existing)
        return false;
    if (!existing->isEmpty()) {
        // uuid and params_id are not in the SET list, so a stored macro keeps both, whatever the
        // given row holds. A text missing from the row is bound as NULL and overwrites the stored
        // one.
        return db.execute(QStringLiteral("UPDATE probe_macros SET name = :name, description = :description, "
                                         "script = :script, hot_key = :hot_key WHERE id = :id"),
                          {{QStringLiteral(":id"), id},
                           {QStringLiteral(":name"), macro.value(QStringLiteral("name"))},
                           {QStringLiteral(":description"), macro.value(QStringLiteral("description"))},
                           {QStringLiteral(":script"), macro.value(QStringLiteral("script"))},
                           {QStringLiteral(":hot_key"), macro.value(QStringLiteral("hot_key"))}});
    }
    QStringList columns = probeMacroColumns();
    // Listing the id makes the insert write the macro's own one instead of having the database
    // assign another.
    columns.prepend(kId);
    return insertRow(db, QStringLiteral("probe_macros"), columns, bindRow(columns, macro)).has_value();
}

std::optional<QMap<int, Row>> readProbeParams(SettingsBase &db)
{
    auto rows = selectRows(db, selectStatement(QStringLiteral("probe_params"), probeParamColumns()));
    if (!rows)
        return std::nullopt;
    QMap<int, Row> sets;
    for (Row &row : *rows) {
        // take removes the id from the row, as the map key carries it from here on: row 7 becomes
        // key 7 with only the parameter columns as its value.
        const int id = row.take(kId).toInt();
        sets.insert(id, row);
    }
    return sets;
}

// Each map key is written as the row's id, so the sets keep their ids. It stops at the first
// failure, and sets inserted before that stay unless the caller's transaction takes them back. An
// empty map is a success.
bool insertProbeParams(SettingsBase &db, const QMap<int, Row> &sets)
{
    QStringList columns = probeParamColumns();
    columns.prepend(kId);
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        QVariantMap bindings = bindRow(probeParamColumns(), it.value());
        bindings.insert(placeholder(kId), it.key());
        if (!insertRow(db, QStringLiteral("probe_params"), columns, bindings))
            return false;
    }
    return true;
}

// The join drops nodes whose controller has no row in controllers. Both tables have an id, so the
// columns carry the alias N to stay unambiguous.
std::optional<Rows> readExecutiveNodes(SettingsBase &db, int controllerId)
{
    return selectRows(db,
                      QStringLiteral("SELECT N.id, %1 FROM executive_node N JOIN controllers C ON N.controller_id = C.id"
                                     " WHERE C.id = :controller_id ORDER BY N.id")
                          .arg(columnList(executiveNodeColumns(), QStringLiteral("N."))),
                      {{placeholder(kControllerId), controllerId}});
}

// Nodes have no shared form: the target controller replaces the row's value in every case.
// References such as work_profile_id are stored as given, so a caller that copies rows under new
// ids has to set them first.
std::optional<int> insertExecutiveNode(SettingsBase &db, const Row &node, int controllerId)
{
    QVariantMap bindings = bindRow(executiveNodeColumns(), node);
    bindings.insert(placeholder(kControllerId), controllerId);
    return insertRow(db, QStringLiteral("executive_node"), executiveNodeColumns(), bindings);
}

} // namespace configdb
