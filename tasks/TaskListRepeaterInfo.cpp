#include "tasks/TaskListRepeaterInfo.h"

#include "tasks/TaskListHolder.h"

TaskListRepeaterInfo::TaskListRepeaterInfo(TaskListHolder *holder) : QObject(holder)
{
}

TaskListRepeaterInfo *createTaskListRepeaterInfo(TaskListHolder *holder, MainSettings *)
{
    if (!holder)
        return nullptr;
    if (TaskListRepeaterInfo *info = findTaskListRepeaterInfo(holder))
        return info;
    return new TaskListRepeaterInfo(holder);
}

TaskListRepeaterInfo *findTaskListRepeaterInfo(const TaskListHolder *holder)
{
    return holder ? holder->findChild<TaskListRepeaterInfo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
