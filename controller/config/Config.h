#pragma once

#include "controller/Tool.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/ConfigTypes.h"
#include "core/Vector.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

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

// The board's own texts for the keys an editor wrote back unedited: where
// the written text differs from the board's but equals what the editor
// writes when nothing was edited (a field that had to clamp or round the
// board's value), the board's text stays. Keys missing from the board's or
// the unedited values are not taken.
ConfigValues uneditedBoardValues(const ConfigValues &written, const ConfigValues &board,
                                 const ConfigValues &unedited);

class Config;

// The controller's numbered configuration: setting number -> value text.
// Changes are reported at the end of a change scope with the keys that
// changed (see ConfigChangeScope).
//
// A held value may be unknown: the program holds a text for the key, but
// cannot tell that the board holds it (a reset or a lost link, the read that
// was to bring it failed, or a write of it got no answer). The text stays
// for display (value()); as a number it is not handed out: knownInt and
// knownDouble give nothing, intValueOr and doubleValueOr their fallback, so
// that what decides on the board's value asks the operator, refuses, or
// waits for the read instead of trusting the text. A setting the board
// refused keeps the value it had, known as it was. Storing a value
// (setValue, merge) makes its key known again, and a change scope reports a
// key that was unknown as changed even when its text stays, so that a value
// written over an unknown one reaches the board. Copies (clone(), the copy
// constructor) hold every key as known.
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
    // Held, and not marked unknown.
    bool isKnown(int key) const { return m_values.contains(key) && !m_unknown.contains(key); }
    // Every key of the list is known.
    bool areKnown(const QList<int> &keys) const;
    bool hasUnknown() const { return !m_unknown.isEmpty(); }
    QList<int> unknownKeys() const;
    // The held keys become unknown (keys not held are ignored); knownChanged
    // when any of them was known.
    void markUnknown(const QList<int> &keys);
    void markAllUnknown();
    // The held keys become known without a change of their values (a read
    // of the board succeeded: what it did not report, it does not have);
    // knownChanged when any was unknown, never changed.
    void markKnown(const QList<int> &keys);
    int count() const { return m_values.size(); }
    bool isFromController() const { return m_fromController; }
    // On a difference a change scope reported: the text the key held before
    // the change (empty when it held none), and whether that text was known
    // to be the board's. A write the board refuses leaves it the board's.
    std::optional<QString> previousValue(int key) const;
    bool wasKnown(int key) const { return m_previousKnown.contains(key); }
    bool isNotifyEnabled() const { return m_notifyEnabled; }

    // The held text, known or not; std::runtime_error "key does not exist"
    // when missing.
    QString value(int key) const;
    // Checked conversions of the held text, known or not; they throw like
    // value(). For the display of a value and for callers that asked
    // isKnown first; the typed getters below read through them.
    int intValue(int key) const;
    double doubleValue(int key) const;
    // The board's value as a number: empty when the key is missing or
    // unknown.
    std::optional<int> knownInt(int key) const;
    std::optional<double> knownDouble(int key) const;
    // For callers that may run on a partial configuration, or before the
    // board's values are read: the fallback when the key is missing or
    // unknown.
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
    // The travel of a linear axis X 0, Y 1, Z 2 ($130 to $132) as the board
    // holds it: empty when the key is missing or unknown, for a travel that
    // is no length above 0, and for any other axis. What bounds a move by
    // the machine's travel checks nothing without it.
    std::optional<double> knownTravel(int axisId) const;
    double minXYRate() const;
    double maxXYRate() const;
    int rotaryAxisBitmap() const;
    // The rate of the one rotary axis; 5760.0 when there is none or several.
    double rotaryAxisMaxRate() const;
    // How long the machine needs to stop from full rate, plus one second.
    double stopDelayMs() const;
    // Per-axis values; a missing or unknown key leaves its component 0.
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
    void remove(int key)
    {
        m_values.remove(key);
        m_unknown.remove(key);
    }

signals:
    void changed(controller::config::Config::SPtr difference);
    // Keys became unknown, or known again.
    void knownChanged();

private:
    friend class ConfigChangeScope;

    ConfigValues m_values;
    QSet<int> m_unknown;
    // Of a reported difference: the texts before the change, and which of
    // them were known.
    ConfigValues m_previous;
    QSet<int> m_previousKnown;
    // Keys stored while unknown, since the outermost change scope opened.
    QSet<int> m_storedOverUnknown;
    bool m_notifyEnabled = true;
    bool m_fromController = false;

    void init();
    bool storeNumberText(int key, const QString &text);
    // The key holds a value the program stored: known from now on.
    void stored(int key);
    double doubleOrZero(int key) const;
};

// A new configuration parsed from the lines of a "$$" answer, and dumped to the log.
Config *newParsedConfig(const QStringList &answerLines, QObject *parent);

// Batches the changes of a configuration: while the outermost scope is open
// the configuration reports nothing; when it closes, one `changed` carries
// every key whose value really changed, and every key that was unknown when
// the scope opened and was stored meanwhile (with its value). Then
// knownChanged follows when the unknown keys are not the same. Scopes opened
// inside another one do nothing of their own.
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
    QSet<int> m_unknownBefore;
};

} // namespace config
} // namespace controller
