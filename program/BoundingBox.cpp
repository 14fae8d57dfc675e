/*
 * Keeps axis-aligned bounds as a minimum and a maximum corner, and lets PointPair read the same
 * two corners as a directed line. Growth runs through nanMin and nanMax, which ignore NaN, so it
 * starts from empty(); the zero box would count the origin as a point. fromCorners leaves its
 * corners unsorted, which a line needs to keep its direction. clipToBox joins both readings by
 * projecting box corners onto the line.
 */
#include "program/BoundingBox.h"

#include "core/FuzzyCompare.h"
#include "program/ProgramHelpers.h"

#include <cmath>
#include <limits>

BoundingBox::BoundingBox(const Vector3D &a, const Vector3D &b)
    : m_min(nanMin(a, b))
    , m_max(nanMax(a, b))
{
}

BoundingBox BoundingBox::fromCorners(const Vector3D &a, const Vector3D &b)
{
    BoundingBox box;
    box.m_min = a;
    box.m_max = b;
    return box;
}

BoundingBox BoundingBox::empty()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    return fromCorners(Vector3D(nan, nan, nan), Vector3D(nan, nan, nan));
}

void BoundingBox::clear()
{
    m_min = Vector3D();
    m_max = Vector3D();
}

QRectF BoundingBox::toRectXY() const
{
    return QRectF(double(m_min[0]), double(m_min[1]), double(m_max[0] - m_min[0]), double(m_max[1] - m_min[1]));
}

void BoundingBox::unite(const BoundingBox &box)
{
    m_min = nanMin(m_min, box.m_min);
    m_max = nanMax(m_max, box.m_max);
}

BoundingBox BoundingBox::translated(const Vector3D &v) const
{
    return BoundingBox(m_min + v, m_max + v);
}

// The result encloses the mapped box, so it can be larger than that shape: a unit square turned by
// 45 degrees gets sides of about 1.41.
BoundingBox BoundingBox::transformed(const TMatrix &m) const
{
    Vector3D lo;
    Vector3D hi;
    // Each bit picks the maximum on one axis: corner 5 (binary 101) is maximum x, minimum y,
    // maximum z.
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3D p((corner & 1) ? m_max[0] : m_min[0], (corner & 2) ? m_max[1] : m_min[1],
                         (corner & 4) ? m_max[2] : m_min[2]);
        const Vector3D q = m.mapAffine(p);
        // The first corner seeds both ends; starting from the default zeros would pull the origin
        // in.
        if (corner == 0) {
            lo = hi = q;
        } else {
            lo = nanMin(lo, q);
            hi = nanMax(hi, q);
        }
    }
    return BoundingBox(lo, hi);
}

// A zero set here is a real bound from then on: including x = 5 afterwards leaves the minimum at
// 0.
void BoundingBox::zeroNaN()
{
    for (int i = 0; i < 3; ++i) {
        if (std::isnan(m_min[i]))
            m_min[i] = 0.0f;
        if (std::isnan(m_max[i]))
            m_max[i] = 0.0f;
    }
}

bool BoundingBox::contains(const BoundingBox &o, bool skipFlatAxes) const
{
    const bool testX = !skipFlatAxes || m_max[0] - m_min[0] > 0.0f;
    const bool testY = !skipFlatAxes || m_max[1] - m_min[1] > 0.0f;
    if (testX && (o.m_min[0] < m_min[0] || o.m_max[0] > m_max[0]))
        return false;
    if (testY && (o.m_min[1] < m_min[1] || o.m_max[1] > m_max[1]))
        return false;
    if (skipFlatAxes && m_max[2] - m_min[2] <= 0.0f)
        return true;
    if (o.m_min[2] < m_min[2])
        return false;
    // Written so that a NaN on either side does not exclude.
    return !(o.m_max[2] > m_max[2]);
}

bool BoundingBox::operator==(const BoundingBox &other) const
{
    for (int i = 0; i < 3; ++i) {
        if (!isEqual(m_min[i], other.m_min[i]) || !isEqual(m_max[i], other.m_max[i]))
            return false;
    }
    return true;
}

PointPair PointPair::fromCorners(const Vector3D &a, const Vector3D &b)
{
    PointPair pair;
    pair.m_min = a;
    pair.m_max = b;
    return pair;
}

float PointPair::projection(const Vector3D &p) const
{
    const Vector3D d = direction();
    const float len2 = d.lengthSquared();
    if (len2 == 0.0f)
        return std::numeric_limits<float>::quiet_NaN();
    // From (0,0,0) to (10,0,0), the point (5,3,0) gives 50 / 100 = 0.5.
    return dot(p - m_min, d) / len2;
}

PointPair PointPair::extended(const PointPair &pair, float factor)
{
    const Vector3D d = pair.direction();
    const float len = d.length();
    // Without length, d stays as it is, since 0 / 0 would turn both ends into NaN.
    const Vector3D unit = len > 0.0f ? d / len : d;
    const float by = len * factor;
    return fromCorners(pair.m_min - unit * by, pair.m_max + unit * by);
}

PointPair PointPair::clipToBox(const PointPair &line, const BoundingBox &box)
{
    float tmin = std::numeric_limits<float>::infinity();
    float tmax = -std::numeric_limits<float>::infinity();
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3D p((corner & 1) ? box.max()[0] : box.min()[0], (corner & 2) ? box.max()[1] : box.min()[1],
                         (corner & 4) ? box.max()[2] : box.min()[2]);
        const float t = line.projection(p);
        if (t < tmin)
            tmin = t;
        if (t > tmax)
            tmax = t;
    }
    const Vector3D d = line.direction();
    // The parameters are not held to 0..1, so the line can also grow: x from 0 to 10 against a box
    // from -5 to 20 gives -0.5 and 2, hence ends at -5 and 20.
    return fromCorners(line.m_min + d * tmin, line.m_min + d * tmax);
}
