#pragma once

#include "core/CompositeExecutable.h"
#include "execution/RepeatTaskListAttributes.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Executable;
class ProgramWithData;
class ProgramTask;
class QStandardItem;
class QStandardItemModel;
class TaskAttributes;

// An ordered list of tasks that runs as one job, with the settings of its
// repetition (the base). Rows count from 0; every row operation ignores an
// invalid row.
//
// The tasks are the rows of an item model of one column (the task of a row
// under Qt::UserRole); their programs' executables are the steps of the run
// sequence in row order, so that a run visits the enabled tasks in the order
// the operator sees (a disabled task is skipped). The work runs the list: it
// holds the run sequence, and the repetition puts its own steps in front of
// it and behind it.
//
// Every change is told by signals: taskInsertBegin/End and
// taskRemoveBegin/End around row changes (once for a whole operation),
// taskChanged for a task's option or state, loadedIndexChanged when another
// row's program is loaded, becomesEmpty when the last row went.
//
// A removed task (ProgramTask::remove) leaves its row and the run sequence
// at once; the object follows on a later turn (a loaded one once its
// program has unloaded, whereupon loadedIndexChanged(row, -1) tells of it).
class ProgramTaskList : public RepeatTaskListAttributes
{
    Q_OBJECT
public:
    // The run of the whole list. With a repeater (TaskListRepeaterInfo
    // gives one to every list of the window's holder) the repeater's steps
    // come before and after the run sequence and count the passes; without
    // one, each run is one pass that the work counts itself (the counter
    // starts at 0 unless the run resumes one, which keeps the passes it
    // remembered). Its run object carries "restored" for a resume.
    class TaskListWork : public CompositeExecutable
    {
    public:
        explicit TaskListWork(ProgramTaskList *list);

        ProgramTaskList *list() const { return m_list; }
        // The job report: an empty line, "Task n: time" for every enabled
        // task (n its row number from 1), "Repeated: passes", "Total: time".
        QString executionTimeText() const override;

    protected:
        void doStart(ExecutionContext *context) override;

    private:
        ProgramTaskList *m_list;
    };

    explicit ProgramTaskList(QObject *parent = nullptr);
    ~ProgramTaskList() override;

    int count() const;
    bool isEmpty() const { return count() <= 0; }
    // Null for a row out of range.
    ProgramTask *task(int row) const;
    QPersistentModelIndex modelIndex(int row) const;
    // -1 when the task is no row of this list.
    int rowOfTask(const ProgramTask *task) const;
    QStandardItemModel *model() const { return m_model; }

    TaskListWork *work() const { return m_work; }
    // The tasks' programs in row order.
    CompositeExecutable *runSequence() const { return m_runSequence; }
    // The program of the loaded row; null when none is loaded.
    Executable *loadedTaskProgram() const;
    QPersistentModelIndex loadedIndex() const { return m_loadedIndex; }
    int loadedRow() const { return m_loadedIndex.isValid() ? m_loadedIndex.row() : -1; }

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    // Tool-change words (M6, T) of the tasks' programs are not sent.
    bool ignoreM6TCommand() const { return m_ignoreM6TCommand; }
    void setIgnoreM6TCommand(bool ignore) { m_ignoreM6TCommand = ignore; }

    bool hasEnabledTasks() const override { return m_hasEnabledTasks; }
    // Recomputes the flag; hasEnabledTasksChanged when it changes.
    void updateHasEnabledTasks();
    void setAllEnabled(bool enabled);
    // One byte per row, 1 enabled, 0 not.
    QByteArray enabledStates() const;
    // Applied only when it has a byte for every row.
    void setEnabledStates(const QByteArray &states);
    // The work times in ms of the programs of the first n rows, as decimal texts.
    QStringList taskWorkTimes(int n) const;
    // Each entry becomes the work time of its row's program.
    void setTaskWorkTimes(const QStringList &times);
    // The next run of the list skips its first n tasks, once.
    void setStartTask(int n);
    // While the work runs, queues all its steps again after the current one.
    void repeatWork();

    void setLoadedIndex(const QPersistentModelIndex &index);
    void resetLoadedIndex();
    // The row the views selected; no signal.
    void setSelectedRow(int row);
    int selectedRow() const { return m_selectedIndex.isValid() ? m_selectedIndex.row() : -1; }

    // A new task for the file at the row (-1 appends); newTaskCreated tells
    // of it before its row exists. Its program is not loaded.
    ProgramTask *addTask(const QString &file, int position = -1);
    // Nothing for an empty path. An empty list gets a task for the file;
    // otherwise the selected task (the first when no valid row is selected)
    // takes the file and is loaded again. Then the task is loaded.
    void openProgram(const QString &file);
    // With append, a new last task per file. Without, every task is removed
    // (the last first), the first file goes through openProgram and the
    // others become new last tasks.
    void setTasks(const QStringList &files, bool append);
    // count tasks with no file from the row on (negative: at the end).
    void insertEmptyTasks(int count, int row = -1);
    // For a drag and drop: the task of row from gets a new row inserted at
    // to (counted before the insertion) and an empty stand-in takes its old
    // row, which the caller then removes.
    void moveTask(int from, int to);
    // Removes the rows first to last (negative last: only first).
    void removeTasks(int first, int last = -1);
    // Loads the program of the row's task, unless the list's work runs.
    void loadTask(int row, bool force = false);

    // Asked with the loaded row's program before a task's load would unload
    // it (another task loads, or the loaded task loads again): false keeps
    // it loaded and the load does not start. Without a question every load
    // goes on. A run's loads are not asked about: they cannot be refused.
    using UnloadQuestion = std::function<bool(ProgramWithData *loaded)>;
    void setUnloadQuestion(UnloadQuestion question) { m_unloadQuestion = std::move(question); }
    // True when the program may be unloaded (the question's answer).
    bool mayUnload(ProgramWithData *loaded) const;

    // Takes the other's file name, tool-change flag, repetition, and its
    // loaded and selected rows; no signal.
    void assign(const ProgramTaskList &other);
    // Row by row, each task takes the options of the other's task in the
    // same row, then the list takes the other's settings and is saved.
    // Nothing when the two differ in size.
    void assignTasks(const ProgramTaskList &other);
    // A copy for editing, with the same Qt parent: copies of the tasks (not
    // loaded, not run: the copy's run sequence stays empty) and of the
    // settings.
    ProgramTaskList *clone() const;

    // The list in memory is what was last saved to or loaded from its file.
    bool isSaved() const;
    // When ok, the list as it is now is the saved state; returns ok.
    bool markSaved(bool ok);
    // Writes the list to its file; false, writing nothing, for an empty or
    // unnamed list, and false when the file could not be written (the list
    // then stays unsaved). A list that is not saved saves itself when its
    // work starts.
    bool save();
    // Asks for a file name through ask (given the proposed one; empty
    // cancels) and saves there; see TaskListSettings::saveAs.
    bool saveAs(const std::function<QString(const QString &)> &ask);
    // Adds the tasks of its file; false when there is no such file. What the
    // load had to change in what the file holds (see TaskListSettings::load)
    // is shown to the operator as a warning.
    bool load();
    // The folder of task list files, made when missing.
    static QString taskListFolder();

signals:
    void taskChanged(int row);
    void loadedIndexChanged(int previous, int current);
    void taskRemoveBegin(int first, int last);
    void taskRemoveEnd();
    void taskInsertBegin(int first, int last);
    void taskInsertEnd();
    void newTaskCreated(ProgramTask *task);
    void becomesEmpty();
    // A task's file is about to be loaded into its program (told by the
    // program's loader, not by the list).
    void taskAboutToLoad(ProgramTask *task);

private:
    QByteArray itemProperty() const;
    QStandardItem *itemOf(const ProgramTask *task) const;
    void bindTask(ProgramTask *task, QStandardItem *item);
    QPersistentModelIndex insertRow(ProgramTask *task, int row);
    // The run sequence position of the task at the row (-1: the end).
    int sequencePosition(int row) const;
    ProgramTask *senderTask() const;
    void onTaskLoaded();
    void onTaskUnloaded();
    void onTaskChanged();
    void onTaskAboutToDelete();

    CompositeExecutable *m_runSequence;
    TaskListWork *m_work;
    QString m_fileName;
    QStandardItemModel *m_model;
    QPersistentModelIndex m_loadedIndex;
    // The row of a loaded task that was removed before its program let go:
    // its unload still tells the views that the row is no longer loaded.
    int m_removedLoadedRow = -1;
    QPersistentModelIndex m_selectedIndex;
    bool m_ignoreM6TCommand = false;
    bool m_removing = false;
    bool m_inserting = false;
    bool m_hasEnabledTasks = false;
    QMap<QString, QVariant> m_saved;
    UnloadQuestion m_unloadQuestion;
};
