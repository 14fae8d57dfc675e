#include "macros/Macro.h"

Macro::Macro(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
             const QString &script)
    : m_id(id)
    , m_baseId(baseId)
    , m_index(index)
    , m_name(name)
    , m_description(description)
    , m_script(script)
{
}

Macro::Macro(const QUuid &id, int baseId, int index, const QString &name, const QString &description,
             const QString &script, bool hidden, bool global, bool show, int controllerId)
    : m_id(id)
    , m_baseId(baseId)
    , m_index(index)
    , m_name(name)
    , m_description(description)
    , m_script(script)
    , m_hidden(hidden)
    , m_global(global)
    , m_controllerId(controllerId)
    , m_show(show)
{
}
