#include "macros/MacroManager.h"

#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QDebug>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

MacroManager *g_instance = nullptr;

const char kUserMacro[] = "user_macro";

SettingsBase *database()
{
    return MainProvider::instance() ? appSettingsBase() : nullptr;
}

int currentControllerId()
{
    controller::CncInfo *info = MainProvider::instance() ? appCncInfo() : nullptr;
    return info ? info->controllerId() : 0;
}

} // namespace

MacroManager::MacroManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("MacroManager"));
    g_instance = this;
}

MacroManager::~MacroManager()
{
    clear();
    if (g_instance == this)
        g_instance = nullptr;
}

MacroManager *MacroManager::instance()
{
    return g_instance;
}

void MacroManager::clear()
{
    qDeleteAll(m_macros);
    m_macros.clear();
}

bool MacroManager::isUserMacro(const Macro *macro)
{
    return macro->property(kUserMacro).toBool();
}

void MacroManager::addMacro(Macro *macro)
{
    if (!macro)
        return;
    Macro *held = m_macros.value(macro->id());
    if (held == macro)
        return;
    delete held;
    m_macros.insert(macro->id(), macro);
}

void MacroManager::addUserMacro(Macro *macro)
{
    if (!macro)
        return;
    macro->setProperty(kUserMacro, true);
    addMacro(macro);
}

Macro *MacroManager::macro(const QUuid &id) const
{
    Macro *found = m_macros.value(id);
    if (!found)
        qCritical().noquote() << QStringLiteral("macro with Id '%1' not found").arg(id.toString());
    return found;
}

QList<Macro *> MacroManager::listed(bool userOnly) const
{
    const int controllerId = currentControllerId();
    QList<Macro *> list;
    for (Macro *macro : m_macros) {
        if (userOnly && !isUserMacro(macro))
            continue;
        if (macro->controllerId() == 0 || macro->controllerId() == controllerId)
            list << macro;
    }
    std::stable_sort(list.begin(), list.end(), [](const Macro *a, const Macro *b) { return a->index() < b->index(); });
    return list;
}

QList<Macro *> MacroManager::macros() const
{
    return listed(false);
}

QList<Macro *> MacroManager::userMacros() const
{
    return listed(true);
}

void MacroManager::removeMacro(const QUuid &id)
{
    delete m_macros.take(id);
}

void MacroManager::deleteMacros(const QStringList &ids)
{
    SettingsBase *db = database();
    for (const QString &text : ids) {
        Macro *held = macro(text);
        if (!held)
            continue;
        if (db && held->baseId() != 0)
            db->execute(QStringLiteral("DELETE FROM macros WHERE id IN (:ids)"),
                        {{QStringLiteral(":ids"), held->baseId()}});
        removeMacro(held->id());
    }
}

void MacroManager::saveMacros()
{
    SettingsBase *db = database();
    if (!db)
        return;
    const int controllerId = currentControllerId();
    for (Macro *macro : qAsConst(m_macros)) {
        if (!isUserMacro(macro))
            continue;
        QVariantMap bindings{
            {QStringLiteral(":id"), macro->baseId()},
            {QStringLiteral(":uuid"), macro->id()},
            {QStringLiteral(":name"), macro->name()},
            {QStringLiteral(":description"), macro->description()},
            {QStringLiteral(":script"), macro->script()},
            {QStringLiteral(":index"), macro->index()},
            {QStringLiteral(":hidden"), macro->isHidden()},
            {QStringLiteral(":show"), macro->isShown()},
            {QStringLiteral(":hot_key"), QString()},
        };
        // A macro without controller is stored as global (NULL).
        bindings.insert(QStringLiteral(":controller_id"),
                        macro->controllerId() != 0 ? QVariant(controllerId) : QVariant(QVariant::Int));
        if (macro->baseId() != 0) {
            db->execute(QStringLiteral("UPDATE macros SET uuid = :uuid, `index` = :index, name = :name, description = "
                                       ":description, script = :script, hidden = :hidden, show = :show, hot_key "
                                       "=:hot_key WHERE uuid = :uuid"),
                        bindings);
            continue;
        }
        const std::optional<int> id = db->executeInsert(
            QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, description, script, hidden, "
                           "show, hot_key) VALUES (:controller_id, :uuid, :name, :index, :description, :script, "
                           ":hidden, :show, :hot_key);"),
            bindings);
        macro->setBaseId(id.value_or(0));
    }
}

void MacroManager::loadMacros()
{
    clear();
    if (SettingsBase *db = database()) {
        const auto query = db->executeQuery(QStringLiteral(
            "SELECT id, uuid, `index`, name, description, script, hidden, controller_id, show, hot_key FROM macros"));
        while (query->next()) {
            auto *macro = new MacroAction(
                QUuid(query->value(QStringLiteral("uuid")).toString()), query->value(QStringLiteral("id")).toInt(),
                query->value(QStringLiteral("index")).toInt(), query->value(QStringLiteral("name")).toString(),
                query->value(QStringLiteral("description")).toString(),
                query->value(QStringLiteral("script")).toString(), query->value(QStringLiteral("hidden")).toBool(),
                !query->value(QStringLiteral("controller_id")).toBool(), query->value(QStringLiteral("show")).toBool(),
                query->value(QStringLiteral("controller_id")).toInt());
            addUserMacro(macro);
        }
    }
    emit macrosLoaded();
}
