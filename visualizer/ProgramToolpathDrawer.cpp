/*
 * Colours a program's toolpath as its run advances. Two paths move the drawn state on: work
 * position changes in a normal run, and command answers in check mode; each tests the mode and
 * leaves the other's case alone. Both mark segments from m_drawnUpTo on through markDrawn(), which
 * sets the flags in the shared geometry and tells the GcodeDrawer which range to repaint.
 * resetDrawn() puts flags and index in step again at each start or rewind, so it has to run before
 * a run's progress is marked. Settings and tool mode reach the GcodeDrawer as a ToolpathStyle.
 */
#include "visualizer/ProgramToolpathDrawer.h"

#include "execution/ReportUnits.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ProgramWithData.h"
#include "machine/ConfigReads.h"
#include "machine/IExecutiveNodeManager.h"
#include "program/GCodeGeometry.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/LastExecutedLine.h"
#include "visualizer/LinePointChecker.h"
#include "visualizer/SelectionDrawer.h"
#include "visualizer/VisDataInitializer.h"

#include <QDebug>

#include <algorithm>

namespace {

// Null when there is no MainProvider instance, so callers test the result before use.
MainSettings *settingsNow()
{
    return MainProvider::instance() ? appMainSettings() : nullptr;
}

controller::CncStatus *statusNow()
{
    return MainProvider::instance() ? appCncStatus() : nullptr;
}

bool isCheckMode()
{
    controller::CncStatus *status = statusNow();
    return status && status->isCheck();
}

// The tool mode of the controller's configuration; a configuration without
// setting 32 (no board yet) counts as milling, which draws plain vectors.
controller::Tool::ToolType currentToolMode()
{
    controller::config::Config *config = MainProvider::instance() ? appConfig() : nullptr;
    return config ? machine::toolMode(*config) : controller::Tool::Milling;
}

} // namespace

ProgramToolpathDrawer::ProgramToolpathDrawer(ProgramWithData *program)
    : ProgramDrawer(program)
    , m_gcodeDrawer(new GcodeDrawer())
    , m_selection(new SelectionDrawer(this))
    , m_lastExecuted(std::make_unique<LastExecutedLine>(program))
{
}

ProgramToolpathDrawer::~ProgramToolpathDrawer()
{
    if (GcodeDrawer *drawer = m_gcodeDrawer.data()) {
        // Without this, deleting the drawer would emit destroyed into the handler from
        // onInitDone(), which deletes this object a second time.
        disconnect(drawer, nullptr, this, nullptr);
        delete drawer;
    }
}

GcodeDrawer *ProgramToolpathDrawer::gcodeDrawer() const
{
    return m_gcodeDrawer.data();
}

int ProgramToolpathDrawer::segmentCount() const
{
    const GCodeGeometry *g = m_gcodeDrawer ? m_gcodeDrawer->geometry() : nullptr;
    // Flags exist only for a toolpath built while the view was on.
    return g ? std::min(g->lines().count(), g->segmentFlags().count()) : 0;
}

void ProgramToolpathDrawer::onInitDone()
{
    // For a program already running, the base call reaches the setExecutable() override below, so
    // that runs before m_gcodeDrawer has been given its geometry.
    ProgramDrawer::onInitDone();
    connect(m_gcodeDrawer.data(), &QObject::destroyed, this, [this]() {
        // Emptied first, so that the destructor finds no drawer left to delete.
        m_gcodeDrawer = nullptr;
        delete this;
    });
    m_gcodeDrawer->setGeometry(geometry());

    if (MainSettings *settings = settingsNow())
        connect(settings->events(), &AttrEvents::changed, this, &ProgramToolpathDrawer::applySettings);
    applySettings();

    if (ProgramWithData *p = program())
        connect(p->events(), &ProgramExecutionStateEvents::executionIndexesResetted, this,
                &ProgramToolpathDrawer::resetDrawn);
    if (controller::WorkPosition *position = MainProvider::instance() ? appWorkPosition() : nullptr)
        connect(position, &controller::WorkPosition::changed, this, &ProgramToolpathDrawer::onWorkPositionChanged);

    // applyToolMode() does not call update() itself; setAllDrawn() after it does, once style and
    // mode are both in place.
    applyToolMode();
    setAllDrawn(false);
    // Vertices built with the model, for the first frame to take when they
    // still match.
    VisualizerProgramData *visData = visualizerData();
    if (VisDataInitializer *initializer = VisDataInitializer::of(visData ? visData->programData() : nullptr))
        m_gcodeDrawer->setPrepared(initializer->takePrepared());
    m_selection->setVisible(false);
    addDrawable(m_gcodeDrawer.data());
    addDrawable(m_selection);
}

void ProgramToolpathDrawer::applySettingsTo(ToolpathStyle &style, bool latheProgram)
{
    MainSettings *settings = settingsNow();
    if (!settings)
        return;
    // Z moves get their own colour only when neither the program nor the machine is a lathe.
    style.colorZMoves = !latheProgram && settings->machineType.value() != machine::Lathe;
    style.showRapids = settings->showG0Path.value();
    style.simplify = settings->simplify.value();
    style.simplifyPrecision = settings->simplifyPrecision.value();
    style.setColors(toolpathColors(*settings));
    style.grayscaleSource = settings->grayscaleSCode.value() ? ToolpathStyle::BySpindleSpeed : ToolpathStyle::ByStartZ;
    // Without an active node the grey limits already in the style stay.
    if (executivenode::IExecutiveNode *node = MainProvider::instance() ? activeExecutiveNode() : nullptr) {
        style.greyMinimum = node->minLaserPower();
        style.greyMaximum = node->maxLaserPower();
    }
}

int ProgramToolpathDrawer::applyToolModeTo(ToolpathStyle &style)
{
    MainSettings *settings = settingsNow();
    if (currentToolMode() == controller::Tool::Laser && settings) {
        style.grayscale = settings->grayscaleSegments.value();
        return settings->drawModeVectors.value() ? GcodeDrawer::Vectors : GcodeDrawer::Raster;
    }
    // Switched off explicitly, since the style passed in may still carry the value from laser
    // mode.
    style.grayscale = false;
    return GcodeDrawer::Vectors;
}

void ProgramToolpathDrawer::applySettings()
{
    MainSettings *settings = settingsNow();
    if (!settings || !m_gcodeDrawer)
        return;
    GcodeDrawer *d = m_gcodeDrawer.data();
    // Starts from the present style, so that grayscale, which applyToolMode() sets, is kept and
    // the comparison below sees only what the settings changed.
    ToolpathStyle style = d->style();
    applySettingsTo(style, isLatheProgram());
    // Any setting changing comes here: the vertices are built again only
    // when the toolpath's look changed (a huge program takes a while). The
    // line width applies as it is drawn.
    const bool changed = style != d->style();
    d->setStyle(style);
    d->setLineWidth(settings->lineWidth.value());
    m_selection->setColor(style.highlight);
    if (changed)
        d->update();
}

void ProgramToolpathDrawer::applyToolMode()
{
    if (!m_gcodeDrawer)
        return;
    ToolpathStyle style = m_gcodeDrawer->style();
    // This call also changes the local style, so it has to come before setStyle().
    m_gcodeDrawer->setDrawMode(applyToolModeTo(style));
    m_gcodeDrawer->setStyle(style);
}

void ProgramToolpathDrawer::setExecutable(ProgramExecutor *executor)
{
    ProgramDrawer::setExecutable(executor);
    if (!executor)
        return;
    followAnswers(executor, [this]() { onResponseInCheckMode(); });
    // onExecutionDone() drops the checker again, and without one followPosition() does nothing:
    // progress then comes from the finished lines alone.
    m_checker.reset(createLinePointChecker(m_gcodeDrawer.data(), geometry()));
    if (m_checker) {
        // The tool mode is read once, as the executor is taken up; a later change of mode does not
        // alter this checker's mask here.
        switch (currentToolMode()) {
        case controller::Tool::Laser:
        case controller::Tool::TangentialBlade:
        case controller::Tool::Plasma:
            m_checker->setAxisMask(false, false, true);
            break;
        case controller::Tool::Lathe:
            m_checker->setAxisMask(false, true, false);
            break;
        default:
            m_checker->setAxisMask(false, false, false);
            break;
        }
    }
}

void ProgramToolpathDrawer::onExecutionStarted(ProgramExecutor *executor)
{
    Q_UNUSED(executor)
    resetDrawn();
}

void ProgramToolpathDrawer::onExecutionDone(ProgramExecutor *executor)
{
    m_checker.reset();
    if (!isCheckMode() && executor && executor->isCompleted())
        markAllDrawn();
}

void ProgramToolpathDrawer::markDrawn(int first, int end)
{
    GCodeGeometry *g = m_gcodeDrawer ? m_gcodeDrawer->geometry() : nullptr;
    if (!g)
        return;
    // The model can name more segments than there are flags, so the end is capped to stay inside
    // the flag store.
    end = std::min(end, segmentCount());
    g->segmentFlags().markDrawn(first, end);
    m_gcodeDrawer->markDirty(first, end);
}

void ProgramToolpathDrawer::resetDrawn()
{
    if (!m_gcodeDrawer)
        return;
    const int count = segmentCount();
    const int boundary = nextLineFirstSegment();
    if (count > 0) {
        // Called at every start and rewind: the store resets the drawn state
        // without walking the segments, and only those whose colour changes
        // are painted again (none when a run starts where the rewind left
        // it).
        SegmentFlags &flags = m_gcodeDrawer->geometry()->segmentFlags();
        const int drawnUntil = std::clamp(boundary, 0, count);
        // Both old limits must be read before resetDrawn() overwrites them. With drawnPrefix() and
        // drawnEnd() at 60 and a boundary of 20, segments 20 to 59 are repainted; with a boundary
        // of 60 the range is empty.
        const int keptUntil = std::min(drawnUntil, flags.drawnPrefix());
        const int changedUntil = std::max(drawnUntil, flags.drawnEnd());
        flags.resetDrawn(drawnUntil);
        m_gcodeDrawer->markDirty(keptUntil, changedUntil);
    }
    m_drawnUpTo = boundary;
}

void ProgramToolpathDrawer::setAllDrawn(bool drawn)
{
    if (!m_gcodeDrawer)
        return;
    const int count = segmentCount();
    SegmentFlags &flags = m_gcodeDrawer->geometry()->segmentFlags();
    if (count > 0)
        flags.resetDrawn(drawn ? count : 0);
    // Stops as soon as no highlight is left, so a toolpath without highlights is not walked at
    // all.
    for (int i = 0; i < count && flags.highlightedCount() > 0; ++i)
        flags.setHighlighted(i, false);
    m_drawnUpTo = 0;
    m_gcodeDrawer->update();
}

void ProgramToolpathDrawer::onWorkPositionChanged()
{
    if (isCheckMode())
        return;
    ProgramWithData *p = program();
    ProgramExecutor::SPtr executor = p ? p->mainExecutor() : ProgramExecutor::SPtr();
    if (!executor || !executor->isRunning())
        return;
    // Finished lines come first: they raise m_drawnUpTo, and the position search then starts
    // behind them.
    markDrawnUpToLastExecuted();
    followPosition();
}

void ProgramToolpathDrawer::markDrawnUpToLastExecuted()
{
    const int end = m_lastExecuted->lastSegment();
    // With m_drawnUpTo at 5 and an end of 7, segments 5 to 7 are marked and the index becomes 8.
    // The same end reported again is below 8 and stops here.
    if (end < 0 || end < m_drawnUpTo)
        return;
    markDrawn(m_drawnUpTo, end + 1);
    m_drawnUpTo = end + 1;
}

void ProgramToolpathDrawer::followPosition()
{
    if (!m_checker)
        return;
    // The search ends at the running line's last segment, so a later part of the path that passes
    // through the same point is not taken for the present one.
    const int limit = runCommandSegment();
    if (limit < m_drawnUpTo)
        return;
    controller::WorkPosition *position = appWorkPosition();
    if (!position)
        return;
    // The toolpath is in millimetres; the board reports in the units of its
    // $13, whatever units the window shows.
    const Vector6D work = report_units::millimetres(
        position->position(), report_units::reportsInches(appCncDataProvider()).value_or(false));
    const Vector3D point(work[0], work[1], work[2]);
    const int found = m_checker->find(m_drawnUpTo, limit, point);
    // A hit on m_drawnUpTo itself means the tool is still on the first unmarked segment. From 8, a
    // hit on 11 marks 8 to 10 and leaves 11 undrawn.
    if (found == -1 || found <= m_drawnUpTo)
        return;
    // The segment under the tool is still being cut.
    markDrawn(m_drawnUpTo, found);
    m_drawnUpTo = found;
}

void ProgramToolpathDrawer::onResponseInCheckMode()
{
    if (!isCheckMode())
        return;
    const int s = runStartSegment();
    if (s < 0)
        return;
    const int count = segmentCount();
    // Without segments this gives -1, which the next test turns away.
    const int end = std::min(s, count - 1);
    if (end < m_drawnUpTo)
        return;
    markDrawn(m_drawnUpTo, end + 1);
    // With 10 segments, an end of 6 moves the index to 7. An end of 9 marks the last one and
    // leaves the index alone, so it is not moved past the toolpath.
    if (end + 1 < count)
        m_drawnUpTo = end + 1;
}

void ProgramToolpathDrawer::markAllDrawn()
{
    const int count = segmentCount();
    if (m_drawnUpTo < count)
        markDrawn(m_drawnUpTo, count);
    // The flags stay set although the index goes back to 0; resetDrawn() brings the two together
    // at the next start.
    m_drawnUpTo = 0;
}

void ProgramToolpathDrawer::moveMarkerToEndOf(int segment)
{
    const GCodeGeometry *g = m_gcodeDrawer->geometry();
    m_selection->setMarkerPosition(g->lines().at(segment)->end());
}

// Sets the highlight from the first segment on, where moveHighlight() touches only the difference
// between two lines.
void ProgramToolpathDrawer::highlightUpToLine(int line)
{
    if (!m_gcodeDrawer)
        return;
    const int last = std::min(lineEndSegment(line), segmentCount() - 1);
    if (last < 0) {
        m_selection->setVisible(false);
        return;
    }
    SegmentFlags &flags = m_gcodeDrawer->geometry()->segmentFlags();
    for (int i = 0; i <= last; ++i)
        flags.setHighlighted(i, true);
    moveMarkerToEndOf(last);
}

void ProgramToolpathDrawer::moveHighlight(int line, int previousLine)
{
    const int count = segmentCount();
    if (!m_gcodeDrawer || count == 0) {
        m_selection->setVisible(false);
        return;
    }
    const int a = lineEndSegment(line);
    const int p = lineEndSegment(previousLine);
    // Going from a line that ends at segment 4 to one that ends at 7 highlights 5, 6 and 7; going
    // back clears the same three. Lines with equal ends change no segment.
    if (a != p) {
        const int lo = std::min(a, p);
        const int hi = std::min(std::max(a, p), count - 1);
        SegmentFlags &flags = m_gcodeDrawer->geometry()->segmentFlags();
        for (int i = lo + 1; i <= hi; ++i)
            flags.setHighlighted(i, p < a);
        m_gcodeDrawer->markDirty(lo + 1, hi + 1);
    }
    // The end is -1 when no segment comes up to this line, and then there is no point to put the
    // marker on.
    if (a >= 0 && a < count)
        moveMarkerToEndOf(a);
    else
        m_selection->setVisible(false);
}
