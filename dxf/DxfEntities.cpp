#include "dxf/DxfEntities.h"

#include <QCoreApplication>

#include <cmath>
#include <utility>

namespace dxf {

double usableTolerance(double tolerance)
{
    // The smallest tolerance the task dialog offers. 0 is what a task list
    // file without the key loads; it would never end the chord stepping.
    constexpr double smallest = 0.001;
    return tolerance > 0 && std::isfinite(tolerance) ? tolerance : smallest;
}

} // namespace dxf

namespace {

constexpr double degreesToRadians = M_PI / 180.0;
constexpr double fullTurn = 6.283185307179586;

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF middle(const QPointF &a, const QPointF &b)
{
    return (a + b) / 2.0;
}

// Collects segments and the component-wise minimum of their end points.
struct Corner
{
    QPointF min;
    void add(const QPointF &p)
    {
        min.setX(std::min(min.x(), p.x()));
        min.setY(std::min(min.y(), p.y()));
    }
    void add(const QVector<QLineF> &lines)
    {
        for (const QLineF &line : lines) {
            add(line.p1());
            add(line.p2());
        }
    }
};

// The set with its lowest corner taken from its lines.
DxfLineSet withLowestCorner(DxfLineSet set)
{
    Corner corner;
    corner.add(set.lines);
    set.lowestCorner = corner.min;
    return set;
}

// Whether stepping from `from` to `to` by `step` is possible and gives a
// number of chords a program can hold.
bool steppable(double from, double to, double step)
{
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(from) || !std::isfinite(to))
        return false;
    return (to - from) / step <= dxf::maxCurveSegments;
}

QString tooManySegments(double tolerance)
{
    return QCoreApplication::translate("dxf::FileConverter",
                                       "a curve needs more than %1 segments at the tolerance %2")
        .arg(dxf::maxCurveSegments, 0, 'f', 0)
        .arg(tolerance);
}

// Steps a curve's parameter from `start` while `stop` is above it after the
// step; the last stepped point is placed on `clampTo` when the curve must end
// there (an arc), so that the cut does not run past the drawing.
template<typename PointAt>
void stepAlong(QVector<QLineF> &lines, const PointAt &pointAt, double start, double stop, double step, bool clamp,
               double clampTo)
{
    QPointF previous = pointAt(start);
    double a = start;
    if (!(stop > a))
        return;
    lines.reserve(int(std::ceil((stop - start) / step)) + 2);
    do {
        // Far from 0 a small step may not change the angle at all.
        if (a + step == a)
            return;
        a += step;
        const QPointF p = clamp && a >= clampTo ? pointAt(clampTo) : pointAt(a);
        lines.append(QLineF(previous, p));
        previous = p;
    } while (stop > a);
}

} // namespace

// --- line ------------------------------------------------------------------

DxfLine::DxfLine(const QPointF &start, const QPointF &end, QObject *parent)
    : DxfElement(Line, parent)
    , m_start(start)
    , m_end(end)
{
    keep(toLines(0));
}

void DxfLine::read(const DxfGroups &groups)
{
    m_start = QPointF(readDouble(groups, 10), readDouble(groups, 20));
    m_end = QPointF(readDouble(groups, 11), readDouble(groups, 21));
    keep(toLines(0));
}

DxfLineSet DxfLine::toLines(double) const
{
    DxfLineSet set;
    set.lines.append(QLineF(m_start, m_end));
    set.lowestCorner = QPointF(std::min(m_start.x(), m_end.x()), std::min(m_start.y(), m_end.y()));
    return set;
}

// --- circle and arc --------------------------------------------------------

DxfCircle::DxfCircle(Kind kind, double tolerance, QObject *parent)
    : DxfElement(kind, parent)
    , m_tolerance(tolerance)
{
}

void DxfCircle::read(const DxfGroups &groups)
{
    m_centre = QPointF(readDouble(groups, 10), readDouble(groups, 20));
    m_radius = readDouble(groups, 40);
    m_startAngle = readDouble(groups, 50);
    m_endAngle = readDouble(groups, 51);
    if (m_startAngle == -1)
        m_startAngle = 0;
    if (m_endAngle == -1)
        m_endAngle = 360;
    DxfLineSet set = toLines(m_tolerance);
    if (set.tooManySegments)
        setProblem(tooManySegments(dxf::usableTolerance(m_tolerance)));
    keep(std::move(set));
}

DxfLineSet DxfCircle::toLines(double tolerance) const
{
    const double r = m_radius;
    double t = dxf::usableTolerance(tolerance);
    if (t > r)
        t = r;
    const double step = 2 * std::acos(1 - t / r);
    double start = m_startAngle;
    if (start > m_endAngle)
        start -= 360;
    const double end = m_endAngle * degreesToRadians;
    const double stop = kind() == Circle ? end - step : end;
    const double s = start * degreesToRadians;
    const QPointF c = m_centre;
    const auto pointAt = [c, r](double a) { return QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)); };

    DxfLineSet set;
    const QPointF first = pointAt(s);
    if (r > 0 && std::isfinite(r)) {
        if (!steppable(s, stop, step)) {
            set.tooManySegments = true;
            return set;
        }
        stepAlong(set.lines, pointAt, s, stop, step, kind() == Arc, end);
    }
    if (kind() == Circle)
        set.lines.append(QLineF(set.lines.isEmpty() ? first : set.lines.constLast().p2(), first));
    return withLowestCorner(std::move(set));
}

// --- ellipse ---------------------------------------------------------------

DxfEllipse::DxfEllipse(double tolerance, QObject *parent)
    : DxfElement(Ellipse, parent)
    , m_tolerance(tolerance)
{
}

void DxfEllipse::read(const DxfGroups &groups)
{
    m_centre = QPointF(readDouble(groups, 10), readDouble(groups, 20));
    m_majorAxis = QPointF(readDouble(groups, 11), readDouble(groups, 21));
    m_ratio = readDouble(groups, 40);
    m_startParameter = readDouble(groups, 41);
    m_endParameter = readDouble(groups, 42);
    DxfLineSet set = toLines(m_tolerance);
    if (set.tooManySegments)
        setProblem(tooManySegments(dxf::usableTolerance(m_tolerance)));
    keep(std::move(set));
}

DxfLineSet DxfEllipse::toLines(double tolerance) const
{
    const double a = std::hypot(m_majorAxis.x(), m_majorAxis.y());
    const double b = a * m_ratio;
    double t = dxf::usableTolerance(tolerance);
    if (t > a)
        t = a;
    const double theta = std::acos(1 - t / a);
    const double step = std::atan2(a * std::sin(2 * theta), b * std::cos(2 * theta));
    double start = m_startParameter;
    if (start > m_endParameter)
        start -= fullTurn;
    const bool full = m_endParameter == fullTurn;
    const double stop = full ? m_endParameter - step : m_endParameter;
    // The minor axis stands a quarter turn counter-clockwise from the major.
    const QPointF c = m_centre;
    const QPointF major = m_majorAxis;
    const QPointF minor = QPointF(-m_majorAxis.y(), m_majorAxis.x()) * m_ratio;
    const auto pointAt = [c, major, minor](double u) { return c + major * std::cos(u) + minor * std::sin(u); };

    DxfLineSet set;
    const QPointF first = pointAt(start);
    const bool usable = a > 0 && std::isfinite(a);
    if (usable) {
        if (!steppable(start, stop, step)) {
            set.tooManySegments = true;
            return set;
        }
        stepAlong(set.lines, pointAt, start, stop, step, !full, m_endParameter);
    }
    if (full)
        set.lines.append(QLineF(set.lines.isEmpty() ? first : set.lines.constLast().p2(), first));
    return withLowestCorner(std::move(set));
}

// --- lightweight polyline --------------------------------------------------

namespace {

// The vertex count a group gives, bounded by the vertices the entity holds:
// a count above them would cut to made-up points.
int vertexCount(const DxfGroups &groups, int code)
{
    const int n = groups.values.value(code).toInt(nullptr, 10);
    return std::max(0, std::min(n, int(groups.vertices.size())));
}

} // namespace

void DxfPolyline::read(const DxfGroups &groups)
{
    const int n = vertexCount(groups, 90);
    m_vertices.clear();
    m_vertices.reserve(n);
    for (int i = 0; i < n; ++i)
        m_vertices.append(vertex(groups, i));
    m_closed = readBool(groups, 70);
    keep(toLines(0));
}

DxfLineSet DxfPolyline::toLines(double) const
{
    DxfLineSet set;
    const int n = m_vertices.size();
    set.lines.reserve(n);
    for (int i = 0; i + 1 < n; ++i)
        set.lines.append(QLineF(m_vertices.at(i), m_vertices.at(i + 1)));
    if (m_closed && n >= 1)
        set.lines.append(QLineF(m_vertices.at(n - 1), m_vertices.at(0)));
    return withLowestCorner(std::move(set));
}

// --- spline ----------------------------------------------------------------

DxfSpline::DxfSpline(double tolerance, QObject *parent)
    : DxfElement(Spline, parent)
    , m_tolerance(tolerance)
{
}

void DxfSpline::read(const DxfGroups &groups)
{
    m_degree = readInt(groups, 71);
    const int n = vertexCount(groups, 73);
    m_controlPoints.clear();
    m_controlPoints.reserve(n);
    for (int i = 0; i < n; ++i)
        m_controlPoints.append(vertex(groups, i));
    keep(toLines(m_tolerance));
}

DxfLineSet DxfSpline::toLines(double tolerance) const
{
    const double t = dxf::usableTolerance(tolerance);
    const QVector<QPointF> &c = m_controlPoints;
    const int n = c.size();
    std::vector<std::unique_ptr<SimpleSpline>> pieces;
    if (m_degree == 3 && n >= 4) {
        for (int k = 0; k + 3 < n; k += 3)
            pieces.push_back(std::make_unique<CubicSimpleSpline>(c[k], c[k + 1], c[k + 2], c[k + 3]));
    } else if (m_degree == 2 && n >= 3) {
        pieces.push_back(std::make_unique<SquareSimpleSpline>(c[0], c[1], middle(c[1], c[2])));
        for (int j = 2; j <= n - 2; ++j)
            pieces.push_back(std::make_unique<SquareSimpleSpline>(middle(c[j - 1], c[j]), c[j], middle(c[j], c[j + 1])));
        // On to the last control point, where the drawn curve ends.
        pieces.push_back(std::make_unique<SquareSimpleSpline>(middle(c[n - 2], c[n - 1]), c[n - 1], c[n - 1]));
    }
    DxfLineSet set;
    Corner corner;
    for (const auto &piece : pieces) {
        const DxfLineSet part = piece->toLines(t);
        set.lines += part.lines;
    }
    corner.add(set.lines);
    set.lowestCorner = corner.min;
    return set;
}

DxfLineSet SquareSimpleSpline::toLines(double tolerance)
{
    m_tolerance = tolerance;
    DxfLineSet set;
    flatten(m_p[0], m_p[1], m_p[2], 0, set.lines);
    Corner corner{set.lines.isEmpty() ? QPointF() : set.lines.first().p1()};
    corner.add(set.lines);
    set.lowestCorner = corner.min;
    return set;
}

void SquareSimpleSpline::flatten(const QPointF &p0, const QPointF &p1, const QPointF &p2, int depth,
                                 QVector<QLineF> &lines) const
{
    // A comparison that is false for "not a number" ends the halving too.
    if (!(distance(middle(p0, p2), p1) > m_tolerance) || depth >= maxDepth) {
        lines.append(QLineF(p0, p2));
        return;
    }
    const QPointF q0 = middle(p0, p1);
    const QPointF q1 = middle(p1, p2);
    const QPointF m = middle(q0, q1);
    flatten(p0, q0, m, depth + 1, lines);
    flatten(m, q1, p2, depth + 1, lines);
}

DxfLineSet CubicSimpleSpline::toLines(double tolerance)
{
    m_tolerance = tolerance;
    DxfLineSet set;
    flatten(m_p[0], m_p[1], m_p[2], m_p[3], 0, set.lines);
    Corner corner{set.lines.isEmpty() ? QPointF() : set.lines.first().p1()};
    corner.add(set.lines);
    set.lowestCorner = corner.min;
    return set;
}

void CubicSimpleSpline::flatten(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, int depth,
                                QVector<QLineF> &lines) const
{
    const QPointF third = (p3 - p0) / 3.0;
    const double d1 = distance(p1, p0 + third);
    const double d2 = distance(p2, p3 - third);
    if ((!(d1 > m_tolerance) && !(d2 > m_tolerance)) || depth >= maxDepth) {
        lines.append(QLineF(p0, p3));
        return;
    }
    const QPointF p01 = middle(p0, p1);
    const QPointF p12 = middle(p1, p2);
    const QPointF p23 = middle(p2, p3);
    const QPointF a = middle(p01, p12);
    const QPointF b = middle(p12, p23);
    const QPointF m = middle(a, b);
    flatten(p0, p01, a, m, depth + 1, lines);
    flatten(m, b, p23, p3, depth + 1, lines);
}
