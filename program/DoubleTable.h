#pragma once

#include <QtGlobal>

#include <vector>

// A rectangular grid of doubles, row by row: the heights of a height map.
// NaN marks a point that has no value (not probed yet).
class DoubleTable
{
public:
    DoubleTable() = default;
    DoubleTable(int rows, int columns) { resize(rows, columns); }
    virtual ~DoubleTable() = default;
    DoubleTable(const DoubleTable &) = default;
    DoubleTable &operator=(const DoubleTable &) = default;

    // Sets both counts, then clear().
    void resize(int rows, int columns);
    // Every value NaN at the same size; a size below one point holds no values.
    void clear();

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    // Indexes must lie in the grid; there is no check.
    double value(int row, int column) const { return m_values[std::size_t(row) * std::size_t(m_columns) + std::size_t(column)]; }
    void setValue(int row, int column, double v) { m_values[std::size_t(row) * std::size_t(m_columns) + std::size_t(column)] = v; }
    bool hasValue(int row, int column) const;
    // At least one point has a value.
    bool hasValues() const;
    bool isSize(int rows, int columns) const { return m_rows == rows && m_columns == columns; }

    // Same counts and bit for bit the same values.
    bool operator==(const DoubleTable &other) const;
    bool operator!=(const DoubleTable &other) const { return !(*this == other); }

private:
    int m_rows = 0;
    int m_columns = 0;
    std::vector<double> m_values;
};
