/*
 * Answers questions about a loaded program's toolpath by walking, on each call, from the program
 * to its data, then to the visualizer data and the geometry. Only guarded pointers to the program
 * and the task are kept. The travel check combines the geometry's box with the work offset and
 * configuration of the application's controller. The start-line methods pass the program's data
 * and next index on to the start_line functions.
 */
#include "execution/VisDataAccess.h"

#include "controller/CncStatus.h"
#include "controller/ControllerAccessors.h"
#include "controller/config/ConfigBoundsTracker.h"
#include "execution/DBToolRadiusProvider.h"
#include "execution/ProgramWithData.h"
#include "execution/RadiusCorrection.h"
#include "program/GCodeGeometry.h"
#include "program/GCodeModel.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"

#include <QPointer>

#include <memory>

struct VisDataAccess::Private
{
    // QPointer turns null when its object is deleted, so each use has to test it first.
    QPointer<ProgramWithData> program;
    QPointer<QObject> task;
};

VisDataAccess::VisDataAccess(ProgramWithData *program, QObject *task)
    : d(std::make_unique<Private>())
{
    d->program = program;
    d->task = task;
}

// An object that has the interface but is no ProgramWithData also becomes null here, and the
// access then answers as if empty.
VisDataAccess::VisDataAccess(IProgramExecutionState *program, QObject *task)
    : VisDataAccess(dynamic_cast<ProgramWithData *>(program), task)
{
}

VisDataAccess::~VisDataAccess() = default;

ProgramWithData *VisDataAccess::program() const
{
    return d->program.data();
}

QObject *VisDataAccess::task() const
{
    return d->task.data();
}

VisualizerProgramData *VisDataAccess::visualizerData() const
{
    const ProgramData *data = d->program ? d->program->programData() : nullptr;
    return data ? VisualizerProgramData::of(data) : nullptr;
}

GCodeGeometry *VisDataAccess::geometry() const
{
    VisualizerProgramData *vis = visualizerData();
    return vis ? vis->geometry() : nullptr;
}

BoundingBox VisDataAccess::bounds() const
{
    const GCodeGeometry *g = geometry();
    if (!g) {
        BoundingBox box;
        box.clear();
        return box;
    }
    return g->info().bounds();
}

bool VisDataAccess::isRotary() const
{
    const GCodeGeometry *g = geometry();
    constexpr int axisA = 3;
    // The cast of a null geometry gives null, so info() is not reached without one.
    return qobject_cast<const RotaryGeometry *>(g) && g->info().isAxisUsed(axisA);
}

bool VisDataAccess::isLathe() const
{
    return qobject_cast<const LatheGeometry *>(geometry()) != nullptr;
}

// Unknown counts as not exceeding; a caller that must tell the two apart uses
// checkMachineBounds().
bool VisDataAccess::exceedsMachineBounds() const
{
    return checkMachineBounds() == BoundsCheck::Outside;
}

VisDataAccess::BoundsCheck VisDataAccess::checkMachineBounds() const
{
    const GCodeGeometry *g = geometry();
    controller::CncStatus *status = MainProvider::instance() ? appCncStatus() : nullptr;
    controller::config::Config *config = MainProvider::instance() ? appConfig() : nullptr;
    // With nothing to compare the verdict is Inside, not Unknown, so Inside alone does not prove
    // that a check took place.
    if (!g || !status || !config)
        return BoundsCheck::Inside;
    const Vector6D &offset = status->workOffset();
    // Program coordinates become machine coordinates by adding the offset: X 0 to 100 with an
    // offset of 250 becomes 250 to 350, which is Outside when the machine ends at 300.
    const BoundingBox program = g->info().bounds().translated(Vector3D(offset[0], offset[1], offset[2]));
    // The application's configuration always holds the travel settings.
    const controller::config::ConfigBoundsTracker tracker(config);
    if (!tracker.isKnown())
        return BoundsCheck::Unknown;
    const BoundingBox machine(Vector3D(0.0f, 0.0f, 0.0f), tracker.machineBounds());
    return machine.contains(program, true) ? BoundsCheck::Inside : BoundsCheck::Outside;
}

StartLineSettings VisDataAccess::startLineSettings(ExecutionContext *context) const
{
    StartLineSettings settings = StartLineSettings::fromApplication();
    ProgramWithData *program = d->program.data();
    if (!settings.radiusCompensation || !program)
        return settings;
    auto engine = std::make_shared<RadiusCorrection>(program);
    std::shared_ptr<DBToolRadiusProvider> ownRadii;
    if (context) {
        engine->initFromContext(context);
    } else {
        ownRadii = std::make_shared<DBToolRadiusProvider>();
        engine->init(MainProvider::instance() ? appController() : nullptr, ownRadii.get());
    }
    // The returned settings outlive this method, so the function holds the engine by shared
    // pointer. It holds the radii too, because the engine was given only a raw pointer to them.
    settings.correctRadius = [engine, ownRadii](const QString &move, int line) {
        const RadiusCorrection::StartMove corrected = engine->correctStart(move, line);
        return StartLineSettings::Corrected{corrected.move, corrected.error};
    };
    return settings;
}

StartLineCommands VisDataAccess::startPointCommands(const StartLineSettings &settings) const
{
    const ProgramData *data = d->program ? d->program->programData() : nullptr;
    return start_line::startPointCommands(data, d->program ? d->program->nextIndex() : 0, settings);
}

StartLineCommands VisDataAccess::moveToLineCommands(const StartLineSettings &settings) const
{
    const ProgramData *data = d->program ? d->program->programData() : nullptr;
    return start_line::moveToLineCommands(data, d->program ? d->program->nextIndex() : 0, settings);
}

StartLineCommands VisDataAccess::commandsBeforeStartLine(const StartLineSettings &settings) const
{
    const ProgramData *data = d->program ? d->program->programData() : nullptr;
    return start_line::commandsBeforeStartLine(data, d->program ? d->program->nextIndex() : 0, settings);
}
