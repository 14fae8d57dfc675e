#include "tasks/ProgramTaskList.h"

#include "tasks/ProgramTask.h"
#include "tasks/TaskProgram.h"

ProgramTaskList::TaskListWork::TaskListWork(ProgramTaskList *list)
    : QObject(list)
    , m_list(list)
{
}

void ProgramTaskList::TaskListWork::doStart(ExecutionContext *context)
{
    clear();
    for (int row = 0; row < m_list->count(); ++row) {
        ProgramTask *task = m_list->task(row);
        if (task->isEnabled())
            addExecutable(task->executable());
    }
    CompositeExecutable::doStart(context);
}

ProgramTaskList::ProgramTaskList(QObject *parent)
    : RepeatTaskListAttributes(parent)
    , m_work(new TaskListWork(this))
{
}

ProgramTaskList::~ProgramTaskList()
{
    // The work refers to the task programs; it goes before the tasks do.
    delete m_work;
    m_work = nullptr;
    qDeleteAll(m_tasks);
}

ProgramTask *ProgramTaskList::addTask(const QString &file, int row)
{
    auto *task = new ProgramTask(this);
    task->attributes.gcodeFile = file;
    if (row < 0 || row > m_tasks.size())
        m_tasks.append(task);
    else
        m_tasks.insert(row, task);
    connect(task, &ProgramTask::enabledChanged, this, &ProgramTaskList::updateHasEnabledTasks);
    updateHasEnabledTasks();
    return task;
}

void ProgramTaskList::updateHasEnabledTasks()
{
    const bool enabled = hasEnabledTasks();
    if (enabled == m_hasEnabledTasks)
        return;
    m_hasEnabledTasks = enabled;
    emit hasEnabledTasksChanged();
}

bool ProgramTaskList::hasEnabledTasks() const
{
    for (ProgramTask *task : m_tasks) {
        if (task->isEnabled())
            return true;
    }
    return false;
}

TaskProgram *ProgramTaskList::loadedTaskProgram() const
{
    for (ProgramTask *task : m_tasks) {
        TaskProgram *program = task->taskProgram();
        if (program->isLoaded())
            return program;
    }
    return nullptr;
}
