#pragma once

class DoubleTable;

// Heights between the points of a height map's grid, by bicubic
// (Catmull-Rom) interpolation: it passes through the grid values and takes
// its slopes from the neighbouring points, one-sided at the border. Columns
// run along X, rows along Y, grid point (0, 0) at the origin.
//
// A point beyond the last column or row reads as on it; a point before the
// origin is extrapolated. A NaN point in the 4 x 4 neighbourhood makes the
// result NaN, unless nanAsZero counts it as height 0 (the drawn surface does).
// A grid of fewer than two columns or rows, or with a zero step, answers its
// single point (0, 0) everywhere.
//
// The object does not own the origin or the table; build it for one height
// map whose table has the size of its probe settings, and use it while both
// stay unchanged.
class HeightMapInterpolator
{
public:
    // origin: X and Y of point (0, 0); width and height: the grid rectangle's size.
    HeightMapInterpolator(const double *origin, const DoubleTable *table, int columns, int rows, double width,
                          double height, bool nanAsZero = false);

    double value(double x, double y) const;

    bool isValid() const { return m_valid; }
    double stepX() const { return m_stepX; }
    double stepY() const { return m_stepY; }

private:
    double cell(double row, double column) const;

    const double *m_origin;
    const DoubleTable *m_table;
    int m_columns;
    int m_rows;
    double m_stepX;
    double m_stepY;
    bool m_valid;
    bool m_nanAsZero;
};
