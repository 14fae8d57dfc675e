#include "tasks/ProgramTaskList.h"

#include "tasks/ProgramTask.h"
#include "tasks/TaskListSettings.h"
#include "tasks/TaskProgram.h"

#include <utility>

ProgramTaskList::TaskListWork::TaskListWork(ProgramTaskList *list)
    : QObject(list)
    , m_list(list)
{
}

void ProgramTaskList::TaskListWork::doStart(ExecutionContext *context)
{
    clear();
    const int first = qBound(0, std::exchange(m_list->m_startTask, 0), m_list->count());
    for (int row = first; row < m_list->count(); ++row) {
        ProgramTask *task = m_list->task(row);
        if (task->isEnabled())
            addExecutable(task->executable());
    }
    // A resumed run carries on with the iteration it remembered.
    if (!runObject()->property("restored").toBool())
        m_list->setIteration(0);
    m_list->setIteration(m_list->iteration() + 1);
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
    emit newTaskCreated(task);
    if (row < 0 || row > m_tasks.size())
        m_tasks.append(task);
    else
        m_tasks.insert(row, task);
    connect(task, &ProgramTask::enabledChanged, this, &ProgramTaskList::updateHasEnabledTasks);
    connect(task, &ProgramTask::aboutToDelete, this, [this, task]() { takeTask(task); });
    updateHasEnabledTasks();
    return task;
}

void ProgramTaskList::takeTask(ProgramTask *task)
{
    if (!m_tasks.removeOne(task))
        return;
    disconnect(task, nullptr, this, nullptr);
    updateHasEnabledTasks();
}

void ProgramTaskList::openFile(const QString &path)
{
    if (path.isEmpty())
        return;
    int row = 0;
    bool force = false;
    if (m_tasks.isEmpty()) {
        addTask(path);
    } else {
        if (m_selectedRow >= 0 && m_selectedRow < m_tasks.size())
            row = m_selectedRow;
        m_tasks.at(row)->attributes.gcodeFile = path;
        force = true;
    }
    loadTask(row, force);
}

void ProgramTaskList::setTasks(const QStringList &files, bool append)
{
    if (!append) {
        while (!m_tasks.isEmpty())
            m_tasks.last()->remove();
    }
    for (int i = 0; i < files.size(); ++i) {
        if (i == 0 && !append)
            openFile(files.first());
        else
            addTask(files.at(i));
    }
}

void ProgramTaskList::loadTask(int row, bool force)
{
    if (m_work->isRunning())
        return;
    if (ProgramTask *t = task(row))
        t->load(force);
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

bool ProgramTaskList::isSaved() const
{
    return TaskListSettings::write(this, true) == m_saved;
}

bool ProgramTaskList::markSaved(bool ok)
{
    if (ok)
        m_saved = TaskListSettings::write(this, true);
    return ok;
}

bool ProgramTaskList::save()
{
    return markSaved(TaskListSettings::save(this));
}

bool ProgramTaskList::load()
{
    return markSaved(TaskListSettings::load(this));
}

QByteArray ProgramTaskList::enabledStates() const
{
    QByteArray states;
    for (const ProgramTask *task : m_tasks)
        states.append(task->isEnabled() ? '\1' : '\0');
    return states;
}

void ProgramTaskList::setEnabledStates(const QByteArray &states)
{
    if (states.size() != m_tasks.size())
        return;
    for (int row = 0; row < m_tasks.size(); ++row)
        m_tasks.at(row)->setEnabled(states.at(row) != '\0');
}

QStringList ProgramTaskList::spentTimes(int n) const
{
    QStringList times;
    for (int row = 0; row < qMin(n, m_tasks.size()); ++row)
        times << QString::number(m_tasks.at(row)->executable()->workElapsedTime());
    return times;
}

void ProgramTaskList::setSpentTimes(const QStringList &times)
{
    for (int row = 0; row < qMin(times.size(), m_tasks.size()); ++row)
        m_tasks.at(row)->executable()->setWorkTimeOffset(times.at(row).toLongLong());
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
