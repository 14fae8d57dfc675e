/*
 * Stores tools in the tool_database table and keeps the tool holders in step with them. The reads
 * share selectColumns and readRecord, while insertTool and updateTool share bindingsOf, so a new
 * column has to be added to all three and to both statements. Changes that also concern holders go
 * through allOrNone as a list of steps, with ToolHoldersSettings doing the holders' part on the
 * same database.
 */
#include "settings/ToolDatabaseSettings.h"

#include "settings/SettingsBase.h"
#include "settings/SettingsRows.h"
#include "settings/ToolHoldersSettings.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// Ends without a semicolon so that each load can append its own clause, which must begin with a
// space. It is built during static initialisation, so no load may run from another unit's static
// initialiser.
const QString selectColumns =
    QStringLiteral("SELECT id, tool_db_no, length, radius, measured_length, comment FROM tool_database");

// Looks the values up by column name, so their order in selectColumns is free but every name used
// here must appear there. A NULL reads as 0 or an empty text.
ToolDatabaseRecord readRecord(const QSqlQuery &query)
{
    ToolDatabaseRecord r;
    r.setId(query.value(QStringLiteral("id")).toInt());
    r.setToolDbNo(query.value(QStringLiteral("tool_db_no")).toInt());
    r.setLength(query.value(QStringLiteral("length")).toDouble());
    r.setRadius(query.value(QStringLiteral("radius")).toDouble());
    r.setMeasuredLength(query.value(QStringLiteral("measured_length")).toDouble());
    r.setComment(query.value(QStringLiteral("comment")).toString());
    return r;
}

// The id is left out: an insert lets the database assign it, and updateTool adds it for its WHERE
// clause.
QVariantMap bindingsOf(const ToolDatabaseRecord &r)
{
    return {{QStringLiteral(":tool_db_no"), r.toolDbNo()},
            {QStringLiteral(":length"), r.length()},
            {QStringLiteral(":radius"), r.radius()},
            {QStringLiteral(":measured_length"), r.measuredLength()},
            {QStringLiteral(":comment"), r.comment()}};
}

} // namespace

QList<ToolDatabaseRecord> ToolDatabaseSettings::loadTools(SettingsBase *db) const
{
    // No order is asked for, so callers that need one must sort the rows themselves.
    return readRows(SettingsBase::orApplication(db), selectColumns + QLatin1Char(';'), {}, readRecord);
}

bool ToolDatabaseSettings::loadTool(int id, ToolDatabaseRecord &record, SettingsBase *db) const
{
    // The id is the row id, not the tool number; loadToolsByNumber searches by number.
    const QList<ToolDatabaseRecord> rows = readRows(SettingsBase::orApplication(db),
                                                    selectColumns + QStringLiteral(" WHERE id = :id;"),
                                                    {{QStringLiteral(":id"), id}}, readRecord);
    if (rows.isEmpty())
        return false;
    // Assigned only once a row is found, which is what leaves the caller's record untouched
    // otherwise.
    record = rows.first();
    return true;
}

QList<ToolDatabaseRecord> ToolDatabaseSettings::loadToolsByNumber(int toolNumber, SettingsBase *db) const
{
    return readRows(SettingsBase::orApplication(db),
                    selectColumns + QStringLiteral(" WHERE tool_db_no = :tool_db_no ORDER BY id;"),
                    {{QStringLiteral(":tool_db_no"), toolNumber}}, readRecord);
}

QList<int> ToolDatabaseSettings::toolNumbers(SettingsBase *db) const
{
    QList<int> numbers;
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return numbers;
    // Tools numbered 3, 1 and 3 give 1 and 3, so the list can be shorter than the table.
    const auto query =
        base->executeQuery(QStringLiteral("SELECT DISTINCT tool_db_no FROM tool_database ORDER BY tool_db_no;"));
    while (query->next())
        numbers << query->value(0).toInt();
    return numbers;
}

int ToolDatabaseSettings::insertTool(const ToolDatabaseRecord &record, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return 0;
    // The number is not checked against existing rows here; a caller that wants it unique must
    // look it up first, for instance with loadToolsByNumber.
    return base
        ->executeInsert(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, measured_length, "
                                       "comment) VALUES (:tool_db_no, :length, :radius, :measured_length, "
                                       ":comment);"),
                        bindingsOf(record))
        .value_or(0);
}

bool ToolDatabaseSettings::updateTool(const ToolDatabaseRecord &record, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return true;
    QVariantMap bindings = bindingsOf(record);
    bindings.insert(QStringLiteral(":id"), record.id());
    // Both steps use base, the database already resolved, so that the holders' update falls into
    // the same transaction as the tool's. Passing another database to the second step would break
    // the promise of both or neither.
    return allOrNone(*base, {[&]() {
                          return base->execute(
                              QStringLiteral("UPDATE tool_database SET tool_db_no = :tool_db_no, length = :length, "
                                             "radius = :radius, measured_length = :measured_length, "
                                             "comment = :comment WHERE id = :id;"),
                              bindings);
                      },
                      [&]() {
                          return ToolHoldersSettings().updateMeasuredLength(record.id(), record.measuredLength(),
                                                                            base);
                      }});
}

int ToolDatabaseSettings::saveTool(const ToolDatabaseRecord &record, SettingsBase *db) const
{
    if (record.id() == 0)
        return insertTool(record, db);
    // The 1 reports success and is not an id: updating the tool with id 7 returns 1. Only after
    // saving a record with id 0 may the result be taken over as the row id.
    return updateTool(record, db) ? 1 : 0;
}

void ToolDatabaseSettings::deleteTool(int id, SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return;
    // Holders are released while the tool's row still exists; should the delete then fail, the
    // release is undone with it. The outcome is not returned, so a caller that must know has to
    // read the table again.
    allOrNone(*base, {[&]() { return ToolHoldersSettings().unbindTool(id, base); },
                      [&]() {
                          return base->execute(QStringLiteral("DELETE FROM tool_database WHERE id = :id"),
                                               {{QStringLiteral(":id"), id}});
                      }});
}

void ToolDatabaseSettings::deleteAllTools(SettingsBase *db) const
{
    SettingsBase *base = SettingsBase::orApplication(db);
    if (!base)
        return;
    // The same order as for a single tool, so that no holder is left referring to a deleted row.
    allOrNone(*base, {[&]() { return ToolHoldersSettings().unbindAllTools(base); },
                      [&]() { return base->execute(QStringLiteral("DELETE FROM tool_database;")); }});
}
