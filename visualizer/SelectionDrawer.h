#pragma once

#include "visualizer/ShaderDrawable.h"

#include <QColor>

// The marker of the program line selected in the program table: one point
// at the end of the line's last segment.
class SelectionDrawer : public ShaderDrawable
{
    Q_OBJECT
public:
    static constexpr double markerPointSize = 6.0;

    explicit SelectionDrawer(QObject *parent = nullptr);

    void setColor(const QColor &color) { m_color = color; }
    QColor color() const { return m_color; }
    // Shows the marker at the point.
    void setMarkerPosition(const Vector3D &position);
    const Vector3D &markerPosition() const { return m_position; }

    bool updateData() override;

private:
    QColor m_color;
    Vector3D m_position;
};
