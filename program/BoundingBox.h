#pragma once

#include "core/Matrix.h"
#include "core/Vector.h"
#include "program/ProgramHelpers.h"

#include <QRectF>

// An axis-aligned box of program bounds, machine bounds, height-map borders
// and the 3D view's extent. A missing value is NaN: the empty box (all NaN)
// takes the first point or box included into it as it is.
class BoundingBox
{
public:
    // The zero box.
    BoundingBox() = default;
    // Sorted per axis, ignoring NaN.
    BoundingBox(const Vector3D &a, const Vector3D &b);

    // min = a and max = b as given, not sorted.
    static BoundingBox fromCorners(const Vector3D &a, const Vector3D &b);
    static BoundingBox empty();

    void clear();

    const Vector3D &min() const { return m_min; }
    const Vector3D &max() const { return m_max; }
    Vector3D size() const { return m_max - m_min; }
    Vector3D center() const { return m_min + (m_max - m_min) * 0.5f; }

    // The XY extent: x and y of the minimum, width and height.
    QRectF toRectXY() const;

    // Inline: every segment of a program of millions goes through it.
    void include(const Vector3D &p)
    {
        m_min = nanMin(m_min, p);
        m_max = nanMax(m_max, p);
    }
    void unite(const BoundingBox &box);
    BoundingBox translated(const Vector3D &v) const;
    // The box around the eight corners mapped by the affine part of m.
    BoundingBox transformed(const TMatrix &m) const;
    void zeroNaN();

    // True when other lies inside this box; touching faces count as inside and
    // NaN never excludes. With skipFlatAxes an axis of no extent is not tested.
    bool contains(const BoundingBox &other, bool skipFlatAxes = false) const;

    bool operator==(const BoundingBox &other) const;
    bool operator!=(const BoundingBox &other) const { return !(*this == other); }

protected:
    Vector3D m_min;
    Vector3D m_max;
};

// The same six floats read as a line from a first point to a second one; the
// 3D view places the rotary axis across the program bounds with it.
class PointPair : public BoundingBox
{
public:
    PointPair() = default;
    static PointPair fromCorners(const Vector3D &a, const Vector3D &b);

    const Vector3D &first() const { return m_min; }
    const Vector3D &second() const { return m_max; }

    Vector3D direction() const { return m_max - m_min; }
    float length() const { return direction().length(); }
    // The line parameter of p's projection (0 at the first point, 1 at the
    // second); NaN for a pair of no length.
    float projection(const Vector3D &p) const;

    // Both ends moved outward by length x factor.
    static PointPair extended(const PointPair &pair, float factor);
    // The part of the line between the projections of the box's corners.
    static PointPair clipToBox(const PointPair &line, const BoundingBox &box);
};
