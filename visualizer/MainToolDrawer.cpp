/*
 * Keeps one tool drawer in the scene and feeds it from the controller. connectController()
 * subscribes to position, state, offset and configuration changes, then builds the drawer for the
 * configured mode and pushes the current values into it. Bounds, work offset and active program
 * are also stored in the impl, because recreateToolDrawer() has to give them to each replacement.
 * The position has two sources: the work position outside check mode, and setToolPosition().
 */
#include "visualizer/MainToolDrawer.h"

#include "execution/ReportUnits.h"

#include "controller/ControllerAccessors.h"
#include "controller/CncStatus.h"
#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "machine/ConfigReads.h"
#include "machine/ToolStateReader.h"
#include "settings/MainSettings.h"
#include "visualizer/ToolDrawers.h"
#include "visualizer/ToolLatheDrawer.h"

#include <QPointer>

class MainToolDrawer::MainToolDrawerImpl
{
public:
    explicit MainToolDrawerImpl(MainToolDrawer *owner)
        : owner(owner)
        , current(new ToolEmptyDrawer())
    {
    }

    // The impl goes before the QObject base deletes its children, so current has not been
    // destroyed by its parent at this point.
    ~MainToolDrawerImpl() { delete current; }

    void connectController();
    void recreateToolDrawer();
    Vector6D convertedWorkPosition() const;
    bool isCheck() const;
    bool isToolWorking() const;
    void onPosition();
    void onToolState();
    void onOffset();

    MainToolDrawer *owner;
    ToolDrawer *current;
    // The program's drawing may be destroyed first; the pointer then reads as null instead of
    // dangling.
    QPointer<QObject> activeProgramDrawable;
    Vector3D machineBounds;
    Vector6D workOffset;
};

bool MainToolDrawer::MainToolDrawerImpl::isCheck() const
{
    controller::CncStatus *status = appCncStatus();
    return status && status->isCheck();
}

Vector6D MainToolDrawer::MainToolDrawerImpl::convertedWorkPosition() const
{
    // Without a WorkPosition a default vector is converted instead, so callers still get a
    // position.
    controller::WorkPosition *position = appWorkPosition();
    const Vector6D p = position ? position->position() : Vector6D();
    // The scene is in millimetres; the board reports in the units of its
    // $13 (the window's own units only change what it shows). Until they are
    // known the position is taken as it is.
    return report_units::millimetres(p, report_units::reportsInches(appCncDataProvider()).value_or(false));
}

bool MainToolDrawer::MainToolDrawerImpl::isToolWorking() const
{
    ToolStateReader reader;
    reader.setController(appCncDataProvider());
    return reader.isToolWorking();
}

// In check mode the reported position is ignored, so the one given through setToolPosition() stays
// in place.
void MainToolDrawer::MainToolDrawerImpl::onPosition()
{
    if (!isCheck())
        current->setPosition(convertedWorkPosition());
}

void MainToolDrawer::MainToolDrawerImpl::onToolState()
{
    current->setActive(isToolWorking());
}

void MainToolDrawer::MainToolDrawerImpl::onOffset()
{
    controller::CncStatus *status = appCncStatus();
    if (!status)
        return;
    workOffset = status->workOffset();
    current->setWorkOffset(workOffset);
}

void MainToolDrawer::MainToolDrawerImpl::connectController()
{
    if (controller::WorkPosition *position = appWorkPosition())
        QObject::connect(position, &controller::WorkPosition::changed, owner, [this]() { onPosition(); });
    if (controller::CncStatus *status = appCncStatus()) {
        QObject::connect(status, &controller::CncStatus::toolWorkingChanged, owner, [this]() { onToolState(); });
        QObject::connect(status, &controller::CncStatus::workOffsetChanged, owner, [this]() { onOffset(); });
        QObject::connect(status, &controller::CncStatus::inputsChanged, owner, [this]() { onToolState(); });
    }
    if (controller::config::Config *config = appConfig()) {
        QObject::connect(config, &controller::config::Config::changed, owner,
                         [this](const controller::config::Config::SPtr &difference) {
                             // Other configuration changes keep the drawer, along with its
                             // position and state.
                             if (difference && difference->contains(controller::config::ConfigKeys::TOOL_MODE))
                                 recreateToolDrawer();
                         });
    }
    // The three handlers write into current, so the drawer for the configured mode has to exist
    // first. onOffset() also replaces the default workOffset that recreateToolDrawer() may just
    // have passed on.
    recreateToolDrawer();
    onPosition();
    onToolState();
    onOffset();
}

void MainToolDrawer::MainToolDrawerImpl::recreateToolDrawer()
{
    controller::config::Config *config = appConfig();
    // Without the setting (no board read yet) the neutral milling cutter.
    const controller::Tool::ToolType mode = config ? machine::toolMode(*config) : controller::Tool::Milling;
    // The old drawer is taken out of the scene at once, but deleteLater() postpones its
    // destruction to the event loop. Until the switch assigns a new one, current still points at
    // it; every branch, default included, assigns.
    owner->removeDrawable(current);
    current->deleteLater();
    MainSettings *settings = appMainSettings();
    switch (mode) {
    case controller::Tool::Milling:
        current = new ToolMillDrawer(settings);
        break;
    case controller::Tool::Laser:
        current = new ToolLaserDrawer(settings);
        break;
    case controller::Tool::Lathe:
        current = new ToolLatheDrawer(settings);
        break;
    case controller::Tool::TangentialBlade:
        current = new ToolBladeDrawer(settings);
        break;
    case controller::Tool::Plasma:
        current = new ToolPlasmaDrawer(settings);
        break;
    // A mode without a drawer of its own still gets an object, so current can be used without null
    // checks.
    default:
        current = new ToolEmptyDrawer();
        break;
    }
    // In check mode the new drawer waits for the next setToolPosition() to be placed.
    if (!isCheck())
        current->setPosition(convertedWorkPosition());
    current->setActiveProgramDrawable(activeProgramDrawable.data());
    current->setMachineBounds(machineBounds);
    current->setWorkOffset(workOffset);
    owner->addDrawable(current);
}

MainToolDrawer::MainToolDrawer(QObject *parent)
    : CompositeDrawable(parent)
    , d(std::make_unique<MainToolDrawerImpl>(this))
{
}

MainToolDrawer::~MainToolDrawer() = default;

void MainToolDrawer::onInitDone()
{
    if (MainProvider::instance())
        d->connectController();
}

void MainToolDrawer::applySettings()
{
    d->current->applySettings();
}

void MainToolDrawer::setToolPosition(const Vector6D &position)
{
    // Applied without the check mode test; outside check mode the next work position change
    // overwrites it.
    d->current->setPosition(position);
}

void MainToolDrawer::setActiveProgramDrawable(QObject *drawable)
{
    d->activeProgramDrawable = drawable;
    d->current->setActiveProgramDrawable(drawable);
}

void MainToolDrawer::setMachineBounds(const Vector3D &bounds)
{
    d->machineBounds = bounds;
    d->current->setMachineBounds(bounds);
}

ToolDrawer *MainToolDrawer::current() const
{
    return d->current;
}
