#pragma once

#include <QString>

class Executable;
class ExecutionContext;
class ProgramData;

// The tool change a run from a line (a start from a line, a resume) makes
// before the commands that lead to the line: the program reaches the line
// with the tool its last change before it put in (start_line::toolAtLine),
// and cuts there with the tool in the spindle. When they differ (or the
// tool in the spindle is not known) the change to the line's tool runs
// first, as the program's own M6 would: through the macros bound to the
// tool change, framed in millimetres (ToolChangeRun). Without such macros
// the run cannot change the tool and must not start.
struct StartLineToolChange
{
    // The change, for the caller to adopt; null when none is needed or none
    // can be made.
    Executable *change = nullptr;
    // The change as a line ("T2 M6"), to show with the commands.
    QString line;
    // Why the run must not start: the change is needed and cannot be made.
    QString error;
};

// Made when the step that runs it starts: context is that step's run
// context, whose script variables know the tool in the spindle.
StartLineToolChange startLineToolChange(const ProgramData *data, int line, ExecutionContext *context);
