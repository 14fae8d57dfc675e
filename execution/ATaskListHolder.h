#pragma once

#include <QObject>

class RepeatTaskListAttributes;

// The task list holder of the main window as the libraries below the task
// lists see it (the 3D view's repeat grid among them): which list is the
// current one, as far as its repetition goes, and the news that a new list
// has taken the place of the old one. TaskListHolder is the holder itself.
class ATaskListHolder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The current list; null before one was made.
    virtual RepeatTaskListAttributes *taskList() const = 0;

    // What macros do with the current list ($.tasklist): whether its run is
    // under way (its work has an execution context); a new last task for a
    // file; every task replaced by one for the file. Without a list nothing
    // runs and nothing is added.
    virtual bool isTaskListRunning() const { return false; }
    virtual void appendTask(const QString &path) { Q_UNUSED(path) }
    virtual void replaceTasks(const QString &path) { Q_UNUSED(path) }

signals:
    // A new current list, already in place; the one before it is gone.
    void newCreated(RepeatTaskListAttributes *list);
};
