/*
 * Reads and writes the rows of tool_holders and keeps a tool's measured length in step between
 * that table and tool_database. Both loads share one joined SELECT and one row reader; insert and
 * update share one set of bindings and then copy the length into the tool's row, so that a failure
 * of either statement undoes both. A record id of 0 means a new row, and tool_db_id 0 marks a
 * holder without a tool, which the copy and the unbinding rely on.
 */
#include "settings/ToolHoldersSettings.h"

#include "settings/SettingsBase.h"
#include "settings/SettingsRows.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The LEFT JOIN keeps holders whose tool_db_id matches no tool, which an inner join would drop.
// Both tables have a measured_length, so each gets an alias that readRecord looks up. There is no
// semicolon at the end, as the loads append their WHERE and ORDER BY.
const QString holderSelect = QStringLiteral(
    "SELECT th.id, th.controller_id, th.holder_no, th.tool_db_id, th.position_x, th.position_y, th.position_z, "
    "th.position_rotary, th.measured_length AS holder_measured_length, td.length, td.radius, "
    "td.measured_length AS db_measured_length, td.comment, td.tool_db_no FROM tool_holders th "
    "LEFT JOIN tool_database td ON th.tool_db_id = td.id");

// Columns are fetched by name, so their order in holderSelect is free but names and aliases must
// match. Without a matching tool the joined columns are NULL, which QVariant turns into 0 or an
// empty string.
ToolHolderRecord readRecord(const QSqlQuery &q)
{
    ToolHolderRecord r;
    r.setId(q.value(QStringLiteral("id")).toInt());
    r.setControllerId(q.value(QStringLiteral("controller_id")).toInt());
    r.setHolderNo(q.value(QStringLiteral("holder_no")).toInt());
    r.setToolDbId(q.value(QStringLiteral("tool_db_id")).toInt());
    r.setPositionX(q.value(QStringLiteral("position_x")).toDouble());
    r.setPositionY(q.value(QStringLiteral("position_y")).toDouble());
    r.setPositionZ(q.value(QStringLiteral("position_z")).toDouble());
    r.setPositionRotary(q.value(QStringLiteral("position_rotary")).toDouble());
    r.setMeasuredLength(q.value(QStringLiteral("holder_measured_length")).toDouble());
    r.setLength(q.value(QStringLiteral("length")).toDouble());
    r.setRadius(q.value(QStringLiteral("radius")).toDouble());
    r.setDbMeasuredLength(q.value(QStringLiteral("db_measured_length")).toDouble());
    r.setComment(q.value(QStringLiteral("comment")).toString());
    r.setToolDbNo(q.value(QStringLiteral("tool_db_no")).toInt());
    return r;
}

// Holds the holder's own columns only. The id is left out because the insert lets the database
// assign it; the update adds it.
QVariantMap bindingsOf(const ToolHolderRecord &r)
{
    return {{QStringLiteral(":controller_id"), r.controllerId()},
            {QStringLiteral(":holder_no"), r.holderNo()},
            {QStringLiteral(":tool_db_id"), r.toolDbId()},
            {QStringLiteral(":position_x"), r.positionX()},
            {QStringLiteral(":position_y"), r.positionY()},
            {QStringLiteral(":position_z"), r.positionZ()},
            {QStringLiteral(":position_rotary"), r.positionRotary()},
            {QStringLiteral(":measured_length"), r.measuredLength()}};
}

// The holder's measured length into its tool's row.
bool copyLengthToTool(SettingsBase *base, const ToolHolderRecord &r)
{
    // Having no tool counts as success, since false would make the callers undo the holder's
    // statement.
    if (r.toolDbId() == 0)
        return true;
    return base->execute(QStringLiteral("UPDATE tool_database SET measured_length = :measured_length WHERE id = :id;"),
                         {{QStringLiteral(":measured_length"), r.measuredLength()},
                          {QStringLiteral(":id"), r.toolDbId()}});
}

} // namespace

// Sorted by number alone, so controllers mix: the holders numbered 1 of controllers 1 and 2 both
// come before a holder numbered 2.
QList<ToolHolderRecord> ToolHoldersSettings::loadAllHolders(SettingsBase *db) const
{
    return readRows(SettingsBase::orApplication(db), holderSelect + QStringLiteral(" ORDER BY th.holder_no;"), {},
                    readRecord);
}

QList<ToolHolderRecord> ToolHoldersSettings::loadHolders(int controllerId, SettingsBase *db) const
{
    return readRows(SettingsBase::orApplication(db),
                    holderSelect + QStringLiteral(" WHERE th.controller_id = :controller_id ORDER BY th.holder_no;"),
                    {{QStringLiteral(":controller_id"), controllerId}}, readRecord);
}

int ToolHoldersSettings::insertHolder(const ToolHolderRecord &record, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return 0;
    // Opened before the count, so that the number, the new row and the tool's length belong to one
    // transaction.
    SettingsBase::Transaction transaction(*base);
    int number = 1;
    {
        // The count gives the next number: with three holders stored the new one gets 4, with none
        // it gets 1. The block ends the query's life before the insert and the commit.
        const auto count = base->executeQuery(
            QStringLiteral("SELECT COUNT(*) FROM tool_holders WHERE controller_id = :controller_id;"),
            {{QStringLiteral(":controller_id"), record.controllerId()}});
        if (count->next())
            number = count->value(0).toInt() + 1;
    }
    QVariantMap bindings = bindingsOf(record);
    bindings.insert(QStringLiteral(":holder_no"), number);
    const int id = base
                       ->executeInsert(QStringLiteral("INSERT INTO tool_holders (controller_id, holder_no, tool_db_id, "
                                                      "position_x, position_y, position_z, position_rotary, "
                                                      "measured_length) VALUES (:controller_id, :holder_no, "
                                                      ":tool_db_id, :position_x, :position_y, :position_z, "
                                                      ":position_rotary, :measured_length);"),
                                       bindings)
                       .value_or(0);
    // A failed insert has id 0, and the tool's row is then not touched at all.
    if (id == 0 || !copyLengthToTool(base, record)) {
        transaction.rollback();
        return 0;
    }
    // An inactive transaction leaves nothing to commit here and the id stands; an active one must
    // commit, or the caller gets 0.
    return (!transaction.isActive() || transaction.commit()) ? id : 0;
}

bool ToolHoldersSettings::updateHolder(const ToolHolderRecord &record, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return true;
    QVariantMap bindings = bindingsOf(record);
    bindings.insert(QStringLiteral(":id"), record.id());
    // Here the record's own holder number is written, unlike on insert.
    return allOrNone(*base, {[&]() {
                          return base->execute(
                              QStringLiteral("UPDATE tool_holders SET controller_id = :controller_id, "
                                             "holder_no = :holder_no, tool_db_id = :tool_db_id, "
                                             "position_x = :position_x, position_y = :position_y, "
                                             "position_z = :position_z, position_rotary = :position_rotary, "
                                             "measured_length = :measured_length WHERE id = :id;"),
                              bindings);
                      },
                      [&]() { return copyLengthToTool(base, record); }});
}

// After an insert as row 17 the result is 17, but saving that row again gives 1, so the result is
// not always a row id. The record is const: a caller that keeps it must set the new id, or the
// next save inserts a second row.
int ToolHoldersSettings::saveHolder(const ToolHolderRecord &record, SettingsBase *db) const
{
    if (record.id() == 0)
        return insertHolder(record, db);
    return updateHolder(record, db) ? 1 : 0;
}

// The tool's row stays, and the remaining holders keep their numbers.
void ToolHoldersSettings::deleteHolder(int id, SettingsBase *db) const
{
    if (SettingsBase *base = SettingsBase::orApplication(db))
        base->execute(QStringLiteral("DELETE FROM tool_holders WHERE id = :id"), {{QStringLiteral(":id"), id}});
}

void ToolHoldersSettings::deleteControllerHolders(int controllerId, SettingsBase *db) const
{
    if (SettingsBase *base = SettingsBase::orApplication(db))
        base->execute(QStringLiteral("DELETE FROM tool_holders WHERE controller_id = :controller_id"),
                      {{QStringLiteral(":controller_id"), controllerId}});
}

void ToolHoldersSettings::deleteAllHolders(SettingsBase *db) const
{
    if (SettingsBase *base = SettingsBase::orApplication(db))
        base->execute(QStringLiteral("DELETE FROM tool_holders;"));
}

bool ToolHoldersSettings::unbindTool(int toolDbId, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    return base
           && base->execute(QStringLiteral("UPDATE tool_holders SET tool_db_id = 0 WHERE tool_db_id = :tool_db_id;"),
                            {{QStringLiteral(":tool_db_id"), toolDbId}});
}

bool ToolHoldersSettings::unbindAllTools(SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    return base && base->execute(QStringLiteral("UPDATE tool_holders SET tool_db_id = 0 WHERE tool_db_id <> 0;"));
}

// Counts the holders of every controller; a query that gives no row counts as not used.
bool ToolHoldersSettings::isToolUsed(int toolDbId, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return false;
    const auto query = base->executeQuery(QStringLiteral("SELECT COUNT(*) FROM tool_holders WHERE tool_db_id = :tool_db_id;"),
                                          {{QStringLiteral(":tool_db_id"), toolDbId}});
    return query->next() && query->value(0).toInt() > 0;
}

// The opposite direction of copyLengthToTool: the value goes to the tool's holders, and the row in
// tool_database is not written here. An id of 0 would match every holder without a tool.
bool ToolHoldersSettings::updateMeasuredLength(int toolDbId, double measuredLength, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    return base
           && base->execute(QStringLiteral("UPDATE tool_holders SET measured_length = :measured_length "
                                           "WHERE tool_db_id = :tool_db_id;"),
                            {{QStringLiteral(":measured_length"), measuredLength},
                             {QStringLiteral(":tool_db_id"), toolDbId}});
}
