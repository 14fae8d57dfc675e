/*
 * Turns a QColor into the three-component vector stored as a vertex colour.
 */
#include "visualizer/VertexData.h"

#include "widgets/WidgetUtils.h"

#include <QColor>

Vector3D colorVector(const QColor &color)
{
    const QVector3D v = colorToVector(color);
    return Vector3D(v.x(), v.y(), v.z());
}
