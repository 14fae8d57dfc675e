/*
 * Holds the line segments of a drawing element and reads the numeric group values it is built
 * from. The readers report a bad value through setDefect and still return a number, so a caller
 * has to check hasDefect() before trusting the result. keep() takes over the finished segments
 * with their lowest corner, and scale() and mirrorX() then change both together. The first problem
 * recorded is the one that stays.
 */
#include "dxf/DxfElement.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace dxf {

// A free function has no tr(), so the translation context is named here; the text is looked up
// under exactly that name.
QString tooManySegments(double tolerance)
{
    return QCoreApplication::translate("dxf::FileConverter",
                                       "the drawing needs more than %1 segments at the arc tolerance %2 mm; "
                                       "choose a larger arc tolerance for the task")
        .arg(maxDrawingSegments)
        .arg(tolerance);
}

} // namespace dxf

namespace {

// The corner of the segments, the origin included for every kind but a line
// (as toLines() gives it).
QPointF cornerOf(const QVector<QLineF> &lines, bool withOrigin)
{
    if (lines.isEmpty())
        return QPointF();
    // Starting at the origin keeps both coordinates at or below zero. A line from (5,5) to (8,9)
    // gives (0,0) with the origin and (5,5) without.
    QPointF min = withOrigin ? QPointF() : lines.first().p1();
    for (const QLineF &line : lines) {
        min.setX(std::min({min.x(), line.x1(), line.x2()}));
        min.setY(std::min({min.y(), line.y1(), line.y2()}));
    }
    return min;
}

} // namespace

// Moves the stored segments themselves, so a second call with the same offset shifts them again.
// m_lowestCorner is left as it was, and the returned reference shows later changes to the
// segments.
const QVector<QLineF> &DxfElement::translatedLines(const QPointF &offset)
{
    if (!offset.isNull()) {
        for (QLineF &line : m_lines)
            line.translate(-offset);
    }
    return m_lines;
}

void DxfElement::scale(double factor)
{
    if (factor == 1)
        return;
    for (QLineF &line : m_lines)
        line = QLineF(line.p1() * factor, line.p2() * factor);
    // Scaling about the origin lets the corner simply follow; it remains the minimum only for a
    // positive factor.
    m_lowestCorner *= factor;
}

void DxfElement::mirrorX()
{
    for (QLineF &line : m_lines)
        line = QLineF(-line.x1(), line.y1(), -line.x2(), line.y2());
    // The new lowest x comes from the former highest one (2 to 5 becomes -5 to -2), so the corner
    // must be searched again and cannot just be negated.
    m_lowestCorner = cornerOf(m_lines, m_kind != Line);
}

void DxfElement::releaseLines()
{
    // Assigning a fresh vector gives up the storage, where clear() may keep the capacity. The
    // corner stays available.
    m_lines = QVector<QLineF>();
}

void DxfElement::keep(DxfLineSet set, double tolerance)
{
    // An element with a defect must not regain segments, so the set is dropped.
    if (hasDefect())
        return;
    if (set.tooManySegments) {
        m_tooManySegments = true;
        m_problem = dxf::tooManySegments(tolerance);
    }
    m_lines = std::move(set.lines);
    m_lowestCorner = set.lowestCorner;
}

void DxfElement::setDefect(const QString &cause)
{
    // Later defects are often consequences of the first, whose text is therefore kept; the
    // segments go in either case.
    if (m_problem.isEmpty())
        m_problem = cause;
    m_lines = QVector<QLineF>();
}

double DxfElement::number(const QString &text, int code, const QString &what)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    setDefect(tr("%1 (group %2) is no finite number (\"%3\")").arg(what).arg(code).arg(text.left(40)));
    return 0;
}

double DxfElement::required(const DxfGroups &groups, int code, const QString &what)
{
    const auto it = groups.values.constFind(code);
    if (it == groups.values.constEnd()) {
        setDefect(tr("%1 (group %2) is missing").arg(what).arg(code));
        return 0;
    }
    return number(*it, code, what);
}

double DxfElement::optional(const DxfGroups &groups, int code, double fallback, const QString &what)
{
    const auto it = groups.values.constFind(code);
    return it == groups.values.constEnd() ? fallback : number(*it, code, what);
}

double DxfElement::optionalAngle(const DxfGroups &groups, int code, double fallback, double turn, const QString &what)
{
    const double value = optional(groups, code, fallback, what);
    // turn is one full turn in the unit of the value, so the same limit serves degrees and
    // radians. The value is returned even when it is refused.
    if (std::abs(value) > dxf::maxAngleTurns * turn)
        setDefect(tr("%1 (group %2) is %3, more than a million turns, which no drawing holds")
                      .arg(what)
                      .arg(code)
                      .arg(groups.values.value(code).left(40)));
    return value;
}

int DxfElement::optionalInt(const DxfGroups &groups, int code, int fallback, const QString &what)
{
    const auto it = groups.values.constFind(code);
    if (it == groups.values.constEnd())
        return fallback;
    bool ok = false;
    const int value = it->toInt(&ok, 10);
    if (!ok)
        setDefect(tr("%1 (group %2) is no whole number (\"%3\")").arg(what).arg(code).arg(it->left(40)));
    // Unlike number(), an unreadable value yields the fallback and not 0.
    return ok ? value : fallback;
}

// Returns 1 or -1 for a direction along +Z or -Z, and 0 once the element has a defect. With all
// three groups absent the direction is (0,0,1), giving 1.
int DxfElement::planeSign(const DxfGroups &groups)
{
    const double x = optional(groups, 210, 0, tr("the X of its extrusion direction"));
    const double y = optional(groups, 220, 0, tr("the Y of its extrusion direction"));
    const double z = optional(groups, 230, 1, tr("the Z of its extrusion direction"));
    if (hasDefect())
        return 0;
    const double length = std::sqrt(x * x + y * y + z * z);
    // Files write the direction as a unit vector; what a rounding leaves
    // beside the Z axis is still the Z axis.
    constexpr double offAxis = 1e-9;
    // The tolerance is relative, so (0,0,-2) passes as -1 without being a unit vector. A zero
    // vector fails the first test, and components whose squares overflow fail the second.
    if (length > 0 && std::isfinite(length) && std::abs(x) <= offAxis * length && std::abs(y) <= offAxis * length)
        return z > 0 ? 1 : -1;
    setDefect(tr("it is drawn in a plane other than the drawing's XY plane (extrusion direction %1, %2, %3); "
                 "only entities in the XY plane are cut")
                  .arg(x)
                  .arg(y)
                  .arg(z));
    return 0;
}
