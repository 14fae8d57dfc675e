/*
 * Assembles the scene's drawables and routes values and signals between them and the controller.
 * The tool, programs and repeat grid exist from construction, while the origin and travel box are
 * made in onInitDone(), which adds the five to the scene, reads bounds and offset once and hands
 * the services on. Later changes arrive through the connections made there. The public methods
 * mostly forward to these children; fit() and fitModel() record the focused drawable and announce
 * it.
 */
#include "visualizer/MainScene.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "controller/config/ConfigBoundsTracker.h"
#include "settings/MainSettings.h"
#include "visualizer/MachineBoundsDrawer.h"
#include "visualizer/MainToolDrawer.h"
#include "visualizer/OriginDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/RepeatGridDrawer.h"

#include <QPointer>

#include <stdexcept>

class MainScene::MainSceneImpl : public QObject, public MainProviderInheritable
{
public:
    explicit MainSceneImpl(MainScene *owner)
        : QObject(nullptr)
        , owner(owner)
        , tool(new MainToolDrawer())
        , programs(new ProgramsDrawer(owner))
        , repeatGrid(new RepeatGridDrawer())
    {
    }

    // The programs' signal handler uses origin and tool, so it is cut off before they are deleted.
    // The impl is destroyed ahead of the scene's CompositeDrawable base, so the owner's base part
    // still exists while the children go. Origin and box are null if the services were not handed
    // down; deleting null does nothing.
    ~MainSceneImpl() override
    {
        disconnect(programs, nullptr, this, nullptr);
        disconnect(repeatGrid, nullptr, this, nullptr);
        delete origin;
        delete machineBounds;
        delete tool;
        delete programs;
        delete repeatGrid;
    }

    void onInitDone() override;
    void setMachineBounds(const Vector3D &bounds);
    void applyWorkOffset();

    MainScene *owner;
    OriginDrawer *origin = nullptr;
    MachineBoundsDrawer *machineBounds = nullptr;
    MainToolDrawer *tool;
    ProgramsDrawer *programs;
    // Falls back to null by itself when the focused drawable is destroyed.
    QPointer<ADrawable> focused;
    RepeatGridDrawer *repeatGrid;
};

void MainScene::MainSceneImpl::setMachineBounds(const Vector3D &bounds)
{
    machineBounds->setBounds(bounds);
    tool->setMachineBounds(bounds);
}

// Uses the first three of the six offset components. Without a status the box keeps the offset it
// had.
void MainScene::MainSceneImpl::applyWorkOffset()
{
    controller::CncStatus *status = appCncStatus();
    if (!status)
        return;
    const Vector6D &offset = status->workOffset();
    machineBounds->setOffset(Vector3D(offset[0], offset[1], offset[2]));
}

void MainScene::MainSceneImpl::onInitDone()
{
    connect(repeatGrid, &RepeatGridDrawer::taskListIteration, owner, &MainScene::taskListIteration);
    controller::Controller *controller = MainProvider::instance() ? appController() : nullptr;
    if (controller::CncStatus *status = controller ? appCncStatus() : nullptr)
        connect(status, &controller::CncStatus::workOffsetChanged, this, [this]() { applyWorkOffset(); });
    // Made before the activeDrawableChanged connection, whose handler dereferences origin. A null
    // controller gives an origin without axis arrows.
    origin = new OriginDrawer(controller);
    connect(programs, &ProgramsDrawer::toolPosChanged, tool, &MainToolDrawer::setToolPosition);
    connect(programs, &ProgramsDrawer::activeDrawableChanged, this, [this](ADrawable *drawable) {
        origin->setActiveProgramDrawable(drawable);
        tool->setActiveProgramDrawable(drawable);
        emit owner->activeProgramDrawableChanged(drawable);
    });
    machineBounds = new MachineBoundsDrawer();
    owner->addDrawable(tool);
    owner->addDrawable(machineBounds);
    owner->addDrawable(origin);
    owner->addDrawable(programs);
    owner->addDrawable(repeatGrid);

    if (controller::config::Config *config = controller ? appConfig() : nullptr) {
        try {
            auto *tracker = new controller::config::ConfigBoundsTracker(config);
            connect(tracker, &controller::config::ConfigBoundsTracker::machineBoundsChanged, this,
                    [this](const Vector3D &bounds) { setMachineBounds(bounds); });
            // The signal reports later changes, so the current bounds are fetched once here. The
            // tool has not been handed its services yet, but it stores the bounds and passes them
            // to the drawer it creates then.
            setMachineBounds(tracker->machineBounds());
        } catch (const std::runtime_error &error) {
            // A configuration without the travel keys (no board read yet)
            // has no travel to show; the box comes with the board's.
            qWarning() << "[visualizer]" << "No machine bounds:" << error.what();
        }
    }
    applyWorkOffset();

    // Last, so that whatever these children emit while starting up finds the connections above in
    // place.
    handDownTo(tool);
    handDownTo(programs);
    handDownTo(repeatGrid);
}

MainScene::MainScene(QObject *parent)
    : CompositeDrawable(parent)
    , d(std::make_unique<MainSceneImpl>(this))
{
    setObjectName(QStringLiteral("MainScene"));
}

MainScene::~MainScene() = default;

void MainScene::onInitDone()
{
    handDownTo(d.get());
}

void MainScene::fit()
{
    // Null before onInitDone(), in which case the signal carries null too.
    d->focused = d->machineBounds;
    emit focusChanged(d->machineBounds);
}

void MainScene::fitModel()
{
    d->focused = d->programs;
    emit focusChanged(d->programs);
}

void MainScene::highlightUpToLine(int line)
{
    d->programs->highlightUpToLine(line);
}

void MainScene::moveHighlight(int newLine, int oldLine)
{
    d->programs->moveHighlight(newLine, oldLine);
}

void MainScene::applySettings()
{
    MainSettings *settings = MainProvider::instance() ? appMainSettings() : nullptr;
    // Origin and travel box are created in the same onInitDone(), so the check on origin covers
    // machineBounds as well.
    if (!settings || !d->origin)
        return;
    d->origin->applySettings(*settings);
    QColor color;
    color.setNamedColor(settings->color(QStringLiteral("Bounds")));
    d->machineBounds->setColor(color);
    d->tool->applySettings();
}

MainToolDrawer *MainScene::tool() const
{
    return d->tool;
}

MachineBoundsDrawer *MainScene::machineBounds() const
{
    return d->machineBounds;
}

OriginDrawer *MainScene::origin() const
{
    return d->origin;
}

ProgramsDrawer *MainScene::programs() const
{
    return d->programs;
}

RepeatGridDrawer *MainScene::repeatGrid() const
{
    return d->repeatGrid;
}

ADrawable *MainScene::focused() const
{
    return d->focused.data();
}
