#pragma once

#include <QString>

#include <memory>

class ExecutionContext;
class LineSegment;
class ProgramWithData;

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
// Radii come from the run context's tool radius provider; a tool it does not
// know is corrected with radius 0 (the programmed path) after a warning.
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
    // program handed out last.
    QString correct(const QString &line, int index = -1);
    // The radius of the segment's own tool, else of the current tool.
    float toolRadius(const LineSegment &segment) const;
    // Takes the run's controller state and tool radii.
    void initFromContext(ExecutionContext *context);

    bool isMillingMode() const;

private:
    class Engine;
    std::unique_ptr<Engine> d;
};
