#pragma once

#include "dxf/DxfElement.h"

// The entities of a drawing that are cut. Curves become chords that stand
// at most the tolerance off the curve. A tolerance that is not above 0 (or
// not a number) is taken as the smallest the task dialog offers, one above
// the radius (an ellipse's semi-major axis) as that radius: the chord angle
// has no value outside that range.

// "LINE": from the start to the end point; its own only segment.
class DxfLine : public DxfElement
{
    Q_OBJECT
public:
    explicit DxfLine(QObject *parent = nullptr) : DxfElement(Line, parent) {}
    DxfLine(const QPointF &start, const QPointF &end, QObject *parent = nullptr);

    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }

    void read(const DxfGroups &groups) override;
    // The line itself; the corner is the minimum of its two points.
    DxfLineSet toLines(double tolerance) const override;

private:
    QPointF m_start;
    QPointF m_end;
};

// "CIRCLE" (kind Circle) and "ARC" (kind Arc): counter-clockwise from the
// start angle (degrees); a circle from 0 and closed by a last chord back to
// its first point, an arc ending exactly on its end angle.
class DxfCircle : public DxfElement
{
    Q_OBJECT
public:
    DxfCircle(Kind kind, double tolerance, QObject *parent = nullptr);

    void read(const DxfGroups &groups) override;
    DxfLineSet toLines(double tolerance) const override;

private:
    QPointF m_centre;
    double m_radius = 0;
    double m_startAngle = 0;
    double m_endAngle = 360;
    double m_tolerance;
};

// "ELLIPSE": the major axis keeps the direction the drawing gives it; the
// parameters (radians) run counter-clockwise. A full ellipse (end parameter
// 2π) is closed, an elliptic arc ends exactly on its end parameter.
class DxfEllipse : public DxfElement
{
    Q_OBJECT
public:
    explicit DxfEllipse(double tolerance, QObject *parent = nullptr);

    void read(const DxfGroups &groups) override;
    DxfLineSet toLines(double tolerance) const override;

private:
    QPointF m_centre;
    QPointF m_majorAxis;
    double m_ratio = 0;
    double m_startParameter = 0;
    double m_endParameter = 0;
    double m_tolerance;
};

// "LWPOLYLINE": straight spans between the vertices in order (bulges are not
// applied); any flag value but 0 closes it.
class DxfPolyline : public DxfElement
{
    Q_OBJECT
public:
    explicit DxfPolyline(QObject *parent = nullptr) : DxfElement(Polyline, parent) {}

    void read(const DxfGroups &groups) override;
    DxfLineSet toLines(double tolerance) const override;

private:
    QVector<QPointF> m_vertices;
    bool m_closed = false;
};

// "SPLINE" of degree 2 or 3. The control points of a cubic are read as a
// chain of Bézier pieces (points 0-3, 3-6, ...; points left over after the
// last complete piece are not used); those of a quadratic as a uniform
// quadratic B-spline whose pieces meet at the midpoints of the control
// polygon, ending on the last control point. Other degrees give nothing.
class DxfSpline : public DxfElement
{
    Q_OBJECT
public:
    explicit DxfSpline(double tolerance, QObject *parent = nullptr);

    void read(const DxfGroups &groups) override;
    DxfLineSet toLines(double tolerance) const override;

private:
    int m_degree = -1;
    QVector<QPointF> m_controlPoints;
    double m_tolerance;
};

// One Bézier piece of a spline, flattened by halving until its inner control
// points lie within the tolerance of the chord's thirds (a quadratic: its
// middle point within the tolerance of the chord's midpoint). Halving stops
// at a fixed depth, so a piece never gives more than 2^maxDepth segments.
class SimpleSpline
{
public:
    static constexpr int maxDepth = 16;

    virtual ~SimpleSpline() = default;
    virtual DxfLineSet toLines(double tolerance) = 0;

protected:
    double m_tolerance = 0;
};

class SquareSimpleSpline : public SimpleSpline
{
public:
    SquareSimpleSpline(const QPointF &p0, const QPointF &p1, const QPointF &p2) : m_p{p0, p1, p2} {}
    DxfLineSet toLines(double tolerance) override;

private:
    void flatten(const QPointF &p0, const QPointF &p1, const QPointF &p2, int depth, QVector<QLineF> &lines) const;
    QPointF m_p[3];
};

class CubicSimpleSpline : public SimpleSpline
{
public:
    CubicSimpleSpline(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3) : m_p{p0, p1, p2, p3} {}
    DxfLineSet toLines(double tolerance) override;

private:
    void flatten(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3, int depth,
                 QVector<QLineF> &lines) const;
    QPointF m_p[4];
};

namespace dxf {
// The tolerance a conversion uses for the one the task gives.
double usableTolerance(double tolerance);
// The most segments one curve may give.
constexpr double maxCurveSegments = 10e6;
} // namespace dxf
