/*
 * Moves macros and probing parameters between database rows and objects, and keeps the next macro
 * index in an ini file. Readers fetch the application database on each call and give an empty
 * result without one, while most writers accept another database and fall back to the
 * application's through baseOr. User macros are matched by uuid when updated, library macros by
 * row id. The two library tables share readLibrary and writeMacroRow, which differ between them
 * only in the hot key. Values are bound to the statements, whereas table and column names are put
 * into the text and so must come from a known set.
 */
#include "macros/MacroSettings.h"

#include "core/MainProvider.h"
#include "macros/Macro.h"
#include "settings/SettingsBase.h"
#include "settings/SettingsStorage.h"
#include "settings/db/ConfigRows.h"

#include <QDebug>
#include <QDir>
#include <QSqlQuery>

namespace {

SettingsBase *appBase()
{
    // The provider is checked first, so without an application the callers get null and do
    // nothing.
    return MainProvider::instance() ? appSettingsBase() : nullptr;
}

SettingsBase *baseOr(SettingsBase *db)
{
    return db ? db : appBase();
}

QKeySequence readHotKey(const QVariant &text)
{
    return QKeySequence::fromString(text.toString(), QKeySequence::NativeText);
}

QString hotKeyText(const Macro *macro)
{
    return macroHotKey(macro).toString(QKeySequence::PortableText);
}

// The six-field reader of the probe and tool-change tables.
QList<MacroAction *> readLibrary(const QString &sql, bool withHotKey)
{
    // The tool-change query selects no hot_key column. With withHotKey false the loop does not ask
    // for it and gives an empty key sequence.
    QList<MacroAction *> macros;
    SettingsBase *db = appBase();
    if (!db)
        return macros;
    auto query = db->executeQuery(sql);
    int position = 0;
    while (query->next()) {
        // Counted up before use, so the first row gets index 1. The tables' own row ids may have
        // gaps, but these positions do not.
        ++position;
        macros << new MacroAction(QUuid(query->value(QStringLiteral("uuid")).toString()),
                                  query->value(QStringLiteral("id")).toInt(), position,
                                  query->value(QStringLiteral("name")).toString(),
                                  query->value(QStringLiteral("description")).toString(),
                                  query->value(QStringLiteral("script")).toString(),
                                  withHotKey ? readHotKey(query->value(QStringLiteral("hot_key"))) : QKeySequence());
    }
    return macros;
}

bool rowExists(const QString &sql, int rowId, SettingsBase *db)
{
    if (!db)
        return false;
    auto query = db->executeQuery(sql, {{QStringLiteral(":id"), rowId}});
    return query->next();
}

// The probing form's flags, stored as numbers, read as 0 or 1.
bool isFlagColumn(const QString &column)
{
    // A column listed here is reduced to 0 or 1 by readProbeParams. A new flag of the form has to
    // be added here, or its stored number comes through unchanged.
    static const QStringList flags = {QStringLiteral("is_machine_safe_z"), QStringLiteral("zero_xy_after"),
                                      QStringLiteral("zero_z_after"), QStringLiteral("cs_rotate_enable"),
                                      QStringLiteral("test_mode")};
    return flags.contains(column);
}

} // namespace

MacroSettings::MacroSettings() = default;

QList<MacroAction *> MacroSettings::readMacros() const
{
    QList<MacroAction *> macros;
    SettingsBase *db = appBase();
    if (!db)
        return macros;
    // The column name index is quoted because INDEX is an SQL keyword.
    auto query = db->executeQuery(QStringLiteral(
        "SELECT id, uuid, `index`, name, description, script, hidden, controller_id, show, hot_key FROM macros"));
    while (query->next()) {
        const QVariant controller = query->value(QStringLiteral("controller_id"));
        // The global flag is the negation of controller_id: NULL gives global true with controller
        // id 0, and 3 gives global false with controller id 3. The caller owns the new objects.
        macros << new MacroAction(QUuid(query->value(QStringLiteral("uuid")).toString()),
                                  query->value(QStringLiteral("id")).toInt(),
                                  query->value(QStringLiteral("index")).toInt(),
                                  query->value(QStringLiteral("name")).toString(),
                                  query->value(QStringLiteral("description")).toString(),
                                  query->value(QStringLiteral("script")).toString(),
                                  query->value(QStringLiteral("hidden")).toBool(), !controller.toBool(),
                                  query->value(QStringLiteral("show")).toBool(), controller.toInt(),
                                  readHotKey(query->value(QStringLiteral("hot_key"))));
    }
    return macros;
}

QList<MacroAction *> MacroSettings::readProbeMacros() const
{
    return readLibrary(QStringLiteral("SELECT id, uuid, name, description, script, hot_key FROM probe_macros "), true);
}

QList<MacroAction *> MacroSettings::readToolChangeMacros() const
{
    return readLibrary(QStringLiteral("SELECT id, uuid, name, description, script FROM tc_macros "), false);
}

void MacroSettings::reloadMacro(Macro *macro) const
{
    SettingsBase *db = appBase();
    if (!macro || !db)
        return;
    auto query = db->executeQuery(
        QStringLiteral("SELECT id, uuid, `index`, name, description, script, hidden, controller_id, show, hot_key "
                       "FROM macros WHERE uuid = :uuid"),
        {{QStringLiteral(":uuid"), macro->id().toString()}});
    // No row with this uuid, as for a macro added only at run time, leaves the macro as it is.
    if (!query->next())
        return;
    // Only these six fields are refreshed. The macro keeps its id, row id, controller and hot key,
    // so whoever holds it by id or pointer is not disturbed.
    macro->setIndex(query->value(QStringLiteral("index")).toInt());
    macro->setName(query->value(QStringLiteral("name")).toString());
    macro->setDescription(query->value(QStringLiteral("description")).toString());
    macro->setScript(query->value(QStringLiteral("script")).toString());
    macro->setHidden(query->value(QStringLiteral("hidden")).toBool());
    macro->setShown(query->value(QStringLiteral("show")).toBool());
}

int MacroSettings::writeMacro(Macro *macro, int controllerId, SettingsBase *db) const
{
    db = baseOr(db);
    if (!macro || !db)
        return 0;
    // One set of bindings serves both the update and the insert below.
    QVariantMap bindings{
        {QStringLiteral(":id"), macro->baseId()},
        {QStringLiteral(":uuid"), macro->id()},
        {QStringLiteral(":name"), macro->name()},
        {QStringLiteral(":description"), macro->description()},
        {QStringLiteral(":script"), macro->script()},
        {QStringLiteral(":index"), macro->index()},
        {QStringLiteral(":hidden"), macro->isHidden()},
        {QStringLiteral(":show"), macro->isShown()},
        {QStringLiteral(":hot_key"), hotKeyText(macro)},
    };
    // A macro of no controller stays unbound, so an insert stores NULL.
    if (macro->controllerId() != 0)
        bindings.insert(QStringLiteral(":controller_id"), controllerId);
    // The base id only chooses between update and insert; the row itself is found by uuid. A macro
    // with base id 12 is updated and 12 is returned, while base id 0 leads to the insert.
    if (macro->baseId() != 0) {
        db->execute(QStringLiteral("UPDATE macros SET uuid = :uuid, `index` = :index, name = :name, "
                                   "description = :description, script = :script, hidden = :hidden, show = :show, "
                                   "hot_key =:hot_key WHERE uuid = :uuid"),
                    bindings);
        return macro->baseId();
    }
    const std::optional<int> id =
        db->executeInsert(QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, description, script, "
                                         "hidden, show, hot_key) VALUES (:controller_id, :uuid, :name, :index, "
                                         ":description, :script, :hidden, :show, :hot_key);"),
                          bindings);
    // The new row id is kept in the macro, so the next save takes the update branch instead of
    // inserting a second row.
    macro->setBaseId(id.value_or(0));
    return macro->baseId();
}

void MacroSettings::deleteMacroRows(int rowId) const
{
    // A single value is bound inside the IN list, so one call deletes the row of one id.
    if (SettingsBase *db = appBase())
        db->execute(QStringLiteral("DELETE FROM macros WHERE id IN (:ids)"), {{QStringLiteral(":ids"), rowId}});
}

bool MacroSettings::probeMacroExists(int rowId, SettingsBase *db) const
{
    return rowExists(QStringLiteral("SELECT id, uuid, name, description, script FROM probe_macros WHERE id = :id"),
                     rowId, baseOr(db));
}

void MacroSettings::writeProbeMacro(MacroAction *macro, SettingsBase *db) const
{
    db = baseOr(db);
    if (!macro || !db)
        return;
    // The existence check runs against the same database as the write. When copying into another
    // database, a row there decides between update and insert, not the one in the source.
    writeMacroRow(QStringLiteral("probe_macros"), *macro, macro->hotKey().toString(QKeySequence::PortableText),
                  probeMacroExists(macro->baseId(), db), db);
}

bool MacroSettings::toolChangeMacroExists(int rowId, SettingsBase *db) const
{
    return rowExists(QStringLiteral("SELECT id, uuid, name, description, script FROM tc_macros WHERE id = :id"), rowId,
                     baseOr(db));
}

void MacroSettings::writeToolChangeMacro(Macro *macro, SettingsBase *db) const
{
    db = baseOr(db);
    if (!macro || !db)
        return;
    // The null text tells writeMacroRow to leave out the hot key, as tc_macros is read without
    // such a column.
    writeMacroRow(QStringLiteral("tc_macros"), *macro, QString(), toolChangeMacroExists(macro->baseId(), db), db);
}

void MacroSettings::writeMacroRow(const QString &table, const Macro &macro, const QString &hotKey, bool exists,
                                  SettingsBase *db) const
{
    QVariantMap bindings{
        {QStringLiteral(":id"), macro.baseId()},
        {QStringLiteral(":uuid"), macro.id()},
        {QStringLiteral(":name"), macro.name()},
        {QStringLiteral(":description"), macro.description()},
        {QStringLiteral(":script"), macro.script()},
    };
    QStringList columns{QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("script")};
    // Null, not empty, is the mark for a table without a hot key. Adding the column and its
    // binding together keeps the statement and its values in step.
    if (!hotKey.isNull()) {
        columns << QStringLiteral("hot_key");
        bindings.insert(QStringLiteral(":hot_key"), hotKey);
    }
    QStringList sets;
    QStringList values;
    for (const QString &column : qAsConst(columns)) {
        // Builds both statement forms from one column list. For name, description and script, sets
        // becomes "name = :name, description = :description, script = :script" and values becomes
        // ":name, :description, :script". The column names enter the SQL text, so they must stay
        // fixed names from this method.
        sets << column + QStringLiteral(" = :") + column;
        values << QLatin1Char(':') + column;
    }
    if (exists) {
        // The update leaves the stored uuid alone; only the insert writes it.
        db->execute(QStringLiteral("UPDATE %1 SET %2 WHERE id = :id").arg(table, sets.join(QStringLiteral(", "))),
                    bindings);
    } else {
        // Under the row id of the source: a copied configuration keeps it.
        db->execute(QStringLiteral("INSERT INTO %1 (id, uuid, %2) VALUES (:id, :uuid, %3);")
                        .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
                    bindings);
    }
}

MacroSettings::ParamSets MacroSettings::readProbeParams() const
{
    ParamSets sets;
    SettingsBase *db = appBase();
    if (!db)
        return sets;
    // The loop below asks for the columns of configdb::probeParamColumns(), so a column added
    // there must be added to this SELECT too.
    auto query = db->executeQuery(QStringLiteral(
        "SELECT id, search_dist, second_point_offset, size_x, size_y, tool_diam, xy_fast_rate, z_fast_rate, "
        "search_rate, slow_rate, offset, safe_z, is_machine_safe_z, pause, zero_xy_after, zero_z_after, edge_offset, "
        "cs_rotate_enable, center_x, center_y, first_edge_start_point_dx, first_edge_start_point_dy, "
        "second_edge_start_point_dx, second_edge_start_point_dy, test_mode, select_rotation_edge FROM probe_params "));
    while (query->next()) {
        ParamSet set;
        const QStringList &columns = configdb::probeParamColumns();
        for (const QString &column : columns) {
            const QVariant value = query->value(column);
            // A flag stored as 5 is read as 1.0, and NULL as 0.0. The selected edge goes through
            // toInt so that it ends up a whole number, and the rest are taken as plain doubles.
            if (isFlagColumn(column))
                set.insert(column, value.toBool() ? 1.0 : 0.0);
            else if (column == QLatin1String("select_rotation_edge"))
                set.insert(column, value.toInt());
            else
                set.insert(column, value.toDouble());
        }
        sets.insert(query->value(QStringLiteral("id")).toInt(), set);
    }
    return sets;
}

void MacroSettings::updateProbeParam(int rowId, const QString &column, const QVariant &value, SettingsBase *db) const
{
    db = baseOr(db);
    if (!db)
        return;
    // The name is put into the statement: only a column of the table may be.
    const QString checked = db->checkedColumn(QStringLiteral("probe_params"), column);
    // An empty result marks a name that is not in the table. For the accepted name "safe_z" the
    // statement reads "UPDATE probe_params SET safe_z = :val WHERE id = :id", with value and row
    // id bound.
    if (checked.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Probe parameter '%1' is not a column of probe_params").arg(column);
        return;
    }
    db->execute(QStringLiteral("UPDATE probe_params SET %1 = :val WHERE id = :id").arg(checked),
                {{QStringLiteral(":val"), value}, {QStringLiteral(":id"), rowId}});
}

void MacroSettings::insertProbeParams(const ParamSets &sets, SettingsBase *db) const
{
    db = baseOr(db);
    if (!db)
        return;
    // The controller backup's row copy: every parameter column goes along.
    QMap<int, configdb::Row> rows;
    // The map key is the row id and is passed on as such, so sets taken from readProbeParams keep
    // their ids in the target. Each double is only wrapped in a variant here; the statement is
    // built by configdb.
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        configdb::Row row;
        for (auto value = it.value().cbegin(); value != it.value().cend(); ++value)
            row.insert(value.key(), value.value());
        rows.insert(it.key(), row);
    }
    configdb::insertProbeParams(*db, rows);
}

QString MacroSettings::counterFile() const
{
    // A base directory "/data" gives "/data/local/settings.ini".
    return m_baseDir.isEmpty() ? QStringLiteral("local/settings.ini") : QDir(m_baseDir).filePath(QStringLiteral("local/settings.ini"));
}

int MacroSettings::readNextMacroIndex() const
{
    Settings settings(counterFile());
    // The key must be the same text as in writeNextMacroIndex, or the counter would start again at
    // 0 after each load.
    return settings.value(QStringLiteral("nextMacroIndex"), 0).toInt();
}

void MacroSettings::writeNextMacroIndex(int index) const
{
    Settings settings(counterFile());
    settings.setValue(QStringLiteral("nextMacroIndex"), index);
}
