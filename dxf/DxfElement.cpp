#include "dxf/DxfElement.h"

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

void DxfElement::keep(DxfLineSet set)
{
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

QPointF DxfElement::vertex(const DxfGroups &groups, int i)
{
    return i >= 0 && i < groups.vertices.size() ? groups.vertices.at(i) : QPointF(-1, -1);
}
