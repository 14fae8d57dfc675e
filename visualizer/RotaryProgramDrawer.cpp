/*
 * Keeps the drawing's rotation equal to the A coordinate, taken from the live work position or
 * from the segment being shown. Both routes go through rotate(), which replaces the previous angle
 * instead of adding to it.
 */
#include "visualizer/RotaryProgramDrawer.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "controller/WorkPosition.h"
#include "settings/MainSettings.h"
#include "visualizer/ShaderDrawable.h"

RotaryProgramDrawer::RotaryProgramDrawer(ProgramWithData *program)
    : GCodeProgramDrawer(program)
{
}

Vector3D RotaryProgramDrawer::axisA()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    const QVector3D v = settings ? settings->rotaryAxisADirection() : QVector3D(1.0f, 0.0f, 0.0f);
    return Vector3D(v.x(), v.y(), v.z());
}

void RotaryProgramDrawer::onInitDone()
{
    GCodeProgramDrawer::onInitDone();
    if (controller::WorkPosition *position = MainProvider::instance() ? appWorkPosition() : nullptr)
        connect(position, &controller::WorkPosition::changed, this, &RotaryProgramDrawer::turn);
}

void RotaryProgramDrawer::turn()
{
    controller::CncStatus *status = appCncStatus();
    controller::WorkPosition *position = appWorkPosition();
    if (!position || (status && status->isCheck()))
        return;
    rotate(position->position()[3], axisA());
}

Vector6D RotaryProgramDrawer::toolPosition(int segment)
{
    Vector6D position = GCodeProgramDrawer::toolPosition(segment);
    const float angle = position[3];
    const Vector3D axis = axisA();
    rotate(angle, axis);
    // The point gets the same turn as the drawing, so the tool stays on the path: with A at 180
    // about X, (5, 2, 0) becomes (5, -2, 0). The other coordinates, A included, are returned
    // unchanged.
    const Vector3D turned = axisAngleMatrix(angle, axis).map(Vector3D(position[0], position[1], position[2]));
    for (int k = 0; k < 3; ++k)
        position[k] = turned[k];
    return position;
}
