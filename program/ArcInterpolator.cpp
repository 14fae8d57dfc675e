/*
 * Turns one arc move into a chain of points on a circle or helix. generate() builds an
 * ArcGeometry, which takes both end points into the frame of the arc's plane and works out centre,
 * angles, sweep and piece count there. generate() then walks round that centre and maps each point
 * back to world coordinates. The geometry reads the frames and the step from its owner, so these
 * must be set before generate() is called. The chain and its cursor last until the next
 * generate(), and nextPair() and pathLength() advance the same cursor.
 */
#include "program/ArcInterpolator.h"

#include "core/FuzzyCompare.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// The frame of the plane with normal n: the rotation about n × Z by the angle
// between n and Z, stored transposed.
Matrix3x3 makePlaneFrame(const Vector3D &n)
{
    // For n = (0, 1, 0) the axis is X and the angle 90 degrees, the turn that brings Y onto Z.
    // n[2] must lie within -1 .. 1, or acos gives NaN.
    const Vector3D axis(n[1], -n[0], 0.0f);
    const float degrees = std::acos(n[2]) * 57.295779513f;
    const Matrix3x3 r = Matrix3x3::rotation(axis, degrees * kDegreesToRadians);
    return r.transposed();
}

int frameIndex(int plane)
{
    switch (plane) {
    case 2: return 1;
    case 3: return 2;
    default: return 0;
    }
}

// Local coordinates of a world point: R·p with R the transpose of the frame.
Vector3D toLocal(const Matrix3x3 &frame, const Vector3D &p)
{
    return frame.mapTransposed(p);
}

Vector3D toWorld(const Matrix3x3 &frame, const Vector3D &l)
{
    return frame.map(l);
}

float orZero(float v)
{
    return std::isnan(v) ? 0.0f : v;
}

// A piece count from a floating value that may be huge or not a number.
qint32 toCount(double v)
{
    // The negated test also catches NaN, which compares false with everything.
    if (!(v > 0.0))
        return 0;
    // Casting a value beyond the range of qint32 is undefined, so a huge or infinite one is capped
    // and left to the piece limit in generate().
    if (v >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    return qint32(v);
}

} // namespace

// atan covers only half a turn, so the signs of dx and dy pick the quadrant: (1, -1) has phi =
// -π/4 and gives 7π/4, while (-1, -1) gives 5π/4. A zero vector gives 3π/2.
double ArcGeometry::angleOf(double dx, double dy)
{
    if (isEqual(dx, 0.0))
        return dy > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    const double phi = std::atan(dy / dx);
    if (dx > 0.0)
        return dy >= 0.0 ? phi : kTwoPi - std::fabs(phi);
    if (dx < 0.0)
        return dy >= 0.0 ? kPi - std::fabs(phi) : kPi + std::fabs(phi);
    return std::numeric_limits<double>::quiet_NaN();
}

ArcGeometry::ArcGeometry(const ArcInterpolator &owner, const TargetPoint &previous, const TargetPoint &arcPoint)
    : interpolator(&owner)
{
    if (arcPoint.arc())
        params = *arcPoint.arc();
    else
        params.setCenter(std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
    plane = arcPoint.attrs().plane();
    clockwise = params.isClockwise();
    absoluteCenter = params.isAbsoluteCenter();
    frame = owner.m_frames[frameIndex(plane)];

    localStart = toLocal(frame, previous.xyz());
    localEnd = toLocal(frame, arcPoint.xyz());
    localOffset = toLocal(frame, Vector3D(orZero(params.i()), orZero(params.j()), orZero(params.k())));

    const float r = params.r();
    const bool centreForm = !(std::isnan(params.i()) && std::isnan(params.j()) && std::isnan(params.k()));
    // One of I, J and K is enough for this form; the missing ones count as 0.
    if (centreForm) {
        center = absoluteCenter ? localOffset : localStart + localOffset;
    } else {
        const double dx = double(localEnd[0]) - double(localStart[0]);
        const double dy = double(localEnd[1]) - double(localStart[1]);
        const double d2 = dx * dx + dy * dy;
        double q = 4.0 * double(r) * double(r) - d2;
        // If half the chord exceeds the radius by more than 0.001, q stays negative, its root
        // makes the centre NaN, and generate() produces no piece.
        if (q < 0.0) {
            if (std::sqrt(d2) / 2.0 - std::fabs(double(r)) <= 0.001) {
                q = 0.0; // a half circle within rounding
            } else {
                qWarning().noquote() << QStringLiteral(
                    "Error computing arc radius: distance between points is too large for radius")
                                     << r;
            }
        }
        // The centre lies on the chord's perpendicular bisector and the sign of h picks the side.
        // From (0, 0) to (1, 1) with R1 clockwise, q = 2 and h = -1, so the centre is (1, 0);
        // counter-clockwise it is (0, 1). Coinciding end points divide by zero and also end in a
        // NaN centre.
        double h = -std::sqrt(q) / std::hypot(dx, dy);
        if (!clockwise)
            h = -h;
        if (r < 0.0f)
            h = -h; // the longer of the two arcs
        center = Vector3D(float(double(localStart[0]) + (dx - h * dy) / 2.0),
                          float(double(localStart[1]) + (dy + h * dx) / 2.0), 0.0f);
    }

    if (!std::isnan(r)) {
        radius = std::fabs(double(r));
    } else {
        // Measured in the plane only, so the rise of a helix does not enlarge the radius.
        const double cx = double(localStart[0]) - double(center[0]);
        const double cy = double(localStart[1]) - double(center[1]);
        radius = double(float(std::sqrt(cx * cx + cy * cy)));
    }

    startAngle = angleOf(double(localStart[0]) - double(center[0]), double(localStart[1]) - double(center[1]));
    endAngle = angleOf(double(localEnd[0]) - double(center[0]), double(localEnd[1]) - double(center[1]));

    // Equal angles mean a full turn, not an empty arc.
    if (isEqual(startAngle, endAngle)) {
        sweep = kTwoPi;
    } else {
        // An end angle of 0 is taken as 2π: counter-clockwise from 3π/2 the sweep is then 2π -
        // 3π/2 = π/2.
        const double e = isEqual(endAngle, 0.0) ? kTwoPi : endAngle;
        if (clockwise)
            sweep = startAngle < e ? startAngle + (kTwoPi - e) : std::fabs(e - startAngle);
        else
            sweep = startAngle > e ? e + (kTwoPi - startAngle) : std::fabs(e - startAngle);
    }
    length = sweep * radius;

    const double step = owner.m_step;
    // The angle count is cut down, the length count rounded up: 90 degrees at a step of 20 gives 4
    // pieces of 22.5 degrees, while a length of 1.57 at a step of 0.5 gives 4 pieces of about
    // 0.39.
    if (owner.m_degreeMode && step > 0.0)
        segments = toCount(std::max(sweep / (step * kPi / 180.0), 1.0));
    else
        segments = toCount(std::ceil(length / step));
}

ArcInterpolator::ArcInterpolator()
    : m_points(85)
{
    setPlaneNormals(Vector3D(1.0f, 1.0f, 1.0f));
}

void ArcInterpolator::setPlaneNormals(const Vector3D &f)
{
    // The order Z, Y, X must match frameIndex().
    m_frames[0] = makePlaneFrame(Vector3D(0.0f, 0.0f, f[2]));
    m_frames[1] = makePlaneFrame(Vector3D(0.0f, f[1], 0.0f));
    m_frames[2] = makePlaneFrame(Vector3D(f[0], 0.0f, 0.0f));
}

void ArcInterpolator::addPoint(const Vector3D &p)
{
    if (m_points.count() > 0) {
        const Vector3D &last = m_points.last();
        // A point equal to the last one is dropped, so the chain can hold fewer pieces than
        // ArcGeometry::segments says.
        if (isEqual(p[0], last[0]) && isEqual(p[1], last[1]) && isEqual(p[2], last[2]))
            return;
    }
    m_points.append(p);
}

bool ArcInterpolator::generate(const TargetPoint &previous, const TargetPoint &arcPoint)
{
    m_points.clear();
    m_cursor = 0;
    // Must come before ArcGeometry, which divides by the step. The replacement stays in m_step for
    // later arcs.
    if (m_step <= 0.0 && m_fallbackStep > 0.0)
        m_step = m_fallbackStep;

    m_points.append(previous.xyz());

    const ArcGeometry arc(*this, previous, arcPoint);
    // One NaN coordinate is enough to make the length NaN.
    if (std::isnan(arc.center.length()))
        return true;

    const int n = arc.segments;
    if (n > m_pieceLimit)
        return false;
    // One growth for the whole chain: growing a long chain (a large radius in
    // small pieces) step by step would copy it over and over.
    m_points.setGrowSize(std::max(85, n < std::numeric_limits<int>::max() - 2 ? n + 2 : n));
    if (n > 1) {
        const double delta = (arc.clockwise ? -arc.sweep : arc.sweep) / n;
        // The third local axis advances evenly, which makes the helix: a rise of 2 over 4 pieces
        // adds 0.5 a point.
        const float zStep = (arc.localEnd[2] - arc.localStart[2]) / float(n);
        float z = arc.localStart[2];
        const double cx = arc.center[0];
        const double cy = arc.center[1];
        // cos and sin of startAngle + i·delta by turning the previous pair
        // through delta: the same values to about 1e-15, without a sine and a
        // cosine for every point of a long chain.
        const double turnCos = std::cos(delta);
        const double turnSin = std::sin(delta);
        double c = std::cos(arc.startAngle);
        double s = std::sin(arc.startAngle);
        for (int i = 1; i < n; ++i) {
            // The sine below still needs the old c, so the new cosine waits in nextC.
            const double nextC = c * turnCos - s * turnSin;
            s = s * turnCos + c * turnSin;
            c = nextC;
            z += zStep;
            const Vector3D local(float(cx + arc.radius * c), float(cy + arc.radius * s), z);
            addPoint(toWorld(arc.frame, local));
        }
    }
    // The end comes from the target itself, so rounding along the turn does not shift it. With n
    // of 0 or 1 this is the only point added after the start.
    addPoint(toWorld(arc.frame, arc.localEnd));
    return true;
}

// Sums the straight pieces; a second call gives 0 until rewind() or the next generate().
float ArcInterpolator::pathLength()
{
    float total = 0.0f;
    Vector3D from;
    Vector3D to;
    while (nextPair(from, to))
        total += (to - from).length();
    return total;
}
