#include "nodes/ExecutiveNode.h"

#include "controller/ControllerAccessors.h"
#include "core/MainProvider.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "nodes/WorkProfileManager.h"

#include <QStringList>

namespace executivenode {

// --- ZeroOffset ----------------------------------------------------------------------

ZeroOffset::ZeroOffset(double x, double y, double z, double a, double b, double c)
    : m_x(x)
    , m_y(y)
    , m_z(z)
    , m_a(a)
    , m_b(b)
    , m_c(c)
{
}

QString ZeroOffset::toString() const
{
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(number(m_x), number(m_y), number(m_z), number(m_a), number(m_b), number(m_c));
}

void ZeroOffset::fromString(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    double *components[] = {&m_x, &m_y, &m_z, &m_a, &m_b, &m_c};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const double value = i < parts.size() ? parts.at(i).trimmed().toDouble(&ok) : 0.0;
        *components[i] = ok ? value : 0.0;
    }
}

ZeroOffset ZeroOffset::difference(const ZeroOffset &first, const ZeroOffset &second)
{
    return ZeroOffset(first.m_x - second.m_x, first.m_y - second.m_y, first.m_z - second.m_z, first.m_a - second.m_a,
                      first.m_b - second.m_b, first.m_c - second.m_c);
}

bool ZeroOffset::operator==(const ZeroOffset &other) const
{
    return m_x == other.m_x && m_y == other.m_y && m_z == other.m_z && m_a == other.m_a && m_b == other.m_b
        && m_c == other.m_c;
}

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
    const WorkProfile *profile = m_rotaryAxis ? profileOf(*this) : nullptr;
    return profile ? double(profile->maxRate(m_rotaryAxis->name())) : 0.0;
}

} // namespace executivenode
