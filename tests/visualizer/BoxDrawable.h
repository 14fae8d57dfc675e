#pragma once

#include "visualizer/ShaderDrawable.h"

// A drawable with nothing to draw but a box of its own, to fit the camera to.
class BoxDrawable : public ShaderDrawable
{
public:
    explicit BoxDrawable(const BoundingBox &box) : m_box(box) {}
    BoundingBox localBounds() override { return m_box; }

private:
    BoundingBox m_box;
};
