#pragma once

#include "program/BoundingBox.h"
#include "program/StartLineCommands.h"

#include <memory>

class ExecutionContext;
class GCodeGeometry;
class IProgramExecutionState;
class ProgramWithData;
class QObject;
class VisualizerProgramData;

// What the rest of the program asks of a program's parsed toolpath: its
// geometry and bounds, the machine kind it was parsed for, whether it leaves
// the machine's travel, and the commands that lead to a start line. Every
// question finds the data afresh (the program's data, then the visualizer
// data directly below it), so an access may be kept while programs load and
// unload; without data each answer is its empty value.
class VisDataAccess
{
public:
    // The task is the program's task, or null for a plain program; the
    // access owns neither.
    explicit VisDataAccess(ProgramWithData *program, QObject *task = nullptr);
    // The same from one of the program's interfaces (null stays null).
    explicit VisDataAccess(IProgramExecutionState *program, QObject *task = nullptr);
    ~VisDataAccess();
    VisDataAccess(const VisDataAccess &) = delete;
    VisDataAccess &operator=(const VisDataAccess &) = delete;

    ProgramWithData *program() const;
    QObject *task() const;
    VisualizerProgramData *visualizerData() const;

    // Null without visualizer data.
    GCodeGeometry *geometry() const;
    // The cleared box (all zero) without visualizer data.
    BoundingBox bounds() const;
    // Parsed for a rotary machine and moving axis A.
    bool isRotary() const;
    bool isLathe() const;
    // The program, moved by the work offset the controller reports, leaves
    // the box from the machine zero to the machine bounds of the controller's
    // configuration; an axis without machine travel is not tested. False
    // without visualizer data or without a controller.
    bool exceedsMachineBounds() const;
    // The same as a verdict that also says when it cannot be told: the
    // settings the bounds follow from are not known to be the board's (a
    // read of them failed, or none was made since the board was reset).
    enum class BoundsCheck { Inside, Outside, Unknown };
    BoundsCheck checkMachineBounds() const;

    // The start-line settings of the running application for this program
    // (StartLineSettings::fromApplication) with, when radius compensation is
    // on, the corrector of the move to the start point: the program's own
    // cutter radius correction, with the controller state and tool radii of
    // the run's context, or of the application's controller and the tool
    // table without one. The task's values are the caller's to fill in.
    StartLineSettings startLineSettings(ExecutionContext *context = nullptr) const;

    // The commands before a run from the program's next line (its start
    // line); the settings carry the task's values, when there is a task.
    StartLineCommands startPointCommands(const StartLineSettings &settings) const;
    StartLineCommands moveToLineCommands(const StartLineSettings &settings) const;
    StartLineCommands commandsBeforeStartLine(const StartLineSettings &settings) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
