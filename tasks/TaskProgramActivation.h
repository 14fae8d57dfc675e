#pragma once

#include <QObject>

class ActiveProgramHolder;
class TaskListHolder;

// A task's program is the active program while it is loaded: for every list
// the holder makes from now on, each task program's data is followed from
// its first load on (once per data), its load making it the active program
// and its unload leaving none active. The connections are made before the
// data has children, so a load shows the program (its table, its toolpath
// build, the estimate reading that build's parse) before the children that
// its lines load, also when the task is loaded again.
class TaskProgramActivation : public QObject
{
    Q_OBJECT
public:
    TaskProgramActivation(TaskListHolder *holder, ActiveProgramHolder *programs, QObject *parent = nullptr);

private:
    TaskListHolder *m_holder;
    ActiveProgramHolder *m_programs;
};
