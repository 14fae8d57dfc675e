#include "dxf/DxfEntities.h"

#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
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

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// The distance from p to the segment a-b.
double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double length2 = d.x() * d.x() + d.y() * d.y();
    if (!(length2 > 0))
        return distance(p, a);
    const double s = std::clamp(((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / length2, 0.0, 1.0);
    return distance(p, a + s * d);
}

// The component-wise minimum of points, the origin included.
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

DxfLineSet tooMany()
{
    DxfLineSet set;
    set.tooManySegments = true;
    return set;
}

// The chord angle (radians) of a circle of radius r whose chords stand the
// tolerance t off it at their middle; a tolerance above the radius gives a
// half turn. Written as 2 acos(1 - t / r), it would be 0 for a radius
// 1e16 times the tolerance (a span of a bulge of 1e-15, nearly straight),
// where 1 - t / r rounds to 1: no count of chords would do.
double chordAngle(double r, double t)
{
    return 4 * std::asin(std::sqrt(std::min(t, r) / (2 * r)));
}

// The counter-clockwise sweep from the start to the end angle of an arc, in
// (0, turn]: once around at most, whatever turns the angles add (0 to 720
// is a full circle, cut once). Angles that differ by whole turns, up to the
// rounding of the numbers written, sweep a full turn; equal ones sweep
// nothing.
double sweepOf(double start, double end, double turn)
{
    const double within = turn * 1e-12;
    if (!(std::abs(end - start) > within))
        return 0;
    double sweep = std::fmod(end - start, turn);
    if (sweep < 0)
        sweep += turn;
    return sweep < within || sweep > turn - within ? turn : sweep;
}

// How many steps of `step` from `from` reach `to`; -1 when no usable count
// (a step that is not above 0, a bound that is not a number).
double stepCount(double from, double to, double step)
{
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(from) || !std::isfinite(to))
        return -1;
    return std::max(0.0, std::ceil((to - from) / step));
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
    lines.reserve(lines.size() + int(std::ceil((stop - start) / step)) + 2);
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
    // The points of a line are the drawing's own: its extrusion direction
    // only says which way a thickness would stand.
    const double x1 = required(groups, 10, tr("the X of its start point"));
    const double y1 = required(groups, 20, tr("the Y of its start point"));
    const double x2 = required(groups, 11, tr("the X of its end point"));
    const double y2 = required(groups, 21, tr("the Y of its end point"));
    m_start = QPointF(x1, y1);
    m_end = QPointF(x2, y2);
    if (hasDefect())
        return;
    keep(toLines(0));
}

DxfLineSet DxfLine::toLines(double) const
{
    if (segmentLimit() < 1)
        return tooMany();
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
    const double x = required(groups, 10, tr("the X of its centre"));
    const double y = required(groups, 20, tr("the Y of its centre"));
    m_centre = QPointF(x, y);
    m_radius = required(groups, 40, tr("its radius"));
    if (kind() == Arc) {
        m_startAngle = optionalAngle(groups, 50, 0, 360, tr("its start angle"));
        m_endAngle = optionalAngle(groups, 51, 360, 360, tr("its end angle"));
    }
    const int side = planeSign(groups);
    if (m_radius < 0)
        setDefect(tr("its radius (group 40) is below 0 (%1)").arg(m_radius));
    if (hasDefect())
        return;
    keep(toLines(m_tolerance), dxf::usableTolerance(m_tolerance));
    if (side < 0)
        mirrorX();
}

DxfLineSet DxfCircle::toLines(double tolerance) const
{
    const double r = m_radius;
    const double step = chordAngle(r, dxf::usableTolerance(tolerance));
    const double s = m_startAngle * degreesToRadians;
    const double end = (m_startAngle + sweepOf(m_startAngle, m_endAngle, 360)) * degreesToRadians;
    const double stop = kind() == Circle ? end - step : end;
    const QPointF c = m_centre;
    const auto pointAt = [c, r](double a) { return QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)); };

    // A circle of radius 0 (or of none) is a point: nothing to cut.
    if (!(r > 0) || !std::isfinite(r))
        return DxfLineSet();
    const double count = stepCount(s, stop, step);
    if (count < 0 || count + 1 > segmentLimit())
        return tooMany();
    DxfLineSet set;
    const QPointF first = pointAt(s);
    stepAlong(set.lines, pointAt, s, stop, step, kind() == Arc, end);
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
    // The centre and the axis are the drawing's own coordinates; the
    // extrusion direction is the normal the parameter turns about.
    const double x = required(groups, 10, tr("the X of its centre"));
    const double y = required(groups, 20, tr("the Y of its centre"));
    m_centre = QPointF(x, y);
    const double ax = required(groups, 11, tr("the X of its major axis"));
    const double ay = required(groups, 21, tr("the Y of its major axis"));
    m_majorAxis = QPointF(ax, ay);
    m_ratio = required(groups, 40, tr("its ratio of minor to major axis"));
    m_startParameter = optionalAngle(groups, 41, 0, fullTurn, tr("its start parameter"));
    m_endParameter = optionalAngle(groups, 42, fullTurn, fullTurn, tr("its end parameter"));
    m_side = planeSign(groups);
    if (hasDefect())
        return;
    const double a = std::hypot(m_majorAxis.x(), m_majorAxis.y());
    if (!std::isfinite(a) || !std::isfinite(a * m_ratio))
        setDefect(tr("its axes are too long to cut (%1)").arg(a));
    if (hasDefect())
        return;
    keep(toLines(m_tolerance), dxf::usableTolerance(m_tolerance));
}

DxfLineSet DxfEllipse::toLines(double tolerance) const
{
    const double a = std::hypot(m_majorAxis.x(), m_majorAxis.y());
    if (!(a > 0) || !std::isfinite(a))
        return DxfLineSet();
    // The chord angle of the longer semi-axis: a ratio above 1 makes the
    // minor axis the longer one.
    const double step = chordAngle(a * std::max(1.0, std::abs(m_ratio)), dxf::usableTolerance(tolerance));
    const double start = m_startParameter;
    const double sweep = sweepOf(m_startParameter, m_endParameter, fullTurn);
    const double end = start + sweep;
    const bool full = sweep == fullTurn;
    const double stop = full ? end - step : end;
    // The minor axis stands a quarter turn counter-clockwise from the major
    // about the extrusion direction: clockwise in the drawing when that
    // points down.
    const QPointF c = m_centre;
    const QPointF major = m_majorAxis;
    const QPointF minor = QPointF(-m_majorAxis.y(), m_majorAxis.x()) * (m_ratio * m_side);
    const auto pointAt = [c, major, minor](double u) { return c + major * std::cos(u) + minor * std::sin(u); };

    const double count = stepCount(start, stop, step);
    if (count < 0 || count + 1 > segmentLimit())
        return tooMany();
    DxfLineSet set;
    const QPointF first = pointAt(start);
    stepAlong(set.lines, pointAt, start, stop, step, !full, end);
    if (full)
        set.lines.append(QLineF(set.lines.isEmpty() ? first : set.lines.constLast().p2(), first));
    return withLowestCorner(std::move(set));
}

// --- polylines -------------------------------------------------------------

namespace {

// The arc of a bulged span from a to b: its centre, radius, start angle and
// signed sweep (radians, positive counter-clockwise). False for a span that
// is cut straight: no bulge, no length, an arc too large to place.
struct BulgeArc
{
    QPointF centre;
    double radius = 0;
    double start = 0;
    double sweep = 0;

    bool make(const QPointF &a, const QPointF &b, double bulge)
    {
        const double chord = distance(a, b);
        if (bulge == 0 || !std::isfinite(bulge) || !(chord > 0) || !std::isfinite(chord))
            return false;
        sweep = 4 * std::atan(bulge);
        const double half = sweep / 2;
        radius = std::abs(chord / (2 * std::sin(half)));
        // From the chord's middle along its left normal; the sign of the
        // cotangent puts the centre on the right side for a clockwise span
        // and beyond the chord for an arc of more than a half turn.
        const QPointF middle = (a + b) / 2.0;
        const QPointF normal = QPointF(-(b.y() - a.y()), b.x() - a.x()) / chord;
        centre = middle + normal * (chord / 2 / std::tan(half));
        start = std::atan2(a.y() - centre.y(), a.x() - centre.x());
        return std::isfinite(radius) && finite(centre);
    }

    // Chords of equal angle, none farther than the tolerance from the arc.
    double count(double tolerance) const
    {
        const double step = chordAngle(radius, tolerance);
        return stepCount(0, std::abs(sweep), step);
    }
};

} // namespace

DxfPolyline::DxfPolyline(double tolerance, Form form, QObject *parent)
    : DxfElement(Polyline, parent)
    , m_form(form)
    , m_tolerance(tolerance)
{
}

namespace {

enum PolylineFlag { Closed = 1, Polyline3d = 8, PolygonMeshFlag = 16, PolyfaceMeshFlag = 64 };
enum VertexFlag { SplineFrame = 16 };

} // namespace

void DxfPolyline::read(const DxfGroups &groups)
{
    m_vertices.clear();
    m_bulges.clear();
    const int flags = optionalInt(groups, 70, 0, tr("its flags"));
    // Only bit 1 closes: 128 says how its linetype runs along it, and the
    // other bits what kind of POLYLINE it is.
    m_closed = flags & Closed;
    m_mesh = NoMesh;
    if (m_form == Heavy && (flags & PolyfaceMeshFlag))
        m_mesh = PolyfaceMesh;
    else if (m_form == Heavy && (flags & PolygonMeshFlag))
        m_mesh = PolygonMesh;
    if (m_mesh != NoMesh)
        return;
    // A 3D polyline's vertices are the drawing's own coordinates; those of
    // the others lie in the polyline's plane.
    const bool ownPlane = m_form == Lightweight || !(flags & Polyline3d);
    const int side = ownPlane ? planeSign(groups) : 1;
    if (m_form == Heavy)
        readHeavy(groups, !(flags & Polyline3d));
    else
        readLightweight(groups);
    if (hasDefect())
        return;
    keep(toLines(m_tolerance), dxf::usableTolerance(m_tolerance));
    if (side < 0)
        mirrorX();
}

void DxfPolyline::readLightweight(const DxfGroups &groups)
{
    // Each group 10 opens a vertex; its 20 and its bulge (42) follow it. The
    // count (group 90) bounds the vertices: a count above those read uses
    // the vertices there are.
    const int n = optionalInt(groups, 90, std::numeric_limits<int>::max(), tr("its vertex count"));
    bool hasY = true;
    const auto vertexDone = [this, &hasY]() {
        if (!hasY)
            setDefect(tr("the Y of its vertex %1 (group 20) is missing").arg(m_vertices.size()));
    };
    for (const auto &pair : groups.pairs) {
        if (pair.first == 10) {
            vertexDone();
            if (m_vertices.size() == n)
                break;
            m_vertices.append(
                QPointF(number(pair.second, 10, tr("the X of its vertex %1").arg(m_vertices.size() + 1)), 0));
            m_bulges.append(0);
            hasY = false;
        } else if (m_vertices.isEmpty()) {
            continue;
        } else if (pair.first == 20) {
            m_vertices.last().setY(number(pair.second, 20, tr("the Y of its vertex %1").arg(m_vertices.size())));
            hasY = true;
        } else if (pair.first == 42) {
            m_bulges.last() = number(pair.second, 42, tr("the bulge of its vertex %1").arg(m_vertices.size()));
        }
    }
    vertexDone();
}

void DxfPolyline::readHeavy(const DxfGroups &groups, bool bulges)
{
    QPointF point;
    bool hasX = false;
    bool hasY = false;
    double bulge = 0;
    int vertexFlags = 0;
    bool open = false;
    int vertex = 0;
    const auto close = [&]() {
        if (!open || (vertexFlags & SplineFrame))
            return;
        if (!hasX || !hasY) {
            setDefect(tr("the %1 of its vertex %2 (group %3) is missing")
                          .arg(hasX ? QStringLiteral("Y") : QStringLiteral("X"))
                          .arg(vertex)
                          .arg(hasX ? 20 : 10));
        }
        m_vertices.append(point);
        m_bulges.append(bulges ? bulge : 0);
    };
    for (const auto &pair : groups.pairs) {
        if (pair.first == 0) {
            close();
            point = QPointF();
            hasX = hasY = false;
            bulge = 0;
            vertexFlags = 0;
            open = true;
            ++vertex;
        } else if (!open) {
            continue;
        } else if (pair.first == 10) {
            point.setX(number(pair.second, 10, tr("the X of its vertex %1").arg(vertex)));
            hasX = true;
        } else if (pair.first == 20) {
            point.setY(number(pair.second, 20, tr("the Y of its vertex %1").arg(vertex)));
            hasY = true;
        } else if (pair.first == 42) {
            bulge = number(pair.second, 42, tr("the bulge of its vertex %1").arg(vertex));
        } else if (pair.first == 70) {
            bool ok = false;
            vertexFlags = pair.second.toInt(&ok, 10);
            if (!ok)
                setDefect(tr("the flags of its vertex %1 (group 70) are no whole number (\"%2\")")
                              .arg(vertex)
                              .arg(pair.second.left(40)));
        }
    }
    close();
}

DxfLineSet DxfPolyline::toLines(double tolerance) const
{
    const double t = dxf::usableTolerance(tolerance);
    const int n = m_vertices.size();
    const int spans = m_closed && n >= 1 ? n : std::max(0, n - 1);

    // Counted first: a drawing of too many segments is refused before they
    // are made.
    double count = 0;
    for (int i = 0; i < spans; ++i) {
        BulgeArc arc;
        const double c = arc.make(m_vertices.at(i), m_vertices.at((i + 1) % n), m_bulges.value(i)) ? arc.count(t) : 1;
        if (c < 0)
            return tooMany();
        count += std::max(1.0, c);
    }
    if (count > segmentLimit())
        return tooMany();

    DxfLineSet set;
    set.lines.reserve(int(count));
    for (int i = 0; i < spans; ++i) {
        const QPointF a = m_vertices.at(i);
        const QPointF b = m_vertices.at((i + 1) % n);
        BulgeArc arc;
        if (!arc.make(a, b, m_bulges.value(i))) {
            set.lines.append(QLineF(a, b));
            continue;
        }
        const int steps = std::max(1, int(arc.count(t)));
        QPointF previous = a;
        for (int k = 1; k < steps; ++k) {
            const double angle = arc.start + arc.sweep * k / steps;
            const QPointF p(arc.centre.x() + arc.radius * std::cos(angle),
                            arc.centre.y() + arc.radius * std::sin(angle));
            set.lines.append(QLineF(previous, p));
            previous = p;
        }
        set.lines.append(QLineF(previous, b));
    }
    return withLowestCorner(std::move(set));
}

// --- spline ----------------------------------------------------------------

namespace {

// A B-spline curve, rational when it has weights: degree p, knots
// U[0 .. n + p], control points P[0 .. n - 1].
struct BSpline
{
    int degree = 0;
    QVector<double> knots;
    QVector<QPointF> points;
    QVector<double> weights; // empty: all 1

    int count() const { return points.size(); }
    double first() const { return knots.at(degree); }
    double last() const { return knots.at(count()); }

    // The span k with U[k] <= u < U[k + 1], within [p, n - 1].
    int spanOf(double u) const
    {
        const int n = count();
        if (u >= knots.at(n))
            return n - 1;
        const auto it = std::upper_bound(knots.begin() + degree, knots.begin() + n, u);
        return std::max(degree, int(it - knots.begin()) - 1);
    }

    // De Boor's algorithm in homogeneous coordinates.
    QPointF at(double u, int span) const
    {
        const int p = degree;
        QVarLengthArray<double, 8> x(p + 1);
        QVarLengthArray<double, 8> y(p + 1);
        QVarLengthArray<double, 8> w(p + 1);
        for (int j = 0; j <= p; ++j) {
            const int i = span - p + j;
            const double wi = weights.isEmpty() ? 1.0 : weights.at(i);
            x[j] = points.at(i).x() * wi;
            y[j] = points.at(i).y() * wi;
            w[j] = wi;
        }
        for (int r = 1; r <= p; ++r) {
            for (int j = p; j >= r; --j) {
                const int i = span - p + j;
                const double denominator = knots.at(i + p - r + 1) - knots.at(i);
                const double alpha = denominator > 0 ? (u - knots.at(i)) / denominator : 0.0;
                x[j] = (1 - alpha) * x[j - 1] + alpha * x[j];
                y[j] = (1 - alpha) * y[j - 1] + alpha * y[j];
                w[j] = (1 - alpha) * w[j - 1] + alpha * w[j];
            }
        }
        return QPointF(x[p] / w[p], y[p] / w[p]);
    }
};

// The p + 1 basis functions N[span - p .. span] at u (The NURBS Book, A2.2).
void basisFunctions(const BSpline &curve, int span, double u, double *n)
{
    const int p = curve.degree;
    QVarLengthArray<double, 8> left(p + 1);
    QVarLengthArray<double, 8> right(p + 1);
    n[0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - curve.knots.at(span + 1 - j);
        right[j] = curve.knots.at(span + j) - u;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            const double temp = n[r] / (right[r + 1] + left[j - r]);
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
}

// Knots that fit: n + p + 1 finite values that never decrease, with a
// domain of some length.
bool usableKnots(const QVector<double> &knots, int n, int p)
{
    if (knots.size() != n + p + 1)
        return false;
    for (int i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots.at(i)) || (i > 0 && knots.at(i) < knots.at(i - 1)))
            return false;
    }
    return knots.at(p) < knots.at(n);
}

// The cubic through the fit points with the given end tangents (unit or
// null: estimated), by global interpolation with end derivatives (The NURBS
// Book, 9.2.2): chord-length parameters t, knots 0,0,0,0, t[1] .. t[m-2],
// 1,1,1,1, and m + 2 control points. Empty when the points give none.
BSpline interpolate(QVector<QPointF> fit, QPointF startTangent, QPointF endTangent)
{
    fit.erase(std::unique(fit.begin(), fit.end()), fit.end());
    const int m = fit.size();
    if (m < 2)
        return {};
    QVector<double> t(m, 0.0);
    for (int k = 1; k < m; ++k)
        t[k] = t[k - 1] + distance(fit.at(k - 1), fit.at(k));
    const double total = t.last();
    if (!(total > 0) || !std::isfinite(total))
        return {};
    for (double &v : t)
        v /= total;
    t.last() = 1;

    // Without tangents in the file: the five-point estimate (Akima), which
    // at an end, with the chords continued in a straight line beyond it,
    // comes down to 3 q1 - q2 of the first two chords q1, q2 (and of the
    // last two, mirrored). Each tangent is as long as the whole polygon.
    const auto unit = [](const QPointF &v) {
        const double length = std::hypot(v.x(), v.y());
        return length > 0 && std::isfinite(length) ? v / length : QPointF();
    };
    const QPointF q1 = fit.at(1) - fit.at(0);
    const QPointF qn = fit.at(m - 1) - fit.at(m - 2);
    QPointF d0 = unit(startTangent);
    QPointF dn = unit(endTangent);
    if (d0.isNull())
        d0 = unit(m > 2 ? 3 * q1 - (fit.at(2) - fit.at(1)) : q1);
    if (d0.isNull())
        d0 = unit(q1);
    if (dn.isNull())
        dn = unit(m > 2 ? 3 * qn - (fit.at(m - 2) - fit.at(m - 3)) : qn);
    if (dn.isNull())
        dn = unit(qn);
    d0 *= total;
    dn *= total;

    BSpline curve;
    curve.degree = 3;
    const int n = m + 2;
    curve.points.resize(n);
    curve.knots = {0, 0, 0, 0};
    for (int k = 1; k <= m - 2; ++k)
        curve.knots.append(t.at(k));
    curve.knots << 1 << 1 << 1 << 1;

    // The system of n equations is banded: row r has its coefficients in
    // the columns r - 3 .. r + 3, kept at band[r][column - r + 3].
    constexpr int w = 3;
    QVector<std::array<double, 2 * w + 1>> band(n);
    QVector<QPointF> rhs(n);
    for (auto &row : band)
        row.fill(0);
    const auto set = [&band](int row, int column, double value) { band[row][column - row + w] = value; };
    set(0, 0, 1);
    rhs[0] = fit.first();
    set(1, 0, -1);
    set(1, 1, 1);
    rhs[1] = d0 * (curve.knots.at(4) / 3);
    for (int j = 1; j <= m - 2; ++j) {
        const int span = curve.spanOf(t.at(j));
        double basis[4];
        basisFunctions(curve, span, t.at(j), basis);
        for (int i = 0; i <= 3; ++i) {
            const int column = span - 3 + i;
            if (std::abs(column - (j + 1)) <= w)
                set(j + 1, column, basis[i]);
        }
        rhs[j + 1] = fit.at(j);
    }
    set(n - 2, n - 2, -1);
    set(n - 2, n - 1, 1);
    rhs[n - 2] = dn * ((1 - curve.knots.at(n - 1)) / 3);
    set(n - 1, n - 1, 1);
    rhs[n - 1] = fit.last();

    // Gaussian elimination without pivoting, as the banded, totally positive
    // interpolation matrix allows.
    for (int c = 0; c < n; ++c) {
        const double pivot = band[c][w];
        if (!(std::abs(pivot) > 1e-14))
            return {};
        for (int r = c + 1; r <= std::min(n - 1, c + w); ++r) {
            const double f = band[r][c - r + w] / pivot;
            if (f == 0)
                continue;
            for (int k = c; k <= std::min(n - 1, c + w); ++k)
                band[r][k - r + w] -= f * band[c][k - c + w];
            rhs[r] -= f * rhs[c];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        QPointF sum = rhs[r];
        for (int k = r + 1; k <= std::min(n - 1, r + w); ++k)
            sum -= band[r][k - r + w] * curve.points[k];
        curve.points[r] = sum / band[r][w];
    }
    return curve;
}

// A point of a curve in homogeneous coordinates: (x w, y w, w).
struct Homogeneous
{
    double x = 0;
    double y = 0;
    double w = 1;

    QPointF point() const { return QPointF(x / w, y / w); }
    Homogeneous mixed(const Homogeneous &o, double alpha) const
    {
        return {(1 - alpha) * x + alpha * o.x, (1 - alpha) * y + alpha * o.y, (1 - alpha) * w + alpha * o.w};
    }
};

using BezierPoints = QVarLengthArray<Homogeneous, DxfSpline::maxDegree + 1>;

// The Bézier control points of one knot span [U[span], U[span + 1]] of the
// curve: point j is the curve's blossom at (a, .., a, b, .., b), p - j times
// the span's start a and j times its end b, which de Boor's algorithm
// gives with one parameter per level.
BezierPoints bezierOfSpan(const BSpline &curve, int span)
{
    const int p = curve.degree;
    const double a = curve.knots.at(span);
    const double b = curve.knots.at(span + 1);
    BezierPoints result(p + 1);
    BezierPoints d(p + 1);
    for (int j = 0; j <= p; ++j) {
        for (int i = 0; i <= p; ++i) {
            const int k = span - p + i;
            const double w = curve.weights.isEmpty() ? 1.0 : curve.weights.at(k);
            d[i] = {curve.points.at(k).x() * w, curve.points.at(k).y() * w, w};
        }
        for (int r = 1; r <= p; ++r) {
            const double u = r <= j ? b : a;
            for (int i = p; i >= r; --i) {
                const int k = span - p + i;
                const double denominator = curve.knots.at(k + p - r + 1) - curve.knots.at(k);
                d[i] = d[i - 1].mixed(d[i], denominator > 0 ? (u - curve.knots.at(k)) / denominator : 0.0);
            }
        }
        result[j] = d[p];
    }
    return result;
}

// Halves the Bézier pieces of a curve until each lies within the tolerance
// of its chord, or the budget of segments runs out. A piece lies within its
// control polygon's hull (the weights stay above 0), so when every control
// point stands within the tolerance of the chord, so does every point of
// the curve; samples alone would take a wave that passes through them all
// for a straight piece.
struct Flattener
{
    const BSpline &curve;
    double tolerance;
    qint64 limit;
    QVector<QLineF> &lines;
    bool tooMany = false;

    static constexpr int maxDepth = 30;

    // The piece's chord starts at `from`, where the cut stands: its first
    // point, to the rounding of the span's end before it.
    void piece(const BezierPoints &q, const QPointF &from, int depth)
    {
        if (tooMany)
            return;
        const int p = q.size() - 1;
        const QPointF p0 = q.first().point();
        const QPointF p1 = q.last().point();
        bool flat = depth >= maxDepth || !finite(p0) || !finite(p1);
        for (int i = 1; i < p && !flat; ++i) {
            const QPointF c = q.at(i).point();
            if (!finite(c))
                flat = true;
        }
        if (!flat) {
            flat = true;
            for (int i = 1; i < p && flat; ++i)
                flat = distanceToSegment(q.at(i).point(), p0, p1) <= tolerance;
        }
        if (flat) {
            if (lines.size() >= limit) {
                tooMany = true;
                return;
            }
            lines.append(QLineF(from, p1));
            return;
        }
        // De Casteljau at the middle: the left half's points are the first
        // of each level, the right half's the last.
        BezierPoints level = q;
        BezierPoints left(p + 1);
        BezierPoints right(p + 1);
        left[0] = level[0];
        right[p] = level[p];
        for (int r = 1; r <= p; ++r) {
            for (int i = 0; i <= p - r; ++i)
                level[i] = level[i].mixed(level[i + 1], 0.5);
            left[r] = level[0];
            right[p - r] = level[p - r];
        }
        piece(left, from, depth + 1);
        piece(right, lines.isEmpty() ? left.last().point() : lines.constLast().p2(), depth + 1);
    }

    void run()
    {
        const int n = curve.count();
        QPointF previous = curve.at(curve.first(), curve.degree);
        for (int span = curve.degree; span < n && !tooMany; ++span) {
            if (!(curve.knots.at(span + 1) > curve.knots.at(span)))
                continue;
            piece(bezierOfSpan(curve, span), previous, 0);
            if (!lines.isEmpty())
                previous = lines.constLast().p2();
        }
    }
};

} // namespace

DxfSpline::DxfSpline(double tolerance, QObject *parent)
    : DxfElement(Spline, parent)
    , m_tolerance(tolerance)
{
}

void DxfSpline::read(const DxfGroups &groups)
{
    m_degree = optionalInt(groups, 71, -1, tr("its degree"));
    m_controlPoints.clear();
    m_knots.clear();
    m_weights.clear();
    m_fitPoints.clear();
    m_startTangent = QPointF();
    m_endTangent = QPointF();
    // The control points' count (group 73) bounds them, as a polyline's
    // count bounds its vertices.
    const int n = optionalInt(groups, 73, std::numeric_limits<int>::max(), tr("its control point count"));
    // Each X opens a point that its Y must complete.
    bool controlY = true;
    bool fitY = true;
    const auto pointDone = [this](bool &hasY, const QString &what, int index, int code) {
        if (!hasY)
            setDefect(tr("the Y of its %1 %2 (group %3) is missing").arg(what).arg(index).arg(code));
        hasY = true;
    };
    const QString control = tr("control point");
    const QString fit = tr("fit point");
    for (const auto &pair : groups.pairs) {
        switch (pair.first) {
        case 10:
            pointDone(controlY, control, m_controlPoints.size(), 20);
            if (m_controlPoints.size() < n) {
                m_controlPoints.append(
                    QPointF(number(pair.second, 10, tr("the X of its control point %1").arg(m_controlPoints.size() + 1)), 0));
                controlY = false;
            }
            break;
        case 20:
            if (!controlY) {
                m_controlPoints.last().setY(
                    number(pair.second, 20, tr("the Y of its control point %1").arg(m_controlPoints.size())));
                controlY = true;
            }
            break;
        case 11:
            pointDone(fitY, fit, m_fitPoints.size(), 21);
            m_fitPoints.append(QPointF(number(pair.second, 11, tr("the X of its fit point %1").arg(m_fitPoints.size() + 1)), 0));
            fitY = false;
            break;
        case 21:
            if (!fitY) {
                m_fitPoints.last().setY(number(pair.second, 21, tr("the Y of its fit point %1").arg(m_fitPoints.size())));
                fitY = true;
            }
            break;
        case 40:
            m_knots.append(number(pair.second, 40, tr("its knot %1").arg(m_knots.size() + 1)));
            break;
        case 41:
            m_weights.append(number(pair.second, 41, tr("its weight %1").arg(m_weights.size() + 1)));
            break;
        case 12:
            m_startTangent.setX(number(pair.second, 12, tr("the X of its start tangent")));
            break;
        case 22:
            m_startTangent.setY(number(pair.second, 22, tr("the Y of its start tangent")));
            break;
        case 13:
            m_endTangent.setX(number(pair.second, 13, tr("the X of its end tangent")));
            break;
        case 23:
            m_endTangent.setY(number(pair.second, 23, tr("the Y of its end tangent")));
            break;
        default:
            break;
        }
    }
    pointDone(controlY, control, m_controlPoints.size(), 20);
    pointDone(fitY, fit, m_fitPoints.size(), 21);
    if (hasDefect())
        return;
    if (!m_controlPoints.isEmpty()) {
        if (!groups.values.contains(71))
            setDefect(tr("its degree (group 71) is missing"));
        else
            checkControlCurve();
    } else if (m_fitPoints.isEmpty()) {
        setDefect(tr("it has neither control points nor fit points"));
    } else {
        // Points that all coincide are a point: nothing to cut.
        QVector<QPointF> distinct = m_fitPoints;
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        if (distinct.size() >= 2 && interpolate(m_fitPoints, m_startTangent, m_endTangent).points.isEmpty())
            setDefect(tr("no curve runs through its %1 fit points").arg(m_fitPoints.size()));
    }
    if (hasDefect())
        return;
    keep(toLines(m_tolerance), dxf::usableTolerance(m_tolerance));
}

void DxfSpline::checkControlCurve()
{
    const int n = m_controlPoints.size();
    const int p = m_degree;
    if (p < 1)
        return setDefect(tr("its degree (group 71) is %1; a curve has a degree of at least 1").arg(p));
    if (p > maxDegree)
        return setDefect(tr("its degree (group 71) is %1, above %2, the highest that is cut").arg(p).arg(maxDegree));
    if (n < p + 1)
        return setDefect(tr("its %1 control points are too few for its degree %2, which needs %3")
                             .arg(n)
                             .arg(p)
                             .arg(p + 1));
    if (m_knots.size() != n + p + 1)
        return setDefect(tr("it has %1 knots (group 40) where its %2 control points of degree %3 need %4")
                             .arg(m_knots.size())
                             .arg(n)
                             .arg(p)
                             .arg(n + p + 1));
    for (int i = 1; i < m_knots.size(); ++i) {
        if (m_knots.at(i) < m_knots.at(i - 1))
            return setDefect(tr("its knot %1 (%2) is below the one before it (%3)")
                                 .arg(i + 1)
                                 .arg(m_knots.at(i))
                                 .arg(m_knots.at(i - 1)));
    }
    if (!(m_knots.at(p) < m_knots.at(n)))
        return setDefect(tr("its knots give the curve no length (its domain runs from %1 to %2)")
                             .arg(m_knots.at(p))
                             .arg(m_knots.at(n)));
    if (!m_weights.isEmpty() && m_weights.size() != n)
        return setDefect(tr("it has %1 weights (group 41) for %2 control points").arg(m_weights.size()).arg(n));
    for (int i = 0; i < m_weights.size(); ++i) {
        if (!(m_weights.at(i) > 0))
            return setDefect(tr("its weight %1 (group 41) is %2; a weight must be above 0").arg(i + 1).arg(m_weights.at(i)));
    }
}

DxfLineSet DxfSpline::toLines(double tolerance) const
{
    BSpline curve;
    const int n = m_controlPoints.size();
    const int p = m_degree;
    if (n > 0) {
        // read() refuses a curve that these do not define.
        if (p < 1 || p > maxDegree || n < p + 1 || !usableKnots(m_knots, n, p)
            || !(m_weights.isEmpty() || m_weights.size() == n))
            return DxfLineSet();
        curve.degree = p;
        curve.points = m_controlPoints;
        curve.knots = m_knots;
        curve.weights = m_weights;
    } else {
        curve = interpolate(m_fitPoints, m_startTangent, m_endTangent);
        if (curve.points.isEmpty())
            return DxfLineSet();
    }
    DxfLineSet set;
    Flattener flattener{curve, dxf::usableTolerance(tolerance), segmentLimit(), set.lines};
    flattener.run();
    if (flattener.tooMany)
        return tooMany();
    return withLowestCorner(std::move(set));
}
