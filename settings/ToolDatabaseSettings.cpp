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
