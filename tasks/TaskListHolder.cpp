/*
 * Owns the one current task list: making a new list deletes the old one, and the other calls act
 * on the current list or do nothing without one.
 */
#include "tasks/TaskListHolder.h"

#include "tasks/ProgramTaskList.h"

TaskListHolder::~TaskListHolder()
{
    delete m_list.data();
}

ProgramTaskList *TaskListHolder::createTaskList(const QString &file)
{
    delete m_list.data();
    m_list = new ProgramTaskList(this);
    m_list->setFileName(file);
    if (!file.isEmpty())
        m_list->load();
    // Sent after loading, so receivers find the file's tasks already in the list.
    emit newCreated(m_list.data());
    return m_list.data();
}

bool TaskListHolder::isTaskListRunning() const
{
    ProgramTaskList *list = taskList();
    // A list counts as running while its work has a run context.
    return list && list->work() && list->work()->context();
}

void TaskListHolder::appendTask(const QString &path)
{
    if (ProgramTaskList *list = taskList())
        list->addTask(path, -1);
}

void TaskListHolder::replaceTasks(const QString &path)
{
    if (ProgramTaskList *list = taskList())
        list->setTasks(QStringList{path}, false);
}
