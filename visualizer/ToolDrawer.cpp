/*
 * Keeps the tool's body and spokes at the tool position and turns them by a timer. Changed
 * positions, bounds, offsets and active states are stored first and then passed to virtual hooks,
 * where a kind adds its own reaction. The timer is started by startSpin() when the tool is both
 * active and spinning; spinTick() then turns elapsed time and spindle speed into a step for
 * setAngle(). The vertex generators read the colour and size fields when they run, so
 * applySettings() reads the settings before it calls update().
 */
#include "visualizer/ToolDrawer.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "machine/IExecutiveNodeManager.h"
#include "settings/MainSettings.h"
#include "visualizer/ShaderDrawable.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {
qint64 steadyMilliseconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

// The settings are not read here, because a virtual call from this constructor would not reach a
// kind's readSettings().
ToolDrawer::ToolDrawer(MainSettings *settings)
    : CompositeDrawable(nullptr)
    , m_settings(settings)
    , m_body(new ShaderDrawable())
    , m_spokesDrawable(new ShaderDrawable())
    , m_rotating({m_body, m_spokesDrawable})
    , m_clock(&steadyMilliseconds)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &ToolDrawer::spinTick);
    m_body->setGenerator([this](Vertexes &v) {
        // Emptied first, so a kind's buildBody() only has to append.
        v.lines.clear();
        v.points.clear();
        v.triangles.clear();
        buildBody(v);
    });
    m_spokesDrawable->setGenerator([this](Vertexes &v) {
        v.lines.clear();
        const Vector3D color = colorVector();
        // One line per spoke, from rim to centre: 4 spokes of radius 3 end at (3,0), (0,3), (-3,0)
        // and (0,-3).
        for (int k = 0; k < m_spokes; ++k) {
            const double theta = 2.0 * M_PI * k / m_spokes;
            v.lines << VertexData(Vector3D(m_spokeRadius * std::cos(theta), m_spokeRadius * std::sin(theta), 0.0), color)
                    << VertexData(Vector3D(), color);
        }
    });
    addDrawable(m_body);
    addDrawable(m_spokesDrawable);
}

ToolDrawer::~ToolDrawer()
{
    delete m_body;
    delete m_spokesDrawable;
    m_timer.stop();
}

Vector3D ToolDrawer::colorVector() const
{
    return ::colorVector(m_color);
}

QColor ToolDrawer::settingsColor(const char *name) const
{
    QColor color;
    if (m_settings)
        color.setNamedColor(m_settings->color(QLatin1String(name)));
    return color;
}

void ToolDrawer::setPosition(const Vector6D &position)
{
    if (position == m_position)
        return;
    m_position = position;
    // With the default factors, position (10, 20, 5) puts the body there and the spokes at (10,
    // 20, 0). A factor changed later takes effect at the next change of position.
    m_body->setPosition(Vector3D(position[0] * m_bodyFactor[0], position[1] * m_bodyFactor[1],
                                 position[2] * m_bodyFactor[2]));
    m_spokesDrawable->setPosition(Vector3D(position[0] * m_spokesFactor[0], position[1] * m_spokesFactor[1],
                                           position[2] * m_spokesFactor[2]));
    onPositionChanged(m_position);
}

void ToolDrawer::setActiveProgramDrawable(QObject *drawable)
{
    // The QPointer turns null when its object is destroyed; passing null after that counts as no
    // change and runs no hook.
    if (m_activeProgramDrawable ? m_activeProgramDrawable.data() == drawable : drawable == nullptr)
        return;
    m_activeProgramDrawable = drawable;
    onActiveProgramDrawableChanged(drawable);
}

void ToolDrawer::setMachineBounds(const Vector3D &bounds)
{
    if (bounds == m_machineBounds)
        return;
    m_machineBounds = bounds;
    onMachineBoundsChanged();
}

void ToolDrawer::setWorkOffset(const Vector6D &offset)
{
    if (offset == m_workOffset)
        return;
    m_workOffset = offset;
    onWorkOffsetChanged();
}

void ToolDrawer::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    onActiveChanged(active);
}

void ToolDrawer::setSpinning(bool spinning)
{
    if (spinning != m_spinning)
        m_spinning = spinning;
    if (m_spinning && m_active)
        startSpin();
    else if (m_timer.isActive())
        m_timer.stop();
}

void ToolDrawer::setAngle(double angle, bool absolute)
{
    const double next = absolute ? angle : m_angle + angle;
    // A program that never names the axis leaves its angle unknown: the
    // tool keeps the angle it has rather than vanish in a matrix of NaN.
    if (!std::isfinite(next) || isEqual(next, m_angle))
        return;
    m_angle = next;
    // The drawables get the whole angle, not the step. One added through setRotating() receives it
    // only at the next change.
    for (ShaderDrawable *drawable : qAsConst(m_rotating))
        drawable->setLocalRotation(m_angle, Vector3D(0.0f, 0.0f, 1.0f));
}

void ToolDrawer::applySettings()
{
    readSettings();
    update();
}

void ToolDrawer::setLineWidth(double width)
{
    for (ADrawable *child : drawables()) {
        if (auto *shader = qobject_cast<ShaderDrawable *>(child))
            shader->setLineWidth(width);
    }
}

void ToolDrawer::setInterval(int ms)
{
    m_interval = ms;
    m_timer.setInterval(ms);
}

// An override that does not call this version leaves the timer as it was.
void ToolDrawer::onActiveChanged(bool active)
{
    if (!m_spinning)
        return;
    if (active)
        startSpin();
    else if (m_timer.isActive())
        m_timer.stop();
}

void ToolDrawer::startSpin()
{
    // A new zero keeps the time spent stopped out of the first step.
    m_clockStart = m_clock();
    m_clockStarted = true;
    m_lastTick = 0;
    if (!m_timer.isActive())
        m_timer.start(m_interval);
}

void ToolDrawer::spinTick()
{
    if (!m_spinning || !m_active)
        return;
    // Reached when a tick is called directly before any startSpin(): it only sets the zero, as
    // there is no duration yet.
    if (!m_clockStarted) {
        m_clockStart = m_clock();
        m_clockStarted = true;
        m_lastTick = 0;
        return;
    }
    const qint64 now = m_clock() - m_clockStart;
    const double dt = double(now - m_lastTick) / 1000.0;
    m_lastTick = now;
    if (dt <= 0.0)
        return;
    // Without a provider the speed is 0, so the tick ends below without turning.
    executivenode::IExecutiveNode *node = MainProvider::instance() ? activeExecutiveNode() : nullptr;
    const double rpmLimit = node ? node->maxSpindleRpm() : defaultRpmLimit;
    controller::CncStatus *status = MainProvider::instance() ? appCncStatus() : nullptr;
    const double speed = status ? status->spindleSpeed() : 0.0;
    // 6 degrees a second per rpm; a positive speed turns clockwise seen from +Z.
    double delta = -dt * std::min(speed, rpmLimit) * 6.0;
    // At 16 ms, 60 rpm gives -5.76 degrees; 1000 rpm gives -96, cut to -10 with its sign kept.
    if (std::fabs(delta) > maxSpinStep)
        delta = std::copysign(maxSpinStep, delta);
    else if (std::fabs(delta) <= 1e-6)
        return;
    setAngle(delta, false);
}
