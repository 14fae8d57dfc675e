/*
 * Links a program's data to the view that draws it. Each VisualizerProgramData created for the
 * program is given a dialog parent, a visibility check, a parser set-up and a finisher that builds
 * toolpath vertices during the load. The finisher and the drawer meet in m_prepared:
 * prepareVertices creates the record, the finisher fills it, and takePrepared hands it over.
 * Whatever is still there one event loop turn after loadEnd is dropped.
 */
#include "visualizer/VisDataInitializer.h"

#include "controller/AxisId.h"
#include "controller/Axes.h"
#include "controller/ControllerAccessors.h"
#include "core/AsyncTask.h"
#include "machine/IControlFunctions.h"
#include "machine/IToolControl.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/GcodeViewParse.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/OctantView.h"
#include "visualizer/ProgramToolpathDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/ToolpathVertexBuilder.h"

#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <new>

VisDataInitializer::VisDataInitializer(ProgramData *data, ProgramsDrawer *drawer)
    : QObject(data)
    , m_programsDrawer(drawer)
{
    if (drawer) {
        drawer->handDownTo(this);
        // Prepending leaves the outermost ancestor first and the drawer's direct parent last, an
        // order initData depends on.
        for (QObject *o = drawer->parent(); o; o = o->parent())
            m_ancestors.prepend(o);
    }
}

void VisDataInitializer::attach(ProgramData *data, ProgramsDrawer *drawer)
{
    // One initializer per program: a second call changes nothing, even with another drawer.
    if (!data || data->property(propertyName).value<void *>())
        return;
    // The program data is the QObject parent and so deletes the initializer.
    auto *initializer = new VisDataInitializer(data, drawer);
    QPointer<VisDataInitializer> guard(initializer);
    data->setChildInitializer<VisualizerProgramData>([guard](VisualizerProgramData *vis) {
        if (guard)
            guard->initData(vis);
    });
    // Stored as a void pointer made from exactly this type, which is what the static_cast in of()
    // needs.
    data->setProperty(propertyName, QVariant::fromValue(static_cast<void *>(initializer)));
}

// Null for null data and for data that was never attached, since an unset property yields a null
// pointer.
VisDataInitializer *VisDataInitializer::of(const ProgramData *data)
{
    return data ? static_cast<VisDataInitializer *>(data->property(propertyName).value<void *>()) : nullptr;
}

void VisDataInitializer::initData(VisualizerProgramData *data)
{
    if (!data)
        return;
    // The progress dialog shows over the innermost window of the chain.
    QObject *dialogParent = nullptr;
    // Later matches overwrite earlier ones, so with a window, a panel and a plain object in the
    // list the panel wins. Ancestors destroyed meanwhile read as null and are passed over.
    for (const QPointer<QObject> &ancestor : m_ancestors) {
        if (qobject_cast<QWidget *>(ancestor.data()))
            dialogParent = ancestor.data();
    }
    data->setDialogParent(dialogParent);
    // Looks the setting up at each call, so a change counts without a new set-up; with no settings
    // the view counts as visible.
    data->setVisibleCheck([]() {
        MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
        return !settings || settings->visualization.value();
    });
    QPointer<VisDataInitializer> self(this);
    data->setParserConfigurator([self](GcodeViewParse *parse) {
        if (self)
            self->configure(parse);
    });
    data->setModelFinisher([self]() {
        return self ? self->prepareVertices() : VisualizerProgramData::ModelFinisher();
    });
    if (m_programsDrawer)
        m_programsDrawer->followBuilds(data);
    // Vertices no drawer took right after the load would only hold memory.
    connect(data, &AProgramData::loadEnd, this, [this]() { QTimer::singleShot(0, this, [this]() { m_prepared.reset(); }); });
}

// Works in two stages: settings and budget are read here, and the returned function uses only what
// it captured, never this object, so it can run on a worker thread.
VisualizerProgramData::ModelFinisher VisDataInitializer::prepareVertices()
{
    // A finisher from an earlier load keeps its own reference and goes on writing to its own
    // record, not to the new one.
    m_prepared.reset();
    auto prepared = std::make_shared<PreparedToolpath>();
    // The style a new toolpath drawer of a plain program starts with.
    ProgramToolpathDrawer::applySettingsTo(prepared->style, false);
    if (ProgramToolpathDrawer::applyToolModeTo(prepared->style) != GcodeDrawer::Vectors)
        return {};
    // That of a lathe program's drawer (the geometry tells after the parse).
    ToolpathStyle latheStyle;
    ProgramToolpathDrawer::applySettingsTo(latheStyle, true);
    ProgramToolpathDrawer::applyToolModeTo(latheStyle);
    prepared->pointSize = float(GcodeDrawer::defaultPointSize);
    // Thinned as the view draws now.
    prepared->vertexBudget = m_programsDrawer ? m_programsDrawer->vertexBudget() : 0;
    // Published before it is filled, so whoever takes it must check `ready` first.
    m_prepared = prepared;
    return [prepared, latheStyle](GCodeModel &model, AsyncTask *task) {
        GCodeGeometry *geometry = model.geometry();
        // A lathe program's drawer has a style of its own; a rotary
        // program's draws the same vertices as a gantry's, turned.
        if (qobject_cast<LatheGeometry *>(geometry))
            prepared->style = latheStyle;
        try {
            // The build returns the most segments one line stands for: 1 gives false, 4 gives
            // true.
            prepared->thinned = buildToolpathVectors(*geometry, prepared->style, prepared->pointSize,
                                                     prepared->vertexes, task,
                                                     GcodeDrawer::lineLimitFor(prepared->vertexBudget),
                                                     &prepared->lineIndex)
                                > 1;
        } catch (const std::bad_alloc &) {
            // Vertices that do not fit in memory fail the load (the build
            // names the line reached) rather than leave a view that draws
            // nothing; what was built of them goes first.
            prepared->vertexes = Vertexes();
            prepared->lineIndex = ToolpathLineIndex();
            throw;
        }
        // Cancelled arrays are incomplete; leaving `ready` false keeps them from being drawn.
        if (task && task->isCancelled())
            return;
        prepared->geometry = geometry;
        // Must stay the last write: the release order makes the fields above visible to a thread
        // that sees true with an acquire load.
        prepared->ready.store(true, std::memory_order_release);
    };
}

std::shared_ptr<PreparedToolpath> VisDataInitializer::takePrepared()
{
    // Moving empties the member, so a second call returns null.
    return std::move(m_prepared);
}

void VisDataInitializer::configure(GcodeViewParse *parse) const
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    controller::Axes *axes = MainProvider::instance() ? appAxes() : nullptr;
    const controller::Axis *axisA = axes ? axes->a() : nullptr;

    int kind = GcodeViewParse::Gantry;
    // The lathe setting decides first and axis A is then not consulted. Otherwise an enabled A
    // gives Rotary, except with RotaryTanBlade, which gives Gantry.
    if (settings && settings->machineType.value() == machine::Lathe)
        kind = settings->showLatheRotaryPath.value() ? GcodeViewParse::Lathe : GcodeViewParse::Gantry;
    else if (axisA && axisA->isEnabled())
        kind = settings && settings->aAxisType.value() == MainSettings::RotaryTanBlade ? GcodeViewParse::Gantry
                                                                                        : GcodeViewParse::Rotary;
    parse->setKind(kind);
    if (settings)
        parse->setArcStep(settings->arcSegmentSize(), settings->arcDegreeMode.value());
    if (OctantView *octant = MainProvider::instance() ? MainProvider::instance()->octantView() : nullptr)
        parse->setPlaneNormals(octant->axisFactors());
    if (axisA)
        parse->setRotaryAxis(axisA->rotationVector());
    int latheAxis = -1;
    if (settings && settings->latheSpindleType.value() == machine::StepMotor) {
        const int id = controller::axisIdFromName(settings->latheRotaryAxis.value(), controller::AxisId(0));
        // Id 0 becomes -1, the same value a spindle without a step motor gets; id 2 stays 2.
        latheAxis = id == 0 ? -1 : id;
    }
    parse->setLatheAngleAxis(latheAxis);
    const IControlFunctions *functions = controlFunctions();
    const IToolControl *tool = functions ? functions->toolControl() : nullptr;
    parse->setInitialSpindleSpeed(tool ? double(tool->speed()) : 0.0);
}
