#pragma once

#include "program/GCodeGeometry.h"
#include "visualizer/ShaderDrawable.h"

#include <QColor>

// The box around a program's toolpath: its outline at the lowest Z and, for
// a program that is not flat, at the highest Z with the four vertical edges.
class ProgramBoundsDrawer : public ShaderDrawable
{
    Q_OBJECT
public:
    // Keeps a copy of the bounds: the drawing stays valid whatever happens
    // to the geometry it was made for.
    explicit ProgramBoundsDrawer(const GeometryInfo &info, QObject *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    BoundingBox localBounds() override;
    bool updateData() override;

private:
    GeometryInfo m_info;
    QColor m_color = Qt::green;
};
