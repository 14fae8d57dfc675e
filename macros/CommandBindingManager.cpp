#include "macros/CommandBindingManager.h"

#include "controller/CncInfo.h"
#include "controller/ControllerAccessors.h"
#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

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

CommandBindingManager::CommandBindingManager(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("CommandBindingManager"));
}

CommandBindingManager::~CommandBindingManager()
{
    clear();
}

CommandBindingManager *CommandBindingManager::instance()
{
    return MainProvider::instance() ? appCommandBindingManager() : nullptr;
}

void CommandBindingManager::clear()
{
    qDeleteAll(m_bindings);
    m_bindings.clear();
}

void CommandBindingManager::addBinding(CommandBinding *binding)
{
    if (!binding)
        return;
    CommandBinding *held = m_bindings.value(binding->id());
    if (held != binding)
        delete held;
    m_bindings.insert(binding->id(), binding);
}

CommandBinding *CommandBindingManager::bindingByBaseId(int baseId) const
{
    for (CommandBinding *binding : m_bindings) {
        if (binding->baseId() == baseId)
            return binding;
    }
    return nullptr;
}

bool CommandBindingManager::hasCommand(const QString &command) const
{
    for (const CommandBinding *binding : m_bindings) {
        if (binding->command() == command)
            return true;
    }
    return false;
}

void CommandBindingManager::deleteBindings(const QStringList &ids)
{
    SettingsBase *db = database();
    for (const QString &text : ids) {
        CommandBinding *held = m_bindings.take(QUuid(text));
        if (!held)
            continue;
        if (db && held->baseId() != 0)
            db->execute(QStringLiteral("DELETE FROM macrocalls WHERE id IN (:ids)"),
                        {{QStringLiteral(":ids"), held->baseId()}});
        delete held;
    }
}

void CommandBindingManager::saveBindings()
{
    SettingsBase *db = database();
    if (!db)
        return;
    const int controllerId = currentControllerId();
    for (CommandBinding *binding : qAsConst(m_bindings)) {
        QVariantMap values{
            {QStringLiteral(":uuid"), binding->id().toString()},
            {QStringLiteral(":id"), binding->baseId()},
            {QStringLiteral(":command"), binding->command()},
            {QStringLiteral(":index"), binding->index()},
            {QStringLiteral(":macros"), uuidListToString(binding->macros())},
            {QStringLiteral(":enabled"), binding->isEnabled()},
        };
        // A binding without controller is stored as global (NULL).
        values.insert(QStringLiteral(":controller_id"),
                      binding->controllerId() != 0 ? QVariant(controllerId) : QVariant(QVariant::Int));
        if (binding->baseId() != 0) {
            db->execute(QStringLiteral("UPDATE macrocalls SET command = :command, `index` = :index, macros = :macros, "
                                       "enabled = :enabled WHERE id = :id"),
                        values);
            continue;
        }
        const std::optional<int> id = db->executeInsert(
            QStringLiteral("INSERT INTO macrocalls (controller_id, uuid, command, `index`, macros, enabled) VALUES "
                           "(:controller_id, :uuid, :command, :index, :macros, :enabled)"),
            values);
        binding->setBaseId(id.value_or(0));
    }
}

void CommandBindingManager::loadBindings()
{
    clear();
    if (SettingsBase *db = database()) {
        const auto query = db->executeQuery(
            QStringLiteral("SELECT id, uuid, command, `index`, macros, enabled, controller_id FROM macrocalls C "));
        while (query->next()) {
            const int controllerId = query->value(QStringLiteral("controller_id")).toInt();
            addBinding(new CommandBinding(QUuid(query->value(QStringLiteral("uuid")).toString()),
                                          query->value(QStringLiteral("id")).toInt(),
                                          query->value(QStringLiteral("index")).toInt(),
                                          query->value(QStringLiteral("command")).toString(),
                                          uuidListFromString(query->value(QStringLiteral("macros")).toString()),
                                          query->value(QStringLiteral("enabled")).toBool(), controllerId == 0,
                                          controllerId));
        }
    }
    emit bindingsLoaded();
}
