// The task forms of WorkProfileSettings::profileFor: the storage class lives
// with the work profiles, but the task classes it reads are built after it.

#include "nodes/ExecutiveNode.h"
#include "nodes/WorkProfileManager.h"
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

void WorkProfileSettings::enableNodeProfile(const executivenode::ExecutiveNode *node, const QObject *program,
                                            const std::function<void(const QString &)> &send)
{
    WorkProfileManager *profiles = WorkProfileManager::instance();
    const WorkProfile *profile = node && profiles ? profiles->profileById(node->workProfileId()) : nullptr;
    if (!profile)
        return;
    profiles->applyProfile(profile);
    for (const QObject *owner = program; owner; owner = owner->parent()) {
        if (const auto *task = qobject_cast<const ProgramTask *>(owner)) {
            // The task's own choice of profile or feed stands.
            if (task->attributes.overrideWorkProfile || task->attributes.overrideXYFeedRate)
                return;
            break;
        }
    }
    if (profile->overrideFeedRate() && send)
        send(QStringLiteral("F%1").arg(profile->xyFeedRate()));
}
