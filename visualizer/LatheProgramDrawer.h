#pragma once

#include "visualizer/GCodeProgramDrawer.h"

class LatheGeometry;

// A lathe program, drawn as a spiral on the turning workpiece: the whole
// drawing turns about the spindle axis (Z of the drawing) by the angle the
// running program has reached, so that the path under the tool is the one
// being cut.
class LatheProgramDrawer : public GCodeProgramDrawer
{
    Q_OBJECT
public:
    explicit LatheProgramDrawer(ProgramWithData *program);

    // Null when the program's geometry is no lathe geometry.
    LatheGeometry *latheGeometry() const;
    const Vector3D &rotationAxis() const { return m_axis; }

    // Also turns the drawing to the segment's angle.
    Vector6D toolPosition(int segment) override;

protected:
    void onInitDone() override;

private:
    void turn();

    Vector3D m_axis{0.0f, 0.0f, 1.0f};
};
