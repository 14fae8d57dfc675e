#include "visualizer/OctantView.h"

#include "program/Matrix3x3.h"

#include <cmath>

namespace {
// The rotation by a multiple of 90 degrees about a unit axis, from
// single-precision sines and cosines: the "zero" entries keep the rounding
// of cos(90°), about 1e-8, and the inverse below is a general one.
TMatrix rotation(float degrees, const Vector3D &axis)
{
    const Matrix3x3 r = Matrix3x3::rotation(axis, degrees * kDegreesToRadians);
    TMatrix m;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            m(row, column) = r(row, column);
    }
    return m;
}
} // namespace

OctantView::OctantView(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("OctantView"));
    apply(0);
}

void OctantView::setOctant(int octant)
{
    if (octant == m_octant)
        return;
    apply(octant);
    emit changed();
}

void OctantView::apply(int octant)
{
    m_octant = octant;
    m_signs = Vector3D(1.0f, 1.0f, 1.0f);
    const Vector3D xAxis(1, 0, 0), yAxis(0, 1, 0);
    // B maps the scene frame to the camera frame; the view keeps its inverse.
    TMatrix b;
    switch (octant) {
    case 0: // (x, y, z) -> (x, z, -y)
        b = rotation(-90.0f, xAxis);
        break;
    case 1: // (x, y, z) -> (z, y, -x)
        b = rotation(90.0f, yAxis);
        break;
    case 2: // (x, y, z) -> (z, -y, x)
        multiplyMatrix4x4(b, rotation(180.0f, xAxis), rotation(90.0f, yAxis));
        m_signs[1] = -1.0f;
        break;
    default:
        break;
    }
    invertMatrix4x4(b, m_matrix);
    updateFactors();
}

void OctantView::setAxisScales(float x, float y, float z)
{
    m_scales = Vector3D(x, y, z);
    updateFactors();
}

void OctantView::updateFactors()
{
    for (int i = 0; i < 3; ++i)
        m_factors[i] = m_signs[i] * m_scales[i];
}
