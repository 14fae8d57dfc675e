/*
 * Builds the drawables of one program from its visualizer data and keeps them in step with the
 * settings and the run. The constructor makes the bounds and, if the data is shown, the toolpath;
 * onInitDone() then applies the settings and follows their changes. Once an executor is set, its
 * answers lead to publishToolPosition(), which emits a position only in check mode. Both drawables
 * are held by QPointer, so code after construction must expect either to be null.
 */
#include "visualizer/GCodeProgramDrawer.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "execution/ProgramWithData.h"
#include "program/GCodeGeometry.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "visualizer/ProgramBoundsDrawer.h"
#include "visualizer/ProgramToolpathDrawer.h"

namespace {
MainSettings *settingsNow()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}
} // namespace

GCodeProgramDrawer::GCodeProgramDrawer(ProgramWithData *program)
    : ProgramDrawer(program)
{
    VisualizerProgramData *data = visualizerData();
    const GeometryInfo info = data ? data->geometry()->info() : GeometryInfo();
    m_bounds = new ProgramBoundsDrawer(info, this);
    addDrawable(m_bounds);
    // Without this drawable m_toolpath stays null, and toolpathDrawer() returns null.
    if (data && data->isShown()) {
        m_toolpath = new ProgramToolpathDrawer(program);
        addDrawable(m_toolpath);
    }
}

GCodeProgramDrawer::~GCodeProgramDrawer()
{
    // A QPointer is null once its object is gone, so a drawable destroyed earlier is not deleted
    // twice.
    delete m_toolpath.data();
    delete m_bounds.data();
}

ProgramBoundsDrawer *GCodeProgramDrawer::boundsDrawer() const
{
    return m_bounds.data();
}

ProgramToolpathDrawer *GCodeProgramDrawer::toolpathDrawer() const
{
    return m_toolpath.data();
}

void GCodeProgramDrawer::onInitDone()
{
    ProgramDrawer::onInitDone();
    if (m_toolpath)
        handDownTo(m_toolpath);
    MainSettings *settings = settingsNow();
    if (!settings)
        return;
    const auto applyShown = [this, settings]() {
        if (m_bounds)
            m_bounds->setVisible(settings->showWorkpieceBounds.value());
    };
    connect(settings->showWorkpieceBounds.events(), &AttrEvents::changed, this, applyShown);
    // The signal reports later changes only, so the current value is applied once by hand.
    applyShown();
    connect(settings->Colors.events(), &AttrEvents::changed, this, &GCodeProgramDrawer::applyBoundsColor);
    applyBoundsColor();
}

void GCodeProgramDrawer::applyBoundsColor()
{
    MainSettings *settings = settingsNow();
    if (!settings || !m_bounds)
        return;
    QColor color;
    color.setNamedColor(settings->color(QStringLiteral("WorkpieceBounds")));
    m_bounds->setColor(color);
}

void GCodeProgramDrawer::setExecutable(ProgramExecutor *executor)
{
    ProgramDrawer::setExecutable(executor);
    followAnswers(executor, [this]() { publishToolPosition(); });
}

void GCodeProgramDrawer::publishToolPosition()
{
    controller::CncStatus *status = MainProvider::instance() ? appCncStatus() : nullptr;
    if (!status || !status->isCheck())
        return;
    // A negative segment means there is no position to report, so nothing is emitted.
    const int segment = runStartSegment();
    if (segment >= 0)
        emit toolPosChanged(toolPosition(segment));
}

Vector6D GCodeProgramDrawer::toolPosition(int segment)
{
    const GCodeGeometry *g = geometry();
    // With 10 lines, segment 9 is the last valid one; 10 gives a default Vector6D.
    if (!g || segment < 0 || segment >= g->lines().count())
        return Vector6D();
    const LineSegment *s = g->lines().at(segment);
    const Vector3D end = s->end();
    const Vector3D abc = s->endABC();
    return Vector6D(end[0], end[1], end[2], abc[0], abc[1], abc[2]);
}
