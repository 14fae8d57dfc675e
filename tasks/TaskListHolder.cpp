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
    emit newCreated(m_list.data());
    return m_list.data();
}
