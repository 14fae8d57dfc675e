#include "tasks/TaskListRepeaterInfo.h"

#include "execution/ATaskListHolder.h"

TaskListRepeaterInfo::TaskListRepeaterInfo(ATaskListHolder *holder) : QObject(holder)
{
}

TaskListRepeaterInfo *createTaskListRepeaterInfo(ATaskListHolder *holder, MainSettings *)
{
    if (!holder)
        return nullptr;
    if (TaskListRepeaterInfo *info = findTaskListRepeaterInfo(holder))
        return info;
    return new TaskListRepeaterInfo(holder);
}

TaskListRepeaterInfo *findTaskListRepeaterInfo(const ATaskListHolder *holder)
{
    return holder ? holder->findChild<TaskListRepeaterInfo *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
