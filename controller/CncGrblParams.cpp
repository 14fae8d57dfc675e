/*
 * Reads the controller's answer lines into a list of tools and a map of named offsets, which the
 * accessors then hand out as copies. Each parse starts by clearing both, so the stored data always
 * comes from one answer.
 */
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
    // "[G55:-10.000,0.000,-5.000,0.000]", "[TLO:1.500]"; probe results and
    // tools have lines of their own.
    static const QRegularExpression offsetLine(QStringLiteral("^\\[(G5[4-9](?:\\.[12])?|G28|G30|G92|TLO):([^\\]:]*)\\]$"));
    clear();
    for (const QString &line : lines) {
        qDebug() << "[cnc_grbl]"
                 << "parseCncGrblParams:" << line;
        const QRegularExpressionMatch offsetMatch = offsetLine.match(line.trimmed());
        if (offsetMatch.hasMatch()) {
            QList<double> values;
            bool ok = true;
            for (const QString &part : offsetMatch.captured(2).split(QLatin1Char(','))) {
                values << part.trimmed().toDouble(&ok);
                if (!ok)
                    break;
            }
            // One bad or empty value drops the whole offset, so offset() never returns a partial
            // list. A repeated name keeps the later values.
            if (ok)
                m_offsets.insert(offsetMatch.captured(1), values);
            continue;
        }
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
        // The fourth number is read below, so fewer would index past the list.
        if (n < 4) {
            qDebug() << "[cnc_grbl]"
                     << "??? Cannot parse tool params ???";
            continue;
        }
        // The last two numbers are counted from the end. With 1, 0, 0, 1.5, 2, 3 the length is
        // 1.5, the radius 2 and the pocket 3.
        m_tools.append(CncToolParams(numbers.at(3).toDouble(), numbers.at(n - 2).toDouble(),
                                     numbers.at(n - 1).toInt()));
    }
}

// The index is the zero-based position in the answer, not the tool number in the line.
std::optional<CncToolParams> CncGrblParams::toolParams(int index) const
{
    if (index < 0 || index >= m_tools.size())
        return std::nullopt;
    return m_tools.at(index);
}

std::optional<QList<double>> CncGrblParams::offset(const QString &name) const
{
    // Stored names are upper case because the pattern is case-sensitive, so "g55" finds "G55".
    const auto it = m_offsets.constFind(name.toUpper());
    if (it == m_offsets.constEnd())
        return std::nullopt;
    return *it;
}

void CncGrblParams::clear()
{
    m_tools.clear();
    m_offsets.clear();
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
