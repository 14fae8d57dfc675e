#pragma once

#include "controller/config/Config.h"
#include "core/Vector.h"

#include <QObject>

namespace controller {
namespace config {

// The far corner of the machine's working space in machine coordinates,
// from the maximum travels ($130-$132), the homing direction mask ($23) and
// the tool mode ($32). The working space is the box between the machine
// origin and this corner: an axis whose homing direction bit is set works on
// the positive side of the origin, the others on the negative side; a lathe
// has no Y travel.
//
// The tracker is a child of the configuration it follows. It computes once
// when built, before anyone can listen, so users read machineBounds() after
// construction and connect machineBoundsChanged for later changes, which is
// emitted only when the corner really moves.
//
// The configuration must hold keys 23, 32 and 130-132 (the main
// configuration always does); computing on one that lacks any of them
// throws std::runtime_error "key does not exist".
class ConfigBoundsTracker : public QObject
{
    Q_OBJECT
public:
    explicit ConfigBoundsTracker(Config *config);

    Vector3D machineBounds() const { return m_bounds; }
    // The keys the corner follows from.
    static QList<int> boundsKeys();
    // Every one of them is known (Config::isKnown): the corner is the
    // board's, not one computed from values that may be stale.
    bool isKnown() const { return m_config->areKnown(boundsKeys()); }
    // Recomputes, and emits machineBoundsChanged when the corner differs.
    void update();

signals:
    void machineBoundsChanged(Vector3D bounds);

private:
    void onConfigChanged(const Config::SPtr &difference);

    Config *m_config;
    Vector3D m_bounds;
};

} // namespace config
} // namespace controller
