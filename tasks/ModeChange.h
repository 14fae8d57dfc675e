#pragma once

#include "core/CompositeExecutable.h"
#include "tasks/TaskProgramBase.h"

#include <QObject>

// Before a task of a list run sends its G-code: makes the task's first
// executive node active (or, without nodes, switches the controller's tool
// mode, "$32", to the task's), raises a laser to the task's working height,
// and then changes the tool when the task asks for it (see ToolChange).
// Rebuilt at every start.
class ModeChange : public QObject, public CompositeExecutable, public TaskProgramBase
{
    Q_OBJECT
public:
    explicit ModeChange(ProgramTask *task);

protected:
    void doStart(ExecutionContext *context) override;

private:
    void createModeChange();
};
