// The task and program forms of WorkProfileSettings::profileFor: the
// storage class lives with the work profiles, but the task classes are built
// after it (the form of a task's options is with the storage).

#include "nodes/WorkProfileSettings.h"
#include "tasks/ProgramTask.h"
#include "tasks/TaskProgram.h"

WorkProfile *WorkProfileSettings::profileFor(const ProgramTask *task)
{
    return task ? profileFor(static_cast<const TaskAttributes &>(*task)) : nullptr;
}

WorkProfile *WorkProfileSettings::profileFor(const QObject *taskOrProgram)
{
    if (const auto *task = qobject_cast<const ProgramTask *>(taskOrProgram))
        return profileFor(task);
    if (const auto *program = qobject_cast<const TaskProgram *>(taskOrProgram))
        return profileFor(program->task());
    return nullptr;
}
