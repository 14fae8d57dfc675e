#pragma once

#include "visualizer/ShaderDrawable.h"

#include <QColor>

// The machine's travel: a dashed box from machine zero to the far corner of
// the travel, shifted by minus the work offset so that it stands in work
// coordinates like the rest of the scene. An axis without travel (Y of a
// lathe) is neither shifted nor extended.
class MachineBoundsDrawer : public ShaderDrawable
{
    Q_OBJECT
public:
    explicit MachineBoundsDrawer(QObject *parent = nullptr);

    // The work offset's X, Y, Z.
    void setOffset(const Vector3D &offset);
    // The far corner in machine coordinates.
    void setBounds(const Vector3D &bounds);
    void setColor(const QColor &color);

    const Vector3D &offset() const { return m_offset; }
    const Vector3D &machineBounds() const { return m_bounds; }
    QColor color() const { return m_color; }

    // The box of the last regeneration.
    BoundingBox localBounds() override;
    bool updateData() override;

private:
    Vector3D m_offset;
    Vector3D m_bounds;
    QColor m_color = Qt::gray;
    BoundingBox m_box;
};
