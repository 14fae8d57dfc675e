/*
 * Answers from a per-tool cache and queries the database on a miss; an empty optional is cached
 * too, so absent tools count as hits.
 */
#include "execution/DBToolRadiusProvider.h"

#include "settings/ToolDatabaseSettings.h"

std::optional<float> DBToolRadiusProvider::radius(int tool)
{
    const auto cached = m_cache.constFind(tool);
    if (cached != m_cache.constEnd())
        return *cached;
    const QList<ToolDatabaseRecord> rows = ToolDatabaseSettings().loadToolsByNumber(tool);
    std::optional<float> result;
    if (!rows.isEmpty())
        result = float(rows.first().radius());
    m_cache.insert(tool, result);
    return result;
}
