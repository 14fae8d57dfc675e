#pragma once

#include "execution/ATaskListHolder.h"
#include "tasks/ProgramTaskList.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Holds the current task list of the main window.
// Placeholder until the task lists are built: a new list is empty; its file
// name is kept, not read.
class TaskListHolder : public ATaskListHolder
{
    Q_OBJECT
public:
    using ATaskListHolder::ATaskListHolder;
    ~TaskListHolder() override;

    // The current list; null before one was made.
    ProgramTaskList *taskList() const override { return m_list.data(); }
    // Deletes the current list and makes a new current one for the file;
    // newCreated tells of it.
    ProgramTaskList *createTaskList(const QString &file = QString());

private:
    QPointer<ProgramTaskList> m_list;
};
