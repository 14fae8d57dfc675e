/*
 * Turns a lathe drawing about its axis, either to the geometry's current angle when the work
 * position changes or to a segment's end angle when a tool position is asked for.
 */
#include "visualizer/LatheProgramDrawer.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "controller/WorkPosition.h"
#include "program/GCodeGeometry.h"
#include "visualizer/ShaderDrawable.h"

namespace {
// Without a status the machine counts as followed; only a reported check state stops the turning.
bool followsMachine()
{
    controller::CncStatus *status = MainProvider::instance() ? appCncStatus() : nullptr;
    return !status || !status->isCheck();
}
} // namespace

LatheProgramDrawer::LatheProgramDrawer(ProgramWithData *program)
    : GCodeProgramDrawer(program)
{
}

LatheGeometry *LatheProgramDrawer::latheGeometry() const
{
    return qobject_cast<LatheGeometry *>(geometry());
}

void LatheProgramDrawer::onInitDone()
{
    GCodeProgramDrawer::onInitDone();
    // Connected after the toolpath's own follower, which sets the angle the
    // drawing then turns by.
    if (controller::WorkPosition *position = MainProvider::instance() ? appWorkPosition() : nullptr)
        connect(position, &controller::WorkPosition::changed, this, &LatheProgramDrawer::turn);
}

void LatheProgramDrawer::turn()
{
    if (!followsMachine())
        return;
    if (LatheGeometry *g = latheGeometry())
        rotate(g->currentAngle(), m_axis);
}

// The base position is turned by the same angle as the drawing, so that the tool stays on the
// drawn path: at 180 degrees (10, 0, 5) becomes (-10, 0, 5). The last three components are left
// alone. An index outside the geometry returns the base position and turns nothing.
Vector6D LatheProgramDrawer::toolPosition(int segment)
{
    Vector6D position = GCodeProgramDrawer::toolPosition(segment);
    LatheGeometry *g = latheGeometry();
    if (!g || segment < 0 || segment >= g->lines().count())
        return position;
    const float angle = g->angleRange(segment).second;
    rotate(angle, m_axis);
    const Vector3D turned = axisAngleMatrix(angle, m_axis).map(Vector3D(position[0], position[1], position[2]));
    for (int k = 0; k < 3; ++k)
        position[k] = turned[k];
    return position;
}
