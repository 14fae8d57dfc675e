#include "controller/config/ConfigProperties.h"

#include <cmath>
#include <limits>

namespace controller {
namespace config {

ConfigProperties::ConfigProperties(Config *config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
}

double ConfigProperties::decimal(int key) const
{
    const double value = m_config->doubleValue(key); // throws for a missing key
    return m_config->isKnown(key) ? value : std::numeric_limits<double>::quiet_NaN();
}

int ConfigProperties::truncated(int key) const
{
    // A value from the board may be anything; one that no int can hold must
    // not become undefined behaviour in a script's hands.
    const double value = std::trunc(decimal(key));
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace config
} // namespace controller
