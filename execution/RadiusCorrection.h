#pragma once

#include "core/Error.h"

#include <QString>

#include <memory>

class ExecutionContext;
class IToolRadiusProvider;
class LineSegment;
class ProgramWithData;

namespace controller {
class Controller;
}

// Cutter radius correction done on the host: lines on their way to the
// controller are rewritten so that the tool centre runs at the tool radius to
// the left (G41) or the right (G42) of the programmed XY path; the controller
// only ever sees plain moves.
//
// It works from the program's parsed toolpath: for the line being sent it
// looks back for the current move and ahead for the next one, offsets both
// by the tool radius and puts the line's X/Y end point at the corner where the
// two offset paths meet; an arc also gets its R word, or its I/J centre from
// the corrected start point, rewritten. Geometry that cannot be resolved
// (offset paths that do not meet, an offset radius that is not positive) is
// sent with " Radius correction error" appended, so that the controller
// rejects the line and the run fails the ordinary way.
//
// Each run reads the controller's state when it starts: only a controller in
// milling mode gets corrected lines, G41/G42 start from the parser state's
// mode, and moves without their own tool word use the parser state's tool.
// Radii come from the run context's tool radius provider. A move under
// G41/G42 whose tool it does not know cannot be offset: the line goes out
// marked as failed too, and missingTool() names the tool, so that the run
// stops saying which one (cutting on the programmed path would cut into
// the part by the tool's radius).
// Lines are scanned only to the nearest XY move on either side, through the
// model's per-line index, so the cost per line does not grow with the
// program.
class RadiusCorrection
{
public:
    explicit RadiusCorrection(ProgramWithData *program);
    virtual ~RadiusCorrection();
    RadiusCorrection(const RadiusCorrection &) = delete;
    RadiusCorrection &operator=(const RadiusCorrection &) = delete;

    // The line to send for program line index; -1 stands for the line the
    // program handed out last. A line that cannot be corrected goes out
    // without its comments and with " Radius correction error" appended.
    QString correct(const QString &line, int index = -1);
    // The tool the last correct() found missing from the tool table; -1 none.
    int missingTool() const { return m_missingTool; }
    // Why the last correct() could not correct its line (the tool missing,
    // or the geometry); no error when it could.
    const error::Error &failure() const { return m_failure; }
    static QString missingToolMessage(int tool);
    // What an uncorrectable line ends with.
    static const QString &failureMarker();

    // A move to the start of program line `line` (a start from that line),
    // its X/Y put where the corrected path begins that line: the corner of
    // the move before it with the line's own move. The move unchanged
    // outside G41/G42; an error text, and no move, when it cannot be
    // corrected.
    struct StartMove
    {
        QString move;
        QString error;
    };
    StartMove correctStart(const QString &move, int line);
    // The radius of the segment's own tool, else of the current tool.
    float toolRadius(const LineSegment &segment) const;
    // Takes the run's controller state and tool radii; the current tool is
    // the tool in the spindle of the run's script variables when it has them.
    void initFromContext(ExecutionContext *context);
    // The same from a controller and a radius source (not owned) outside a run.
    void init(controller::Controller *controller, IToolRadiusProvider *provider);

    bool isMillingMode() const;

private:
    class Engine;
    std::unique_ptr<Engine> d;
    int m_missingTool = -1;
    error::Error m_failure;
};
