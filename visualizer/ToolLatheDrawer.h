#pragma once

#include "visualizer/ToolDrawer.h"

#include <QPointer>
#include <QString>

class LatheGeometry;
class LatheProgramDrawer;

// A lathe cutter moving in the XZ plane, with the chuck and the tailstock on
// the spindle axis (Z). The chuck stands at the machine Z end that is
// farther from zero when the travel is negative (machine Z 0 otherwise),
// the tailstock at the other end or on its own axis when one is set.
//
// The chuck turns: by the timed spin while the spindle runs free; by the
// running lathe program's current angle while a lathe program runs; by the
// spindle axis's position when the spindle is a rotary axis.
class ToolLatheDrawer : public ToolDrawer
{
    Q_OBJECT
public:
    explicit ToolLatheDrawer(MainSettings *settings);

    ShaderDrawable *chuck() const { return m_chuck; }
    ShaderDrawable *tailstock() const { return m_tailstock; }
    LatheGeometry *heldGeometry() const;
    QString rotaryAxis() const { return m_rotaryAxis; }
    QString tailstockAxis() const { return m_tailstockAxis; }

protected:
    void buildBody(Vertexes &body) override;
    void readSettings() override;
    void onPositionChanged(const Vector6D &position) override;
    void onMachineBoundsChanged() override;
    void onWorkOffsetChanged() override;
    void onActiveProgramDrawableChanged(QObject *drawable) override;

private:
    void onRunStateChanged();
    void decideSpinFromProgram();
    void turnChuck();
    void placeChuck();
    void placeTailstock();

    QPointer<LatheProgramDrawer> m_programDrawer;
    QPointer<LatheGeometry> m_geometry;
    ShaderDrawable *m_chuck;
    ShaderDrawable *m_tailstock;
    QString m_rotaryAxis;
    QString m_tailstockAxis;
};
