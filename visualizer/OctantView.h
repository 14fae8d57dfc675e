#pragma once

#include "core/Matrix.h"
#include "core/Vector.h"

#include <QObject>

// The view octant: the fixed frame change from the camera's y-up frame to
// the machine's axes, and the per-axis display factors that drawers and the
// program parsers apply. The application makes one and chooses the octant
// by machine kind: 0 for gantry machines (scene z up), and for lathes 1 with
// the cutter on the opposite side, else 2 (which also mirrors y).
//
// | octant | matrix maps camera (x, y, z) to | axis signs  |
// | 0      | (x, -z, y)                      | (1, 1, 1)   |
// | 1      | (-z, y, x)                      | (1, 1, 1)   |
// | 2      | (z, -y, x)                      | (1, -1, 1)  |
// | 3      | (x, y, z)                       | (1, 1, 1)   |
class OctantView : public QObject
{
    Q_OBJECT
public:
    explicit OctantView(QObject *parent = nullptr);

    int octant() const { return m_octant; }
    // Nothing happens, and nothing is emitted, for the current octant.
    void setOctant(int octant);
    bool isOctant1Or2() const { return m_octant == 1 || m_octant == 2; }
    const TMatrix &matrix() const { return m_matrix; }

    // The display scales from the machine kind; the factors become sign x
    // scale per axis. Emits nothing: the callers re-parse what depends on it.
    void setAxisScales(float x, float y, float z);
    // The same as setAxisScales, under the name earlier callers use.
    void setAxisFactors(float x, float y, float z) { setAxisScales(x, y, z); }
    Vector3D axisFactors() const { return m_factors; }
    float axisFactor(int i) const { return m_factors[i]; }

signals:
    void changed();

private:
    void apply(int octant);
    void updateFactors();

    int m_octant = 0;
    TMatrix m_matrix;
    Vector3D m_signs{1.0f, 1.0f, 1.0f};
    Vector3D m_scales{1.0f, 1.0f, 1.0f};
    Vector3D m_factors{1.0f, 1.0f, 1.0f};
};
