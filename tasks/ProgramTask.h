#pragma once

#include "tasks/TaskAttributes.h"

#include <QObject>

class Executable;
class ProgramData;
class TaskProgram;

// One task of a task list: a G-code (or DXF) file with its options. It owns
// its task program, made on first use.
// Placeholder until the task lists are built: the attributes are set by the
// owner of the list; nothing is read from or written to a file.
//
// remove() takes the task out of its list at once (aboutToDelete) and out
// of the list's ownership, and deletes it on a later turn of the event loop:
// a program that loads or runs is let end first, a loaded one is unloaded
// first, so that its data is let go the usual way (the window makes the
// default program active again).
class ProgramTask : public QObject
{
    Q_OBJECT
public:
    explicit ProgramTask(QObject *parent = nullptr);
    ~ProgramTask() override;

    TaskAttributes attributes;

    bool isEnabled() const { return m_enabled; }
    // Emits enabledChanged only when the flag changes.
    void setEnabled(bool enabled);

    TaskProgram *taskProgram();
    // The task program as an executable.
    Executable *executable();
    // Loads the task's file into its program (force: also when loaded).
    void load(bool force = false);
    // The program's data is attached and loaded.
    bool isLoaded() const;
    // The program's data while it is loaded; null otherwise.
    ProgramData *programData() const;
    void remove();

signals:
    void enabledChanged();
    void aboutToDelete();

private:
    void finishRemoval();

    bool m_enabled = true;
    TaskProgram *m_program = nullptr;
};
