#pragma once

#include <QObject>

// Which octant the view looks into and the per-axis display factors.
// Placeholder until the 3D view is built: it keeps the values it is given.
class OctantView : public QObject
{
    Q_OBJECT
public:
    explicit OctantView(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("OctantView")); }

    int octant() const { return m_octant; }
    void setOctant(int octant)
    {
        if (octant == m_octant)
            return;
        m_octant = octant;
        emit changed();
    }
    void setAxisFactors(float x, float y, float z)
    {
        m_factors[0] = x;
        m_factors[1] = y;
        m_factors[2] = z;
    }
    float axisFactor(int i) const { return m_factors[i]; }

signals:
    void changed();

private:
    int m_octant = 0;
    float m_factors[3] = {1, 1, 1};
};
