#pragma once

#include "core/CompositeExecutable.h"
#include "execution/RepeatTaskListAttributes.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class ProgramTask;
class TaskProgram;

// An ordered list of tasks and the executable that runs them as one job,
// with the settings of its repetition (the 3D view draws its grid).
// Placeholder until the task lists are built: tasks are added in memory or
// read from a list file (TaskListSettings); of the runs of the repetition
// only the iteration counter moves: a run that is not a resume starts it at
// 0, and the one pass a run makes counts it up by one.
//
// Opening program files: openFile() puts a file into the selected task (the
// first one when none is selected) and loads it, or makes it the first task
// of an empty list; setTasks() replaces all tasks by one per file (the first
// opened and loaded that way) or appends them. A task removed (see
// ProgramTask::remove) leaves the list at once.
class ProgramTaskList : public RepeatTaskListAttributes
{
    Q_OBJECT
public:
    // The run of the whole list: the enabled tasks' programs in list order,
    // from the start task on (see setStartTask). Its running flag tells a
    // task run inside a list run from a task run alone; its run object
    // carries "restored" for a resume.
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
    bool isEmpty() const { return m_tasks.isEmpty(); }
    ProgramTask *task(int row) const { return m_tasks.value(row); }
    int indexOfTask(ProgramTask *task) const { return m_tasks.indexOf(task); }
    // A new task for the file at the row (-1 appends); newTaskCreated tells
    // of it before it joins the list. Its program is not loaded.
    ProgramTask *addTask(const QString &file, int row = -1);
    // Nothing for an empty path. An empty list gets a task for the file;
    // otherwise the selected task (the first when no valid row is selected)
    // takes the file and is loaded again. Then the task is loaded.
    void openFile(const QString &path);
    // With append, a new last task per file. Without, every task is removed
    // (the last first), the first file goes through openFile and the others
    // become new last tasks.
    void setTasks(const QStringList &files, bool append);
    // Loads the task of the row, unless the list's work runs.
    void loadTask(int row, bool force);
    // The row the views selected; -1 for none.
    int selectedRow() const { return m_selectedRow; }
    void setSelectedRow(int row) { m_selectedRow = row; }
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

    // The list in memory is what was last saved to or loaded from its file.
    bool isSaved() const;
    // Writes the list to its file; false, writing nothing, for an empty or
    // unnamed list.
    bool save();
    // Adds the tasks of its file; false when there is no such file.
    bool load();

    // One byte per task, 1 enabled, 0 not.
    QByteArray enabledStates() const;
    // Applied only when it has a byte for every task.
    void setEnabledStates(const QByteArray &states);
    // The work times in ms of the first n tasks' programs, as decimal texts.
    QStringList spentTimes(int n) const;
    // Each entry becomes the work time offset of its task's program.
    void setSpentTimes(const QStringList &times);
    // The next run of the list begins at the row; the rows before it are
    // skipped once.
    void setStartTask(int row) { m_startTask = row; }

signals:
    // A task's file is about to be loaded into its program.
    void taskAboutToLoad(ProgramTask *task);
    // A task made by addTask, before it joins the list.
    void newTaskCreated(ProgramTask *task);

private:
    bool markSaved(bool ok);
    void updateHasEnabledTasks();
    void takeTask(ProgramTask *task);

    QList<ProgramTask *> m_tasks;
    bool m_hasEnabledTasks = false;
    TaskListWork *m_work;
    bool m_ignoreM6TCommand = false;
    QString m_fileName;
    QMap<QString, QVariant> m_saved;
    int m_startTask = 0;
    int m_selectedRow = -1;
};
