#pragma once

#include "execution/TaskAttributes.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

class Executable;
class ProgramData;
class ProgramWithData;
class TaskProgram;

// One task of a task list: a G-code (or DXF) file with its options (the
// attributes it is), and the program that loads and runs the file, a Qt
// child of the task. The task's Qt parent is the list whose row it is.
//
// changed() follows a change of any option (once per burst, on a later turn
// of the event loop), of the enabled flag and of the loaded state.
//
// remove() takes the task out of its list at once (aboutToDelete) and out
// of the list's ownership, and deletes it on a later turn of the event loop:
// a program that loads or runs is let end first, a loaded one is unloaded
// first, so that its data is let go the usual way (the window makes the
// default program active again).
class ProgramTask : public QObject, public TaskAttributes
{
    Q_OBJECT
public:
    explicit ProgramTask(QObject *parent = nullptr);
    ~ProgramTask() override;

    // The enabled flag of the task's program: a disabled task is skipped by
    // the list's run.
    bool isEnabled() const;
    void setEnabled(bool enabled);

    TaskProgram *taskProgram() const { return m_program; }
    // The program as an executable; null when there is none.
    Executable *executable() const;
    // The program's data while it is loaded; null otherwise.
    ProgramData *programData() const;
    bool isLoaded() const;
    // Loads the task's file into its program: not when loaded (unless
    // forced), nor while another task load runs.
    void load(bool force = false);
    void remove();
    // Takes every option of the other; a loaded program that the new
    // options make stale is loaded again.
    void setAttributes(const TaskAttributes &other);
    // A new task with the same Qt parent and a copy of the options; neither
    // the enabled state nor the loaded program is copied.
    ProgramTask *clone() const;

signals:
    void changed();
    void loaded();
    void unloaded();
    void enabledChanged();
    void aboutToDelete();

private:
    void finishRemoval();

    TaskProgram *m_program;
};

// Asks the receiver of the task's list to remove the task: posted to the
// list, where the main view checks the program's unsaved changes first.
class TaskDeleteEvent : public QEvent
{
public:
    explicit TaskDeleteEvent(ProgramTask *task);

    // Null once the task is gone.
    ProgramTask *task() const { return m_task.data(); }
    // The task's program, for the receiver's questions; null without a task.
    ProgramWithData *program() const;
    void removeTask();

    // The event type, registered with Qt on first use.
    static QEvent::Type eventType();

private:
    QPointer<ProgramTask> m_task;
};

// Posts a TaskDeleteEvent for the task to its Qt parent; nothing for null.
void postTaskDelete(ProgramTask *task);
