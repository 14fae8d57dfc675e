// The task forms of WorkProfileSettings::profileFor: the storage class lives
// with the work profiles, but the task classes it reads are built after it.

#include "nodes/WorkProfileSettings.h"
#include "tasks/ProgramTask.h"
#include "tasks/TaskAttributes.h"
#include "tasks/TaskProgram.h"

WorkProfile *WorkProfileSettings::profileFor(const TaskAttributes &attributes)
{
    return profileFor(attributes.overrideWorkProfile, attributes.workProfile, attributes.selectedExecutors);
}

WorkProfile *WorkProfileSettings::profileFor(const ProgramTask *task)
{
    return task ? profileFor(task->attributes) : nullptr;
}

WorkProfile *WorkProfileSettings::profileFor(const QObject *taskOrProgram)
{
    if (const auto *task = qobject_cast<const ProgramTask *>(taskOrProgram))
        return profileFor(task);
    if (const auto *program = qobject_cast<const TaskProgram *>(taskOrProgram))
        return profileFor(program->task());
    return nullptr;
}
