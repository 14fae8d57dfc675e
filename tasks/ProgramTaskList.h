#pragma once

#include "core/CompositeExecutable.h"
#include "execution/RepeatTaskListAttributes.h"

#include <QObject>
#include <QString>

class ProgramTask;
class TaskProgram;

// An ordered list of tasks and the executable that runs them as one job,
// with the settings of its repetition (the 3D view draws its grid).
// Placeholder until the task lists are built: tasks are added in memory; the
// list file, the runs of the repetition, saved states and spent times come
// with the lists.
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
    // hasEnabledTasksChanged tells when the answer changes: a task added,
    // a task switched on or off.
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
    void updateHasEnabledTasks();

    QList<ProgramTask *> m_tasks;
    bool m_hasEnabledTasks = false;
    TaskListWork *m_work;
    bool m_ignoreM6TCommand = false;
    QString m_fileName;
};
