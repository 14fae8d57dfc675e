#pragma once

#include "core/Vector.h"
#include "program/BlockStorage.h"
#include "program/Matrix3x3.h"
#include "program/ParseLimits.h"
#include "program/TargetPoint.h"

class ArcInterpolator;

// The values of one arc, computed in the frame of the arc's plane ("local"):
// there the third axis is the plane's normal and counter-clockwise is a
// positive turn about it.
struct ArcGeometry
{
    ArcGeometry(const ArcInterpolator &interpolator, const TargetPoint &previous, const TargetPoint &arcPoint);

    const ArcInterpolator *interpolator;
    ArcParams params;
    int plane = 0;
    bool clockwise = false;
    bool absoluteCenter = false;
    Matrix3x3 frame;
    Vector3D localStart;
    Vector3D localEnd;
    Vector3D localOffset;
    Vector3D center;
    double radius = 0.0;
    double startAngle = 0.0;
    double endAngle = 0.0;
    double sweep = 0.0;
    double length = 0.0;
    qint32 segments = 0;

    // The angle of the vector (dx, dy) in 0 .. 2π, the way the chain walks it.
    static double angleOf(double dx, double dy);
};

// Splits an arc move (G2/G3 by I J K or by R, in any of the three planes,
// helices and full circles included) into a chain of points that the line
// parsers draw and the job time planner plans as straight pieces. The piece
// size is a length in millimetres, or an angle in degrees in degree mode.
// Only X, Y and Z are interpolated.
class ArcInterpolator
{
public:
    ArcInterpolator();

    void setStep(double step) { m_step = step; }
    double step() const { return m_step; }
    void setDegreeMode(bool on) { m_degreeMode = on; }
    bool isDegreeMode() const { return m_degreeMode; }
    double fallbackStep() const { return m_fallbackStep; }
    // The most pieces one arc may be split into.
    void setPieceLimit(qint32 limit) { m_pieceLimit = limit; }
    qint32 pieceLimit() const { return m_pieceLimit; }

    // The step, mode, piece limit and plane frames of the other one: an
    // interpolator that cuts arcs the same way on another thread.
    void takeSettings(const ArcInterpolator &other)
    {
        for (int i = 0; i < 3; ++i)
            m_frames[i] = other.m_frames[i];
        m_fallbackStep = other.m_fallbackStep;
        m_step = other.m_step;
        m_degreeMode = other.m_degreeMode;
        m_pieceLimit = other.m_pieceLimit;
    }

    // Rebuilds the plane frames from the per-axis display factors of the 3D
    // view (each within -1 .. 1).
    void setPlaneNormals(const Vector3D &factors);
    // Index 0 G17 (and no plane yet), 1 G18, 2 G19; the transpose of the
    // rotation that takes a world point to local coordinates.
    const Matrix3x3 &planeFrame(int index) const { return m_frames[index]; }

    // Replaces the chain by the points of this arc, starting at the previous
    // point, and rewinds the pair cursor. An arc whose centre cannot be found
    // leaves the start point alone: no piece. So does an arc that needs more
    // pieces than the limit, and for it alone the result is false.
    bool generate(const TargetPoint &previous, const TargetPoint &arcPoint);

    int pointCount() const { return m_points.count(); }
    // Pieces of the chain: points - 1, at least 0.
    int segmentCount() const { return m_points.count() > 1 ? m_points.count() - 1 : 0; }

    // The next (from, to) pair of the chain; false after the last one.
    bool nextPair(Vector3D &from, Vector3D &to)
    {
        if (m_cursor + 1 >= m_points.count())
            return false;
        from = m_points[m_cursor];
        to = m_points[m_cursor + 1];
        ++m_cursor;
        return true;
    }
    void rewind() { m_cursor = 0; }
    // The chain's points: piece i goes from points()[i] to points()[i + 1].
    const Vector3D *points() const { return m_points.data(); }

    // The 3-D length of the pairs from the cursor on; consumes the cursor.
    float pathLength();

private:
    friend struct ArcGeometry;
    void addPoint(const Vector3D &p);

    Matrix3x3 m_frames[3];
    double m_fallbackStep = 0.1;
    double m_step = 0.0;
    bool m_degreeMode = false;
    qint32 m_pieceLimit = ParseLimits().movePieces;
    // The chain of the last arc, reused from arc to arc.
    sequential_storage<Vector3D> m_points;
    int m_cursor = 0;
};
