#include "controller/CncGrblParams.h"

#include <QDebug>
#include <QRegularExpression>

namespace controller {

CncGrblParams::CncGrblParams(QObject *parent)
    : QObject(parent)
{
}

void CncGrblParams::parseCncGrblParams(const QStringList &lines)
{
    static const QRegularExpression number(QStringLiteral("(-?\\d+(?:\\.\\d+)?)"));
    clear();
    for (const QString &line : lines) {
        qDebug() << "[cnc_grbl]"
                 << "parseCncGrblParams:" << line;
        if (!line.startsWith(QLatin1String("[T:")))
            continue;
        QStringList numbers;
        auto it = number.globalMatch(line);
        while (it.hasNext())
            numbers << it.next().captured(1);
        if (numbers.isEmpty())
            continue;
        qDebug() << "[cnc_grbl]" << numbers;
        const int n = numbers.size();
        if (n < 4) {
            qDebug() << "[cnc_grbl]"
                     << "??? Cannot parse tool params ???";
            continue;
        }
        m_tools.append(CncToolParams(numbers.at(3).toDouble(), numbers.at(n - 2).toDouble(),
                                     numbers.at(n - 1).toInt()));
    }
}

std::optional<CncToolParams> CncGrblParams::toolParams(int index) const
{
    if (index < 0 || index >= m_tools.size())
        return std::nullopt;
    return m_tools.at(index);
}

void CncGrblParams::clear()
{
    m_tools.clear();
}

void CncGrblParams::dumpTools() const
{
    for (int i = 0; i < m_tools.size(); ++i) {
        const CncToolParams &t = m_tools.at(i);
        qDebug() << "[cnc_grbl]"
                 << "CNC Tool" << i + 1 << ":" << t.length << "|" << t.radius << "|" << t.pocket;
    }
}

} // namespace controller
