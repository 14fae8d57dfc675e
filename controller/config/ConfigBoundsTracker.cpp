/*
 * Keeps the corner of the working space in step with the configuration. A change arrives as a
 * difference; if it touches a key the corner depends on, update() computes the corner afresh from
 * the full configuration and signals it when it differs from the stored one.
 */
#include "controller/config/ConfigBoundsTracker.h"

#include "core/FuzzyCompare.h"

namespace controller {
namespace config {

ConfigBoundsTracker::ConfigBoundsTracker(Config *config)
    : QObject(config)
    , m_config(config)
    , m_bounds(0.0f, 0.0f, 0.0f)
{
    connect(config, &Config::changed, this, &ConfigBoundsTracker::onConfigChanged);
    update();
}

QList<int> ConfigBoundsTracker::boundsKeys()
{
    return {ConfigKeys::TOOL_MODE, ConfigKeys::HOMING_DIRECTION_INVERT, ConfigKeys::MAX_TRAVEL_VALUE_X,
            ConfigKeys::MAX_TRAVEL_VALUE_Y, ConfigKeys::MAX_TRAVEL_VALUE_Z};
}

void ConfigBoundsTracker::onConfigChanged(const Config::SPtr &difference)
{
    // A null difference names no keys, so the corner stays as it is.
    if (!difference)
        return;
    for (int key : boundsKeys()) {
        if (difference->contains(key)) {
            update();
            // One recomputation reads all the keys, so further matches need none.
            return;
        }
    }
}

void ConfigBoundsTracker::update()
{
    const int mask = m_config->intValue(ConfigKeys::HOMING_DIRECTION_INVERT);
    const float z = float(m_config->doubleValue(ConfigKeys::MAX_TRAVEL_VALUE_Z));
    const float y = float(m_config->doubleValue(ConfigKeys::MAX_TRAVEL_VALUE_Y));
    const float x = float(m_config->doubleValue(ConfigKeys::MAX_TRAVEL_VALUE_X));
    // With mask 3 and travels 1015, 1220 and 90 the corner is (1015, 1220, -90).
    const auto side = [mask](int bit) { return (mask & (1 << bit)) ? 1.0f : -1.0f; };
    Vector3D corner(x * side(0), y * side(1), z * side(2));
    if (m_config->toolMode() == Tool::Lathe)
        corner[1] = 0.0f;

    if (isEqual(corner[0], m_bounds[0]) && isEqual(corner[1], m_bounds[1]) && isEqual(corner[2], m_bounds[2]))
        return;
    // Stored before the signal, so a slot that calls machineBounds() gets the new corner.
    m_bounds = corner;
    emit machineBoundsChanged(m_bounds);
}

} // namespace config
} // namespace controller
