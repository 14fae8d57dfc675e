#pragma once

#include "tasks/ProgramTaskList.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Holds the current task list of the main window.
class TaskListHolder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~TaskListHolder() override;

    // The current list; null before one was made.
    ProgramTaskList *taskList() const { return m_list.data(); }
    // Deletes the current list and makes a new current one for the file,
    // loaded from it when the name is not empty (a file that cannot be read
    // leaves the list empty).
    ProgramTaskList *createTaskList(const QString &file = QString());

signals:
    void newCreated();

private:
    QPointer<ProgramTaskList> m_list;
};
