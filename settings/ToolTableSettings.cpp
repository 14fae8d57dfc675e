/*
 * Stores and loads the rows of tool_table, creating the table on first use. Every operation gets
 * its database through one helper that checks for the table, so no statement here runs before that
 * check. Insert and update share their bindings, and a record id of 0 sends a save to the insert.
 * Rows under controller 0 are shared, and a load mixes them with the controller's own.
 */
#include "settings/ToolTableSettings.h"

#include "settings/SettingsBase.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The application's (or the given) database with "tool_table" in it.
SettingsBase *database(SettingsBase *db)
{
    // The check runs on each call, so a database handed in for the first time gets its table too.
    // The result of the creation is not looked at: the base is returned either way, and a null
    // base makes the callers skip their statement.
    SettingsBase *base = SettingsBase::orApplication(db);
    if (base && !base->hasTable(QStringLiteral("tool_table")))
        base->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS tool_table (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                     "controller_id INTEGER, tool_no INTEGER, length REAL, radius REAL, "
                                     "position_x REAL, position_y REAL, position_z REAL, position_a REAL, "
                                     "description TEXT);"));
    return base;
}

// Leaves out the id, which the insert does not name and the update binds itself.
QVariantMap bindingsOf(const ToolTableRecord &r)
{
    return {{QStringLiteral(":controller_id"), r.controllerId()}, {QStringLiteral(":tool_no"), r.toolNo()},
            {QStringLiteral(":length"), r.length()},              {QStringLiteral(":radius"), r.radius()},
            {QStringLiteral(":position_x"), r.positionX()},       {QStringLiteral(":position_y"), r.positionY()},
            {QStringLiteral(":position_z"), r.positionZ()},       {QStringLiteral(":position_a"), r.positionA()},
            {QStringLiteral(":description"), r.description()}};
}

} // namespace

QList<ToolTableRecord> ToolTableSettings::loadTools(int controllerId, SettingsBase *db) const
{
    QList<ToolTableRecord> records;
    SettingsBase *base = database(db);
    if (!base)
        return records;
    // For controller 2 this gives the rows of 0 and 2, for controller 0 the shared ones alone. A
    // shared tool and an own tool with the same number both appear, next to each other, in no
    // fixed order.
    const auto q = base->executeQuery(
        QStringLiteral("SELECT id, controller_id, tool_no, length, radius, position_x, position_y, position_z, "
                       "position_a, description FROM tool_table WHERE controller_id IN (0, :controller_id) "
                       "ORDER BY tool_no;"),
        {{QStringLiteral(":controller_id"), controllerId}});
    while (q->next()) {
        records << ToolTableRecord(q->value(QStringLiteral("id")).toInt(),
                                   q->value(QStringLiteral("controller_id")).toInt(),
                                   q->value(QStringLiteral("tool_no")).toInt(),
                                   q->value(QStringLiteral("length")).toDouble(),
                                   q->value(QStringLiteral("radius")).toDouble(),
                                   q->value(QStringLiteral("position_x")).toDouble(),
                                   q->value(QStringLiteral("position_y")).toDouble(),
                                   q->value(QStringLiteral("position_z")).toDouble(),
                                   q->value(QStringLiteral("position_a")).toDouble(),
                                   q->value(QStringLiteral("description")).toString());
    }
    return records;
}

// The record's id is ignored and the new one is not handed back, so a caller that needs it has to
// load again.
bool ToolTableSettings::insertTool(const ToolTableRecord &record, SettingsBase *db) const
{
    if (SettingsBase *base = database(db))
        base->execute(QStringLiteral("INSERT INTO tool_table (controller_id, tool_no, length, radius, position_x, "
                                     "position_y, position_z, position_a, description) VALUES (:controller_id, "
                                     ":tool_no, :length, :radius, :position_x, :position_y, :position_z, "
                                     ":position_a, :description);"),
                      bindingsOf(record));
    return true;
}

bool ToolTableSettings::updateTool(const ToolTableRecord &record, SettingsBase *db) const
{
    if (SettingsBase *base = database(db)) {
        QVariantMap bindings = bindingsOf(record);
        // The shared bindings carry no id, and the WHERE needs one. An id that matches no row
        // changes nothing.
        bindings.insert(QStringLiteral(":id"), record.id());
        base->execute(QStringLiteral("UPDATE tool_table SET controller_id = :controller_id, tool_no = :tool_no, "
                                     "length = :length, radius = :radius, position_x = :position_x, "
                                     "position_y = :position_y, position_z = :position_z, position_a = :position_a, "
                                     "description = :description WHERE id = :id;"),
                      bindings);
    }
    return true;
}

bool ToolTableSettings::saveTool(const ToolTableRecord &record, SettingsBase *db) const
{
    return record.id() == 0 ? insertTool(record, db) : updateTool(record, db);
}

void ToolTableSettings::deleteTool(const ToolTableRecord &record, SettingsBase *db) const
{
    if (SettingsBase *base = database(db))
        base->execute(QStringLiteral("DELETE FROM tool_table WHERE id = :id"), {{QStringLiteral(":id"), record.id()}});
}

// Passing 5 leaves the shared tools in place; passing 0 removes exactly those.
void ToolTableSettings::deleteControllerTools(int controllerId, SettingsBase *db) const
{
    if (SettingsBase *base = database(db))
        base->execute(QStringLiteral("DELETE FROM tool_table WHERE controller_id = :controller_id"),
                      {{QStringLiteral(":controller_id"), controllerId}});
}

// Empties the table but keeps it. With AUTOINCREMENT, SQLite does not hand out the ids of deleted
// rows again.
void ToolTableSettings::deleteAllTools(SettingsBase *db) const
{
    if (SettingsBase *base = database(db))
        base->execute(QStringLiteral("DELETE FROM tool_table;"));
}
