#include "execution/RadiusCorrection.h"

#include "controller/Controller.h"
#include "controller/CncParserState.h"
#include "controller/config/Config.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/ExecutableSignals.h"
#include "execution/IToolRadiusProvider.h"
#include "execution/ProgramExecutionContext.h"
#include "execution/ScriptVars.h"
#include "execution/ProgramWithData.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/GcodeLineLexer.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Ends the correction of one line; the line then goes out marked as failed.
struct Interference
{
    QString message;
};

// A move under G41/G42 whose tool has no radius in the tool table: the path
// cannot be offset, and cutting it on the programmed path would cut into the
// part by the radius.
struct MissingTool
{
    int tool;
};

const QString kCorrectionError = QStringLiteral(" Radius correction error");

QString tr(const char *text)
{
    return QCoreApplication::translate("RadiusCorrection", text);
}

constexpr double mmPerInch = 25.4;

// The toolpath's millimetres, in messages.
QString number(double value)
{
    return formatGcodeNumber(value);
}

// The units a line's words are in: those its toolpath was parsed under.
// The toolpath and the tool radii are millimetres; the words read from and
// written into a line of an inch program are inches.
struct LineUnits
{
    bool metric = true;

    // An inch program's X2 is 50.8 in the toolpath, and word turns 50.8 back into 2 before the
    // number is written into the line.
    double toMillimetres(double value) const { return metric ? value : value * mmPerInch; }
    QString word(double millimetres) const
    {
        return metric ? formatGcodeNumber(millimetres)
                      : formatGcodeNumber(millimetres / mmPerInch, GcodeUnits::Inches);
    }
};

struct Point
{
    double x = 0.0;
    double y = 0.0;
    bool valid = false;
};

// A word of one of the letters and its number, as the controller reads it.
QRegularExpression wordPattern(const char *letters)
{
    return QRegularExpression(QStringLiteral("([%1])(?:\\s*)([-+]?\\d*\\.?\\d*)").arg(QLatin1String(letters)));
}

struct WordPatterns
{
    QRegularExpression xy = wordPattern("XY");
    QRegularExpression r = wordPattern("R");
    QRegularExpression i = wordPattern("I");
    QRegularExpression j = wordPattern("J");
    QRegularExpression ij = wordPattern("IJ");
};

// Compiled once.
const WordPatterns &words()
{
    static const WordPatterns patterns;
    return patterns;
}

// The number of a word's value; 0 when there is none or it is no number.
float wordValue(const QRegularExpression &pattern, const QString &text)
{
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return 0.0f;
    bool ok = false;
    const float value = m.capturedRef(2).toFloat(&ok);
    return ok ? value : 0.0f;
}

// The first word matching the pattern becomes the letters with their values
// (millimetres, written in the line's units; NaN values left out), later
// matches go; without a match nothing changes.
void replaceWords(QString &text, const QRegularExpression &pattern, const QString &letters,
                  std::initializer_list<double> values, LineUnits units)
{
    // All the new words go in place of the first match, because a line may give only one axis:
    // with the values 7 and 3, a line holding just X10 gets both an X and a Y word.
    QString words;
    int i = 0;
    for (double value : values) {
        if (!std::isnan(value))
            words += letters.at(i) + units.word(value);
        ++i;
    }
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    // Matches are positions in the text as it was before the first replacement, and shift carries
    // them over to the changed text: putting 6 characters in place of X10 moves later matches by
    // 3.
    int shift = 0;
    bool first = true;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = m.capturedStart(0) + shift;
        const int length = m.capturedLength(0);
        const QString &replacement = first ? words : QString();
        text.replace(start, length, replacement);
        shift += replacement.size() - length;
        first = false;
    }
}

struct Context;

// The XY part of a straight move. Start and end are already shifted by the offset, except for a
// rapid, which keeps its programmed points; dx and dy are the unshifted direction.
struct LineOffset
{
    bool valid = false;
    float toolRadius = 0.0f;
    float dx = 0.0f, dy = 0.0f;
    float offsetX = 0.0f, offsetY = 0.0f;
    float startX = 0.0f, startY = 0.0f, endX = 0.0f, endY = 0.0f;
    bool rapid = false;

    bool usable() const { return valid && !rapid; }
};

// Unlike in LineOffset, start, end and centre stay as programmed here, and the shift is held in
// offset alone. i and j are relative to the start, also when the line gives an absolute centre.
struct ArcOffset
{
    bool valid = false;
    float toolRadius = 0.0f;
    float startX = 0.0f, startY = 0.0f, startZ = 0.0f;
    float endX = 0.0f, endY = 0.0f, endZ = 0.0f;
    float centreX = 0.0f, centreY = 0.0f, centreZ = 0.0f;
    float i = 0.0f, j = 0.0f;
    bool clockwise = false;
    bool absoluteCentre = false;
    float arcRadius = 0.0f;
    bool rForm = false;
    // A negative R means the longer way round; the offset works on the size of R, and correctLine
    // puts the sign back.
    int rSign = 1;
    // Added to the arc radius to give the radius of the offset arc.
    float offset = 0.0f;
};

// One scan for the move on one side of a line.
struct Context
{
    Context(int line, int scan) : lineIndex(line), scanIndex(scan) {}

    // The line whose programmed end is the corner. scanIndex is the line where the move was found,
    // further away when lines without an XY move lie between.
    int lineIndex;
    int scanIndex;
    const LineSegment *segment = nullptr;
    LineOffset line;
    ArcOffset arc;
};

// The centre of an arc given by its radius, relative to its start; a
// negative radius takes the longer way round.
void arcCentreFromRadius(ArcOffset &arc, float r)
{
    const double dx = double(arc.endX) - arc.startX;
    const double dy = double(arc.endY) - arc.startY;
    const double chord = std::sqrt(dx * dx + dy * dy);
    if (chord < 1e-9) {
        arc.i = arc.j = 0.0f;
        return;
    }
    double h = std::abs(double(r));
    // A radius too short to span the chord is raised to half of it, which puts the centre on the
    // chord's middle: for a chord of 10 and R4.9, h becomes 5 and m 0.
    if (chord > 2.0 * h)
        h = chord / 2.0;
    const double m = std::sqrt(std::max(h * h - chord * chord / 4.0, 0.0));
    // The centre lies left of the chord for a counterclockwise arc and right of it for a clockwise
    // one, and a negative radius swaps them. From (0,0) to (10,0) counterclockwise, R10 gives m =
    // 8.66 and the centre (5, 8.66); R-10 gives (5, -8.66).
    double side = arc.clockwise ? -1.0 : 1.0;
    if (r < 0)
        side = -side;
    const double cx = (double(arc.startX) + arc.endX) / 2.0 + side * m * -dy / chord;
    const double cy = (double(arc.startY) + arc.endY) / 2.0 + side * m * dx / chord;
    arc.i = float(cx - arc.startX);
    arc.j = float(cy - arc.startY);
}

} // namespace

class RadiusCorrection::Engine
{
public:
    QPointer<ProgramWithData> program;
    QPointer<ProgramData> programData;
    QPointer<VisualizerProgramData> visualizerData;
    int lineCount = 0;
    QPointer<IToolRadiusProvider> radiusProvider;
    const QStringList correctedWords{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("I"),
                                     QStringLiteral("J"), QStringLiteral("R")};
    // The context object of the started connection: it dies with the engine, so the lambda cannot
    // run on a destroyed correction.
    QObject receiver;
    bool millingMode = false;
    int currentTool = 0;
    int defaultMode = 1;

    // Valid for one correction.
    const GCodeModel *model = nullptr;
    const GeometryLines *lines = nullptr;

    QString correctLine(QString text, int index);
    QString correctStart(QString text, int index);
    float toolRadius(const LineSegment &segment) const;
    // The radius by which a segment is offset: its tool's under G41/G42, 0
    // otherwise (no tool needed).
    float offsetRadius(const LineSegment &segment) const;
    // Must succeed before scan, segment or programmedEnd is used, since they go through model and
    // lines unchecked.
    bool prepare(int index);

    int modeOf(const LineSegment &segment) const
    {
        // 0 means that the segment has no mode of its own, so the one init read from the
        // controller's state applies.
        const int mode = segment.attrs().radiusCompensation();
        return mode == 0 ? defaultMode : mode;
    }
    const LineSegment &segment(int i) const { return *lines->at(i); }

    bool collectLine(Context &context, int segmentIndex, const LineSegment &s) const;
    bool collectArc(Context &context, const LineSegment &s, int line) const;
    void scan(Context &context, int from, int step) const;
    Point programmedEnd(const Context &context) const;
    Point computeCorner(const Context &p, const Context &n) const;
    Point intersectLines(const Context &p, const Context &n) const;
    Point intersectLineArc(const ArcOffset &arc, Point p0, Point p1, Point reference) const;
    Point intersectArcs(const ArcOffset &a, const ArcOffset &b) const;
    static Point offsetArcPoint(const ArcOffset &arc, bool start);
};

float RadiusCorrection::Engine::toolRadius(const LineSegment &segment) const
{
    const int tool = segment.attrs().hasTool() ? segment.attrs().tool() : currentTool;
    if (IToolRadiusProvider *provider = radiusProvider.data()) {
        if (const std::optional<float> r = provider->radius(tool))
            return *r;
    }
    qWarning() << "[rad_cor]"
               << "Can't find tool with index" << tool;
    // Caught in correct and correctStart. A neighbouring move can raise it too, because the corner
    // needs the radius on both sides.
    throw MissingTool{tool};
}

float RadiusCorrection::Engine::offsetRadius(const LineSegment &segment) const
{
    const int mode = modeOf(segment);
    return mode == 2 || mode == 3 ? toolRadius(segment) : 0.0f;
}

bool RadiusCorrection::Engine::collectLine(Context &context, int segmentIndex, const LineSegment &s) const
{
    LineOffset &o = context.line;
    const Vector3D start = s.start();
    const Vector3D end = s.end();
    o.dx = end[0] - start[0];
    o.dy = end[1] - start[1];
    const float length = std::sqrt(o.dx * o.dx + o.dy * o.dy);
    // A move along Z alone has no direction in XY. Refusing it makes scan go on, so a plunge
    // between two cuts does not break their corner, and it needs no tool radius.
    if (!(length > 0.0f))
        return false;
    o.toolRadius = offsetRadius(s);
    o.valid = true;
    float nx = 0.0f, ny = 0.0f;
    switch (modeOf(s)) {
    case 2:
        // The normal to the left of the travel, while mode 3 takes the right one. For a move from
        // (0,0) to (10,0) and a radius of 3, mode 2 shifts by (0, 3) and mode 3 by (0, -3).
        nx = -o.dy;
        ny = o.dx;
        break;
    case 3:
        nx = o.dy;
        ny = -o.dx;
        break;
    default:
        break;
    }
    const float squared = nx * nx + ny * ny;
    if (squared > 0.0f) {
        const float n = std::sqrt(squared);
        nx /= n;
        ny /= n;
    }
    o.offsetX = nx * o.toolRadius;
    o.offsetY = ny * o.toolRadius;
    // The toolpath's first segment is treated as a rapid whatever its own kind, so it is not
    // shifted.
    o.rapid = segmentIndex == 0 || s.attrs().isRapid();
    o.startX = start[0];
    o.startY = start[1];
    o.endX = end[0];
    o.endY = end[1];
    if (!o.rapid) {
        o.startX += o.offsetX;
        o.startY += o.offsetY;
        o.endX += o.offsetX;
        o.endY += o.offsetY;
    }
    return true;
}

bool RadiusCorrection::Engine::collectArc(Context &context, const LineSegment &s, int line) const
{
    if (s.attrs().plane() > 1)
        return false;
    ArcOffset &a = context.arc;
    // Comments removed: a comment such as "(ROUGH)" is no R word.
    const QString lineText =
        programData && line < programData->lineCount() ? stripComments(programData->line(line)->toString()).toUpper()
                                                       : QString();
    // The toolpath draws an arc as a run of segments, so the arc's ends are the first segment's
    // start and the last one's end. The centre comes from the line's words instead.
    const SegmentRange range(*model, line);
    const LineSegment &first = segment(range.first);
    const LineSegment &last = segment(range.last);
    a.clockwise = last.attrs().isClockwise();
    a.absoluteCentre = last.attrs().isArcCenterAbsolute();
    a.rForm = lineText.contains(QLatin1Char('R'));
    // The R, I and J words in the toolpath's millimetres.
    const LineUnits units{last.attrs().isMetric()};
    const Vector3D start = first.start();
    const Vector3D end = last.end();
    a.startX = start[0];
    a.startY = start[1];
    a.startZ = start[2];
    a.endX = end[0];
    a.endY = end[1];
    a.endZ = end[2];
    if (a.rForm) {
        const float r = float(units.toMillimetres(wordValue(words().r, lineText)));
        a.rSign = r > 0 ? 1 : -1;
        arcCentreFromRadius(a, r);
        a.arcRadius = std::abs(r);
    } else {
        a.i = float(units.toMillimetres(wordValue(words().i, lineText)));
        a.j = float(units.toMillimetres(wordValue(words().j, lineText)));
        if (a.absoluteCentre) {
            // From here on the centre is relative to the start in both forms: start X5 with an
            // absolute I0 gives i = -5.
            a.i -= a.startX;
            a.j -= a.startY;
        }
        a.arcRadius = std::sqrt(a.i * a.i + a.j * a.j);
    }
    a.centreX = a.startX + a.i;
    a.centreY = a.startY + a.j;
    a.centreZ = a.startZ;
    a.toolRadius = offsetRadius(s);
    a.valid = true;
    switch (modeOf(s)) {
    case 2:
        // Left of a clockwise arc is its outside, left of a counterclockwise one its inside. An
        // arc of radius 5 with a tool radius of 3 under mode 2 becomes 8 clockwise and 2
        // counterclockwise; mode 3 is the reverse.
        a.offset = a.clockwise ? a.toolRadius : -a.toolRadius;
        break;
    case 3:
        a.offset = a.clockwise ? -a.toolRadius : a.toolRadius;
        break;
    default:
        a.offset = 0.0f;
        break;
    }
    return true;
}

void RadiusCorrection::Engine::scan(Context &context, int from, int step) const
{
    const int count = step < 0 ? std::numeric_limits<int>::max() : lineCount;
    for (int i = from; i >= 0 && i < count; i += step) {
        const SegmentRange range(*model, i);
        if (!range.valid)
            continue;
        const LineSegment &s = segment(range.last);
        context.segment = &s;
        context.scanIndex = i;
        // Ends at the first usable move, so at most one of context.line and context.arc is valid,
        // and computeCorner's cases build on that. When no move is found, both stay invalid.
        if (s.attrs().isArc() ? collectArc(context, s, i) : collectLine(context, range.last, s))
            return;
    }
}

Point RadiusCorrection::Engine::programmedEnd(const Context &context) const
{
    const SegmentRange range(*model, context.lineIndex);
    Vector3D end;
    if (range.valid)
        end = segment(range.last).end();
    else if (context.segment)
        end = context.segment->end();
    return {end[0], end[1], true};
}

Point RadiusCorrection::Engine::intersectLines(const Context &p, const Context &n) const
{
    const LineOffset &a = p.line;
    const LineOffset &b = n.line;
    if (!a.usable() && !b.usable())
        return {};
    // Only one side is offset, as when a rapid leads up to a cut: the corner is the programmed
    // point moved square to that cut. After a rapid to (0,0), a cut towards (10,0) with the offset
    // (0, 3) gives (0, 3).
    if (!a.usable() || !b.usable()) {
        const Point corner = programmedEnd(p);
        const LineOffset &o = a.usable() ? a : b;
        return {corner.x + o.offsetX, corner.y + o.offsetY, true};
    }
    const double x1 = a.startX, y1 = a.startY, x2 = a.endX, y2 = a.endY;
    const double x3 = b.startX, y3 = b.startY, x4 = b.endX, y4 = b.endY;
    // Both moves are taken as endless lines, so the corner may lie beyond their ends. With radius
    // 3 in mode 2, (0,0) to (10,0) and on to (10,10) become y = 3 and x = 7: det is 100 and the
    // corner (7, 3).
    const double det = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    // Parallel moves, such as one straight cut split in two, have no single crossing; the first
    // one's offset end serves.
    if (std::abs(det) < 1e-10)
        return {x2, y2, true};
    const double c1 = x1 * y2 - y1 * x2;
    const double c2 = x3 * y4 - y3 * x4;
    return {(c1 * (x3 - x4) - (x1 - x2) * c2) / det, (c1 * (y3 - y4) - (y1 - y2) * c2) / det, true};
}

Point RadiusCorrection::Engine::intersectLineArc(const ArcOffset &arc, Point p0, Point p1, Point reference) const
{
    const double lx = p1.x - p0.x;
    const double ly = p1.y - p0.y;
    const double length = std::sqrt(lx * lx + ly * ly);
    if (length < 1e-9)
        return {p0.x, p0.y, true};
    const double ux = lx / length;
    const double uy = ly / length;
    const double r = double(arc.arcRadius) + arc.offset;
    if (r < 0)
        throw Interference{tr("Invalid arc radius %1").arg(number(r))};
    // Leads to the foot of the perpendicular from the centre to the line; the crossings lie h to
    // either side of it. For a centre at (0,0), r = 5 and the line y = 3, q is 9, h is 4 and the
    // crossings are (4, 3) and (-4, 3).
    const double t = -((p0.x - arc.centreX) * ux + (p0.y - arc.centreY) * uy);
    const double fx = p0.x + ux * t;
    const double fy = p0.y + uy * t;
    const double q = (fx - arc.centreX) * (fx - arc.centreX) + (fy - arc.centreY) * (fy - arc.centreY);
    double h = 0.0;
    if (r * r < q) {
        // A miss of less than 0.01 counts as a touch: h stays 0 and both crossings fall on the
        // foot. This absorbs rounding where a line runs tangent into an arc.
        if (std::sqrt(q) - r >= 0.01)
            throw Interference{tr("Line/arc doesn't intersect")};
    } else {
        h = std::sqrt(std::max(r * r - q, 0.0));
    }
    const Point q1{fx + ux * h, fy + uy * h, true};
    const Point q2{fx - ux * h, fy - uy * h, true};
    // Of the two crossings, the one nearer the programmed corner is taken.
    const double d1 = std::hypot(q1.x - reference.x, q1.y - reference.y);
    const double d2 = std::hypot(q2.x - reference.x, q2.y - reference.y);
    return d1 < d2 ? q1 : q2;
}

Point RadiusCorrection::Engine::intersectArcs(const ArcOffset &a, const ArcOffset &b) const
{
    const double r1 = double(a.arcRadius) + a.offset;
    const double r2 = double(b.arcRadius) + b.offset;
    if (r1 <= 0 || r2 <= 0)
        throw Interference{tr("Invalid arc radius %1/%2").arg(number(r1), number(r2))};
    const double cx = double(b.centreX) - a.centreX;
    const double cy = double(b.centreY) - a.centreY;
    double d = std::sqrt(cx * cx + cy * cy);
    if (d < 0.01 || std::abs(r1 - r2) - 1e-8 > d) {
        // Concentric, or one inside the other: the end of the first offset arc.
        const double ex = double(a.endX) - a.centreX;
        const double ey = double(a.endY) - a.centreY;
        const double el = std::sqrt(ex * ex + ey * ey);
        if (el < 1e-9)
            return {a.centreX + r1, double(a.centreY), true};
        return {a.centreX + ex / el * r1, a.centreY + ey / el * r1, true};
    }
    if (d > r1 + r2 + 0.01)
        throw Interference{tr("Arcs too far")};
    // A gap of up to 0.01 is closed here: with d brought down to r1 + r2, along becomes r1 and h
    // 0. Both radii are above 0 by now, so the lower bound cannot exceed the upper one, as
    // std::clamp demands.
    d = std::clamp(d, std::abs(r1 - r2), r1 + r2);
    const double along = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    const double h = std::sqrt(std::max(r1 * r1 - along * along, 0.0));
    const double ex = cx / d;
    const double ey = cy / d;
    const double mx = a.centreX + cx * along / d;
    const double my = a.centreY + cy * along / d;
    const Point i1{mx + h * -ey, my + h * ex, true};
    const Point i2{mx - h * -ey, my - h * ex, true};
    if (std::isnan(i1.x) || std::isnan(i2.x))
        throw Interference{tr("Invalid arcs intersection")};
    const double d1 = std::hypot(i1.x - a.endX, i1.y - a.endY);
    const double d2 = std::hypot(i2.x - a.endX, i2.y - a.endY);
    return d2 <= d1 ? i2 : i1;
}

// Moves the arc's start or end along its radius: with the centre (0,0), the point (5,0) and an
// offset of 3 give (8,0). Serves where no offset move meets the arc.
Point RadiusCorrection::Engine::offsetArcPoint(const ArcOffset &arc, bool start)
{
    const double px = start ? arc.startX : arc.endX;
    const double py = start ? arc.startY : arc.endY;
    const double dx = px - arc.centreX;
    const double dy = py - arc.centreY;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0))
        return {px, py, true};
    return {px + dx / length * arc.offset, py + dy / length * arc.offset, true};
}

Point RadiusCorrection::Engine::computeCorner(const Context &p, const Context &n) const
{
    const bool pLine = p.line.valid;
    const bool pArc = p.arc.valid;
    const bool nLine = n.line.valid;
    const bool nArc = n.arc.valid;
    const auto lineStart = [](const LineOffset &o) { return Point{o.startX, o.startY, true}; };
    const auto lineEnd = [](const LineOffset &o) { return Point{o.endX, o.endY, true}; };
    if (pLine && nArc) {
        // A rapid is not offset, so there is nothing to intersect and the arc begins at its own
        // shifted start.
        if (p.line.rapid)
            return offsetArcPoint(n.arc, true);
        return intersectLineArc(n.arc, lineStart(p.line), lineEnd(p.line), programmedEnd(p));
    }
    if (pArc && nLine) {
        if (n.line.rapid)
            return offsetArcPoint(p.arc, false);
        return intersectLineArc(p.arc, lineStart(n.line), lineEnd(n.line), programmedEnd(p));
    }
    if (pArc && nArc)
        return intersectArcs(p.arc, n.arc);
    // With a line on either side, the other side holds no arc at this point. A side without a move
    // has a default LineOffset, which is not usable, so intersectLines treats it like a rapid.
    if (pLine || nLine)
        return intersectLines(p, n);
    if (pArc)
        return offsetArcPoint(p.arc, false);
    if (nArc)
        return offsetArcPoint(n.arc, true);
    return {};
}

bool RadiusCorrection::Engine::prepare(int index)
{
    model = visualizerData ? visualizerData->model() : nullptr;
    if (!model || !model->geometry() || index < 0)
        return false;
    lines = &model->geometry()->lines();
    const SegmentRange range(*model, index);
    return range.valid && range.last < lines->count();
}

QString RadiusCorrection::Engine::correctStart(QString text, int index)
{
    if (!prepare(index))
        return text;
    const SegmentRange range(*model, index);
    const int mode = modeOf(segment(range.first));
    text = text.trimmed();
    if (mode != 2 && mode != 3)
        return text;
    // Where the corrected path stands when the line begins: the corner of the
    // move before it and the line's own move, as the corrected program ends
    // the move before it.
    Context before(index - 1, index - 1);
    scan(before, index - 1, -1);
    Context after(index, index);
    scan(after, index, 1);
    const Point corner = computeCorner(before, after);
    // The move is written in millimetres (its own "G21").
    if (corner.valid)
        replaceWords(text, words().xy, QStringLiteral("XY"), {corner.x, corner.y}, LineUnits{true});
    return text.trimmed();
}

QString RadiusCorrection::Engine::correctLine(QString text, int index)
{
    bool hasWord = false;
    for (const QString &word : correctedWords) {
        if (text.contains(word)) {
            hasWord = true;
            break;
        }
    }
    if (!hasWord)
        return text;
    // nextCommand has already advanced the cursor, so the line being sent is one behind it.
    if (index == -1)
        index = program ? program->nextIndex() - 1 : -1;
    if (!prepare(index))
        return text;
    const SegmentRange range(*model, index);
    const LineSegment &current = segment(range.last);
    const int mode = modeOf(current);
    if (mode != 2 && mode != 3)
        return text;

    Context before(index, index);
    // Starts at the line itself, so that before is this move, or an earlier XY move when this line
    // has none. The corner with the next move becomes this line's end.
    scan(before, index, -1);
    Context after(index, index);
    scan(after, index + 1, 1);

    const LineUnits units{current.attrs().isMetric()};
    const Point corner = computeCorner(before, after);
    if (corner.valid)
        replaceWords(text, words().xy, QStringLiteral("XY"), {corner.x, corner.y}, units);

    if (current.attrs().isArc()) {
        const ArcOffset &arc = before.arc;
        if (arc.rForm) {
            const double r = double(arc.offset) + arc.arcRadius;
            if (r <= 0)
                throw Interference{tr("R becomes negative %1").arg(number(r))};
            replaceWords(text, words().r, QStringLiteral("R"), {r * arc.rSign}, units);
        } else if (arc.valid) {
            Context previous(before.scanIndex - 1, before.scanIndex - 1);
            scan(previous, before.scanIndex - 1, -1);
            const Point start = computeCorner(previous, before);
            float i = arc.centreX - float(start.x);
            float j = arc.centreY - float(start.y);
            if (arc.absoluteCentre) {
                i = arc.centreX;
                j = arc.centreY;
            }
            replaceWords(text, words().ij, QStringLiteral("IJ"), {double(i), double(j)}, units);
        }
    }
    return text;
}

RadiusCorrection::RadiusCorrection(ProgramWithData *program)
    : d(std::make_unique<Engine>())
{
    d->program = program;
    // Data, toolpath and line count are read once, so the program must have its data before this
    // object is made; otherwise prepare refuses every line.
    d->programData = program ? program->programData() : nullptr;
    d->visualizerData = d->programData ? VisualizerProgramData::of(d->programData) : nullptr;
    d->lineCount = d->programData ? d->programData->lineCount() : 0;
    if (!program)
        return;
    if (ProgramExecutor::SPtr main = program->mainExecutor()) {
        // A running executor already has its context. Otherwise the settings are read when it
        // starts, and until then millingMode is false.
        if (main->context()) {
            initFromContext(main->context());
        } else {
            // Every run of the executor reads the controller state afresh.
            QObject::connect(main->executableSignals(), &ExecutableSignals::started, &d->receiver,
                             [this](ExecutionContext *context) { initFromContext(context); });
        }
    } else if (program->context()) {
        initFromContext(program->context());
    }
}

RadiusCorrection::~RadiusCorrection() = default;

const QString &RadiusCorrection::failureMarker()
{
    return kCorrectionError;
}

QString RadiusCorrection::correct(const QString &line, int index)
{
    m_missingTool = -1;
    m_failure = error::Error();
    if (!d->millingMode)
        return line;
    // In milling mode the comments go and the letters become capitals, as the word patterns need;
    // a line of nothing but a comment comes out empty.
    const QString text = stripComments(line).toUpper();
    if (text.isEmpty())
        return QString();
    try {
        return d->correctLine(text, index);
    } catch (const Interference &interference) {
        qDebug() << "[rad_cor]"
                 << "Interference:" << interference.message;
        m_failure = error::CommandCheckCategory::error(error::CommandCheckCategory::radiusCorrectionCode);
        m_failure.setDetail(QStringLiteral("reason"), interference.message);
    } catch (const MissingTool &missing) {
        m_missingTool = missing.tool;
        m_failure = error::CommandCheckCategory::error(error::CommandCheckCategory::toolMissingCode);
        m_failure.setDetail(QStringLiteral("tool"), missing.tool);
    }
    // The marker after the words, not after a comment: whatever strips the
    // comments on the way to the controller keeps it, and the controller
    // rejects the line.
    return stripComments(line) + kCorrectionError;
}

// Gives either the corrected move with an empty message, or an empty move with the reason. Unlike
// correct, it adds no marker and leaves m_failure and m_missingTool alone.
RadiusCorrection::StartMove RadiusCorrection::correctStart(const QString &move, int line)
{
    if (!d->millingMode)
        return {move, QString()};
    try {
        return {d->correctStart(move, line), QString()};
    } catch (const Interference &interference) {
        return {QString(), QCoreApplication::translate("RadiusCorrection",
                                                       "The cutter radius correction cannot reach the start of "
                                                       "line %1: %2")
                               .arg(line + 1)
                               .arg(interference.message)};
    } catch (const MissingTool &missing) {
        return {QString(), missingToolMessage(missing.tool)};
    }
}

QString RadiusCorrection::missingToolMessage(int tool)
{
    error::Error error = error::CommandCheckCategory::error(error::CommandCheckCategory::toolMissingCode);
    error.setDetail(QStringLiteral("tool"), tool);
    return error.message();
}

float RadiusCorrection::toolRadius(const LineSegment &segment) const
{
    return d->toolRadius(segment);
}

void RadiusCorrection::initFromContext(ExecutionContext *context)
{
    // Another kind of context gives no controller and no provider, which turns the correction off
    // in init.
    auto *controllerContext = qobject_cast<ControllerExecutionContext *>(context);
    // Must come before the script variables are read: init sets currentTool from the parser state
    // and would overwrite theirs.
    init(controllerContext ? controllerContext->controller() : nullptr,
         ProgramExecutionContext::heldBy<IToolRadiusProvider>(context));
    // Before the program's own T words the tool is the one in the spindle,
    // as the program knows it: the board's "$G" T is only its last selection.
    if (const ScriptVars *vars = ProgramExecutionContext::heldBy<ScriptVars>(context))
        d->currentTool = vars->currentTool();
}

void RadiusCorrection::init(controller::Controller *c, IToolRadiusProvider *provider)
{
    d->radiusProvider = provider;
    const controller::config::Config *config = c ? c->config() : nullptr;
    const controller::CncParserState *parser = c ? c->cncParserState() : nullptr;
    // A configuration without the tool mode, or one that does not know it
    // (none read yet, a reset since), is no milling one.
    const std::optional<int> mode =
        config ? config->knownInt(controller::config::ConfigKeys::TOOL_MODE) : std::optional<int>();
    d->millingMode = mode && controller::Tool::toToolType(*mode) == controller::Tool::Milling;
    // Without a parser state the mode is 1, which shifts nothing.
    d->defaultMode = parser ? int(parser->radiusCorrection()) : 1;
    d->currentTool = parser ? parser->tool() : 0;
    if (d->millingMode && !d->radiusProvider) {
        // No source of radii: correcting by 0 would only reformat the lines.
        qWarning() << "[rad_cor]"
                   << "no tool radius source in the run's context, lines pass unchanged";
        d->millingMode = false;
    }
}

bool RadiusCorrection::isMillingMode() const
{
    return d->millingMode;
}
