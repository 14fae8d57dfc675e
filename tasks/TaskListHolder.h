#pragma once

#include "core/GenericFactory.h"
#include "execution/ATaskListHolder.h"
#include "tasks/ProgramTaskList.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Holds the current task list of the main window. It makes its lists
// through a factory of lists by file name, and replaces a list that became
// empty by a fresh unnamed one on the next turn of the event loop (unless a
// task came back or another list took its place by then).
class TaskListHolder : public ATaskListHolder
{
    Q_OBJECT
public:
    explicit TaskListHolder(QObject *parent = nullptr);
    ~TaskListHolder() override;

    // The current list; null before one was made.
    ProgramTaskList *taskList() const override { return m_list.data(); }
    bool isTaskListRunning() const override;
    void appendTask(const QString &path) override;
    void replaceTasks(const QString &path) override;
    // Deletes the current list and makes a new current one for the file,
    // loaded from it when the name is not empty (a file that cannot be read
    // leaves the list empty); newCreated tells of it. While the current
    // list's work runs, the list stays, a warning is logged and the result
    // is null: its job must not be deleted under its own run.
    ProgramTaskList *createTaskList(const QString &file = QString());

private:
    void onBecameEmpty(ProgramTaskList *list);

    GenericFactory<ProgramTaskList> m_factory;
    QPointer<ProgramTaskList> m_list;
};
