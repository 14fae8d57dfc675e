#pragma once

#include "visualizer/GCodeProgramDrawer.h"

// A program wrapped about the rotary axis A: the drawing turns with the
// machine's A position about the axis A turns about, so that the path under
// the tool is the one being cut.
class RotaryProgramDrawer : public GCodeProgramDrawer
{
    Q_OBJECT
public:
    explicit RotaryProgramDrawer(ProgramWithData *program);

    // The unit vector of the settings' A rotation (X without settings).
    static Vector3D axisA();
    // Also turns the drawing to the segment's A.
    Vector6D toolPosition(int segment) override;

protected:
    void onInitDone() override;

private:
    void turn();
};
