#include "tasks/TaskListHolder.h"

#include "core/Postable.h"
#include "tasks/ProgramTaskList.h"

#include <QDebug>

TaskListHolder::TaskListHolder(QObject *parent)
    : ATaskListHolder(parent)
{
    m_factory.registerCreator<ProgramTaskList, QString>(std::function<ProgramTaskList *(QString)>(
        [this](QString file) {
            delete m_list.data();
            m_list = new ProgramTaskList(this);
            if (!file.isEmpty()) {
                m_list->setFileName(file);
                m_list->load();
            }
            ProgramTaskList *list = m_list.data();
            connect(list, &ProgramTaskList::becomesEmpty, this, [this, list]() { onBecameEmpty(list); });
            return list;
        }));
}

TaskListHolder::~TaskListHolder()
{
    delete m_list.data();
}

ProgramTaskList *TaskListHolder::createTaskList(const QString &file)
{
    if (isTaskListRunning()) {
        qWarning().noquote() << QStringLiteral("A new task list cannot replace the current one while it runs; "
                                               "the current list stays");
        return nullptr;
    }
    ProgramTaskList *list = m_factory.create<ProgramTaskList, QString>(file);
    emit newCreated(list);
    return list;
}

void TaskListHolder::onBecameEmpty(ProgramTaskList *list)
{
    QPointer<ProgramTaskList> guarded(list);
    postToObject(this, [this, guarded]() {
        if (guarded && guarded == m_list && guarded->isEmpty())
            createTaskList();
    });
}

bool TaskListHolder::isTaskListRunning() const
{
    ProgramTaskList *list = taskList();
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
