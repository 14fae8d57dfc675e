/*
 * Copies background task settings between the background_tasks table and a list in memory. Both
 * directions first settle which database to use and give up with a warning when there is none.
 * Reading turns each row into one entry and checks its frequency on the way. Writing runs its
 * inserts, updates and deletes in one transaction and touches the caller's list only after the
 * commit, when the new row ids are handed out in list order.
 */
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
    // The result can still be null, when there is no provider or it has no database, so both
    // callers test it before use.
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
    // The column order here is the contract for the numeric indexes 0 to 4 read in the loop; a
    // column added in the middle would shift them.
    auto query = base->executeQuery(
        QStringLiteral("SELECT id, uuid, frequency, enabled, description FROM background_tasks;"));
    while (query->next()) {
        BackgroundTaskAttributes task;
        task.id.setValue(query->value(0).toInt());
        task.uuid.setValue(query->value(1).toString());
        // Runs a second, as the page offers them: a stored 1000 would run
        // the task every millisecond and flood the link. Beyond the range
        // the task keeps the default, 0, and does not run.
        const int frequency = query->value(2).toInt();
        // Both ends are included: 100 is kept and 101 is not. A stored 0, or text that is no
        // number (toInt gives 0), passes without a warning.
        if (frequency >= 0 && frequency <= maxFrequency)
            task.frequency.setValue(frequency);
        else
            qWarning().noquote() << "[settings]"
                                 << QStringLiteral("Background task %1 runs %2 times a second, outside 1 to %3: it does "
                                                   "not run")
                                        .arg(query->value(1).toString())
                                        .arg(frequency)
                                        .arg(maxFrequency);
        task.enabled.setValue(query->value(3).toInt() != 0);
        task.description.setValue(query->value(4).toString());
        tasks << task;
    }
    return tasks;
}

bool BackgroundTasksStorage::save(BackgroundTaskList &tasks, const QList<int> &removedIds, SettingsBase *db) const
{
    SettingsBase *base = databaseOr(db);
    if (!base) {
        qWarning() << "[settings]" << "Background tasks not saved: no configuration database";
        return false;
    }
    // New ids are kept aside until the commit: after a rollback the rows
    // they name do not exist.
    QList<int> newIds;
    // Every return before the commit leaves the transaction uncommitted, so a failed delete also
    // undoes the inserts and updates made before it.
    SettingsBase::Transaction transaction(*base);
    for (const BackgroundTaskAttributes &task : qAsConst(tasks)) {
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
            if (!id)
                return false;
            newIds << *id;
        } else {
            // Added for the update only, since the insert has no :id placeholder.
            values.insert(QStringLiteral(":id"), task.id.value());
            if (!base->execute(QStringLiteral("UPDATE background_tasks SET uuid = :uuid, frequency = :frequency, "
                                              "enabled = :enabled, description = :description WHERE id = :id;"),
                               values))
                return false;
        }
    }
    for (int id : removedIds) {
        if (!base->execute(QStringLiteral("DELETE FROM background_tasks WHERE id = :id;"), {{QStringLiteral(":id"), id}}))
            return false;
    }
    if (!transaction.commit())
        return false;
    // The new entries still count as not stored here, so the same test finds them again in the
    // order they were inserted. With ids 4, new, 7, new and newIds 12, 13 the list becomes 4, 12,
    // 7, 13.
    for (BackgroundTaskAttributes &task : tasks) {
        if (!task.isStored())
            task.id.setValue(newIds.takeFirst());
    }
    return true;
}
