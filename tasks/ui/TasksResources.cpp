#include "tasks/ui/TasksResources.h"

#include <QtGlobal>

static void registerResources()
{
    // Outside any namespace, as the generated registration function requires.
    Q_INIT_RESOURCE(tasks);
}

void initTasksResources()
{
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered)
}
