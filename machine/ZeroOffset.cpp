/*
 * Keeps six axis components together as one value that can be written as text, read back,
 * subtracted, compared and checked for range. Writing rounds to three decimals, so an offset read
 * back from its own text need not equal the one written.
 */
#include "machine/ZeroOffset.h"

#include "core/Format.h"
#include "core/machine/Reach.h"

#include <QStringList>

namespace executivenode {

ZeroOffset::ZeroOffset(double x, double y, double z, double a, double b, double c)
    : m_x(x)
    , m_y(y)
    , m_z(z)
    , m_a(a)
    , m_b(b)
    , m_c(c)
{
}

QString ZeroOffset::toString() const
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(formatGcodeNumber(m_x), formatGcodeNumber(m_y), formatGcodeNumber(m_z), formatGcodeNumber(m_a),
             formatGcodeNumber(m_b), formatGcodeNumber(m_c));
}

void ZeroOffset::fromString(const QString &text)
{
    // Dropping empty parts moves later ones up: "1,,3" gives X 1, Y 3 and 0 for the rest.
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Same order as in toString, which the stored text depends on.
    double *components[] = {&m_x, &m_y, &m_z, &m_a, &m_b, &m_c};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const double value = i < parts.size() ? parts.at(i).trimmed().toDouble(&ok) : 0.0;
        *components[i] = ok ? value : 0.0;
    }
}

bool ZeroOffset::isWithinReach() const
{
    for (double component : {m_x, m_y, m_z, m_a, m_b, m_c}) {
        if (!machine::isWithinReach(component))
            return false;
    }
    return true;
}

ZeroOffset ZeroOffset::difference(const ZeroOffset &first, const ZeroOffset &second)
{
    return ZeroOffset(first.m_x - second.m_x, first.m_y - second.m_y, first.m_z - second.m_z, first.m_a - second.m_a,
                      first.m_b - second.m_b, first.m_c - second.m_c);
}

bool ZeroOffset::operator==(const ZeroOffset &other) const
{
    // Exact comparison without a tolerance: 12.3456 and 12.346 differ.
    return m_x == other.m_x && m_y == other.m_y && m_z == other.m_z && m_a == other.m_a && m_b == other.m_b
        && m_c == other.m_c;
}

} // namespace executivenode
