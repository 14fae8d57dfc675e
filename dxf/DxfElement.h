#pragma once

#include <QLineF>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

// The groups of one entity of a drawing as the parser collected them. A
// repeated group keeps its last value. The vertices of a polyline and the
// control points of a spline are kept apart, in file order, so that no other
// group (a true colour, the extended data that follows the vertices) can
// overwrite one; a coordinate the file left out reads -1.
struct DxfGroups
{
    QMap<int, QString> values;
    QVector<QPointF> vertices;
};

// The straight segments that stand for an element, and the component-wise
// minimum of their end points.
struct DxfLineSet
{
    QVector<QLineF> lines;
    QPointF lowestCorner;
    // The curve would need more segments than a program can hold; it has none.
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

    // Why the element cannot be cut as read (a curve that would need more
    // segments than a program can hold); empty when it can.
    QString problem() const { return m_problem; }

    // The group readers: a group the entity lacks reads "-1" (numbers) or
    // "0" (flags); text that is no number reads 0.
    static double readDouble(const DxfGroups &groups, int code);
    static int readInt(const DxfGroups &groups, int code);
    static bool readBool(const DxfGroups &groups, int code);
    static QString readString(const DxfGroups &groups, int code);
    // The i-th vertex (from 0); (-1, -1) past the last one read.
    static QPointF vertex(const DxfGroups &groups, int i);

protected:
    explicit DxfElement(Kind kind, QObject *parent = nullptr) : QObject(parent), m_kind(kind) {}
    // Keeps the segments and the corner that toLines() gave.
    void keep(DxfLineSet set);
    void setProblem(const QString &problem) { m_problem = problem; }

private:
    Kind m_kind;
    QPointF m_lowestCorner;
    QVector<QLineF> m_lines;
    QString m_problem;
};
