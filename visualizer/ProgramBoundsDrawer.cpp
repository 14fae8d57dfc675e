/*
 * Turns the copied program bounds into coloured line vertices. updateData() throws the old list
 * away and reads the box and colour again, so setColor() only has to store the colour and call
 * update().
 */
#include "visualizer/ProgramBoundsDrawer.h"

#include <utility>

ProgramBoundsDrawer::ProgramBoundsDrawer(const GeometryInfo &info, QObject *parent)
    : ShaderDrawable(parent)
    , m_info(info)
{
}

void ProgramBoundsDrawer::setColor(const QColor &color)
{
    m_color = color;
    update();
}

BoundingBox ProgramBoundsDrawer::localBounds()
{
    return m_info.bounds();
}

bool ProgramBoundsDrawer::updateData()
{
    lines.clear();
    const Vector3D lo = m_info.bounds().min();
    const Vector3D hi = m_info.bounds().max();
    const Vector3D color = colorVector(m_color);
    const auto edge = [&](const Vector3D &a, const Vector3D &b) {
        // Both vertices carry the start point a, so the whole edge shares one reference point.
        lines << VertexData(a, color, a, DATA_TYPE_LINE) << VertexData(b, color, a, DATA_TYPE_LINE);
    };
    const auto rectangle = [&](float z) {
        const Vector3D c0(lo[0], lo[1], z), c1(lo[0], hi[1], z), c2(hi[0], hi[1], z), c3(hi[0], lo[1], z);
        edge(c0, c1);
        edge(c1, c2);
        edge(c2, c3);
        edge(c3, c0);
    };
    rectangle(lo[2]);
    // A flat program gives 4 edges, any other 12. Without this test its second rectangle would
    // cover the first and the verticals would have no length.
    if (!isEqual(lo[2], hi[2])) {
        rectangle(hi[2]);
        for (const auto &xy : {std::pair<float, float>(lo[0], lo[1]), {lo[0], hi[1]}, {hi[0], hi[1]}, {hi[0], lo[1]}})
            edge(Vector3D(xy.first, xy.second, lo[2]), Vector3D(xy.first, xy.second, hi[2]));
    }
    return true;
}
