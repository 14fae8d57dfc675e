/*
 * Holds the board's settings as texts by number, together with marks on those whose value is not
 * known for certain. The texts come from an answer of the board, from defaults or from another
 * configuration, and the typed getters convert them at each read. Methods that change a
 * configuration open a ConfigChangeScope, which compares the state before and after and reports
 * one difference for the whole change. On the way to the board, valueError checks each text before
 * it becomes a command.
 */
#include "controller/config/Config.h"

#include "controller/config/DefaultConfig.h"
#include "controller/config/SettingLine.h"
#include "core/FuzzyCompare.h"

#include <QDebug>
#include <QMetaEnum>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace controller {
namespace config {

namespace {

const char *const missingKey = "key does not exist";

QMetaEnum keysEnum()
{
    return QMetaEnum::fromType<ConfigKeys::Keys>();
}

// The static makes the registration run once. Qt needs the type by name to carry the argument of
// the changed signal over queued connections.
void registerTypes()
{
    static const int id = qRegisterMetaType<Config::SPtr>("controller::config::Config::SPtr");
    Q_UNUSED(id)
}

// Bytes the firmware acts on wherever they appear in its input.
bool isRealTimeCharacter(QChar c)
{
    const ushort u = c.unicode();
    return u == '?' || u == '!' || u == '~' || u >= 0x80;
}

} // namespace

// The value types are looked up in a table beside the enum, so both must have the same number of
// entries. A mismatch is only logged.
void checkTypeTable()
{
    if (keysEnum().keyCount() != ConfigKeys::keyCount || configTypeTableSize() != ConfigKeys::keyCount)
        qWarning() << "[config]"
                   << "Type table/keys size mismatch!";
}

void checkDouble(const QString &text)
{
    if (!text.contains(QLatin1Char('.')))
        qWarning() << "[config_value]"
                   << "Config variable is not double" << text;
}

void checkInt(const QString &text)
{
    if (text.contains(QLatin1Char('.')))
        qWarning() << "[config_value]"
                   << "Config variable is not int" << text;
}

// Text that is no whole number gives 0, and that includes "12.5", which is not truncated to 12.
int toInt(const QString &text)
{
    checkInt(text);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// Unreadable text gives 0.0, so a caller cannot tell it from a real zero.
double toDouble(const QString &text)
{
    checkDouble(text);
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

// Compares numbers, not notation: "500.0" and "500.000" are equal.
bool equalDoubles(const QString &a, const QString &b)
{
    return isEqual(toDouble(a), toDouble(b));
}

bool equalInts(const QString &a, const QString &b)
{
    return toInt(a) == toInt(b);
}

bool isKey(int key)
{
    return keysEnum().valueToKey(key) != nullptr;
}

// Empty for a number outside the enum, which dump relies on to find unnamed settings.
QString keyName(int key)
{
    return QString::fromLatin1(keysEnum().valueToKey(key));
}

// A decimal setting gets six places even from an int: 5 becomes "5.000000", so the text has the
// point checkDouble looks for.
QString formatValue(int key, int value)
{
    if (valueType(key) == ValueType::Decimal)
        return QString::number(double(value), 'f', 6);
    return QString::number(value);
}

QString formatValue(int key, double value)
{
    if (valueType(key) == ValueType::Decimal)
        return QString::number(value, 'f', 6);
    // The cast cuts off any fraction. setValue refuses fractional values for integer settings
    // before it comes here.
    return QString::number(qint64(value));
}

// Returns the reason for the user, or an empty string when the text may be written.
QString valueError(int key, const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^[-+]?\\d+$"));
    // Accepts "5", "5.", ".5" and "-0.25", but neither an exponent ("1e3") nor a lone point.
    static const QRegularExpression decimal(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString setting = QStringLiteral("$%1").arg(key);
    if (key < 0)
        return QStringLiteral("Invalid setting number %1").arg(key);
    // A number the enum does not list has no type to check against, so the text must only be
    // non-empty and free of characters that would disturb the input stream.
    if (!isKey(key)) {
        if (text.isEmpty())
            return QStringLiteral("The value of setting %1 is empty").arg(setting);
        for (QChar c : text) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || isRealTimeCharacter(c))
                return QStringLiteral("The value of setting %1 contains a control or real-time character").arg(setting);
        }
        return QString();
    }
    if (valueType(key) == ValueType::Decimal) {
        // Only the first 40 characters are quoted, which keeps the message short for any input.
        if (!decimal.match(text).hasMatch())
            return QStringLiteral("Invalid value \"%1\" of setting %2: a decimal number is expected")
                .arg(text.left(40), setting);
    } else if (!integer.match(text).hasMatch()) {
        return QStringLiteral("Invalid value \"%1\" of setting %2: an integer is expected")
            .arg(text.left(40), setting);
    }
    return QString();
}

// On a refusal the command is empty and the error holds the reason; on success the error is set to
// an empty string, so an old message does not linger.
QString configCommand(int key, const QString &text, QString *error)
{
    const QString problem = valueError(key, text);
    if (error)
        *error = problem;
    if (!problem.isEmpty())
        return QString();
    return settingLine(key, text);
}

// Finds settings where the board holds something else than what was written although the user did
// not edit them. With "500" written, "800" on the board and "500" unedited, "800" is kept; had the
// user written "600", nothing would be.
ConfigValues uneditedBoardValues(const ConfigValues &written, const ConfigValues &board,
                                 const ConfigValues &unedited)
{
    ConfigValues kept;
    for (auto it = written.constBegin(); it != written.constEnd(); ++it) {
        const auto held = board.constFind(it.key());
        const auto plain = unedited.constFind(it.key());
        // All three sets must have the key, or there is nothing to compare.
        if (held == board.constEnd() || plain == unedited.constEnd())
            continue;
        // These are text comparisons, so "500" and "500.000" count as different here.
        if (it.value() != held.value() && it.value() == plain.value())
            kept.insert(it.key(), held.value());
    }
    return kept;
}

ConfigValues parseConfigLines(const QStringList &lines)
{
    ConfigValues values;
    for (const QString &line : lines) {
        // Lines that are no setting are skipped. When a setting appears twice, the later line
        // wins.
        const auto setting = parseSettingLine(line.trimmed());
        // A number too large for any setting is none.
        if (setting && setting->key >= 0)
            values.insert(setting->key, setting->value);
    }
    return values;
}

Config::Config(bool fromController, QObject *parent, const ConfigValues &values)
    : QObject(parent)
    , m_values(values)
    , m_fromController(fromController)
{
    init();
}

// Takes over the other's values and parent, but not its marks of unknown settings.
Config::Config(bool fromController, const Config &other)
    : QObject(other.parent())
    , m_values(other.m_values)
    , m_fromController(fromController)
{
    init();
}

Config::Config(const QStringList &answerLines, QObject *parent)
    : QObject(parent)
    , m_values(parseConfigLines(answerLines))
    , m_fromController(true)
{
    init();
    dump();
}

Config::Config(const CncInfo &info, QObject *parent)
    : QObject(parent)
    , m_values(defaultValues(info))
    , m_fromController(false)
{
    init();
}

void Config::init()
{
    registerTypes();
    checkTypeTable();
}

// The copy belongs to the same parent, if there is one, and starts without marks of unknown
// settings.
Config *Config::clone() const
{
    return new Config(m_fromController, parent(), m_values);
}

// An empty list counts as known.
bool Config::areKnown(const QList<int> &keys) const
{
    for (int key : keys) {
        if (!isKnown(key))
            return false;
    }
    return true;
}

QList<int> Config::unknownKeys() const
{
    QList<int> keys = m_unknown.values();
    // The set has no order of its own; sorting gives callers a stable one.
    std::sort(keys.begin(), keys.end());
    return keys;
}

void Config::markUnknown(const QList<int> &keys)
{
    ConfigChangeScope scope(*this);
    for (int key : keys) {
        // A mark is set only on a setting that is held, since one without a value has nothing to
        // doubt.
        if (m_values.contains(key))
            m_unknown.insert(key);
    }
}

void Config::markAllUnknown()
{
    markUnknown(m_values.keys());
}

// Removes the marks without touching values, so listeners get knownChanged but no difference.
void Config::markKnown(const QList<int> &keys)
{
    ConfigChangeScope scope(*this);
    for (int key : keys)
        m_unknown.remove(key);
}

QString Config::value(int key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        throw std::runtime_error(missingKey);
    return it.value();
}

// ConfigChangeScope fills these texts in the difference it reports.
std::optional<QString> Config::previousValue(int key) const
{
    const auto it = m_previous.constFind(key);
    if (it == m_previous.constEnd())
        return std::nullopt;
    return it.value();
}

int Config::intValue(int key) const
{
    return toInt(value(key));
}

double Config::doubleValue(int key) const
{
    return toDouble(value(key));
}

// The result is empty for a setting that is missing or marked unknown. A known text that is no
// integer still gives 0.
std::optional<int> Config::knownInt(int key) const
{
    if (!isKnown(key))
        return std::nullopt;
    return toInt(m_values.value(key));
}

std::optional<double> Config::knownDouble(int key) const
{
    if (!isKnown(key))
        return std::nullopt;
    return toDouble(m_values.value(key));
}

// The fallback replaces an unknown value, not a known zero.
int Config::intValueOr(int key, int fallback) const
{
    return knownInt(key).value_or(fallback);
}

double Config::doubleValueOr(int key, double fallback) const
{
    return knownDouble(key).value_or(fallback);
}

bool Config::softLimitsEnable() const
{
    return intValue(ConfigKeys::SOFT_LIMITS_ENABLE) != 0;
}

bool Config::homingEnabled() const
{
    // Bit 0 of the setting; bit 1 is tested separately below, so a value of 3 turns on both.
    return intValue(ConfigKeys::HOMING_ENABLE) & 1;
}

bool Config::homingEnabledPerAxis() const
{
    return intValue(ConfigKeys::HOMING_ENABLE) & 2;
}

Tool::ToolType Config::toolMode() const
{
    return Tool::toToolType(intValue(ConfigKeys::TOOL_MODE));
}

bool Config::disableSteppersChecked() const
{
    // The stored value is inverted: 0 reads as checked.
    return intValue(ConfigKeys::DISABLE_STEPPERS_CHECKED) == 0;
}

int Config::maxSpindleSpeed() const
{
    return intValue(ConfigKeys::MAXIMUM_SPINDLE_SPEED);
}

int Config::minSpindleSpeed() const
{
    return intValue(ConfigKeys::MINIMUM_SPINDLE_SPEED);
}

double Config::maxRateX() const
{
    return doubleValue(ConfigKeys::AXIS_MAX_RATE_X);
}

double Config::maxRateY() const
{
    return doubleValue(ConfigKeys::AXIS_MAX_RATE_Y);
}

double Config::maxRateZ() const
{
    return doubleValue(ConfigKeys::AXIS_MAX_RATE_Z);
}

double Config::maxRateA() const
{
    return doubleValue(ConfigKeys::AXIS_MAX_RATE_A);
}

double Config::maxRateB() const
{
    return doubleValue(ConfigKeys::AXIS_MAX_RATE_B);
}

double Config::maxRateC() const
{
    return doubleValue(ConfigKeys::AXIS_MAX_RATE_C);
}

double Config::maxTravelX() const
{
    return doubleValue(ConfigKeys::MAX_TRAVEL_VALUE_X);
}

double Config::maxTravelY() const
{
    return doubleValue(ConfigKeys::MAX_TRAVEL_VALUE_Y);
}

double Config::maxTravelZ() const
{
    return doubleValue(ConfigKeys::MAX_TRAVEL_VALUE_Z);
}

double Config::maxRate(int axisId) const
{
    // Axes run from 0 (X) to 5 (C). The key is found by adding the axis to the X key, so the keys
    // of the six axes must stay consecutive.
    if (axisId < 0 || axisId > 5)
        return 0.0;
    return doubleValue(ConfigKeys::AXIS_MAX_RATE_X + axisId);
}

double Config::maxTravel(int axisId) const
{
    if (axisId < 0 || axisId > 5)
        return 0.0;
    return doubleValue(ConfigKeys::MAX_TRAVEL_VALUE_X + axisId);
}

// Covers X, Y and Z only. A travel that is zero, negative or not finite is reported as unknown, so
// a caller may use the result as a length.
std::optional<double> Config::knownTravel(int axisId) const
{
    if (axisId < 0 || axisId > 2)
        return std::nullopt;
    const std::optional<double> travel = knownDouble(ConfigKeys::MAX_TRAVEL_VALUE_X + axisId);
    if (!travel || !std::isfinite(*travel) || !(*travel > 0.0))
        return std::nullopt;
    return travel;
}

double Config::minXYRate() const
{
    return std::min(maxRateX(), maxRateY());
}

double Config::maxXYRate() const
{
    return std::max(maxRateX(), maxRateY());
}

int Config::rotaryAxisBitmap() const
{
    return intValue(ConfigKeys::ROTARY_AXIS_BITMAP);
}

double Config::rotaryAxisMaxRate() const
{
    const int bitmap = rotaryAxisBitmap();
    for (int id = 0; id < 6; ++id) {
        // Matches only when exactly one axis is set: 8 is 1 << 3 and gives the rate of axis A.
        // With no bit or several, as in 24, the fixed rate below is used.
        if (bitmap == 1 << id)
            return maxRate(id);
    }
    return 5760.0;
}

double Config::stopDelayMs() const
{
    // An axis without a usable rate or acceleration (not configured, or a
    // board with fewer axes) does not lengthen the wait.
    auto delay = [this](int axis) {
        const double rate = doubleValue(ConfigKeys::AXIS_MAX_RATE_X + axis);
        const double acceleration = doubleValue(ConfigKeys::AXIS_ACCELERATION_X + axis);
        // The negated comparisons also catch NaN, and a zero acceleration never reaches the
        // division.
        if (!(acceleration > 0.0) || !(rate > 0.0) || !std::isfinite(rate) || !std::isfinite(acceleration))
            return 0.0;
        // The rate is per minute and the acceleration per second squared, so a rate of 6000 with
        // an acceleration of 100 takes 1000 ms to stop.
        return rate * 1000.0 / (acceleration * 60.0);
    };
    const double delayX = delay(0);
    const double delayY = delay(1);
    const double delayZ = delay(2);
    // The slowest axis decides, and a second is added on top: 1000 ms of braking gives a wait of
    // 2000 ms.
    const double result = std::max({delayX, delayY, delayZ}) + 1000.0;
    qDebug() << "[config]"
             << "delayX_ms" << delayX << "delayY_ms" << delayY << "delayZ_ms" << delayZ << "delay_ms" << result;
    return result;
}

// Lets the vectors below be built without an exception when a board lacks some of the axes.
double Config::doubleOrZero(int key) const
{
    return knownDouble(key).value_or(0.0);
}

Vector6D Config::travelResolutions() const
{
    Vector6D v;
    for (int i = 0; i < 6; ++i)
        v[i] = float(doubleOrZero(ConfigKeys::AXIS_TRAVEL_RESOLUTION_X + i));
    return v;
}

Vector6D Config::maxRates() const
{
    Vector6D v;
    for (int i = 0; i < 6; ++i)
        v[i] = float(doubleOrZero(ConfigKeys::AXIS_MAX_RATE_X + i));
    return v;
}

Vector6D Config::accelerations() const
{
    Vector6D v;
    for (int i = 0; i < 6; ++i)
        v[i] = float(doubleOrZero(ConfigKeys::AXIS_ACCELERATION_X + i));
    return v;
}

bool Config::isUartExtBoard() const
{
    return intValue(ConfigKeys::UART_DEVICE_TYPE) == 3;
}

bool Config::isPlasmaThc() const
{
    const int toolMode = intValue(ConfigKeys::TOOL_MODE);
    const int plasmaMode = intValue(ConfigKeys::PLASMA_MODE);
    return toolMode == Tool::Plasma && plasmaMode != 0 && plasmaMode != 3;
}

// All or nothing: one refused value gives an empty list, so a configuration is never written in
// part. An empty configuration gives an empty list too; the error text tells the two apart.
QStringList Config::toCommands(QString *error) const
{
    QStringList commands;
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        QString problem;
        const QString command = configCommand(it.key(), it.value(), &problem);
        if (!problem.isEmpty()) {
            qWarning() << "[config]"
                       << "Configuration not written:" << problem;
            if (error)
                *error = problem;
            return QStringList();
        }
        commands << command;
    }
    if (error)
        error->clear();
    return commands;
}

void Config::dump() const
{
    qDebug() << "[config]"
             << "Config start: ";
    for (auto it = m_values.constBegin(); it != m_values.constEnd(); ++it) {
        QString name = keyName(it.key());
        if (name.isEmpty())
            name = QStringLiteral("UNKNOWN_CONFIG_KEY");
        const QString label = QStringLiteral("%1(%2): ").arg(name).arg(it.key());
        qDebug() << "[config]"
                 << "\t" << label << it.value();
    }
    qDebug() << "[config]"
             << "Config end";
}

// Holds the values of a that differ from those of b. Settings found in only one of them, or not in
// the enum, are left out, and the result is null when nothing differs. The origin flag comes from
// b, which ConfigChangeScope uses to pass it on.
Config::SPtr Config::difference(const Config &a, const Config &b)
{
    ConfigValues changed;
    for (auto it = a.m_values.constBegin(); it != a.m_values.constEnd(); ++it) {
        const int key = it.key();
        const auto other = b.m_values.constFind(key);
        if (other == b.m_values.constEnd() || !isKey(key))
            continue;
        // Compared by type, so a change of notation alone is no difference.
        const bool equal = valueType(key) == ValueType::Decimal ? equalDoubles(it.value(), other.value())
                                                                 : equalInts(it.value(), other.value());
        if (!equal)
            changed.insert(key, it.value());
    }
    if (changed.isEmpty())
        return SPtr();
    return SPtr(new Config(b.m_fromController, nullptr, changed));
}

bool Config::differsFrom(const Config &other) const
{
    return !difference(*this, other).isNull();
}

void Config::merge(const Config &source, bool existingOnly)
{
    // One scope around the loop makes the whole merge a single notification, and the difference
    // takes its origin flag from the source.
    ConfigChangeScope scope(*this, &source);
    for (auto it = source.m_values.constBegin(); it != source.m_values.constEnd(); ++it) {
        if (existingOnly && !m_values.contains(it.key()))
            continue;
        m_values.insert(it.key(), it.value());
        stored(it.key());
    }
}

void Config::setToolMode(Tool::ToolType type)
{
    ConfigChangeScope scope(*this);
    m_values.insert(ConfigKeys::TOOL_MODE, QString::number(int(type)));
    stored(ConfigKeys::TOOL_MODE);
}

// Must run inside a ConfigChangeScope, which clears the collected keys at its start and reads them
// at its end. A stored value is known again, so its mark goes.
void Config::stored(int key)
{
    if (m_unknown.remove(key))
        m_storedOverUnknown.insert(key);
}

bool Config::storeNumberText(int key, const QString &text)
{
    // Refused before the scope opens, so nothing changes and no listener runs.
    if (!isKey(key)) {
        qWarning() << "[config]"
                   << "Not a configuration key:" << key;
        return false;
    }
    ConfigChangeScope scope(*this);
    m_values.insert(key, text);
    stored(key);
    return true;
}

bool Config::setValue(int key, int value)
{
    return storeNumberText(key, formatValue(key, value));
}

bool Config::setValue(int key, double value)
{
    // Checked for every type, because a decimal setting would otherwise store the text of a NaN or
    // an infinity.
    if (!std::isfinite(value)) {
        qWarning() << "[config]"
                   << "Not a finite number for key" << key << value;
        return false;
    }
    // An integer setting takes 2.0 and stores "2", but refuses 2.5. The range limit keeps the text
    // readable by toInt later.
    if (valueType(key) == ValueType::Integer
        && (value != std::trunc(value) || std::fabs(value) > double(std::numeric_limits<int>::max()))) {
        qWarning() << "[config]"
                   << "Not an integer for key" << key << value;
        return false;
    }
    return storeNumberText(key, formatValue(key, value));
}

Config *newParsedConfig(const QStringList &answerLines, QObject *parent)
{
    return new Config(answerLines, parent);
}

ConfigChangeScope::ConfigChangeScope(Config &config, const Config *source)
    : m_config(config)
{
    // A scope opened inside another finds notification off, takes no snapshot and stays silent, so
    // the outermost one reports everything together.
    if (!config.m_notifyEnabled)
        return;
    // The snapshot carries the origin flag that the difference will get: that of the source of a
    // merge, otherwise false.
    m_snapshot = std::make_unique<Config>(source ? source->m_fromController : false, nullptr, config.m_values);
    m_unknownBefore = config.m_unknown;
    config.m_storedOverUnknown.clear();
    config.m_notifyEnabled = false;
}

ConfigChangeScope::~ConfigChangeScope()
{
    if (!m_snapshot)
        return;
    Config::SPtr diff = Config::difference(m_config, *m_snapshot);
    // A value stored over an unknown one is reported even when its text is
    // the old one: the board may hold anything there.
    ConfigValues stored;
    for (int key : qAsConst(m_config.m_storedOverUnknown)) {
        // Skips keys marked unknown again within the scope and those the difference already has.
        if (m_config.isKnown(key) && !(diff && diff->contains(key)))
            stored.insert(key, m_config.m_values.value(key));
    }
    m_config.m_storedOverUnknown.clear();
    if (!stored.isEmpty()) {
        if (!diff)
            diff = Config::SPtr(new Config(m_snapshot->m_fromController, nullptr, stored));
        else
            diff->m_values.insert(stored);
    }
    if (diff) {
        for (auto it = diff->m_values.constBegin(); it != diff->m_values.constEnd(); ++it) {
            const auto before = m_snapshot->m_values.constFind(it.key());
            if (before == m_snapshot->m_values.constEnd())
                continue;
            // The earlier text goes along with each change, and the key is noted as previously
            // known only if it had no mark when the scope began.
            diff->m_previous.insert(it.key(), before.value());
            if (!m_unknownBefore.contains(it.key()))
                diff->m_previousKnown.insert(it.key());
        }
    }
    const bool knownChanged = m_unknownBefore != m_config.m_unknown;
    // The state is restored before the signals, so a listener that changes the configuration opens
    // a full scope of its own and its change is reported as well.
    m_config.m_notifyEnabled = true;
    m_snapshot.reset();
    m_unknownBefore.clear();
    // A destructor must not let an exception out; a listener that fails is
    // reported and the others have already run or are skipped by Qt.
    try {
        if (!diff.isNull())
            emit m_config.changed(diff);
        if (knownChanged)
            emit m_config.knownChanged();
    } catch (const std::exception &e) {
        qWarning() << "[config]"
                   << "A configuration listener failed:" << e.what();
    } catch (...) {
        qWarning() << "[config]"
                   << "A configuration listener failed";
    }
}

} // namespace config
} // namespace controller
