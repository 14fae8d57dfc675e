#pragma once

#include "core/Vector.h"
#include "visualizer/CompositeDrawable.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

class MainSettings;
class ShaderDrawable;
struct Vertexes;

// The machine's working head at the tool position: the tool's wire-frame
// body (at the tool point, tool axis along +Z) and spokes on the work plane
// under it. The kinds (cutter, laser, torch, blade, lathe cutter) define the
// body and read their colours and sizes; the base places the drawables and
// spins the rotating ones while a spindle turns: at the controller's
// spindle speed, limited by the active executive node's maximum (24000 rpm
// without one), at most 10 degrees a tick. Moving and spinning only change
// the drawables' matrices; the vertices are rebuilt only when a kind's look
// changes.
class ToolDrawer : public CompositeDrawable
{
    Q_OBJECT
public:
    static constexpr double defaultSize = 10.0;
    static constexpr int defaultSpokes = 4;
    static constexpr double defaultSpokeRadius = 3.0;
    static constexpr int defaultSpinInterval = 16;
    static constexpr double maxSpinStep = 10.0;
    static constexpr int defaultRpmLimit = 24000;

    // Null settings: a kind that reads none.
    explicit ToolDrawer(MainSettings *settings);
    ~ToolDrawer() override;

    // Each setter ignores a value equal to the stored one.
    void setPosition(const Vector6D &position);
    void setActiveProgramDrawable(QObject *drawable);
    void setMachineBounds(const Vector3D &bounds);
    void setWorkOffset(const Vector6D &offset);
    void setActive(bool active);
    void setSpinning(bool spinning);
    // Degrees about the tool axis, absolute or added to the current angle.
    void setAngle(double angle, bool absolute);
    // Colours and sizes again, and new vertices.
    void applySettings();
    void setLineWidth(double width);

    const Vector6D &position() const { return m_position; }
    QObject *activeProgramDrawable() const { return m_activeProgramDrawable.data(); }
    const Vector3D &machineBounds() const { return m_machineBounds; }
    const Vector6D &workOffset() const { return m_workOffset; }
    bool isActive() const { return m_active; }
    bool isSpinning() const { return m_spinning; }
    bool isSpinTimerRunning() const { return m_timer.isActive(); }
    double angle() const { return m_angle; }
    double size() const { return m_size; }
    int spokes() const { return m_spokes; }
    double spokeRadius() const { return m_spokeRadius; }
    QColor color() const { return m_color; }
    Vector3D colorVector() const;
    MainSettings *settings() const { return m_settings; }
    ShaderDrawable *body() const { return m_body; }
    ShaderDrawable *spokesDrawable() const { return m_spokesDrawable; }
    const QList<ShaderDrawable *> &rotating() const { return m_rotating; }
    int interval() const { return m_interval; }
    void setInterval(int ms);
    const Vector3D &bodyFactor() const { return m_bodyFactor; }
    const Vector3D &spokesFactor() const { return m_spokesFactor; }

    // One tick of the spin, as the timer runs it.
    void spinTick();
    // The clock the spin measures its ticks by, in milliseconds; a steady
    // clock unless replaced.
    using Clock = std::function<qint64()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }

protected:
    virtual void buildBody(Vertexes &body) { Q_UNUSED(body) }
    virtual void readSettings() {}
    virtual void onActiveChanged(bool active);
    virtual void onPositionChanged(const Vector6D &position) { Q_UNUSED(position) }
    virtual void onActiveProgramDrawableChanged(QObject *drawable) { Q_UNUSED(drawable) }
    virtual void onMachineBoundsChanged() {}
    virtual void onWorkOffsetChanged() {}

    void setColor(const QColor &color) { m_color = color; }
    void setSize(double size) { m_size = size; }
    void setSpokeRadius(double radius) { m_spokeRadius = radius; }
    void setBodyFactor(const Vector3D &factor) { m_bodyFactor = factor; }
    void setSpokesFactor(const Vector3D &factor) { m_spokesFactor = factor; }
    void setRotating(const QList<ShaderDrawable *> &drawables) { m_rotating = drawables; }
    // The settings colour of the name (invalid for a name the settings lack).
    QColor settingsColor(const char *name) const;

private:
    void startSpin();

    double m_size = defaultSize;
    QColor m_color;
    int m_spokes = defaultSpokes;
    MainSettings *m_settings;
    double m_spokeRadius = defaultSpokeRadius;
    Vector6D m_position;
    QPointer<QObject> m_activeProgramDrawable;
    Vector3D m_machineBounds;
    Vector6D m_workOffset;
    bool m_active = false;
    ShaderDrawable *m_body;
    ShaderDrawable *m_spokesDrawable;
    QList<ShaderDrawable *> m_rotating;
    bool m_spinning = false;
    double m_angle = 0.0;
    QTimer m_timer;
    int m_interval = defaultSpinInterval;
    Vector3D m_bodyFactor{1.0f, 1.0f, 1.0f};
    Vector3D m_spokesFactor{1.0f, 1.0f, 0.0f};
    Clock m_clock;
    bool m_clockStarted = false;
    qint64 m_clockStart = 0;
    qint64 m_lastTick = 0;
};
