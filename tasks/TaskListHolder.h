#pragma once

#include "execution/ATaskListHolder.h"
#include "tasks/ProgramTaskList.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Holds the current task list of the main window.
class TaskListHolder : public ATaskListHolder
{
    Q_OBJECT
public:
    using ATaskListHolder::ATaskListHolder;
    ~TaskListHolder() override;

    // The current list; null before one was made.
    ProgramTaskList *taskList() const override { return m_list.data(); }
    bool isTaskListRunning() const override;
    void appendTask(const QString &path) override;
    void replaceTasks(const QString &path) override;
    // Deletes the current list and makes a new current one for the file,
    // loaded from it when the name is not empty (a file that cannot be read
    // leaves the list empty); newCreated tells of it.
    ProgramTaskList *createTaskList(const QString &file = QString());

private:
    QPointer<ProgramTaskList> m_list;
};
