#pragma once

#include <QLineF>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QString>
#include <QVector>

namespace dxf {
// The most straight segments one drawing may give, all its curves together:
// a program of that many cuts still loads, runs and shows in a few hundred
// megabytes. A drawing that needs more (a tiny arc tolerance, a curve of a
// huge radius) is refused before its segments are made.
constexpr qint64 maxDrawingSegments = 2000000;
// The farthest an angle of an arc or a parameter of an ellipse may lie from
// 0, in turns. Drawings hold angles of a turn or two; beyond this a double
// no longer tells the start of an arc from its end, and no count of
// segments says anything about the curve.
constexpr double maxAngleTurns = 1000000;
// Why such a drawing is refused, for the tolerance it was read with.
QString tooManySegments(double tolerance);
} // namespace dxf

// The groups of one entity of a drawing as the parser collected them:
// `values` keeps the last value of each group code, `pairs` every group in
// file order, so that repeated groups (the vertices of a polyline with their
// bulges, a spline's knots, weights, control and fit points) keep their order
// and no other group (a true colour, the extended data that follows the
// vertices) can stand in for one. The VERTEX entities of a POLYLINE are
// listed in `pairs` after the polyline's own groups, each opened by the pair
// (0, "VERTEX"); `values` holds the polyline's own groups only.
struct DxfGroups
{
    QMap<int, QString> values;
    QVector<QPair<int, QString>> pairs;
};

// The straight segments that stand for an element, and the component-wise
// minimum of their end points.
struct DxfLineSet
{
    QVector<QLineF> lines;
    QPointF lowestCorner;
    // The curve would need more segments than the drawing may have left; it
    // has none.
    bool tooManySegments = false;
};

// One entity of a drawing that is cut: read from its groups and turned into
// straight segments. Segments are plain values (QLineF, p1 the start), since
// a large drawing makes millions of them.
//
// An entity is cut as drawn or not at all: a group it needs that is missing,
// a number that is none (text, "nan", "inf"), a curve its own data do not
// define, or a plane other than the drawing's leaves the element a defect
// (problem() names it) and no segments; the drawing is then refused. A group
// present in the file is a value whatever its number: no number stands for
// "absent".
class DxfElement : public QObject
{
    Q_OBJECT
public:
    enum Kind { Line = 0, Circle = 1, Arc = 2, Polyline = 3, Ellipse = 4, Spline = 5 };

    Kind kind() const { return m_kind; }
    // The component-wise minimum of the segments after read(); for every
    // kind but a line the origin takes part too.
    QPointF lowestCorner() const { return m_lowestCorner; }
    const QVector<QLineF> &lines() const { return m_lines; }

    // Fills the element from its groups and makes its segments.
    virtual void read(const DxfGroups &groups) = 0;
    // The segments for the chord tolerance (drawing units); no other effect.
    virtual DxfLineSet toLines(double tolerance) const = 0;

    // Moves every segment by minus the offset, in place, and returns them.
    const QVector<QLineF> &translatedLines(const QPointF &offset);
    // Multiplies every coordinate of the segments and of the corner by the
    // factor, in place: a drawing's units to millimetres.
    void scale(double factor);
    // Frees the segments once they are written.
    void releaseLines();

    // The most segments read() may make: what the drawing has left of its
    // total (see dxf::maxDrawingSegments). A curve that needs more makes
    // none and says so (needsTooManySegments()).
    void setSegmentLimit(qint64 limit) { m_segmentLimit = limit; }
    qint64 segmentLimit() const { return m_segmentLimit; }

    // Why the element cannot be cut as read: a curve that would need more
    // segments than the drawing may have, or a defect of the entity (what is
    // wrong with it, without its name: "its radius (group 40) is no finite
    // number (\"inf\")"); empty when it can.
    QString problem() const { return m_problem; }
    bool needsTooManySegments() const { return m_tooManySegments; }

protected:
    explicit DxfElement(Kind kind, QObject *parent = nullptr) : QObject(parent), m_kind(kind) {}
    // Keeps the segments and the corner that toLines() gave; a set with too
    // many segments leaves the problem. An element with a defect keeps none.
    void keep(DxfLineSet set, double tolerance = 0);
    // Negates the X of every segment and of the corner: an entity drawn in
    // its own plane seen from below (see planeSign()).
    void mirrorX();

    // The first defect found is the one named; later ones are dropped.
    void setDefect(const QString &cause);
    bool hasDefect() const { return !m_problem.isEmpty(); }

    // The number of a group the entity must have; a missing group, or text
    // that is no finite number, is a defect named by `what` ("the X of its
    // centre"), and reads 0.
    double required(const DxfGroups &groups, int code, const QString &what);
    // The number of a group the entity may leave out, `fallback` then;
    // present, it must be a finite number.
    double optional(const DxfGroups &groups, int code, double fallback, const QString &what);
    // The whole number of a group the entity may leave out, as above.
    int optionalInt(const DxfGroups &groups, int code, int fallback, const QString &what);
    // An angle (turn 360, degrees) or a curve parameter (turn 2 pi,
    // radians) the entity may leave out, as optional(); beyond
    // dxf::maxAngleTurns turns from 0 it is a defect.
    double optionalAngle(const DxfGroups &groups, int code, double fallback, double turn, const QString &what);
    // A group's text read as a finite number (a vertex, a knot); a defect
    // otherwise, reading 0.
    double number(const QString &text, int code, const QString &what);
    // The side the entity's plane is seen from, by its extrusion direction
    // (groups 210, 220, 230; (0, 0, 1) when absent): 1 for (0, 0, 1), -1 for
    // (0, 0, -1), which CAD programs write after a mirror (the X of the
    // entity's own coordinates is then the negated X of the drawing), 0 and
    // a defect for any other direction: the entity lies in another plane.
    int planeSign(const DxfGroups &groups);

private:
    Kind m_kind;
    QPointF m_lowestCorner;
    QVector<QLineF> m_lines;
    qint64 m_segmentLimit = dxf::maxDrawingSegments;
    QString m_problem;
    bool m_tooManySegments = false;
};
