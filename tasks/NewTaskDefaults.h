#pragma once

#include <QObject>
#include <QPointer>

class ExecutiveNodeManager;
class MainSettings;
class ProgramTask;
class ProgramTaskList;
class TaskListHolder;

// What a task the operator adds starts with, for every list the holder makes
// from now on (the current one included when it is made after):
// - the controller's tool mode (none before its configuration is read);
// - the active executive node, when it serves that tool mode;
// - the macros before and after from the settings ("macrosBeforeTaskStart"
//   with "macroBefore", "macrosAfterTaskComplete" with "macroAfter");
// - a wait for the operator before it starts only when it is not the list's
//   first and "gcodePauseBeforeNextTask" says so.
// A node that becomes active later is given to the current list's tasks that
// have none, when it serves their tool mode (a task made before any board was
// seen, such as a program named on the command line).
//
// Without settings, configuration or nodes their parts are left out.
class NewTaskDefaults : public QObject
{
    Q_OBJECT
public:
    // The settings and the nodes are the application's when null.
    NewTaskDefaults(TaskListHolder *holder, MainSettings *settings, ExecutiveNodeManager *nodes = nullptr,
                    QObject *parent = nullptr);

    void prepare(ProgramTaskList *list, ProgramTask *task) const;
    void selectActiveNode() const;

private:
    ExecutiveNodeManager *nodes() const;

    TaskListHolder *m_holder;
    MainSettings *m_settings;
    QPointer<ExecutiveNodeManager> m_nodes;
};
