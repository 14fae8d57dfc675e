/*
 * Turns raw integer settings of the board into the few answers the machine control asks for. The
 * functions keep no state and read the configuration at each call; both tool reads convert the
 * number in the same way, and the plasma check builds on toolMode.
 */
#include "machine/ConfigReads.h"

#include "controller/config/Config.h"

namespace machine {

namespace K = controller::config;
using Keys = controller::config::ConfigKeys;

controller::Tool::ToolType toolMode(const K::Config &config)
{
    return controller::Tool::toToolType(config.intValueOr(Keys::TOOL_MODE, controller::Tool::Milling));
}

std::optional<controller::Tool::ToolType> knownToolMode(const K::Config &config)
{
    if (!config.contains(Keys::TOOL_MODE))
        return controller::Tool::Milling;
    const std::optional<int> mode = config.knownInt(Keys::TOOL_MODE);
    if (!mode)
        return std::nullopt;
    return controller::Tool::toToolType(*mode);
}

bool isPlasmaThc(const K::Config &config)
{
    if (!config.contains(Keys::PLASMA_MODE))
        return false;
    const int plasmaMode = config.intValueOr(Keys::PLASMA_MODE, 0);
    // Both settings count: a $350 of 1 on a board whose $32 says Milling still gives false.
    return toolMode(config) == controller::Tool::Plasma && plasmaMode != 0 && plasmaMode != 3;
}

bool homingEnabled(const K::Config &config)
{
    // With $22 = 3 both homing reads are true; with 2 only the per-axis one is.
    return config.intValueOr(Keys::HOMING_ENABLE, 0) & 1;
}

bool homingEnabledPerAxis(const K::Config &config)
{
    return config.intValueOr(Keys::HOMING_ENABLE, 0) & 2;
}

int maxSpindleSpeed(const K::Config &config)
{
    return config.intValueOr(Keys::MAXIMUM_SPINDLE_SPEED, 24000);
}

int minSpindleSpeed(const K::Config &config)
{
    return config.intValueOr(Keys::MINIMUM_SPINDLE_SPEED, 0);
}

bool isSpindleRangeKnown(const K::Config &config)
{
    for (int key : {int(Keys::MAXIMUM_SPINDLE_SPEED), int(Keys::MINIMUM_SPINDLE_SPEED)}) {
        // One key held without a known value is enough to fail the pair.
        if (config.contains(key) && !config.isKnown(key))
            return false;
    }
    return true;
}

} // namespace machine
