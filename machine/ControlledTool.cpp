/*
 * Represents the tool the board drives: a factory picks the class for the tool mode, and each
 * class gives the line that toggles its tool. Speed-controlled tools hold their speed in their own
 * range and map it linearly onto the device's range when a command is built, or back again. Both
 * ranges are read at each conversion from the active executive node, with the configuration or
 * constants as fallback, so a change of node takes effect at the next call.
 */
#include "machine/ControlledTool.h"

#include "machine/ConfigReads.h"
#include "machine/IExecutiveNodeManager.h"
#include "core/FuzzyCompare.h"
#include "settings/MainSettings.h"

#include <cmath>

namespace {

bool isZero(double value)
{
    return isEqual(value, 0.0);
}

// A limit of the active node; the fallback without one.
double nodeLimit(int (executivenode::IExecutiveNode::*limit)() const, double fallback)
{
    // The limit is a pointer to a member function, so a Kind can name the node getters it uses and
    // one helper serves them all.
    const executivenode::IExecutiveNode *node = activeExecutiveNode();
    return node ? (node->*limit)() : fallback;
}

} // namespace

ControlledTool::ControlledTool(MainSettings *settings, controller::config::Config *config,
                               SettingsAttribute<int> *speedSetting)
    : m_settings(settings)
    , m_speedSetting(speedSetting)
    , m_config(config)
{
}

ControlledTool::~ControlledTool() = default;

int ControlledTool::deviceSpeed() const
{
    // Rounds to the nearest whole number, halves upwards: 1199.5 gives 1200.
    return int(std::floor(toDevice(m_speed) + 0.5));
}

// The caller owns the new object. An empty mode is not the same as a mode without a tool: the
// first gives UnknownTool, which can still send a stop, the second Empty, which has no command at
// all.
ControlledTool *ControlledTool::create(std::optional<controller::Tool::ToolType> mode, MainSettings *settings,
                                       controller::config::Config *config)
{
    if (!mode)
        return new UnknownTool(settings, config);
    switch (*mode) {
    case controller::Tool::Milling:
    case controller::Tool::Lathe:
        return new Spindle(settings, config);
    case controller::Tool::Laser:
        return new Laser(settings, config);
    case controller::Tool::Plasma:
        return new Plasma(settings, config);
    default:
        return new Empty(settings, config);
    }
}

// Linear map -------------------------------------------------------------------

void SpeedControlledTool::deviceRange(double *low, double *high) const
{
    // A spindle or laser node brings its own limits. A tool of the same kind takes its minimum and
    // maximum from the same getters, so its speed passes unchanged; a real conversion happens with
    // no node or one of another type.
    const executivenode::IExecutiveNode *node = activeExecutiveNode();
    const controller::Tool::ToolType type = node ? node->toolType() : controller::Tool::None;
    if (type == controller::Tool::Milling || type == controller::Tool::Lathe) {
        *low = node->minSpindleRpm();
        *high = node->maxSpindleRpm();
    } else if (type == controller::Tool::Laser) {
        *low = node->minLaserPower();
        *high = node->maxLaserPower();
    } else if (config()) {
        *low = machine::minSpindleSpeed(*config());
        *high = machine::maxSpindleSpeed(*config());
    } else {
        *low = 0.0;
        *high = 0.0;
    }
}

bool SpeedControlledTool::isRangeKnown() const
{
    const executivenode::IExecutiveNode *node = activeExecutiveNode();
    const controller::Tool::ToolType type = node ? node->toolType() : controller::Tool::None;
    if (type == controller::Tool::Milling || type == controller::Tool::Lathe || type == controller::Tool::Laser)
        return true;
    // Without a configuration deviceRange uses 0 to 0, which does not depend on any board value
    // and so counts as known.
    return !config() || machine::isSpindleRangeKnown(*config());
}

double SpeedControlledTool::mapSpeed(double value, bool ontoDevice) const
{
    const double a = minimum();
    const double b = maximum();
    // Zero means off and must stay zero. With a range of 1000 to 24000 mapped onto 0 to 1000 the
    // formula would turn 0 into about -43. A maximum of 0 means there is no range to map from, so
    // the value is kept.
    if (isZero(value) || isZero(b))
        return value;
    double q = 0.0;
    double p = 0.0;
    deviceRange(&q, &p);
    // [from0, from1] onto [to0, to1].
    const double from0 = ontoDevice ? a : q;
    const double from1 = ontoDevice ? b : p;
    const double to0 = ontoDevice ? q : a;
    const double to1 = ontoDevice ? p : b;
    // A range of one value: nothing to interpolate, the top of the other.
    if (isZero(from1 - from0))
        return to1;
    // With 0 to 24000 onto 0 to 1000, 12000 becomes 500, and the opposite direction turns 500 back
    // into 12000. Nothing is clamped: 30000 would give 1250.
    return to0 + (value - from0) * (to1 - to0) / (from1 - from0);
}

double SpeedControlledTool::toDevice(double value) const
{
    return mapSpeed(value, true);
}

double SpeedControlledTool::fromDevice(double value) const
{
    return mapSpeed(value, false);
}

// Kinds ------------------------------------------------------------------------

SpeedControlledTool::SpeedControlledTool(MainSettings *settings, controller::config::Config *config, const Kind &kind)
    : ControlledTool(settings, config, settings ? &(settings->*kind.speedSetting) : nullptr)
    , m_kind(kind)
{
}

QString SpeedControlledTool::toggleCommand(bool working) const
{
    // The argument is the present state, so a working tool gets its off command. The on command
    // carries the mapped speed: 12000 on a device range of 0 to 1000 gives "M3 S500".
    return working ? QString::fromLatin1(m_kind.offCommand) : QString::fromLatin1(m_kind.onCommand).arg(deviceSpeed());
}

double SpeedControlledTool::minimum() const
{
    return nodeLimit(m_kind.minimumOfNode, 0.0);
}

double SpeedControlledTool::maximum() const
{
    return nodeLimit(m_kind.maximumOfNode, m_kind.maximumWithoutNode);
}

namespace {

const SpeedControlledTool::Kind spindleKind{&MainSettings::spindleSpeed,
                                            "M3 S%1",
                                            "M5",
                                            &executivenode::IExecutiveNode::minSpindleRpm,
                                            &executivenode::IExecutiveNode::maxSpindleRpm,
                                            24000.0,
                                            false};
// Switching on also selects G1 with a feed, and switching off returns to G0, because Grbl's laser
// mode keeps the beam off during G0.
const SpeedControlledTool::Kind laserKind{&MainSettings::laserPower,
                                          "G1 F500 M3 S%1",
                                          "M5 G0",
                                          &executivenode::IExecutiveNode::minLaserPower,
                                          &executivenode::IExecutiveNode::maxLaserPower,
                                          1000.0,
                                          true};

} // namespace

Spindle::Spindle(MainSettings *settings, controller::config::Config *config)
    : SpeedControlledTool(settings, config, spindleKind)
{
}

Laser::Laser(MainSettings *settings, controller::config::Config *config)
    : SpeedControlledTool(settings, config, laserKind)
{
}

QString Plasma::toggleCommand(bool working) const
{
    Q_UNUSED(working)
    return QStringLiteral("M3");
}

QString UnknownTool::toggleCommand(bool working) const
{
    // With the mode unknown a working tool can be stopped, but an idle one gets an empty text and
    // is not started.
    return working ? QStringLiteral("M5") : QString();
}

QString Empty::toggleCommand(bool working) const
{
    Q_UNUSED(working)
    return QString();
}
