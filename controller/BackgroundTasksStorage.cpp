#include "controller/BackgroundTasksStorage.h"

#include "core/MainProvider.h"
#include "settings/SettingsBase.h"

#include <QDebug>
#include <QSqlQuery>

using controller::BackgroundTaskAttributes;
using controller::BackgroundTaskList;

namespace {

SettingsBase *databaseOr(SettingsBase *db)
{
    if (db)
        return db;
    MainProvider *provider = MainProvider::instance();
    return provider ? provider->settingsBase() : nullptr;
}

} // namespace

BackgroundTaskList BackgroundTasksStorage::load(SettingsBase *db) const
{
    BackgroundTaskList tasks;
    SettingsBase *base = databaseOr(db);
    if (!base) {
        qWarning() << "[settings]" << "Background tasks not loaded: no configuration database";
        return tasks;
    }
    auto query = base->executeQuery(
        QStringLiteral("SELECT id, uuid, frequency, enabled, description FROM background_tasks;"));
    while (query->next()) {
        BackgroundTaskAttributes task;
        task.id.setValue(query->value(0).toInt());
        task.uuid.setValue(query->value(1).toString());
        task.frequency.setValue(query->value(2).toInt());
        task.enabled.setValue(query->value(3).toInt() != 0);
        task.description.setValue(query->value(4).toString());
        tasks << task;
    }
    return tasks;
}

void BackgroundTasksStorage::save(BackgroundTaskList &tasks, const QList<int> &removedIds, SettingsBase *db) const
{
    SettingsBase *base = databaseOr(db);
    if (!base) {
        qWarning() << "[settings]" << "Background tasks not saved: no configuration database";
        return;
    }
    for (BackgroundTaskAttributes &task : tasks) {
        QVariantMap values{
            {QStringLiteral(":uuid"), task.uuid.value()},
            {QStringLiteral(":frequency"), task.frequency.value()},
            {QStringLiteral(":enabled"), task.enabled.value() ? 1 : 0},
            {QStringLiteral(":description"), task.description.value()},
        };
        if (!task.isStored()) {
            // controller_id stays NULL: the task belongs to every controller.
            const std::optional<int> id = base->executeInsert(
                QStringLiteral("INSERT INTO background_tasks (controller_id, uuid, frequency, enabled, description) "
                               "VALUES (:controller_id, :uuid, :frequency, :enabled, :description);"),
                values);
            if (id)
                task.id.setValue(*id);
        } else {
            values.insert(QStringLiteral(":id"), task.id.value());
            base->execute(QStringLiteral("UPDATE background_tasks SET uuid = :uuid, frequency = :frequency, "
                                         "enabled = :enabled, description = :description WHERE id = :id;"),
                          values);
        }
    }
    for (int id : removedIds)
        base->execute(QStringLiteral("DELETE FROM background_tasks WHERE id IN (:ids)"),
                      {{QStringLiteral(":ids"), id}});
}
