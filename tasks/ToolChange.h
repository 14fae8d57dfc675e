#pragma once

#include "core/CompositeExecutable.h"
#include "tasks/TaskProgramBase.h"

#include <QObject>

// Changes the tool of a task: automatically, by the task's tool-change macro
// (which sees the task's tool as the requested one) and then its measuring
// macro; or by hand, by moving to the manual tool-change position (when the
// task asks for it; machine millimetres, framed by ToolChangeRun) and
// asking the operator to install the tool. Cancel
// fails the run; the machine stays where it is. Rebuilt at every start.
class ToolChange : public QObject, public CompositeExecutable, public TaskProgramBase
{
    Q_OBJECT
public:
    explicit ToolChange(ProgramTask *task);

protected:
    void doStart(ExecutionContext *context) override;

private:
    void confirm(const Completion &complete, Executable *step);
};
