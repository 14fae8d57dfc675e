/*
 * Rebuilds a single point vertex from the stored position and colour; the point size travels in
 * the vertex's data field.
 */
#include "visualizer/SelectionDrawer.h"

SelectionDrawer::SelectionDrawer(QObject *parent)
    : ShaderDrawable(parent)
{
    setPointSize(markerPointSize);
}

void SelectionDrawer::setMarkerPosition(const Vector3D &position)
{
    m_position = position;
    setVisible(true);
    update();
}

bool SelectionDrawer::updateData()
{
    points.clear();
    points.append(VertexData(m_position, colorVector(m_color), pointData(), DATA_TYPE_POINT));
    return true;
}
