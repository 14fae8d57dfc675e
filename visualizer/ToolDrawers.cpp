/*
 * Builds the wire-frame bodies of the mill, laser, plasma and blade tools. Each constructor calls
 * its own readSettings, since a virtual call from the base constructor would not reach the
 * override; it copies settings into members, which buildBody turns into coloured lines. The other
 * overrides follow the machine: the active state switches the laser beam and the torch colour, and
 * the position moves the beam and turns the blade.
 */
#include "visualizer/ToolDrawers.h"

#include "settings/MainSettings.h"
#include "visualizer/DrawPrimitive.h"
#include "visualizer/ShaderDrawable.h"

#include <cmath>

namespace {
constexpr int kCircleSegments = 20;

template<typename Primitive>
void add(QVector<VertexData> &lines, Primitive primitive, const QColor &color)
{
    primitive.setColor(color);
    lines += primitive.vertexes();
}

void addLine(QVector<VertexData> &lines, const Vector3D &a, const Vector3D &b, const Vector3D &color)
{
    lines << VertexData(a, color) << VertexData(b, color);
}
} // namespace

ToolMillDrawer::ToolMillDrawer(MainSettings *settings)
    : ToolDrawer(settings)
{
    setSpinning(true);
    readSettings();
}

void ToolMillDrawer::setDiameter(double diameter)
{
    m_diameter = diameter;
    setSpokeRadius(diameter / 2.0);
}

// Half the diameter over the tangent of half the tip angle: diameter 6 and 90 degrees give 3 /
// tan(45) = 3. The negated range test also turns away NaN, and its open ends keep the tangent from
// being 0.
double ToolMillDrawer::tipHeight() const
{
    if (m_millType != 1 || !(m_angle > 0.0 && m_angle < 180.0))
        return 0.0;
    return (m_diameter / 2.0) / std::tan(m_angle / 2.0 * M_PI / 180.0);
}

void ToolMillDrawer::readSettings()
{
    MainSettings *s = settings();
    if (!s)
        return;
    m_angle = s->toolMIllAngle.value();
    m_millType = s->millType.value();
    setColor(settingsColor("MillingCutterColor"));
    setSize(s->toolMillDiameter.value());
    setDiameter(s->toolMillDiameter.value());
    m_length = s->toolMillLength.value();
    setLineWidth(s->lineWidth.value());
}

void ToolMillDrawer::buildBody(Vertexes &body)
{
    const double r = m_diameter / 2.0;
    const double h = tipHeight();
    const Vector3D v = colorVector();
    // The pointed tip: edges from the cylinder's lower rim to the tool point, lying flat at Z 0
    // when tipHeight gives 0.
    if (m_millType == 1) {
        for (int k = 0; k < spokes(); ++k) {
            const double theta = 2.0 * M_PI * k / spokes();
            addLine(body.lines, Vector3D(r * std::cos(theta), r * std::sin(theta), h), Vector3D(), v);
        }
    }
    // The tip is taken out of the length, so the tool stays m_length high: length 20 with a tip of
    // 3 leaves a cylinder of 17 from Z 3 up.
    add(body.lines, Cylinder(Vector3D(0.0f, 0.0f, float(h)), r, m_length - h, spokes(), kCircleSegments), color());
}

ToolLaserDrawer::ToolLaserDrawer(MainSettings *settings)
    : ToolDrawer(settings)
    , m_beam(new ShaderDrawable())
{
    m_beam->setVisible(false);
    // Drawn from the beam's own origin, the tool point: at Z 12.5 the line runs from -12.5 to 0
    // and so reaches down to Z 0. A height of zero or less leaves the lines empty.
    m_beam->setGenerator([this](Vertexes &v) {
        v.lines.clear();
        if (m_beamHeight > 0.0f) {
            // The global function needs the :: because the drawer's own colorVector() hides it
            // here.
            const Vector3D color = ::colorVector(m_beamColor);
            v.lines << VertexData(Vector3D(0.0f, 0.0f, -m_beamHeight), color, Vector3D(), DATA_TYPE_DASH_DOT)
                    << VertexData(Vector3D(), color, Vector3D(), DATA_TYPE_DASH_DOT);
        }
    });
    addDrawable(m_beam);
    readSettings();
}

ToolLaserDrawer::~ToolLaserDrawer()
{
    delete m_beam;
}

void ToolLaserDrawer::readSettings()
{
    MainSettings *s = settings();
    if (!s)
        return;
    setColor(settingsColor("LaserColor"));
    setSize(s->toolLaserSize.value());
    m_beamColor = settingsColor("LaserBeamColor");
    setLineWidth(s->lineWidth.value());
}

void ToolLaserDrawer::buildBody(Vertexes &body)
{
    const float f = float(size());
    const QColor c = color();
    add(body.lines, Parallelepiped(Vector3D(0.0f, 0.0f, 1.4f * f), 1.5f * f, 1.2f * f, 0.4f * f, 0.85), c);
    add(body.lines, Circle(Vector3D(0.0f, 0.0f, f), f / 2.0f, spokes()), c);
    add(body.lines, Circle(Vector3D(), 0.5, spokes()), c);
    const Vector3D v = colorVector();
    // Both loops use the same angles and the same ring of radius f / 4 at Z 0, so the edges from
    // the upper circle meet those that close at Z -0.5.
    for (int k = 0; k < spokes(); ++k) {
        const double theta = 2.0 * M_PI * k / spokes() + M_PI;
        const Vector3D focus(f / 4.0f * std::cos(theta), f / 4.0f * std::sin(theta), 0.0f);
        addLine(body.lines, Vector3D(0.0f, 0.0f, -0.5f), focus, v);
    }
    for (int k = 0; k < spokes(); ++k) {
        const double theta = 2.0 * M_PI * k / spokes() + M_PI;
        const Vector3D focus(f / 4.0f * std::cos(theta), f / 4.0f * std::sin(theta), 0.0f);
        addLine(body.lines, Vector3D(f / 2.0f * std::cos(theta), f / 2.0f * std::sin(theta), f), focus, v);
    }
}

void ToolLaserDrawer::onActiveChanged(bool active)
{
    ToolDrawer::onActiveChanged(active);
    m_beam->setVisible(active);
    // The height may have changed while the laser was off, when onPositionChanged stores it
    // without an update.
    m_beam->update();
}

void ToolLaserDrawer::onPositionChanged(const Vector6D &position)
{
    m_beam->setPosition(Vector3D(position[0], position[1], position[2]));
    // Moves in X and Y only shift the beam; its line depends on Z alone, so it is rebuilt just
    // when Z differs.
    if (!isEqual(double(position[2]), double(m_beamHeight))) {
        m_beamHeight = position[2];
        if (isActive())
            m_beam->update();
    }
}

ToolPlasmaDrawer::ToolPlasmaDrawer(MainSettings *settings)
    : ToolDrawer(settings)
{
    readSettings();
}

void ToolPlasmaDrawer::readSettings()
{
    MainSettings *s = settings();
    if (!s)
        return;
    m_offColor = settingsColor("PlasmaTorchOffColor");
    m_onColor = settingsColor("PlasmaTorchOnColor");
    setSize(s->toolPlasmaSize.value());
    setLineWidth(s->lineWidth.value());
    if (!m_chosen) {
        m_chosen = true;
        m_chosenOn = false;
    }
    // m_chosenOn outlives a settings reload, so a torch that is firing takes the new on colour
    // instead of falling back to the off colour.
    setColor(m_chosenOn ? m_onColor : m_offColor);
}

void ToolPlasmaDrawer::onActiveChanged(bool active)
{
    ToolDrawer::onActiveChanged(active);
    m_chosen = true;
    m_chosenOn = active;
    setColor(active ? m_onColor : m_offColor);
    update();
}

void ToolPlasmaDrawer::buildBody(Vertexes &body)
{
    const double f = size();
    // Cut to a whole number; the three cylinders are c, 2c and 7c high and stack to 10c: size 28
    // gives c = 5, with upper ends at 5, 15 and 50.
    const double c = int(f / 5.0);
    const QColor colour = color();
    add(body.lines, Cylinder(Vector3D(), f / 20.0, c, spokes(), kCircleSegments), colour);
    add(body.lines, Cylinder(Vector3D(0.0f, 0.0f, float(c)), f / 16.0, 2.0 * c, spokes(), kCircleSegments), colour);
    add(body.lines, Cylinder(Vector3D(0.0f, 0.0f, float(3.0 * c)), f / 10.0, 7.0 * c, spokes(), kCircleSegments),
        colour);
}

ToolBladeDrawer::ToolBladeDrawer(MainSettings *settings)
    : ToolDrawer(settings)
{
    readSettings();
}

void ToolBladeDrawer::readSettings()
{
    MainSettings *s = settings();
    if (!s)
        return;
    setColor(settingsColor("TanBladeColor"));
    setSize(s->toolTangBladeSize.value());
    setLineWidth(s->lineWidth.value());
}

void ToolBladeDrawer::buildBody(Vertexes &body)
{
    const double f = size();
    const QColor c = color();
    add(body.lines, Cylinder(Vector3D(0.0f, 0.0f, float(f)), f / 2.0, f, spokes(), kCircleSegments), c);
    add(body.lines, Triangle(Vector3D(), f, f / 2.0), c);
}

void ToolBladeDrawer::onPositionChanged(const Vector6D &position)
{
    setAngle(position[3], true);
}
