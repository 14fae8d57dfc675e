#pragma once

#include "controller/Tool.h"
#include "core/Vector.h"

#include <QString>
#include <QStringList>

#include <functional>

class LineSegment;
class ProgramData;

// The segments of the first program line, at or after a requested one, that
// produced any.
struct LineSegmentsInfo
{
    int line = 0;
    int firstSegment = 0;
    int lastSegment = 0;
    const LineSegment *segment = nullptr; // the first of them
    bool valid = false;                   // false: no such line, all else 0
};

// Everything the start-line commands read outside the program itself.
struct StartLineSettings
{
    controller::Tool::ToolType toolMode = controller::Tool::Milling;
    // Why the tool mode could not be read; the commands then fail with it.
    QString toolModeError;
    // Sent first on a milling, lathe or plasma machine.
    QStringList safePositionCommands;
    bool radiusCompensation = false;
    // The unit vector about which axis A turns.
    Vector3D rotaryAxisADirection{1.0f, 0.0f, 0.0f};
    bool advancedMode = false;
    // The feed a task imposes on the program (0: none); replaces a missing
    // feed only in advanced mode.
    double taskFeedRate = 0.0;
    // The task's laser height, for a laser machine started from a task.
    bool hasTask = false;
    bool setLaserHeight = false;
    double laserHeight = 0.0;
    // Corrects the first move (text, program line of the start segment) for
    // the cutter radius when radius compensation is on: the move goes to the
    // point where the corrected path reaches the start of that line. It
    // returns the move, or an error text (then no commands are made).
    // Without one the move stays as it is.
    struct Corrected
    {
        QString move;
        QString error;
    };
    std::function<Corrected(const QString &, int)> correctRadius;

    // The tool mode from the controller's configuration, the safe position
    // and the rotary axis from the main settings, and the advanced mode of
    // the running application. The task values and the radius corrector are
    // for the caller that knows the program and its run to fill in (the
    // corrector lives with the program's execution; see VisDataAccess).
    static StartLineSettings fromApplication();
};

// The commands, or why there are none that may be sent.
struct StartLineCommands
{
    QStringList commands;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// The commands that bring the machine into the modal state and to the start
// point that a program reaches at a line, so that it can start there. They
// come from the program's parsed toolpath: the first segment at or after
// the line gives the state and the position. No program data, no parsed
// toolpath, or no segment at or after the line: no commands.
//
// No command ever carries a number that is not finite: when the position a
// command needs is unknown the result has no commands and an error. A start
// from a line above the first whose toolpath was not built (its build was
// cancelled or failed), or whose build stopped before the line, is an error
// too: the program must not start there without the commands that lead to it.
//
// The approach down in Z goes at the feed of the program's last plunge (a
// feed move down in Z) before the start line; without one, at the slower of
// the line's feed and the program's next plunge (the line's feed when the
// program never plunges). The modal line keeps the line's feed.
namespace start_line {

LineSegmentsInfo findLineSegments(const ProgramData *data, int line);
// Why a start from the line (index) cannot be prepared from the program's
// toolpath: it was not built, or its build stopped before the line. Empty
// when it can, and for the first line, which needs no toolpath.
QString toolpathProblem(const ProgramData *data, int line);

// The feed of a segment in mm/min, for the approach, which goes in
// millimetres after the first move's "G21": a missing one replaced by the
// task's rate (in advanced mode) or 1000.
double metricFeed(const LineSegment &segment, const StartLineSettings &settings);
// The same in the segment's own units (in/min after G20), for the modal
// line, which sets the program's units again.
double feedValue(const LineSegment &segment, const StartLineSettings &settings);
// The feed of the approach down in Z to the start segment (see above), in
// mm/min; 0 without a toolpath.
double plungeFeed(const ProgramData *data, int firstSegment, const StartLineSettings &settings);

// The first move to the start point, the spindle command and the approach move.
StartLineCommands startPointCommands(const ProgramData *data, int line, const StartLineSettings &settings);
// Only the first of the start point commands.
StartLineCommands moveToLineCommands(const ProgramData *data, int line, const StartLineSettings &settings);
// Everything sent before a program started from the line: safe position,
// coolant, start point commands, and the modal line with the plane. The
// modal line sets G0 or G1 when the line moves straight; for an arc it sets
// no motion mode at all: an arc word on a line without axis words is one the
// board refuses (it has no end point), so the arc's G2 or G3 goes on the
// line itself (carriedMotion).
StartLineCommands commandsBeforeStartLine(const ProgramData *data, int line, const StartLineSettings &settings);

// The arc a run started from a line (above the first) meets first: the
// first line at or after it that moves, when the program reaches that line
// in G2 or G3. The commands that lead to the line leave the board in G0 or
// G1, so that line carries the program's arc word (withMotionWord) when it
// has none of its own. None (line -1) for a straight move, for the first
// line, and without a toolpath.
struct CarriedMotion
{
    int line = -1;
    QString word; // "G2" or "G3"
};
CarriedMotion carriedMotion(const ProgramData *data, int line);
// The line with the motion word put in (after its N word, if it starts with
// one) when it moves along axis words and has no motion word of its own;
// otherwise the line as it is. Axis words that a G10, G28, G30 or G92 of the
// line takes are no move.
QString withMotionWord(const QString &line, const QString &word);

} // namespace start_line
