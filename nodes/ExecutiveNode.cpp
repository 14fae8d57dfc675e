/*
 * Resolves the links of a head's record to live objects. Bindings, macros and the work profile are
 * held as ids and looked up in their managers at each call, while the axes are guarded pointers
 * picked when they are set. A lookup may give null and a rate 0 when the manager or the object is
 * not there, so callers must expect both.
 */
#include "nodes/ExecutiveNode.h"

#include "controller/ControllerAccessors.h"
#include "core/MainProvider.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "nodes/WorkProfileManager.h"

#include <QStringList>

namespace executivenode {

// --- ToolDriver ----------------------------------------------------------------------

namespace {

CommandBinding *heldBinding(const QUuid &id)
{
    CommandBindingManager *bindings = id.isNull() ? nullptr : CommandBindingManager::instance();
    return bindings ? bindings->binding(id) : nullptr;
}

Macro *heldMacro(const QUuid &id)
{
    MacroManager *macros = id.isNull() ? nullptr : MacroManager::instance();
    // contains() is asked first, so an id the manager does not hold reads as null whatever macro()
    // would do with it.
    return macros && macros->contains(id) ? macros->macro(id) : nullptr;
}

} // namespace

ToolDriver::ToolDriver(QObject *parent)
    : QObject(parent)
{
}

ToolDriver::ToolDriver(int type, QObject *parent)
    : QObject(parent)
    , m_type(type)
{
}

QString ToolDriver::typeText() const
{
    switch (m_type) {
    case Pneumatic:
        return tr("Pneumatic");
    case Stepper:
        return tr("Stepper");
    default:
        return tr("Not set");
    }
}

CommandBinding *ToolDriver::activationBinding() const
{
    return heldBinding(m_activationBinding);
}

void ToolDriver::setActivationBinding(CommandBinding *binding)
{
    // Null clears the link by storing a null id, which heldBinding() answers with null without
    // asking the manager.
    m_activationBinding = binding ? binding->id() : QUuid();
}

CommandBinding *ToolDriver::deactivationBinding() const
{
    return heldBinding(m_deactivationBinding);
}

void ToolDriver::setDeactivationBinding(CommandBinding *binding)
{
    m_deactivationBinding = binding ? binding->id() : QUuid();
}

Macro *ToolDriver::activationMacro() const
{
    return heldMacro(m_activationMacro);
}

void ToolDriver::setActivationMacro(Macro *macro)
{
    m_activationMacro = macro ? macro->id() : QUuid();
}

Macro *ToolDriver::deactivationMacro() const
{
    return heldMacro(m_deactivationMacro);
}

void ToolDriver::setDeactivationMacro(Macro *macro)
{
    m_deactivationMacro = macro ? macro->id() : QUuid();
}

// --- ExecutiveNode -------------------------------------------------------------------

namespace {

controller::Axis *controllerAxis(const char *name)
{
    // appAxes() is called only once the provider exists; before that a node gets no axes.
    controller::Axes *axes = MainProvider::instance() ? appAxes() : nullptr;
    return axes ? axes->axis(QString::fromLatin1(name)) : nullptr;
}

WorkProfile *profileOf(const ExecutiveNode &node)
{
    WorkProfileManager *profiles = WorkProfileManager::instance();
    return profiles ? profiles->profileById(node.workProfileId()) : nullptr;
}

} // namespace

ExecutiveNode::ExecutiveNode(const QString &name, controller::Tool::ToolType toolType, QObject *parent)
    : QObject(parent)
    , m_name(name)
    , m_toolType(toolType)
    , m_toolDriver(new ToolDriverStepper(this))
{
    // Null makes each setter look up the controller's axis by its letter once, now: a node made
    // before the axes are there keeps null until a setter is called again.
    setXAxis(nullptr);
    setYAxis(nullptr);
    setVerticalAxis(nullptr);
    m_zeroOffset.fromString(QStringLiteral("0,0,0,0,0,0"));
}

ExecutiveNode *ExecutiveNode::create(QObject *parent)
{
    return new ExecutiveNode(QString(), controller::Tool::None, parent);
}

void ExecutiveNode::setToolDriver(ToolDriver *driver)
{
    // Without this check, setting the driver the node already has would delete it and keep a
    // dangling pointer.
    if (driver == m_toolDriver)
        return;
    delete m_toolDriver;
    m_toolDriver = driver;
    if (m_toolDriver)
        m_toolDriver->setParent(this);
}

void ExecutiveNode::setXAxis(controller::Axis *axis)
{
    m_xAxis = axis ? axis : controllerAxis("X");
}

void ExecutiveNode::setYAxis(controller::Axis *axis)
{
    m_yAxis = axis ? axis : controllerAxis("Y");
}

void ExecutiveNode::setVerticalAxis(controller::Axis *axis)
{
    m_verticalAxis = axis ? axis : controllerAxis("Z");
}

double ExecutiveNode::xyFeedRate() const
{
    const WorkProfile *profile = profileOf(*this);
    return profile ? double(profile->xyFeedRate()) : 0.0;
}

double ExecutiveNode::rotaryMaxRate() const
{
    // Without a rotary axis there is no name to ask the profile for, so the profile is not looked
    // up.
    const WorkProfile *profile = m_rotaryAxis ? profileOf(*this) : nullptr;
    return profile ? double(profile->maxRate(m_rotaryAxis->name())) : 0.0;
}

} // namespace executivenode
