#include "program/HeightMapInterpolator.h"

#include "program/DoubleTable.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
// The largest grid coordinate still inside the last cell, for the few grids
// on which it differs from the last index itself.
constexpr double belowLast = 2.220446049250313e-16;

double catmullRom(double p0, double p1, double p2, double p3, double t)
{
    return p1 + 0.5 * t * ((p2 - p0) + t * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + t * (p3 + 3.0 * (p1 - p2) - p0)));
}

} // namespace

HeightMapInterpolator::HeightMapInterpolator(const double *origin, const DoubleTable *table, int columns, int rows,
                                             double width, double height, bool nanAsZero)
    : m_origin(origin)
    , m_table(table)
    , m_columns(columns)
    , m_rows(rows)
    , m_stepX(columns < 2 ? 0.0 : width / (columns - 1))
    , m_stepY(rows < 2 ? 0.0 : height / (rows - 1))
    , m_valid(columns >= 2 && rows >= 2 && m_stepX > 0.0 && m_stepY > 0.0)
    , m_nanAsZero(nanAsZero)
{
}

double HeightMapInterpolator::cell(double row, double column) const
{
    // Indexes are limited to the table's own size, so the border points
    // repeat; they are worked out in double so that no far-away point can
    // overflow an int.
    const double lastRow = m_table->rowCount() - 1;
    const double lastColumn = m_table->columnCount() - 1;
    const double v = m_table->value(int(std::clamp(row, 0.0, lastRow)), int(std::clamp(column, 0.0, lastColumn)));
    return std::isnan(v) && m_nanAsZero ? 0.0 : v;
}

double HeightMapInterpolator::value(double x, double y) const
{
    // A table without a single point has nothing to answer.
    if (m_table->rowCount() < 1 || m_table->columnCount() < 1)
        return m_nanAsZero ? 0.0 : noValue;
    if (!m_valid)
        return cell(0, 0);

    double u = (x - m_origin[0]) / m_stepX;
    if (u >= m_columns - 1)
        u = double(m_columns - 1) - belowLast;
    double v = (y - m_origin[1]) / m_stepY;
    if (v >= m_rows - 1)
        v = double(m_rows - 1) - belowLast;
    if (std::isnan(u) || std::isnan(v))
        return noValue;

    const double i = std::trunc(u);
    const double j = std::trunc(v);
    const double fu = u - i;
    const double fv = v - j;

    double rows[4];
    for (int r = 0; r < 4; ++r) {
        const double row = j - 1 + r;
        rows[r] = catmullRom(cell(row, i - 1), cell(row, i), cell(row, i + 1), cell(row, i + 2), fu);
    }
    return catmullRom(rows[0], rows[1], rows[2], rows[3], fv);
}
