/*
 * Stores the grid in one row-by-row vector that resize() and clear() refill with NaN, the mark the
 * value queries test for.
 */
#include "program/DoubleTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// One allocation covers every usual grid, so editing never reallocates.
constexpr std::size_t minimumReserve = 2097152;
} // namespace

void DoubleTable::resize(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
    clear();
}

void DoubleTable::clear()
{
    // Multiplied in 64 bits because the product can pass the int range, as 50000 x 50000 does.
    const qint64 count = qint64(m_rows) * qint64(m_columns);
    m_values.clear();
    if (count < 1)
        return;
    m_values.reserve(std::max<std::size_t>(minimumReserve, std::size_t(count)));
    m_values.assign(std::size_t(count), std::numeric_limits<double>::quiet_NaN());
}

bool DoubleTable::hasValue(int row, int column) const
{
    return !std::isnan(value(row, column));
}

bool DoubleTable::hasValues() const
{
    return std::any_of(m_values.begin(), m_values.end(), [](double v) { return !std::isnan(v); });
}

bool DoubleTable::operator==(const DoubleTable &other) const
{
    // Bytes are compared because NaN never equals itself, so two grids with the same unset points
    // would differ under ==. In turn, 0.0 and -0.0 count as different.
    return m_rows == other.m_rows && m_columns == other.m_columns && m_values.size() == other.m_values.size()
        && (m_values.empty() || std::memcmp(m_values.data(), other.m_values.data(), m_values.size() * sizeof(double)) == 0);
}
