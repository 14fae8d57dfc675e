/*
 * Builds default setting values for a board from tables of records, each giving one value to a run
 * of consecutive keys. DefaultConfigBuilder picks the tables that fit the board's CncInfo and
 * writes them through setters into one map of key to text. The setters filter: the plain one takes
 * every key, the axis and encoder ones drop keys for axes or encoders the board lacks. A later
 * write to a key replaces the earlier one, so the order of records and of tables matters. The free
 * functions at the end differ in what the map holds beforehand and which tables go in.
 */
#include "controller/config/DefaultConfig.h"

#include "controller/CncInfo.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/ConfigTypes.h"

#include <stdexcept>

namespace controller {
namespace config {

namespace {

using K = ConfigKeys;

// The index of an axis letter X..C; -1 for anything else.
int axisIndexOfLetter(const QString &name)
{
    // The position in this string is the axis index used by the setters: X is 0, C is 5. Lower
    // case letters do not match and give -1.
    static const QString letters = QStringLiteral("XYZABC");
    if (name.size() != 1)
        return -1;
    return letters.indexOf(name.at(0));
}

// One default value for `count` consecutive keys starting at `firstKey`.
struct Record
{
    int firstKey;
    int count;
    double value;
};

// Each key of the run goes to the setter by itself, so a filter can take the first keys of a
// record and drop the rest. The text is formatted per key, because the key decides how its number
// is written.
void write(Setter &setter, const Record &record)
{
    for (int i = 0; i < record.count; ++i) {
        const int key = record.firstKey + i;
        setter.set(key, formatValue(key, record.value));
    }
}

void write(Setter &setter, std::initializer_list<Record> records)
{
    for (const Record &record : records)
        write(setter, record);
}

// Values for every board, whatever its axes or options. The builder may still replace one later,
// as it does with the control signal mask on boards with Ethernet.
const std::initializer_list<Record> baseRecords = {
    {K::STEP_PULSE_TIME, 1, 10},
    {K::STEPPER_IDLE_LOCK_TIME, 1, 1},
    {K::STEP_INVERT_MASK, 1, 0},
    {K::STEP_DIRECTION_INVERT, 1, 0},
    {K::INVERT_STEPPER_ENABLE, 1, 7},
    {K::INVERT_LIMIT_PINS, 1, 63},
    {K::INVERT_PROBE_PIN, 1, 1},
    {K::STATUS_REPORT_MASK, 1, 511},
    {K::JUNCTION_DEVIATION, 1, 0.01},
    {K::ARC_TOLERANCE, 1, 0.002},
    {K::REPORT_INCHES, 1, 0},
    {K::CONTROL_SIGNALS_INVERT, 1, 15},
    {K::COOLANT_INVERT_MASK, 1, 0},
    {K::SPINDLE_INVERT_MASK, 1, 0},
    {K::CONTROL_SIGNALS_PULLUP_DISABLE, 1, 0},
    {K::PULLUP_DISABLE_LIMIT_PINS, 1, 0},
    {K::PROBE_PINS_OVERRIDE, 1, 0},
    {K::SOFT_LIMITS_ENABLE, 1, 0},
    {K::HARD_LIMITS_ENABLE, 1, 1},
    {K::HOMING_ENABLE, 1, 13},
    {K::HOMING_DIRECTION_INVERT, 1, 3},
    {K::HOMING_FEED_RATE, 1, 50},
    {K::HOMING_SEEK_RATE, 1, 2000},
    {K::HOMING_DEBOUNCE_DELAY, 1, 250},
    {K::HOMING_PULLOFF, 1, 2.5},
    {K::G73_RETRACT, 1, 0.1},
    {K::PULSE_DELAY_MICROSECONDS, 1, 0},
    {K::MAXIMUM_SPINDLE_SPEED, 1, 24000},
    {K::MINIMUM_SPINDLE_SPEED, 1, 0},
    {K::TOOL_MODE, 1, 0},
    {K::PWM_FREQUENCY, 1, 10000},
    {K::PWM_OFF_VALUE, 1, 0},
    {K::PWM_MIN_VALUE, 1, 0},
    {K::PWM_MAX_VALUE, 1, 100},
    {K::DISABLE_STEPPERS_CHECKED, 1, 7},
    {K::ENABLE_LEGACY_RTCOMMANDS, 1, 1},
    {K::LIMIT_JOG_COMMANDS, 1, 1},
    {K::PARKING_ENABLE, 1, 0},
    {K::PARKING_AXIS, 1, 2},
    {K::HOMING_PASSES, 1, 1},
    {K::HOMING_FIRST_PASS, 1, 4},
    {K::HOMING_SECOND_PASS, 1, 1},
    {K::HOMING_THIRD_PASS, 1, 2},
    {K::HOMING_FOURTH_PASS, 1, 0},
    {K::HOMING_FIFTH_PASS, 1, 0},
    {K::PULLOUT_INCREMENT, 1, 5},
    {K::PULLOUT_RATE, 1, 100},
    {K::PARKING_TARGET, 1, 0},
    {K::PARKING_FAST_RATE, 1, 500},
    {K::RESTORE_OVERRIDES, 1, 0},
    {K::IGNORE_DOOR_WHEN_IDLE, 1, 0},
    {K::SLEEP_ENABLE, 1, 0},
    {K::HOLD_ACTIONS_BITMAP, 1, 2},
    {K::FORCE_INIT_ALARM, 1, 0},
    {K::PROBING_FEED_OVERRIDE, 1, 0},
    {K::TOOL_CHANGE_MODE, 1, 4},
    {K::TOOL_CHANGE_PROBING_DISTANCE, 1, 30},
    {K::TOOL_CHANGE_FEED_RATE, 1, 25},
    {K::TOOL_CHANGE_SEEK_RATE, 1, 200},
    {K::IOPORT_INVERT_IN, 1, 0},
    {K::IOPORT_INVERT_OUT, 1, 0},
    {K::IOPORT_INPUTS_OVERRIDE, 1, 0},
    {K::IOPORT_OUTPUTS_OVERRIDE, 1, 0},
    {K::ROTARY_AXIS_BITMAP, 1, 8},
    {K::SPINDLE_DELAY, 1, 1},
    {K::UART_DEVICE_TYPE, 1, 0},
    {K::IGNORE_ROTARY_AXIS, 1, 0},
    {K::SPINDLE_AND_LASER_CONTROL, 1, 0},
};

// Later records override earlier ones for the same key.
const std::initializer_list<Record> axisRecords = {
    {K::AXIS_TRAVEL_RESOLUTION_X, 6, 71.1},
    {K::AXIS_TRAVEL_RESOLUTION_Z, 1, 800},
    {K::AXIS_MAX_RATE_X, 2, 12000},
    {K::AXIS_MAX_RATE_Z, 1, 2500},
    {K::AXIS_MAX_RATE_A, 3, 5760},
    {K::AXIS_ACCELERATION_X, 6, 400},
    {K::AXIS_ACCELERATION_Z, 1, 300},
    {K::MAX_TRAVEL_VALUE_X, 1, 1015},
    {K::MAX_TRAVEL_VALUE_Y, 1, 1220},
    {K::MAX_TRAVEL_VALUE_Z, 1, 90},
    {K::MAX_TRAVEL_VALUE_A, 3, 360},
    {K::AXIS_BACKLASH_COMPENSATION_X, 6, 0},
    {K::HOMING_SEARCH_SEEK_RATE_X, 2, 1000},
    {K::HOMING_SEARCH_SEEK_RATE_Z, 1, 500},
    {K::HOMING_SEARCH_SEEK_RATE_A, 3, 1440},
    {K::HOMING_LOCATE_FEED_RATE_X, 2, 50},
    {K::HOMING_LOCATE_FEED_RATE_Z, 1, 25},
    {K::HOMING_LOCATE_FEED_RATE_A, 3, 45},
    {K::HOMING_SWITCH_PULL_OFF_DISTANCE_X1, 3, 2},
    {K::HOMING_SWITCH_PULL_OFF_DISTANCE_A1, 3, 3},
    {K::HOMING_LIMIT_SWITCH_COORD_X, 6, 0},
    {K::HOMING_SEARCH_TYPE_X, 6, 0},
};

// The key names end in an axis letter and a digit; AxisSetter reads just the letter, so the same
// axis filter works here.
const std::initializer_list<Record> autosquaringRecords = {
    {K::HOMING_SWITCH_PULL_OFF_DISTANCE_X2, 3, 2},
    {K::HOMING_SWITCH_PULL_OFF_DISTANCE_A2, 3, 3},
};

// Each record covers six keys, one for each encoder number from 0 to 5; EncoderSetter keeps those
// below the board's encoder count.
const std::initializer_list<Record> encoderRecords = {
    {K::ENCODER_0_FUNCTION, 6, 0},
    {K::ENCODER_0_ASSIGNED_AXIS, 6, 0},
    {K::ENCODER_0_POSITION_CTRL_MODE, 6, 0},
    {K::ENCODER_0_RESOLUTION, 6, 0.005},
    {K::ENCODER_0_GAIN_P, 6, 1},
    {K::ENCODER_0_GAIN_I, 6, 0},
    {K::ENCODER_0_GAIN_D, 6, 0},
    {K::ENCODER_0_FEED_MIN, 6, 0},
    {K::ENCODER_0_ERROR_MIN, 6, 0.1},
    {K::ENCODER_0_FEED_MAX, 6, 12000},
    {K::ENCODER_0_ERROR_MAX, 6, 0.5},
    {K::ENCODER_0_COUNT_DIRECTION, 6, 0},
    {K::ENCODER_0_PULSES_PER_REVOLUTION, 6, 100},
    {K::ENCODER_0_JOG_STEP, 6, 0},
    {K::ENCODER_0_JOG_RATE, 6, 500},
};

// Written only for boards with plasma support, without any filter by axis.
const std::initializer_list<Record> plasmaRecords = {
    {K::PLASMA_MODE, 1, 0},
    {K::PLASMA_ARC_DELAY, 1, 3},
    {K::PLASMA_THC_THRESHOLD, 1, 1},
    {K::PLASMA_P_GAIN, 1, 1},
    {K::PLASMA_I_GAIN, 1, 0},
    {K::PLASMA_D_GAIN, 1, 0},
    {K::THC_RATE, 1, 50},
    {K::PLASMA_ARC_FAIL_TIMEOUT, 1, 3},
    {K::PLASMA_ARC_RETRY_DELAY, 1, 3},
    {K::THC_OFF_MIN_RATE, 1, -1},
    {K::PLASMA_MAX_RETRIES, 1, 3},
    {K::THC_DISABLE_OUTPUT, 1, 5},
    {K::PLASMA_HEIGHT_PER_VOLT, 1, 0.1},
    {K::THC_OFF_MIN_HEIGHT, 1, -10},
    {K::THC_OFF_MAX_HEIGHT, 1, 100},
    {K::PLASMA_ARC_VOLTAGE_PORT, 1, 0},
    {K::PLASMA_PORT_ARC_OK, 1, 0},
    {K::PLASMA_PORT_CUTTER_DOWN, 1, 0},
    {K::PLASMA_PORT_CUTTER_UP, 1, 0},
};

// Written only when the board has at least one ADC channel.
const std::initializer_list<Record> analogRecords = {
    {K::MAX_ANALOG_VOLTAGE, 1, 0},
    {K::FEED_RATE_MODE, 1, 0},
    {K::FEED_RATE_DELAY, 1, 1},
    {K::FEED_RATE_THRESHOLD, 1, 0.2},
    {K::FEED_RATE_GAIN_P, 1, 1},
    {K::FEED_RATE_GAIN_I, 1, 0},
    {K::FEED_RATE_GAIN_D, 1, 0},
    {K::FEED_RATE_POLL_PERIOD, 1, 1},
    {K::FEED_RATE_PERCENT_PER_VOLT, 1, 10},
    {K::FEED_RATE_IDLE_VOLTAGE, 1, 1},
    {K::FEED_RATE_STOP_VOLTAGE, 1, 5},
    {K::FEED_RATE_FEEDBACK_VOLTAGE_PORT, 1, 0},
};

} // namespace

// QMap::insert replaces the value of an existing key, which is what lets a later record override
// an earlier one.
void Setter::set(int key, const QString &value)
{
    m_target->insert(key, value);
}

// Finds the axis from the key's name, not its number: the first letter after the last underscore.
// A suffix "Z" gives axis 2, and "X2" gives axis 0. A key added to an axis table therefore needs a
// name of this form.
void AxisSetter::set(int key, const QString &value)
{
    const QString name = keyName(key);
    const QString suffix = name.mid(name.lastIndexOf(QLatin1Char('_')) + 1);
    if (suffix.isEmpty())
        throw std::runtime_error("Invalid key name, fix group names");
    const int axis = axisIndexOfLetter(suffix.left(1));
    if (axis < 0)
        throw std::runtime_error("Invalid axis name, fix group names");
    // The name checks come first, so a badly named key throws even on a board with few axes. A
    // valid axis the board lacks is skipped silently.
    if (axis < m_axesCount && acceptsAxis(axis))
        Setter::set(key, value);
}

// The plain axis setter has no condition beyond the axis count; subclasses narrow it here.
bool AxisSetter::acceptsAxis(int) const
{
    return true;
}

bool AutosquaringSetter::acceptsAxis(int axis) const
{
    return m_info->isAxisAutosquared(axis);
}

// Takes the encoder number from the second part of the key's name, so "ENCODER_0_GAIN_P" gives 0.
// A name without a second part leaves ok false and throws.
void EncoderSetter::set(int key, const QString &value)
{
    const QStringList parts = keyName(key).split(QLatin1Char('_'));
    bool ok = false;
    const int encoder = parts.size() > 1 ? parts.at(1).toInt(&ok, 10) : 0;
    // As unsigned, a negative number becomes very large, so this one comparison refuses both -1
    // and 6.
    if (!ok || unsigned(encoder) > 5u)
        throw std::runtime_error("Invalid encoder number, fix group names");
    if (encoder < m_encodersCount)
        Setter::set(key, value);
}

// Writes the base values first, then the groups the board supports. With keepControlChannel the
// main control channel is left out of the writes, so the target keeps whatever it had for that
// key, or no entry at all.
void DefaultConfigBuilder::build(bool keepControlChannel)
{
    Setter plain(m_target);
    write(plain, baseRecords);
    if (!keepControlChannel)
        write(plain, {{K::MAIN_CONTROL_CHANNEL, 1, 0}});

    AxisSetter axes(m_target, m_info->axesCount());
    // On a board with three axes, the travel resolution record writes 71.1 to X, Y and Z and skips
    // A to C; the record after it then sets Z to 800.
    write(axes, axisRecords);

    if (m_info->hasAutosquaring()) {
        // The autosquaring setting itself belongs to no single axis, so it goes through the plain
        // setter; the second switch distances go through the one that asks about each axis.
        write(plain, {{K::AUTOSQUARING, 1, 0}});
        AutosquaringSetter squared(m_target, m_info->axesCount(), m_info);
        write(squared, autosquaringRecords);
    }
    if (m_info->encodersCount() > 0) {
        EncoderSetter encoders(m_target, m_info->encodersCount());
        write(encoders, encoderRecords);
    }
    if (m_info->hasPlasma())
        write(plain, plasmaRecords);
    // Must follow the base records: it replaces their control signal value 15 with 32799. The
    // backup channel is written even when keepControlChannel is set.
    if (m_info->hasEthernet())
        write(plain, {{K::CONTROL_SIGNALS_INVERT, 1, 32799}, {K::BACKUP_CONTROL_CHANNEL, 1, 1}});
    if (m_info->adcChannelsCount() > 0)
        write(plain, analogRecords);
}

// Every key in the type table gets a zero first, so the map also has entries for keys no record
// covers and for options the board lacks. The build then overwrites those it has defaults for.
QMap<int, QString> defaultValues(const CncInfo &info)
{
    QMap<int, QString> values;
    const ConfigTypeEntry *table = configTypeTable();
    for (int i = 0; i < configTypeTableSize(); ++i)
        values.insert(table[i].key, ValueType(table[i].type) == ValueType::Decimal ? QStringLiteral("0.0")
                                                                                     : QStringLiteral("0"));
    DefaultConfigBuilder(&info, &values).build(false);
    return values;
}

// Starts from an empty map, so it holds just the keys the builder writes for this board. Unlike
// defaultValues, a missing key here means there is no default to apply, not zero.
QMap<int, QString> defaultValuesOnly(const CncInfo &info)
{
    QMap<int, QString> values;
    DefaultConfigBuilder(&info, &values).build(true);
    return values;
}

// Needs no CncInfo: the axis records go through the plain setter, so all six axes get values. The
// last records must stay last, as they replace earlier ones: X travel goes from 1015 to 1010, and
// the acceleration of A to C from 400 to 300.
QMap<int, QString> proposedMotionValues()
{
    QMap<int, QString> values;
    Setter plain(&values);
    write(plain, baseRecords);
    write(plain, axisRecords);
    write(plain, {{K::MAX_TRAVEL_VALUE_X, 1, 1010},
                  {K::MAX_TRAVEL_VALUE_Y, 1, 1200},
                  {K::ROTARY_AXIS_BITMAP, 1, 56},
                  {K::AXIS_ACCELERATION_A, 3, 300}});
    return values;
}

Config *newDefaultConfig(const CncInfo &info, QObject *parent)
{
    return new Config(info, parent);
}

// Passes on the partial map, which has no entry for the main control channel, so the reset values
// carry no new setting for it.
Config *newResetConfig(const CncInfo &info, QObject *parent)
{
    return new Config(false, parent, defaultValuesOnly(info));
}

} // namespace config
} // namespace controller
