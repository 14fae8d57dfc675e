#include "visualizer/ProgramsDrawer.h"

#include "controller/ControllerAccessors.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramWithData.h"
#include "program/GCodeGeometry.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "visualizer/GCodeProgramDrawer.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/HeightmapProgramDrawer.h"
#include "visualizer/LatheProgramDrawer.h"
#include "visualizer/ProgramToolpathDrawer.h"
#include "visualizer/RotaryProgramDrawer.h"
#include "visualizer/VisDataInitializer.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

class ProgramsDrawer::ProgramsDrawerImpl : public QObject, public MainProviderInheritable
{
public:
    explicit ProgramsDrawerImpl(ProgramsDrawer *owner) : QObject(nullptr), owner(owner) {}

    ~ProgramsDrawerImpl() override
    {
        for (const QPointer<ProgramDrawer> &drawer : qAsConst(drawers)) {
            if (drawer) {
                disconnect(drawer.data(), nullptr, owner, nullptr);
                disconnect(drawer.data(), nullptr, this, nullptr);
                delete drawer.data();
            }
        }
        drawers.clear();
        watched.clear();
    }

    void onInitDone() override;
    void onProgram(ProgramWithData *program);
    void drop(VisualizerProgramData *data);
    void watch(VisualizerProgramData *data);
    ProgramDrawer *createDrawer(ProgramWithData *program);
    void applyVertexBudget(ProgramDrawer *drawer) const;
    void updateActiveDrawable();
    bool isProbeMode() const;
    // The holder's active program; without a holder, the program shown last.
    ProgramWithData *activeProgram() const;

    ProgramsDrawer *owner;
    // The receiver of the connections to the watched data, dropped in one go.
    QObject dataContext;
    QPointer<ProgramDrawer> activeDrawable;
    const ProgramDrawer *activeAddress = nullptr;
    QPointer<GCodeProgramDrawer> newestGCodeDrawer;
    QList<QPointer<VisualizerProgramData>> watched;
    QList<QPointer<ProgramDrawer>> drawers;
    QPointer<ProgramWithData> active;
    int vertexBudget = 0;
    // The toolpath data loading now.
    QSet<const QObject *> building;
    // Receives the connections to the data followed for their loads.
    QObject buildContext;
};

void ProgramsDrawer::ProgramsDrawerImpl::applyVertexBudget(ProgramDrawer *drawer) const
{
    auto *gcode = qobject_cast<GCodeProgramDrawer *>(drawer);
    ProgramToolpathDrawer *toolpath = gcode ? gcode->toolpathDrawer() : nullptr;
    if (GcodeDrawer *vertices = toolpath ? toolpath->gcodeDrawer() : nullptr)
        vertices->setVertexBudget(vertexBudget);
}

bool ProgramsDrawer::ProgramsDrawerImpl::isProbeMode() const
{
    ActiveProgramHolder *holder = activeProgramHolder();
    return holder && holder->isProbeMode();
}

ProgramWithData *ProgramsDrawer::ProgramsDrawerImpl::activeProgram() const
{
    ActiveProgramHolder *holder = activeProgramHolder();
    return holder ? holder->activeProgram() : active.data();
}

void ProgramsDrawer::ProgramsDrawerImpl::onInitDone()
{
    if (ActiveProgramHolder *holder = activeProgramHolder()) {
        connect(holder->events(), &ActiveProgramEvents::activeProgramChanged, this,
                [this, holder]() { onProgram(holder->activeProgram()); });
        // In probe mode the operator may open another G-code program: it
        // becomes the one under the height map.
        connect(holder->events(), &ActiveProgramEvents::probeBackgroundProgramChanged, this,
                [this, holder]() { onProgram(holder->backgroundProgram()); });
        // A view made in probe mode shows the program under the map too.
        // Outside probe mode the program shown before is not drawn: the
        // active one would drop it at once.
        if (ProgramWithData *background = holder->backgroundProgram(); background && holder->isProbeMode())
            onProgram(background);
        if (ProgramWithData *program = holder->activeProgram())
            onProgram(program);
    }
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    if (!settings)
        return;
    connect(settings->visualization.events(), &AttrEvents::changed, this, [this, settings]() {
        const QList<QPointer<VisualizerProgramData>> list = watched;
        for (const QPointer<VisualizerProgramData> &data : list) {
            if (!data)
                continue;
            // On: built again (new drawers come with the load). Off: the
            // toolpaths go, the bounds stay.
            if (settings->visualization.value())
                data->refresh();
            else
                data->hide();
        }
    });
}

void ProgramsDrawer::ProgramsDrawerImpl::drop(VisualizerProgramData *data)
{
    for (int i = 0; i < watched.size(); ++i) {
        if (watched.at(i).data() == data) {
            watched.removeAt(i);
            break;
        }
    }
    if (!data)
        return;
    disconnect(data, nullptr, &dataContext, nullptr);
    if (ProgramWithData *program = data->program())
        delete ProgramDrawer::findDrawer(program);
}

void ProgramsDrawer::ProgramsDrawerImpl::onProgram(ProgramWithData *program)
{
    active = program;
    // In probe mode the height map is drawn over the G-code program it is
    // measured for: showing the probing program keeps the G-code drawing,
    // showing another program keeps the height map's.
    ActiveProgramHolder *holder = activeProgramHolder();
    const bool probeMode = isProbeMode();
    const bool probing = probeMode && program && program == holder->probeProgram();
    const QList<QPointer<VisualizerProgramData>> list = watched;
    for (const QPointer<VisualizerProgramData> &data : list) {
        ProgramDrawer *drawer = data ? ProgramDrawer::findDrawer(data->program()) : nullptr;
        const bool keep = probeMode
                          && (probing ? qobject_cast<GCodeProgramDrawer *>(drawer) != nullptr
                                      : qobject_cast<HeightmapProgramDrawer *>(drawer) != nullptr);
        if (!keep)
            drop(data.data());
    }
    watched.removeAll(QPointer<VisualizerProgramData>());
    updateActiveDrawable();
    if (!program)
        return;
    ProgramData *programData = program->programData();
    if (!programData)
        return;
    VisDataInitializer::attach(programData, owner);
    // Made and set up on first use; loaded (behind its progress dialog)
    // when the program's text is.
    watch(programData->ensureChild<VisualizerProgramData>());
}

void ProgramsDrawer::ProgramsDrawerImpl::watch(VisualizerProgramData *data)
{
    if (!data)
        return;
    if (data->isUnloaded()) {
        // A load that failed or was cancelled: made again the next time its
        // program is shown.
        drop(data);
        data->deleteLater();
        return;
    }
    bool known = false;
    for (const QPointer<VisualizerProgramData> &w : qAsConst(watched))
        known = known || w.data() == data;
    if (!known) {
        watched << data;
        disconnect(data, nullptr, &dataContext, nullptr);
        QPointer<VisualizerProgramData> guard(data);
        connect(data, &AProgramData::loadEnd, &dataContext, [this, guard]() {
            if (guard)
                watch(guard.data());
        });
        connect(data, &QObject::destroyed, &dataContext, [this, data]() {
            for (int i = 0; i < watched.size(); ++i) {
                if (watched.at(i).isNull() || watched.at(i).data() == data)
                    watched.removeAt(i--);
            }
        });
    }
    // A build under way (a rebuild after an edit, whose progress dialog runs
    // the event loop) is neither drawn nor dropped: its end comes back here.
    // Deleting it now would free it inside its own load.
    if (!data->isLoaded())
        return;
    ProgramWithData *program = data->program();
    if (!program)
        return;
    // A drawer made before and not yet gone stays the program's drawer.
    if (ProgramDrawer::findDrawer(program))
        return;
    ProgramDrawer *drawer = createDrawer(program);
    if (!drawer)
        return;
    // Under the height map the G-code program shows as done.
    if (isProbeMode() && newestGCodeDrawer) {
        if (ProgramToolpathDrawer *toolpath = newestGCodeDrawer->toolpathDrawer())
            toolpath->setAllDrawn(true);
    }
    owner->addDrawable(drawer);
    connect(drawer, &QObject::destroyed, this, [this]() { updateActiveDrawable(); });
    updateActiveDrawable();
}

ProgramDrawer *ProgramsDrawer::ProgramsDrawerImpl::createDrawer(ProgramWithData *program)
{
    ProgramDrawer *drawer = nullptr;
    if (HeightMapData *map = HeightmapProgramDrawer::heightMapDataOf(program)) {
        drawer = new HeightmapProgramDrawer(program, map);
    } else {
        VisualizerProgramData *data = VisualizerProgramData::of(program->programData());
        GCodeGeometry *geometry = data ? data->geometry() : nullptr;
        GCodeProgramDrawer *gcode = nullptr;
        if (qobject_cast<RotaryGeometry *>(geometry) && geometry->info().isAxisUsed(3))
            gcode = new RotaryProgramDrawer(program);
        else if (qobject_cast<LatheGeometry *>(geometry))
            gcode = new LatheProgramDrawer(program);
        else
            gcode = new GCodeProgramDrawer(program);
        newestGCodeDrawer = gcode;
        connect(gcode, &GCodeProgramDrawer::toolPosChanged, owner, &ProgramsDrawer::toolPosChanged);
        drawer = gcode;
    }
    drawers << drawer;
    connect(drawer, &QObject::destroyed, this, [this, drawer]() {
        for (int i = 0; i < drawers.size(); ++i) {
            if (drawers.at(i).isNull() || drawers.at(i).data() == drawer)
                drawers.removeAt(i--);
        }
    });
    handDownTo(drawer);
    applyVertexBudget(drawer);
    return drawer;
}

void ProgramsDrawer::ProgramsDrawerImpl::updateActiveDrawable()
{
    ProgramDrawer *drawer = ProgramDrawer::findDrawer(activeProgram());
    // The address alone does not tell: the stored drawer may be gone (its
    // guard is empty), even when a new one took its place in memory.
    const bool same = drawer == activeAddress && (!drawer || !activeDrawable.isNull());
    if (same)
        return;
    activeDrawable = drawer;
    activeAddress = drawer;
    emit owner->activeDrawableChanged(drawer);
}

ProgramsDrawer::ProgramsDrawer(QObject *parent)
    : CompositeDrawable(parent)
    , d(std::make_unique<ProgramsDrawerImpl>(this))
{
}

ProgramsDrawer::~ProgramsDrawer() = default;

void ProgramsDrawer::onInitDone()
{
    handDownTo(d.get());
}

void ProgramsDrawer::onProgram(ProgramWithData *program)
{
    d->onProgram(program);
}

ProgramDrawer *ProgramsDrawer::activeDrawable() const
{
    return d->activeDrawable.data();
}

void ProgramsDrawer::setVertexBudget(int vertices)
{
    d->vertexBudget = std::max(0, vertices);
    for (const QPointer<ProgramDrawer> &drawer : qAsConst(d->drawers)) {
        if (drawer)
            d->applyVertexBudget(drawer.data());
    }
}

int ProgramsDrawer::vertexBudget() const
{
    return d->vertexBudget;
}

void ProgramsDrawer::followBuilds(VisualizerProgramData *data)
{
    if (!data)
        return;
    const auto set = [this, data](bool loading) {
        const bool before = isBuilding();
        if (loading)
            d->building.insert(data);
        else
            d->building.remove(data);
        if (isBuilding() != before)
            emit buildingChanged(isBuilding());
    };
    connect(data, &AProgramData::loadStart, &d->buildContext, [set]() { set(true); });
    connect(data, &AProgramData::loadEnd, &d->buildContext, [set]() { set(false); });
    connect(data, &QObject::destroyed, &d->buildContext, [set]() { set(false); });
}

bool ProgramsDrawer::isBuilding() const
{
    return !d->building.isEmpty();
}

void ProgramsDrawer::highlightUpToLine(int line)
{
    if (d->newestGCodeDrawer) {
        if (ProgramToolpathDrawer *toolpath = d->newestGCodeDrawer->toolpathDrawer())
            toolpath->highlightUpToLine(line);
    }
}

void ProgramsDrawer::moveHighlight(int line, int previousLine)
{
    if (d->newestGCodeDrawer) {
        if (ProgramToolpathDrawer *toolpath = d->newestGCodeDrawer->toolpathDrawer())
            toolpath->moveHighlight(line, previousLine);
    }
}
