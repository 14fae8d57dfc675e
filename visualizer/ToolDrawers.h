#pragma once

#include "visualizer/ToolDrawer.h"

// The tool kinds that the controller's tool mode ($32) chooses. Each builds
// its body from the wire-frame primitives in the tool's own coordinates,
// tool point at the origin, tool axis along +Z, and reads its colours and
// sizes from the settings.

// A milling cutter: a cylinder of the cutter's diameter and length, with a
// pointed tip of the cutter's angle for a V-bit (mill type 1). It spins
// while the spindle turns.
class ToolMillDrawer : public ToolDrawer
{
    Q_OBJECT
public:
    explicit ToolMillDrawer(MainSettings *settings);

    double diameter() const { return m_diameter; }
    // Also the radius of the spokes: half of it.
    void setDiameter(double diameter);
    double length() const { return m_length; }
    double tipAngle() const { return m_angle; }
    int millType() const { return m_millType; }
    // The height of the pointed tip; 0 for a flat cutter or an angle
    // outside 0 .. 180 degrees.
    double tipHeight() const;

protected:
    void buildBody(Vertexes &body) override;
    void readSettings() override;

private:
    double m_diameter = 0.0;
    double m_length = 0.0;
    double m_angle = 0.0;
    int m_millType = 1;
};

// A laser head with its nozzle and focus cone, and the beam: a dash-dot line
// from the tool point down to the work plane, shown only while the laser is
// on and the head is above the plane.
class ToolLaserDrawer : public ToolDrawer
{
    Q_OBJECT
public:
    explicit ToolLaserDrawer(MainSettings *settings);
    ~ToolLaserDrawer() override;

    ShaderDrawable *beam() const { return m_beam; }
    float beamHeight() const { return m_beamHeight; }
    QColor beamColor() const { return m_beamColor; }

protected:
    void buildBody(Vertexes &body) override;
    void readSettings() override;
    void onActiveChanged(bool active) override;
    void onPositionChanged(const Vector6D &position) override;

private:
    QColor m_beamColor;
    float m_beamHeight = 0.0f;
    ShaderDrawable *m_beam;
};

// A plasma torch of three stacked cylinders, in the off colour while the
// torch is off and in the on colour while it fires.
class ToolPlasmaDrawer : public ToolDrawer
{
    Q_OBJECT
public:
    explicit ToolPlasmaDrawer(MainSettings *settings);

    QColor offColor() const { return m_offColor; }
    QColor onColor() const { return m_onColor; }

protected:
    void buildBody(Vertexes &body) override;
    void readSettings() override;
    void onActiveChanged(bool active) override;

private:
    QColor m_offColor;
    QColor m_onColor;
    bool m_chosen = false;
    bool m_chosenOn = false;
};

// A tangential blade in its holder, turned about Z by the A position (in
// degrees, as given).
class ToolBladeDrawer : public ToolDrawer
{
    Q_OBJECT
public:
    explicit ToolBladeDrawer(MainSettings *settings);

protected:
    void buildBody(Vertexes &body) override;
    void readSettings() override;
    void onPositionChanged(const Vector6D &position) override;
};

// No tool: only the spokes at the tool's X and Y.
class ToolEmptyDrawer : public ToolDrawer
{
    Q_OBJECT
public:
    ToolEmptyDrawer() : ToolDrawer(nullptr) {}
};
