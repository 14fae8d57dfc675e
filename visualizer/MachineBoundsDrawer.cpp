/*
 * Draws a box as twelve dashed edges. The vertices stay in machine coordinates, and the work
 * offset enters through the drawable's position alone. Bounds, colour and offset are kept as
 * members, and updateData() rebuilds the lines from bounds and colour.
 */
#include "visualizer/MachineBoundsDrawer.h"

#include <utility>

MachineBoundsDrawer::MachineBoundsDrawer(QObject *parent)
    : ShaderDrawable(parent)
{
}

void MachineBoundsDrawer::setOffset(const Vector3D &offset)
{
    m_offset = offset;
    Vector3D shift;
    // With bounds (300, 0, 100) and offset (10, 5, -20) the shift is (-10, 0, 20): Y has no travel
    // and stays put.
    for (int k = 0; k < 3; ++k)
        shift[k] = m_bounds[k] != 0.0f ? -m_offset[k] : 0.0f;
    setPosition(shift);
}

void MachineBoundsDrawer::setBounds(const Vector3D &bounds)
{
    m_bounds = bounds;
    // The same box the regeneration makes, known before the first frame.
    m_box = BoundingBox(Vector3D(), m_bounds);
    // Which axes shift depends on the bounds, so the stored offset is applied again.
    setOffset(m_offset);
    update();
}

void MachineBoundsDrawer::setColor(const QColor &color)
{
    m_color = color;
    update();
}

BoundingBox MachineBoundsDrawer::localBounds()
{
    return m_box;
}

bool MachineBoundsDrawer::updateData()
{
    lines.clear();
    const float bx = m_bounds[0], by = m_bounds[1], bz = m_bounds[2];
    const Vector3D c = colorVector(m_color);
    const auto edge = [&](const Vector3D &a, const Vector3D &b) {
        lines << VertexData(a, c, a, DATA_TYPE_DASH) << VertexData(b, c, a, DATA_TYPE_DASH);
    };
    for (float z : {0.0f, bz}) {
        edge({0, 0, z}, {bx, 0, z});
        edge({bx, 0, z}, {bx, by, z});
        edge({bx, by, z}, {0, by, z});
        edge({0, by, z}, {0, 0, z});
    }
    for (const auto &xy : {std::pair<float, float>(0, 0), {bx, 0}, {0, by}, {bx, by}})
        edge({xy.first, xy.second, 0}, {xy.first, xy.second, bz});
    m_box = BoundingBox(Vector3D(), m_bounds);
    return true;
}
