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
class DxfElement : public QObject
{
    Q_OBJECT
public:
    enum Kind { Line = 0, Circle = 1, Arc = 2, Polyline = 3, Ellipse = 4, Spline = 5 };

    Kind kind() const { return m_kind; }
    // The component-wise minimum of the segments after read().
    QPointF lowestCorner() const { return m_lowestCorner; }
    const QVector<QLineF> &lines() const { return m_lines; }

    // Fills the element from its groups and makes its segments.
    virtual void read(const DxfGroups &groups) = 0;
    // The segments for the chord tolerance (drawing units); no other effect.
    virtual DxfLineSet toLines(double tolerance) const = 0;

    // Moves every segment by minus the offset, in place, and returns them.
    const QVector<QLineF> &translatedLines(const QPointF &offset);
    // Frees the segments once they are written.
    void releaseLines();

    // The most segments read() may make: what the drawing has left of its
    // total (see dxf::maxDrawingSegments). A curve that needs more makes
    // none and names the problem.
    void setSegmentLimit(qint64 limit) { m_segmentLimit = limit; }
    qint64 segmentLimit() const { return m_segmentLimit; }

    // Why the element cannot be cut as read (a curve that would need more
    // segments than the drawing may have); empty when it can.
    QString problem() const { return m_problem; }

    // The group readers: a group the entity lacks reads "-1" (numbers) or
    // "0" (flags); text that is no number reads 0.
    static double readDouble(const DxfGroups &groups, int code);
    static int readInt(const DxfGroups &groups, int code);
    static bool readBool(const DxfGroups &groups, int code);
    static QString readString(const DxfGroups &groups, int code);

protected:
    explicit DxfElement(Kind kind, QObject *parent = nullptr) : QObject(parent), m_kind(kind) {}
    // Keeps the segments and the corner that toLines() gave; a set with too
    // many segments leaves the problem.
    void keep(DxfLineSet set, double tolerance = 0);

private:
    Kind m_kind;
    QPointF m_lowestCorner;
    QVector<QLineF> m_lines;
    qint64 m_segmentLimit = dxf::maxDrawingSegments;
    QString m_problem;
};
