#pragma once

#include "machine/MainProviderInheritable.h"
#include "program/HeightMapData.h"
#include "visualizer/ShaderDrawable.h"

#include <QPointer>
#include <QVector>

// A layer of a height map in the 3D view. The map's area and reference point
// are in work or machine coordinates (the probe settings say which); the
// layers draw in work coordinates, so with machine coordinates every point
// is shifted by minus the controller's work offset in X and Y.
class HeightMapDrawable : public ShaderDrawable, public MainProviderInheritable
{
    Q_OBJECT
public:
    explicit HeightMapDrawable(HeightMapData *data);

    HeightMapData *data() const { return m_data.data(); }
    // From the area's corner at Z bottom to its far corner at Z top.
    BoundingBox localBounds() override { return m_bounds; }

protected:
    // The X and Y to subtract from a map point to draw it.
    Vector3D originShift() const;
    void updateBounds();

    QPointer<HeightMapData> m_data;
    // The corner the layer draws from and the area's size, as the layer took
    // them at its last refresh.
    double m_x = 0.0;
    double m_y = 0.0;
    double m_width = 0.0;
    double m_height = 0.0;

private:
    BoundingBox m_bounds;
};

// The border of the probe area: a red rectangle at Z 0.
class HeightMapBorderDrawer : public HeightMapDrawable
{
    Q_OBJECT
public:
    explicit HeightMapBorderDrawer(HeightMapData *data);

    bool updateData() override;

private:
    void refresh();
};

// The probe grid: an unmeasured point as a vertical line from Z top to Z
// bottom, a measured one as a point at its height, joined to its measured
// neighbours by blue lines; while any point is unmeasured, a line at the
// reference point probed first. Selected points show in the selected colour,
// excluded ones in the excluded colour (selected wins).
class HeightMapGridDrawer : public HeightMapDrawable
{
    Q_OBJECT
public:
    static constexpr double gridPointSize = 4.0;

    explicit HeightMapGridDrawer(HeightMapData *data);

    void setBaseColor(const QColor &color) { m_base = ::colorVector(color); }
    void setMeasuredColor(const QColor &color) { m_measured = ::colorVector(color); }
    void setSelectedColor(const QColor &color) { m_selected = ::colorVector(color); }
    void setExcludedColor(const QColor &color) { m_excluded = ::colorVector(color); }

    bool updateData() override;

private:
    void refresh();

    double m_zTop = 0.0;
    double m_zBottom = 0.0;
    Vector3D m_base;
    Vector3D m_measured;
    Vector3D m_selected;
    Vector3D m_excluded;
};

// The surface between the measured points, interpolated on the finer grid
// of the draw settings and drawn as a mesh coloured by height: red at the
// highest point, blue at the lowest. A flat surface has no highest point:
// it is drawn in the one colour halfway (green). Nothing is drawn where the
// map has no measured value at all.
class HeightMapInterpolationDrawer : public HeightMapDrawable
{
    Q_OBJECT
public:
    explicit HeightMapInterpolationDrawer(HeightMapData *data);

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    double height(int row, int column) const { return m_heights.value(row * m_columns + column); }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    // The colour of a height on the current scale.
    QColor heightColor(double z) const;

    bool updateData() override;

private:
    void recompute();

    double m_cellX = 0.0;
    double m_cellY = 0.0;
    int m_rows = 0;
    int m_columns = 0;
    QVector<double> m_heights;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
};
