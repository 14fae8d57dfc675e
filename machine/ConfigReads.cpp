#include "machine/ConfigReads.h"

#include "controller/config/Config.h"

namespace machine {

namespace K = controller::config;
using Keys = controller::config::ConfigKeys;

controller::Tool::ToolType toolMode(const K::Config &config)
{
    return controller::Tool::toToolType(config.intValueOr(Keys::TOOL_MODE, controller::Tool::Milling));
}

bool isPlasmaThc(const K::Config &config)
{
    if (!config.contains(Keys::PLASMA_MODE))
        return false;
    const int plasmaMode = config.intValueOr(Keys::PLASMA_MODE, 0);
    return toolMode(config) == controller::Tool::Plasma && plasmaMode != 0 && plasmaMode != 3;
}

bool homingEnabled(const K::Config &config)
{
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

} // namespace machine
