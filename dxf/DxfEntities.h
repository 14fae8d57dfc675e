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
// start angle (degrees; 0 when the group is absent) to the end angle (360
// when absent), once around at most: the sweep is the difference of the
// angles brought into (0, 360] (0 to 720 is a full circle, cut once; equal
// angles sweep nothing). A circle runs from 0 and is closed by a last chord
// back to its first point, an arc ends exactly on its end angle. A radius
// below 0 is a defect, one of 0 a point (nothing to cut). Drawn in its own
// plane: seen from below (extrusion direction (0, 0, -1)) it is placed
// mirrored in X.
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
// parameters (radians; 0 and 2π when absent) run counter-clockwise about
// the extrusion direction, so clockwise in the drawing for (0, 0, -1), once
// around at most as an arc's angles do. A full ellipse (parameters a whole
// turn apart) is closed, an elliptic arc ends exactly on its end parameter
// and is not. The parameter steps as on the circle of the longer
// semi-axis: the ellipse is that circle squeezed along its other axis, which
// brings no chord farther from its arc.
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
    // 1, or -1 for an ellipse seen from below: its minor axis then stands a
    // quarter turn clockwise from the major.
    int m_side = 1;
    double m_startParameter = 0;
    double m_endParameter = 0;
    double m_tolerance;
};

// "LWPOLYLINE" and the old "POLYLINE" with its VERTEX entities: spans
// between the vertices in order, each an arc when its start vertex has a
// bulge (group 42: the tangent of a quarter of the arc's angle, positive
// counter-clockwise), flattened within the tolerance like an ARC. Flag bit
// 1 closes a polyline; no other flag does (128 only says how its linetype
// is drawn). A POLYLINE's spline frame vertices (vertex flag 16) are not
// cut, a 3D polyline is cut in its XY projection without bulges, and
// polygon and polyface meshes (flags 16, 64) are surfaces: not cut (mesh()
// says which, for the reader to tell the operator). A vertex without both
// coordinates, or a bulge that is no finite number, is a defect. A
// lightweight or 2D polyline seen from below (extrusion direction
// (0, 0, -1)) is placed mirrored in X.
class DxfPolyline : public DxfElement
{
    Q_OBJECT
public:
    enum Form { Lightweight, Heavy };
    enum Mesh { NoMesh, PolygonMesh, PolyfaceMesh };

    explicit DxfPolyline(double tolerance = 0, Form form = Lightweight, QObject *parent = nullptr);

    // Whether VERTEX entities belong to it (a POLYLINE).
    bool takesVertices() const { return m_form == Heavy; }
    // The surface a POLYLINE read is, which has no segments.
    Mesh mesh() const { return m_mesh; }

    void read(const DxfGroups &groups) override;
    DxfLineSet toLines(double tolerance) const override;

private:
    void readLightweight(const DxfGroups &groups);
    // bulges: a 2D polyline's; a 3D one is cut straight.
    void readHeavy(const DxfGroups &groups, bool bulges);

    Form m_form;
    QVector<QPointF> m_vertices;
    QVector<double> m_bulges;
    bool m_closed = false;
    Mesh m_mesh = NoMesh;
    double m_tolerance;
};

// "SPLINE": the B-spline (a NURBS curve when it has weights) its degree,
// knots and control points define, over the knots' domain. Knots that do
// not define the curve (none, a count other than points + degree + 1, a
// decreasing value, a domain of no length), weights that do not (a count
// other than the points', one not above 0), a degree below 1 or above
// maxDegree, or fewer points than the degree needs are a defect: the file
// does not say which curve to cut. A spline given by fit points alone is
// the cubic that runs through them as CAD programs make it:
// chord-length parameters, end tangents from the file (groups 12 and 13)
// or else estimated from the first and last three points, each as long as
// the polygon of the fit points. Each knot span is halved until its chords
// lie within the tolerance of the curve.
class DxfSpline : public DxfElement
{
    Q_OBJECT
public:
    explicit DxfSpline(double tolerance, QObject *parent = nullptr);

    void read(const DxfGroups &groups) override;
    DxfLineSet toLines(double tolerance) const override;

    // The highest degree evaluated; a spline of a higher one is a defect.
    static constexpr int maxDegree = 25;

private:
    // The defect of the control points' curve, if any.
    void checkControlCurve();

    int m_degree = -1;
    QVector<QPointF> m_controlPoints;
    QVector<double> m_knots;
    QVector<double> m_weights;
    QVector<QPointF> m_fitPoints;
    QPointF m_startTangent;
    QPointF m_endTangent;
    double m_tolerance;
};

namespace dxf {
// The tolerance a conversion uses for the one the task gives.
double usableTolerance(double tolerance);
} // namespace dxf
