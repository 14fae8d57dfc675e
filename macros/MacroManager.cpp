#include "macros/MacroManager.h"

#include <QDebug>

namespace {
MacroManager *g_instance = nullptr;
}

MacroManager::MacroManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("MacroManager"));
    g_instance = this;
}

MacroManager::~MacroManager()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MacroManager *MacroManager::instance()
{
    return g_instance;
}

bool MacroManager::contains(const QUuid &id) const
{
    for (const Macro &m : m_macros) {
        if (m.id == id)
            return true;
    }
    return false;
}

const Macro *MacroManager::macro(const QUuid &id) const
{
    for (const Macro &m : m_macros) {
        if (m.id == id)
            return &m;
    }
    qCritical().noquote() << QStringLiteral("macro with Id '%1' not found").arg(id.toString());
    return nullptr;
}
