#include "settings/ToolDatabaseSettings.h"

#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QSqlQuery>
#include <QVariant>

ToolDatabaseSettings::ToolDatabaseSettings(SettingsBase *base)
    : m_base(base)
{
    if (!m_base) {
        MainProvider *provider = MainProvider::instance();
        m_base = provider ? provider->settingsBase() : nullptr;
    }
}

QList<ToolDatabaseRecord> ToolDatabaseSettings::loadToolsByNumber(int toolNumber) const
{
    QList<ToolDatabaseRecord> records;
    if (!m_base)
        return records;
    const std::unique_ptr<QSqlQuery> query = m_base->executeQuery(
        QStringLiteral("SELECT id, tool_db_no, length, radius, measured_length, comment FROM tool_database "
                       "WHERE tool_db_no = :tool_db_no ORDER BY id;"),
        {{QStringLiteral(":tool_db_no"), toolNumber}});
    if (!query || !query->isActive())
        return records;
    while (query->next()) {
        ToolDatabaseRecord r;
        r.id = query->value(0).toInt();
        r.number = query->value(1).toInt();
        r.length = query->value(2).toDouble();
        r.radius = query->value(3).toDouble();
        r.measuredLength = query->value(4).toDouble();
        r.comment = query->value(5).toString();
        records << r;
    }
    return records;
}

namespace {
QVariantMap toolBindings(const ToolDatabaseRecord &record)
{
    return {{QStringLiteral(":id"), record.id},
            {QStringLiteral(":tool_db_no"), record.number},
            {QStringLiteral(":length"), record.length},
            {QStringLiteral(":radius"), record.radius},
            {QStringLiteral(":measured_length"), record.measuredLength},
            {QStringLiteral(":comment"), record.comment}};
}
} // namespace

int ToolDatabaseSettings::saveTool(const ToolDatabaseRecord &record) const
{
    if (!m_base)
        return 0;
    if (record.id > 0)
        return updateTool(record) ? record.id : 0;
    return m_base
        ->executeInsert(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, measured_length, comment) "
                                       "VALUES (:tool_db_no, :length, :radius, :measured_length, :comment)"),
                        toolBindings(record))
        .value_or(0);
}

bool ToolDatabaseSettings::updateTool(const ToolDatabaseRecord &record) const
{
    if (!m_base)
        return false;
    SettingsBase::Transaction transaction(*m_base);
    const bool ok =
        m_base->execute(QStringLiteral("UPDATE tool_database SET tool_db_no = :tool_db_no, length = :length, "
                                       "radius = :radius, measured_length = :measured_length, comment = :comment "
                                       "WHERE id = :id"),
                        toolBindings(record))
        && m_base->execute(QStringLiteral("UPDATE tool_holders SET measured_length = :measured_length "
                                          "WHERE tool_db_id = :id"),
                           toolBindings(record));
    return ok && transaction.commit();
}

bool ToolDatabaseSettings::deleteTool(int id) const
{
    if (!m_base)
        return false;
    SettingsBase::Transaction transaction(*m_base);
    const QVariantMap bindings{{QStringLiteral(":id"), id}};
    const bool ok =
        m_base->execute(QStringLiteral("UPDATE tool_holders SET tool_db_id = NULL WHERE tool_db_id = :id"), bindings)
        && m_base->execute(QStringLiteral("DELETE FROM tool_database WHERE id = :id"), bindings);
    return ok && transaction.commit();
}
