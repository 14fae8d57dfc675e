/*
 * Turns a height map's settings and values into coloured vertices for three layers of the 3D view.
 * Signals from the map and from the work offset lead to refresh() or recompute(), which copy the
 * geometry into members and call update(); updateData() then builds the vertices. The border and
 * the surface draw from those members alone, while the grid also reads the value table and the
 * point sets each time it builds. All three subtract originShift() exactly once, either when
 * copying or when building.
 */
#include "visualizer/HeightMapDrawers.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "program/HeightMapData.h"
#include "program/HeightMapInterpolator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Null without a main provider, so the accessor is not called then; callers treat null as having
// no offset to apply.
controller::CncStatus *statusNow()
{
    return MainProvider::instance() ? appCncStatus() : nullptr;
}

// The receiver is also the connection's context, so the connection ends when the layer is
// destroyed.
template<typename Receiver, typename Slot>
void followWorkOffset(Receiver *receiver, Slot slot)
{
    if (controller::CncStatus *status = statusNow())
        QObject::connect(status, &controller::CncStatus::workOffsetChanged, receiver, slot);
}
} // namespace

HeightMapDrawable::HeightMapDrawable(HeightMapData *data)
    : ShaderDrawable(nullptr)
    , m_data(data)
{
    if (data) {
        ProbeSettings &s = data->probeSettings();
        for (Attribute *attribute : std::initializer_list<Attribute *>{&s.area, &s.zTop, &s.zBottom})
            connect(attribute->events(), &AttrEvents::changed, this, &HeightMapDrawable::updateBounds);
    }
    // The signals report later changes only, so the first bounds are taken here.
    updateBounds();
}

void HeightMapDrawable::updateBounds()
{
    if (!m_data) {
        m_bounds = BoundingBox();
        return;
    }
    const ProbeSettings &s = m_data->probeSettings();
    const QRectF area = s.area.value();
    // An area at (10, 20) of 100 by 50 with Z from -1 to 1 gives the corners (10, 20, -1) and
    // (110, 70, 1).
    m_bounds = BoundingBox(Vector3D(float(area.x()), float(area.y()), float(s.zBottom.value())),
                           Vector3D(float(area.x() + area.width()), float(area.y() + area.height()),
                                    float(s.zTop.value())));
}

// Coordinate type 1 means machine coordinates; other types, a lost map or a missing status give a
// zero shift. With a work offset of X 100, a machine X of 110 is drawn at 10. Z stays 0, so
// heights are never moved.
Vector3D HeightMapDrawable::originShift() const
{
    controller::CncStatus *status = statusNow();
    if (!m_data || !status || m_data->probeSettings().coordType.value() != 1)
        return Vector3D();
    const Vector6D &offset = status->workOffset();
    return Vector3D(offset[0], offset[1], 0.0f);
}

HeightMapBorderDrawer::HeightMapBorderDrawer(HeightMapData *data)
    : HeightMapDrawable(data)
{
    if (data) {
        connect(data->probeSettings().area.events(), &AttrEvents::changed, this, &HeightMapBorderDrawer::refresh);
        connect(data, &HeightMapData::resetEnd, this, &HeightMapBorderDrawer::refresh);
    }
    followWorkOffset(this, &HeightMapBorderDrawer::refresh);
    refresh();
}

// The shift is already taken off here, so a changed work offset has to come through this method
// and not just through update(). Without a map the members keep their last values.
void HeightMapBorderDrawer::refresh()
{
    if (m_data) {
        const QRectF area = m_data->probeSettings().area.value();
        const Vector3D shift = originShift();
        m_x = area.x() - shift[0];
        m_y = area.y() - shift[1];
        m_width = area.width();
        m_height = area.height();
    }
    update();
}

bool HeightMapBorderDrawer::updateData()
{
    lines.clear();
    const Vector3D red(1.0f, 0.0f, 0.0f);
    const float x0 = float(m_x), y0 = float(m_y), x1 = float(m_x + m_width), y1 = float(m_y + m_height);
    const Vector3D corners[] = {{x0, y0, 0.0f}, {x0, y1, 0.0f}, {x1, y1, 0.0f}, {x1, y0, 0.0f}};
    // Two vertices make one line; the modulo closes the rectangle by joining corner 3 to corner 0.
    for (int k = 0; k < 4; ++k)
        lines << VertexData(corners[k], red) << VertexData(corners[(k + 1) % 4], red);
    return true;
}

HeightMapGridDrawer::HeightMapGridDrawer(HeightMapData *data)
    : HeightMapDrawable(data)
{
    setPointSize(gridPointSize);
    if (data) {
        // The whole settings group is followed, since updateData() also reads the reference point
        // and the coordinate type from it.
        connect(data->probeSettings().events(), &AttrEvents::changed, this, &HeightMapGridDrawer::refresh);
        connect(data, &HeightMapData::dataChanged, this, &HeightMapGridDrawer::refresh);
        connect(data, &HeightMapData::resetEnd, this, &HeightMapGridDrawer::refresh);
        // Selecting or excluding changes colours only, and updateData() reads both sets itself, so
        // the geometry need not be copied again.
        const auto redraw = [this]() { update(); };
        connect(&data->selectedPoints(), &SelectedPoints::changed, this, redraw);
        connect(&data->excludedPoints(), &SelectedPoints::changed, this, redraw);
        connect(&data->selectedPoints(), &SelectedPoints::itemsChanged, this, redraw);
    }
    followWorkOffset(this, &HeightMapGridDrawer::refresh);
    refresh();
}

void HeightMapGridDrawer::refresh()
{
    if (m_data) {
        const ProbeSettings &s = m_data->probeSettings();
        const QRectF area = s.area.value();
        // Kept unshifted, unlike in the border layer: updateData() subtracts the shift, and doing
        // it here too would apply it twice.
        m_x = area.x();
        m_y = area.y();
        m_width = area.width();
        m_height = area.height();
        m_zTop = s.zTop.value();
        m_zBottom = s.zBottom.value();
    }
    update();
}

bool HeightMapGridDrawer::updateData()
{
    lines.clear();
    points.clear();
    if (!m_data)
        return true;
    const DoubleTable &values = m_data->values();
    const int columns = values.columnCount();
    const int rows = values.rowCount();
    // The points include both edges, so there is one gap fewer than points: 5 columns over a width
    // of 100 are 25 apart and the last lies at 100. A single column or row gets step 0 instead of
    // a division by zero.
    const double stepX = columns < 2 ? 0.0 : m_width / (columns - 1);
    const double stepY = rows < 2 ? 0.0 : m_height / (rows - 1);
    const Vector3D shift = originShift();
    // Columns run along X and rows along Y; z is passed through as it is.
    const auto at = [&](int r, int c, double z) {
        return Vector3D(float(m_x + c * stepX - shift[0]), float(m_y + r * stepY - shift[1]), float(z));
    };
    SelectedPoints &selected = m_data->selectedPoints();
    SelectedPoints &excluded = m_data->excludedPoints();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const bool measured = values.hasValue(r, c);
            Vector3D color = measured ? m_measured : m_base;
            // The order sets the priority: a later test overwrites the colour of an earlier one.
            if (excluded.contains(r, c))
                color = m_excluded;
            if (selected.contains(r, c))
                color = m_selected;
            if (measured) {
                points << VertexData(at(r, c, values.value(r, c)), color, pointData(), DATA_TYPE_POINT);
            } else {
                lines << VertexData(at(r, c, m_zTop), color, pointData(), DATA_TYPE_POINT)
                      << VertexData(at(r, c, m_zBottom), color, pointData(), DATA_TYPE_POINT);
            }
        }
    }
    // Up to here the lines come from unmeasured points only, so a non-empty list means that
    // probing is not complete. This test must stay ahead of the joins, which add lines for
    // measured points too.
    if (!lines.isEmpty()) {
        const ProbeSettings &s = m_data->probeSettings();
        const Vector3D top(float(s.refPointX.value() - shift[0]), float(s.refPointY.value() - shift[1]), float(m_zTop));
        const Vector3D bottom(top[0], top[1], float(m_zBottom));
        lines << VertexData(top, m_base, Vector3D(), DATA_TYPE_LINE) << VertexData(bottom, m_base, Vector3D(), DATA_TYPE_LINE);
    }
    // A join needs a height at both ends: one to a point not measured yet
    // would run to no height at all.
    const Vector3D blue(0.0f, 0.0f, 1.0f);
    const auto join = [&](int r0, int c0, int r1, int c1) {
        if (!values.hasValue(r0, c0) || !values.hasValue(r1, c1))
            return;
        lines << VertexData(at(r0, c0, values.value(r0, c0)), blue, Vector3D(), DATA_TYPE_LINE)
              << VertexData(at(r1, c1, values.value(r1, c1)), blue, Vector3D(), DATA_TYPE_LINE);
    };
    // Each pair of neighbours is visited once, first along the rows and then along the columns: a
    // fully measured 3 by 3 grid gets 6 + 6 joins.
    for (int r = 0; r < rows; ++r) {
        for (int c = 1; c < columns; ++c)
            join(r, c - 1, r, c);
    }
    for (int c = 0; c < columns; ++c) {
        for (int r = 1; r < rows; ++r)
            join(r - 1, c, r, c);
    }
    return true;
}

HeightMapInterpolationDrawer::HeightMapInterpolationDrawer(HeightMapData *data)
    : HeightMapDrawable(data)
{
    if (data) {
        connect(data->drawSettings().events(), &AttrEvents::changed, this, &HeightMapInterpolationDrawer::recompute);
        connect(data, &HeightMapData::dataChanged, this, &HeightMapInterpolationDrawer::recompute);
        connect(data, &HeightMapData::resetEnd, this, &HeightMapInterpolationDrawer::recompute);
    }
    followWorkOffset(this, &HeightMapInterpolationDrawer::recompute);
    recompute();
}

// Everything is reset first, so a lost map leaves an empty surface. NaN as minimum and maximum
// means that no height has been found yet.
void HeightMapInterpolationDrawer::recompute()
{
    m_heights.clear();
    m_rows = m_columns = 0;
    m_minimum = m_maximum = std::numeric_limits<double>::quiet_NaN();
    if (m_data) {
        const HeightMapDrawSettings &draw = m_data->drawSettings();
        const ProbeSettings &probe = m_data->probeSettings();
        const QRectF area = probe.area.value();
        // The surface is sampled at no more points than the editor offers:
        // steps set by other means must not cost gigabytes here.
        const auto bounded = [](double steps) {
            // NaN is caught first because std::min would hand it on, and converting it to int
            // below is undefined.
            return std::isnan(steps) ? 0.0 : std::min(steps, double(HeightMapData::maxInterpolationSteps));
        };
        const double stepsX = bounded(draw.interpolationStepX.value());
        const double stepsY = bounded(draw.interpolationStepY.value());
        // The settings count points, not gaps: 11 points over a width of 100 give cells of 10.
        m_cellX = stepsX > 1.0 ? area.width() / (stepsX - 1.0) : 0.0;
        m_cellY = stepsY > 1.0 ? area.height() / (stepsY - 1.0) : 0.0;
        const Vector3D shift = originShift();
        // Only the drawing corner is shifted. The interpolator gets the unshifted area and must be
        // asked in those same coordinates.
        m_x = area.x() - shift[0];
        m_y = area.y() - shift[1];
        const DoubleTable &values = m_data->values();
        const double origin[2] = {area.x(), area.y()};
        const HeightMapInterpolator interpolator(origin, &values, values.columnCount(), values.rowCount(),
                                                 area.width(), area.height(), true);
        // Without a single measured value the interpolator is not asked, and every height becomes
        // NaN, which the mesh leaves out.
        const bool any = values.hasValues();
        m_columns = std::max(0, int(stepsX));
        m_rows = std::max(0, int(stepsY));
        m_heights.resize(m_rows * m_columns);
        for (int r = 0; r < m_rows; ++r) {
            for (int c = 0; c < m_columns; ++c) {
                const double z = any ? interpolator.value(area.x() + c * m_cellX, area.y() + r * m_cellY)
                                     : std::numeric_limits<double>::quiet_NaN();
                // Stored row by row, as height() reads it: with 10 columns, row 2 and column 3 are
                // at index 23.
                m_heights[r * m_columns + c] = z;
                if (std::isnan(z))
                    continue;
                // A comparison with NaN is false, so the first height has to be let in by the
                // explicit test.
                if (std::isnan(m_minimum) || z < m_minimum)
                    m_minimum = z;
                if (std::isnan(m_maximum) || z > m_maximum)
                    m_maximum = z;
            }
        }
    }
    update();
}

// Hue runs from 0 (red) at the maximum to 0.67 (blue) at the minimum. On a scale from 0 to 2, a
// height of 1 gives 1 * 0.67 / 2 = 0.335, green. While the limits are NaN the range test fails and
// the halfway colour is used. The clamp keeps heights outside the scale within what setHsvF
// accepts.
QColor HeightMapInterpolationDrawer::heightColor(double z) const
{
    const double range = m_maximum - m_minimum;
    // A flat surface (or a single height) has no scale: one colour halfway.
    const double hue = range > 0.0 ? (m_maximum - z) * 0.67 / range : 0.335;
    QColor color;
    color.setHsvF(std::clamp(hue, 0.0, 1.0), 1.0, 1.0, 1.0);
    return color;
}

bool HeightMapInterpolationDrawer::updateData()
{
    lines.clear();
    if (m_rows * m_columns <= 0)
        return true;
    const auto vertex = [&](int r, int c) {
        const double z = height(r, c);
        return VertexData(Vector3D(float(m_x + c * m_cellX), float(m_y + r * m_cellY), float(z)),
                          ::colorVector(heightColor(z)), Vector3D(), DATA_TYPE_LINE);
    };
    // A NaN end has neither a place nor a colour, so the line is left out and a gap remains.
    const auto mesh = [&](int r0, int c0, int r1, int c1) {
        if (std::isnan(height(r0, c0)) || std::isnan(height(r1, c1)))
            return;
        lines << vertex(r0, c0) << vertex(r1, c1);
    };
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 1; c < m_columns; ++c)
            mesh(r, c - 1, r, c);
    }
    for (int c = 0; c < m_columns; ++c) {
        for (int r = 1; r < m_rows; ++r)
            mesh(r - 1, c, r, c);
    }
    return true;
}
