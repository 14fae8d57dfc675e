#pragma once

#include "controller/BackgroundTaskAttributes.h"

#include <QList>

class SettingsBase;

// Reads and writes the background task settings in the table
// background_tasks of the configuration database. Holds no state.
class BackgroundTasksStorage
{
public:
    BackgroundTasksStorage() = default;

    // Every row, of every controller, in the order of the result. Without a
    // database (none passed and none open) the list is empty. A frequency
    // beyond maxFrequency (or below 0) is read as 0, a task that does not
    // run, with a warning.
    controller::BackgroundTaskList load(SettingsBase *db = nullptr) const;

    // The most runs a second the background tasks page offers.
    static constexpr int maxFrequency = 100;

    // Inserts the entries without a row and writes the new row id back into
    // them; updates the others by id; then deletes the rows of the removed
    // ids. The database is the one passed, else the application's. All of it
    // is one transaction: on any failure (no database, a failed statement, a
    // failed commit) nothing is stored, the entries keep their ids and the
    // result is false, so the caller can keep running what is stored.
    bool save(controller::BackgroundTaskList &tasks, const QList<int> &removedIds, SettingsBase *db = nullptr) const;
};
