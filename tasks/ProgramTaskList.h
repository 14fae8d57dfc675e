#pragma once

#include "core/CompositeExecutable.h"
#include "execution/RepeatTaskListAttributes.h"

#include <QObject>
#include <QString>

class ProgramTask;
class TaskProgram;

// An ordered list of tasks and the executable that runs them as one job.
// Placeholder until the task lists are built: tasks are added in memory; the
// list file, repetition, saved states and spent times come with the lists.
// It is its own repeat attributes, as the views below the lists know them;
// hasEnabledTasksChanged() follows every task added, enabled or disabled.
class ProgramTaskList : public RepeatTaskListAttributes
{
    Q_OBJECT
public:
    // The run of the whole list: the enabled tasks' programs in list order.
    // Its running flag tells a task run inside a list run from a task run
    // alone.
    class TaskListWork : public QObject, public CompositeExecutable
    {
    public:
        explicit TaskListWork(ProgramTaskList *list);

    protected:
        void doStart(ExecutionContext *context) override;

    private:
        ProgramTaskList *m_list;
    };

    explicit ProgramTaskList(QObject *parent = nullptr);
    ~ProgramTaskList() override;

    int count() const { return m_tasks.size(); }
    ProgramTask *task(int row) const { return m_tasks.value(row); }
    int indexOfTask(ProgramTask *task) const { return m_tasks.indexOf(task); }
    // A new task for the file at the row (-1 appends).
    ProgramTask *addTask(const QString &file, int row = -1);
    bool hasEnabledTasks() const override;

    TaskListWork *work() const { return m_work; }
    // The task program whose data is loaded; null when none is.
    TaskProgram *loadedTaskProgram() const;

    // Tool-change words (M6, T) of the tasks' programs are not sent.
    bool ignoreM6TCommand() const { return m_ignoreM6TCommand; }
    void setIgnoreM6TCommand(bool ignore) { m_ignoreM6TCommand = ignore; }

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

signals:
    // A task's file is about to be loaded into its program.
    void taskAboutToLoad(ProgramTask *task);

private:
    QList<ProgramTask *> m_tasks;
    TaskListWork *m_work;
    bool m_ignoreM6TCommand = false;
    QString m_fileName;
};
