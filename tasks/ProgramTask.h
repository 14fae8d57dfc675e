#pragma once

#include "tasks/TaskAttributes.h"

#include <QObject>

class Executable;
class TaskProgram;

// One task of a task list: a G-code (or DXF) file with its options. It owns
// its task program, made on first use.
// Placeholder until the task lists are built: the attributes are set by the
// owner of the list; nothing is read from or written to a file.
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

signals:
    void enabledChanged();

private:
    bool m_enabled = true;
    TaskProgram *m_program = nullptr;
};
