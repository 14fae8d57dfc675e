#pragma once

#include "controller/Tool.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/ConfigTypes.h"
#include "core/Vector.h"

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>

namespace controller {

class CncInfo;

namespace config {

// Setting number -> value text, in ascending setting number.
using ConfigValues = QMap<int, QString>;

// Warns when the key enumeration and the type table are out of step.
void checkTypeTable();
// Warn about a value text that does not look like its type; the value is used all the same.
void checkDouble(const QString &text);
void checkInt(const QString &text);
bool equalDoubles(const QString &a, const QString &b);
bool equalInts(const QString &a, const QString &b);
// The checked conversions of the typed getters: a text that does not convert reads as 0.
int toInt(const QString &text);
double toDouble(const QString &text);

// Whether the number is a key of the enumeration, and its enumerator name (empty when not).
bool isKey(int key);
QString keyName(int key);

// The text of a value as the host writes it: integers in plain decimal,
// decimals in fixed-point notation with six digits after the point.
QString formatValue(int key, int value);
QString formatValue(int key, double value);

// Why a value text may not be written to the key, or an empty text when it
// may: integer keys take an integer, decimal keys a decimal number, and
// numbers outside the enumeration a text without control or real-time characters.
QString valueError(int key, const QString &text);
// The write command "$%1=%2" of one setting; empty, with the reason in error,
// when the value fails valueError.
QString configCommand(int key, const QString &text, QString *error = nullptr);

// The setting lines of a "$$" answer ("$110=5000.000"); other lines are skipped.
ConfigValues parseConfigLines(const QStringList &lines);

class Config;

// The controller's numbered configuration: setting number -> value text.
// Changes are reported at the end of a change scope with the keys that
// changed (see ConfigChangeScope).
class Config : public QObject
{
    Q_OBJECT
public:
    using SPtr = QSharedPointer<Config>;

    explicit Config(bool fromController = false, QObject *parent = nullptr, const ConfigValues &values = {});
    // A copy of the other configuration's values, with the other's parent.
    Config(bool fromController, const Config &other);
    // A configuration parsed from the lines of a "$$" answer.
    Config(const QStringList &answerLines, QObject *parent);
    // The full default configuration of a board.
    Config(const CncInfo &info, QObject *parent);

    // A new configuration with the same flag, parent and values.
    Config *clone() const;

    const ConfigValues &values() const { return m_values; }
    bool contains(int key) const { return m_values.contains(key); }
    int count() const { return m_values.size(); }
    bool isFromController() const { return m_fromController; }
    bool isNotifyEnabled() const { return m_notifyEnabled; }

    // The held text; std::runtime_error "key does not exist" when missing.
    QString value(int key) const;
    // Checked conversions of the held text; they throw like value().
    int intValue(int key) const;
    double doubleValue(int key) const;
    // The same for callers that may run on a partial configuration: the
    // fallback when the key is missing.
    int intValueOr(int key, int fallback) const;
    double doubleValueOr(int key, double fallback) const;

    bool softLimitsEnable() const;
    bool homingEnabled() const;
    bool homingEnabledPerAxis() const;
    Tool::ToolType toolMode() const;
    bool disableSteppersChecked() const;
    int maxSpindleSpeed() const;
    int minSpindleSpeed() const;
    double maxRateX() const;
    double maxRateY() const;
    double maxRateZ() const;
    double maxRateA() const;
    double maxRateB() const;
    double maxRateC() const;
    double maxTravelX() const;
    double maxTravelY() const;
    double maxTravelZ() const;
    // By axis identifier X 0 .. C 5; 0.0 for any other identifier.
    double maxRate(int axisId) const;
    double maxTravel(int axisId) const;
    double minXYRate() const;
    double maxXYRate() const;
    int rotaryAxisBitmap() const;
    // The rate of the one rotary axis; 5760.0 when there is none or several.
    double rotaryAxisMaxRate() const;
    // How long the machine needs to stop from full rate, plus one second.
    double stopDelayMs() const;
    // Per-axis values; a missing key leaves its component 0.
    Vector6D travelResolutions() const;
    Vector6D maxRates() const;
    Vector6D accelerations() const;
    bool isUartExtBoard() const;
    bool isPlasmaThc() const;

    // "$%1=%2" for every held key in ascending order. When a value may not be
    // written (see valueError) nothing is returned, and error tells why.
    QStringList toCommands(QString *error = nullptr) const;
    void dump() const;

    // The keys held by both whose values differ, with a's values and b's
    // flag; null when there are none. Numbers outside the enumeration are ignored.
    static SPtr difference(const Config &a, const Config &b);
    bool differsFrom(const Config &other) const;

    // Takes the source's values; with existingOnly only for keys held already.
    void merge(const Config &source, bool existingOnly);
    void setToolMode(Tool::ToolType type);
    // Writes a number by the key's type. Refuses (false, nothing changes) a key
    // outside the enumeration, a number that is not finite, and a fraction for
    // an integer key.
    bool setValue(int key, int value);
    bool setValue(int key, double value);
    // Drops the key without reporting a change: for a difference that is
    // being prepared before it is written.
    void remove(int key) { m_values.remove(key); }

signals:
    void changed(controller::config::Config::SPtr difference);

private:
    friend class ConfigChangeScope;

    ConfigValues m_values;
    bool m_notifyEnabled = true;
    bool m_fromController = false;

    void init();
    bool storeNumberText(int key, const QString &text);
    double doubleOrZero(int key) const;
};

// A new configuration parsed from the lines of a "$$" answer, and dumped to the log.
Config *newParsedConfig(const QStringList &answerLines, QObject *parent);

// Batches the changes of a configuration: while the outermost scope is open
// the configuration reports nothing; when it closes, one `changed` carries
// every key whose value really changed. Scopes opened inside another one do
// nothing of their own.
class ConfigChangeScope
{
public:
    // The difference carries the source's fromController flag (false without one).
    explicit ConfigChangeScope(Config &config, const Config *source = nullptr);
    ~ConfigChangeScope();

    ConfigChangeScope(const ConfigChangeScope &) = delete;
    ConfigChangeScope &operator=(const ConfigChangeScope &) = delete;

private:
    Config &m_config;
    std::unique_ptr<Config> m_snapshot; // null for a nested scope
};

} // namespace config
} // namespace controller
