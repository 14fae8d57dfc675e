#include "macros/CommandBinding.h"

#include <QStringList>

CommandBinding::CommandBinding()
    : m_id(QUuid::createUuid())
{
}

CommandBinding::CommandBinding(const QUuid &id, int baseId, int index, const QString &command,
                               const QList<QUuid> &macros, bool enabled, bool global, int controllerId)
    : m_id(id)
    , m_baseId(baseId)
    , m_index(index)
    , m_command(command)
    , m_macros(macros)
    , m_enabled(enabled)
    , m_global(global)
    , m_controllerId(controllerId)
{
}

QString uuidListToString(const QList<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts << id.toString();
    return texts.join(QLatin1Char(','));
}

QList<QUuid> uuidListFromString(const QString &text)
{
    QList<QUuid> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << QUuid(part);
    return ids;
}
