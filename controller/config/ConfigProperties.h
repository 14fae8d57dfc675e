#pragma once

#include "controller/Tool.h"
#include "controller/config/Config.h"

#include <QObject>

namespace controller {
namespace config {

// A fixed selection of the controller configuration as read-only properties,
// for macros: the script variables object hands one out as "params", so a
// script reads for example params.maxTravelValueX. Every read goes to the
// configuration at that moment, so a script sees changes made after the
// object was built. The per-axis groups run X to C over consecutive keys;
// maximum rates and accelerations are decimal settings read as integers cut
// toward zero.
//
// A read of a key the configuration lacks throws std::runtime_error "key
// does not exist"; the main configuration holds every key, and scripts get
// no other one through this object. A decimal the configuration does not
// know (after a reset, a lost link or a failed read) reads as NaN, which no
// line the script sends can hold: the board refuses such a line, the
// program's own number formatting refuses it before.
class ConfigProperties : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double maxTravelValueX READ maxTravelValueX)
    Q_PROPERTY(double maxTravelValueY READ maxTravelValueY)
    Q_PROPERTY(double maxTravelValueZ READ maxTravelValueZ)
    Q_PROPERTY(double maxTravelValueA READ maxTravelValueA)
    Q_PROPERTY(double maxTravelValueB READ maxTravelValueB)
    Q_PROPERTY(double maxTravelValueC READ maxTravelValueC)
    Q_PROPERTY(int rotaryAxisBitmap READ rotaryAxisBitmap)
    Q_PROPERTY(double axisTravelResolutionX READ axisTravelResolutionX)
    Q_PROPERTY(double axisTravelResolutionY READ axisTravelResolutionY)
    Q_PROPERTY(double axisTravelResolutionZ READ axisTravelResolutionZ)
    Q_PROPERTY(double axisTravelResolutionA READ axisTravelResolutionA)
    Q_PROPERTY(double axisTravelResolutionB READ axisTravelResolutionB)
    Q_PROPERTY(double axisTravelResolutionC READ axisTravelResolutionC)
    Q_PROPERTY(int axisMaxRateX READ axisMaxRateX)
    Q_PROPERTY(int axisMaxRateY READ axisMaxRateY)
    Q_PROPERTY(int axisMaxRateZ READ axisMaxRateZ)
    Q_PROPERTY(int axisMaxRateA READ axisMaxRateA)
    Q_PROPERTY(int axisMaxRateB READ axisMaxRateB)
    Q_PROPERTY(int axisMaxRateC READ axisMaxRateC)
    Q_PROPERTY(int axisAccelerationX READ axisAccelerationX)
    Q_PROPERTY(int axisAccelerationY READ axisAccelerationY)
    Q_PROPERTY(int axisAccelerationZ READ axisAccelerationZ)
    Q_PROPERTY(int axisAccelerationA READ axisAccelerationA)
    Q_PROPERTY(int axisAccelerationB READ axisAccelerationB)
    Q_PROPERTY(int axisAccelerationC READ axisAccelerationC)
    Q_PROPERTY(double axisBacklashCompensationX READ axisBacklashCompensationX)
    Q_PROPERTY(double axisBacklashCompensationY READ axisBacklashCompensationY)
    Q_PROPERTY(double axisBacklashCompensationZ READ axisBacklashCompensationZ)
    Q_PROPERTY(double axisBacklashCompensationA READ axisBacklashCompensationA)
    Q_PROPERTY(double axisBacklashCompensationB READ axisBacklashCompensationB)
    Q_PROPERTY(double axisBacklashCompensationC READ axisBacklashCompensationC)
    Q_PROPERTY(bool homingEnabled READ homingEnabled)
    Q_PROPERTY(bool homingEnabledPerAxis READ homingEnabledPerAxis)
    Q_PROPERTY(int homingDirectionInvert READ homingDirectionInvert)
    Q_PROPERTY(double junctionDeviation READ junctionDeviation)
    Q_PROPERTY(controller::Tool::ToolType toolMode READ toolMode)
    Q_PROPERTY(bool parkingEnable READ parkingEnable)
    Q_PROPERTY(int parkingAxis READ parkingAxis)
    Q_PROPERTY(int plasmaMode READ plasmaMode)
    Q_PROPERTY(double pulloutIncrement READ pulloutIncrement)
    Q_PROPERTY(double pulloutRate READ pulloutRate)
    Q_PROPERTY(double parkingFastRate READ parkingFastRate)
    Q_PROPERTY(double parkingTarget READ parkingTarget)
    Q_PROPERTY(int holdActionsBitmap READ holdActionsBitmap)
    Q_PROPERTY(int mainControlChannel READ mainControlChannel)
    Q_PROPERTY(int backupControlChannel READ backupControlChannel)

public:
    // The configuration is not owned; the parent (the script variables object) owns this one.
    ConfigProperties(Config *config, QObject *parent);

    Config *configuration() const { return m_config; }

    double maxTravelValueX() const { return decimal(ConfigKeys::MAX_TRAVEL_VALUE_X + 0); }
    double maxTravelValueY() const { return decimal(ConfigKeys::MAX_TRAVEL_VALUE_X + 1); }
    double maxTravelValueZ() const { return decimal(ConfigKeys::MAX_TRAVEL_VALUE_X + 2); }
    double maxTravelValueA() const { return decimal(ConfigKeys::MAX_TRAVEL_VALUE_X + 3); }
    double maxTravelValueB() const { return decimal(ConfigKeys::MAX_TRAVEL_VALUE_X + 4); }
    double maxTravelValueC() const { return decimal(ConfigKeys::MAX_TRAVEL_VALUE_X + 5); }
    int rotaryAxisBitmap() const { return integer(ConfigKeys::ROTARY_AXIS_BITMAP); }
    double axisTravelResolutionX() const { return decimal(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X + 0); }
    double axisTravelResolutionY() const { return decimal(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X + 1); }
    double axisTravelResolutionZ() const { return decimal(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X + 2); }
    double axisTravelResolutionA() const { return decimal(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X + 3); }
    double axisTravelResolutionB() const { return decimal(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X + 4); }
    double axisTravelResolutionC() const { return decimal(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X + 5); }
    int axisMaxRateX() const { return truncated(ConfigKeys::AXIS_MAX_RATE_X + 0); }
    int axisMaxRateY() const { return truncated(ConfigKeys::AXIS_MAX_RATE_X + 1); }
    int axisMaxRateZ() const { return truncated(ConfigKeys::AXIS_MAX_RATE_X + 2); }
    int axisMaxRateA() const { return truncated(ConfigKeys::AXIS_MAX_RATE_X + 3); }
    int axisMaxRateB() const { return truncated(ConfigKeys::AXIS_MAX_RATE_X + 4); }
    int axisMaxRateC() const { return truncated(ConfigKeys::AXIS_MAX_RATE_X + 5); }
    int axisAccelerationX() const { return truncated(ConfigKeys::AXIS_ACCELERATION_X + 0); }
    int axisAccelerationY() const { return truncated(ConfigKeys::AXIS_ACCELERATION_X + 1); }
    int axisAccelerationZ() const { return truncated(ConfigKeys::AXIS_ACCELERATION_X + 2); }
    int axisAccelerationA() const { return truncated(ConfigKeys::AXIS_ACCELERATION_X + 3); }
    int axisAccelerationB() const { return truncated(ConfigKeys::AXIS_ACCELERATION_X + 4); }
    int axisAccelerationC() const { return truncated(ConfigKeys::AXIS_ACCELERATION_X + 5); }
    double axisBacklashCompensationX() const { return decimal(ConfigKeys::AXIS_BACKLASH_COMPENSATION_X + 0); }
    double axisBacklashCompensationY() const { return decimal(ConfigKeys::AXIS_BACKLASH_COMPENSATION_X + 1); }
    double axisBacklashCompensationZ() const { return decimal(ConfigKeys::AXIS_BACKLASH_COMPENSATION_X + 2); }
    double axisBacklashCompensationA() const { return decimal(ConfigKeys::AXIS_BACKLASH_COMPENSATION_X + 3); }
    double axisBacklashCompensationB() const { return decimal(ConfigKeys::AXIS_BACKLASH_COMPENSATION_X + 4); }
    double axisBacklashCompensationC() const { return decimal(ConfigKeys::AXIS_BACKLASH_COMPENSATION_X + 5); }
    bool homingEnabled() const { return config().homingEnabled(); }
    bool homingEnabledPerAxis() const { return config().homingEnabledPerAxis(); }
    int homingDirectionInvert() const { return integer(ConfigKeys::HOMING_DIRECTION_INVERT); }
    double junctionDeviation() const { return decimal(ConfigKeys::JUNCTION_DEVIATION); }
    controller::Tool::ToolType toolMode() const { return config().toolMode(); }
    bool parkingEnable() const { return integer(ConfigKeys::PARKING_ENABLE) != 0; }
    int parkingAxis() const { return integer(ConfigKeys::PARKING_AXIS); }
    int plasmaMode() const { return integer(ConfigKeys::PLASMA_MODE); }
    double pulloutIncrement() const { return decimal(ConfigKeys::PULLOUT_INCREMENT); }
    double pulloutRate() const { return decimal(ConfigKeys::PULLOUT_RATE); }
    double parkingFastRate() const { return decimal(ConfigKeys::PARKING_FAST_RATE); }
    double parkingTarget() const { return decimal(ConfigKeys::PARKING_TARGET); }
    int holdActionsBitmap() const { return integer(ConfigKeys::HOLD_ACTIONS_BITMAP); }
    int mainControlChannel() const { return integer(ConfigKeys::MAIN_CONTROL_CHANNEL); }
    int backupControlChannel() const { return integer(ConfigKeys::BACKUP_CONTROL_CHANNEL); }

private:
    const Config &config() const { return *m_config; }
    double decimal(int key) const;
    int integer(int key) const { return m_config->intValue(key); }
    int truncated(int key) const;

    Config *m_config;
};

} // namespace config
} // namespace controller
