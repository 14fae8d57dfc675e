/*
 * Draws a lathe cutter of fixed size together with a chuck and a tailstock, which are drawables
 * with generators of their own. Bounds, offset and position events place these two on the Z axis.
 * The chuck's angle has one source at a time: the settings and the program's started and done
 * signals decide between the timed spin and an angle from outside, which turnChuck applies when a
 * new position arrives.
 */
#include "visualizer/ToolLatheDrawer.h"

#include "controller/Axes.h"
#include "controller/ControllerAccessors.h"
#include "execution/ProgramWithData.h"
#include "program/GCodeGeometry.h"
#include "settings/MainSettings.h"
#include "visualizer/DrawPrimitive.h"
#include "visualizer/LatheProgramDrawer.h"
#include "visualizer/ShaderDrawable.h"

namespace {
constexpr int kSideLines = 6;
constexpr int kSegments = 20;

template<typename Primitive>
void add(QVector<VertexData> &lines, Primitive primitive, const QColor &color)
{
    primitive.setColor(color);
    lines += primitive.vertexes();
}

// The axis of the name among the controller's axes; null without one.
const controller::Axis *namedAxis(const QString &name)
{
    controller::Axes *axes = MainProvider::instance() ? appAxes() : nullptr;
    return axes && !name.isEmpty() ? axes->axis(name) : nullptr;
}
} // namespace

ToolLatheDrawer::ToolLatheDrawer(MainSettings *settings)
    : ToolDrawer(settings)
    , m_chuck(new ShaderDrawable(this))
    , m_tailstock(new ShaderDrawable(this))
{
    setSpinning(true);
    setBodyFactor(Vector3D(1.0f, 0.0f, 1.0f));
    setSpokesFactor(Vector3D(0.0f, 0.0f, 1.0f));
    m_chuck->setGenerator([this](Vertexes &v) {
        v.lines.clear();
        v.points.clear();
        v.triangles.clear();
        Cylinder drum(Vector3D(), 20.0, 20.0, kSideLines, kSegments);
        // The drum then spans Z -20 to 0, so its front face is at the place that placeChuck sets.
        drum.translate(Vector3D(0.0f, 0.0f, -20.0f));
        add(v.lines, drum, settingsColor("MillingCutterColor"));
    });
    // Stacked up from the origin: tip to Z 4, body to 14, quill to 54, so the position set by
    // placeTailstock is that of the tip's free end.
    m_tailstock->setGenerator([this](Vertexes &v) {
        v.lines.clear();
        v.points.clear();
        v.triangles.clear();
        const QColor c = settingsColor("MillingCutterColor");
        add(v.lines, Cylinder(Vector3D(), 1.5, 4.0, kSideLines, kSegments), c);
        Cylinder body(Vector3D(), 6.0, 10.0, kSideLines, kSegments);
        body.translate(Vector3D(0.0f, 0.0f, 4.0f));
        add(v.lines, body, c);
        Cylinder quill(Vector3D(), 4.0, 40.0, kSideLines, kSegments);
        quill.translate(Vector3D(0.0f, 0.0f, 14.0f));
        add(v.lines, quill, c);
    });
    setRotating({m_chuck});
    addDrawable(m_chuck);
    addDrawable(m_tailstock);
    readSettings();
}

LatheGeometry *ToolLatheDrawer::heldGeometry() const
{
    return m_geometry.data();
}

void ToolLatheDrawer::buildBody(Vertexes &body)
{
    const QColor c = settingsColor("MillingCutterColor");
    Parallelepiped holder(Vector3D(), 15.0, 5.0, 4.0, 1.0);
    holder.translate(Vector3D(12.5f, 0.0f, 4.0f));
    add(body.lines, holder, c);
    Triangle insert(Vector3D(), Vector3D(5.0f, 0.0f, 0.0f), Vector3D(5.0f, 0.0f, 4.0f));
    insert.translate(Vector3D(0.0f, 2.5f, 0.0f));
    add(body.lines, insert, c);
    // Translations add up: from Y 2.5, moving by -5 puts the second triangle at -2.5, and the line
    // below joins the two at the tool point.
    insert.translate(Vector3D(0.0f, -5.0f, 0.0f));
    add(body.lines, insert, c);
    add(body.lines, Line(Vector3D(0.0f, 2.5f, 0.0f), Vector3D(0.0f, -2.5f, 0.0f)), c);
}

void ToolLatheDrawer::readSettings()
{
    MainSettings *s = settings();
    if (!s)
        return;
    m_tailstockAxis = s->latheTailstockAxis.value();
    // The rotary axis counts only with a step motor spindle; otherwise the empty name stands for a
    // free spindle wherever m_rotaryAxis is tested.
    m_rotaryAxis = s->latheSpindleType.value() == machine::StepMotor ? s->latheRotaryAxis.value() : QString();
    setLineWidth(s->lineWidth.value());
    setColor(settingsColor("MillingCutterColor"));
    placeTailstock();
    if (m_rotaryAxis.isEmpty())
        decideSpinFromProgram();
    else
        setSpinning(false);
}

void ToolLatheDrawer::onPositionChanged(const Vector6D &position)
{
    Q_UNUSED(position)
    placeTailstock();
    turnChuck();
}

void ToolLatheDrawer::onMachineBoundsChanged()
{
    placeChuck();
    placeTailstock();
}

void ToolLatheDrawer::onWorkOffsetChanged()
{
    placeChuck();
    placeTailstock();
}

void ToolLatheDrawer::onActiveProgramDrawableChanged(QObject *drawable)
{
    // The old program is reached through m_programDrawer, so its signals must be disconnected
    // before the pointer is replaced.
    if (m_programDrawer) {
        disconnect(m_programDrawer.data(), nullptr, this, nullptr);
        if (ProgramWithData *p = m_programDrawer->program())
            disconnect(p->executableSignals(), nullptr, this, nullptr);
    }
    m_programDrawer = qobject_cast<LatheProgramDrawer *>(drawable);
    ProgramWithData *p = m_programDrawer ? m_programDrawer->program() : nullptr;
    if (!p)
        return;
    connect(p->executableSignals(), &ExecutableSignals::started, this, &ToolLatheDrawer::onRunStateChanged);
    connect(p->executableSignals(), &ExecutableSignals::done, this, &ToolLatheDrawer::onRunStateChanged);
    // The program may be running already, in which case no started signal is to come.
    onRunStateChanged();
}

void ToolLatheDrawer::onRunStateChanged()
{
    if (m_rotaryAxis.isEmpty())
        decideSpinFromProgram();
    else
        setSpinning(false);
}

void ToolLatheDrawer::decideSpinFromProgram()
{
    // Cleared first, so that a finished program lets go of its geometry. A running program that
    // gives no geometry leaves the timed spin on.
    m_geometry = nullptr;
    ProgramWithData *p = m_programDrawer ? m_programDrawer->program() : nullptr;
    if (p && p->isRunning())
        m_geometry = m_programDrawer->latheGeometry();
    setSpinning(!m_geometry);
}

void ToolLatheDrawer::turnChuck()
{
    // The timed spin owns the angle while it is on.
    if (isSpinning())
        return;
    if (m_geometry) {
        setAngle(m_geometry->currentAngle(), true);
    } else if (const controller::Axis *axis = namedAxis(m_rotaryAxis)) {
        setAngle(position()[axis->id()], true);
    }
}

// Machine Z less the work offset gives work Z. With bounds -300 and offset -120 the chuck is at
// -180 and the tailstock, without an axis of its own, at 120; with bounds 300 and offset 50 they
// are at -50 and 250.
void ToolLatheDrawer::placeChuck()
{
    const float bz = machineBounds()[2];
    const float oz = workOffset()[2];
    m_chuck->setPosition(Vector3D(0.0f, 0.0f, bz < 0.0f ? bz - oz : -oz));
}

void ToolLatheDrawer::placeTailstock()
{
    float z = 0.0f;
    if (!m_tailstockAxis.isEmpty()) {
        const controller::Axis *axis = namedAxis(m_tailstockAxis);
        // An axis that is not found leaves the tailstock where it was.
        if (!axis)
            return;
        z = position()[axis->id()];
    } else {
        const float bz = machineBounds()[2];
        const float oz = workOffset()[2];
        z = bz < 0.0f ? -oz : bz - oz;
    }
    m_tailstock->setPosition(Vector3D(0.0f, 0.0f, z));
}
