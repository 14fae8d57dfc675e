#include "dxf/DxfElement.h"

#include <QCoreApplication>

namespace dxf {

QString tooManySegments(double tolerance)
{
    return QCoreApplication::translate("dxf::FileConverter",
                                       "the drawing needs more than %1 segments at the arc tolerance %2 mm; "
                                       "choose a larger arc tolerance for the task")
        .arg(maxDrawingSegments)
        .arg(tolerance);
}

} // namespace dxf

const QVector<QLineF> &DxfElement::translatedLines(const QPointF &offset)
{
    if (!offset.isNull()) {
        for (QLineF &line : m_lines)
            line.translate(-offset);
    }
    return m_lines;
}

void DxfElement::releaseLines()
{
    m_lines = QVector<QLineF>();
}

void DxfElement::keep(DxfLineSet set, double tolerance)
{
    if (set.tooManySegments)
        m_problem = dxf::tooManySegments(tolerance);
    m_lines = std::move(set.lines);
    m_lowestCorner = set.lowestCorner;
}

double DxfElement::readDouble(const DxfGroups &groups, int code)
{
    return groups.values.value(code, QStringLiteral("-1")).toDouble();
}

int DxfElement::readInt(const DxfGroups &groups, int code)
{
    return groups.values.value(code, QStringLiteral("-1")).toInt(nullptr, 10);
}

bool DxfElement::readBool(const DxfGroups &groups, int code)
{
    return groups.values.value(code, QStringLiteral("0")).toInt(nullptr, 10) != 0;
}

QString DxfElement::readString(const DxfGroups &groups, int code)
{
    return groups.values.value(code);
}
