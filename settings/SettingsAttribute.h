#pragma once

#include "settings/Attribute.h"
#include "settings/SettingsStorage.h"

#include <QByteArray>
#include <QDebug>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

// The place of an attribute in a settings file: a group path and a key.
class SavedAttribute
{
public:
    virtual void save(SettingsStorage *storage) = 0;
    virtual void load(SettingsStorage *storage) = 0;

    // The key; warns when the attribute was never bound.
    QString persistKey() const;
    void setPersistKey(const QString &groupPath, const QString &key);
    // Records the storage's open group with the key, then loads the value.
    void bind(SettingsStorage *storage, const QString &key);
    // Copies the key and the group names.
    void assign(const SavedAttribute &other);

    void beginGroups(SettingsStorage *storage) const;
    void endGroups(SettingsStorage *storage) const;
    // Saves inside the groups recorded at binding, whatever group is open.
    void saveGrouped(SettingsStorage *storage);

    const QStringList &groups() const { return m_groups; }
    // The key, empty while unbound (without persistKey's warning).
    const QString &boundKey() const { return m_key; }

protected:
    ~SavedAttribute() = default;

private:
    QStringList m_groups;
    QString m_key;
};

// Reads a string list; an empty list when the stored value is no list.
QStringList valueAsStringList(const SettingsStorage *storage, const QString &key, const QStringList &defaultValue);

namespace settings_detail {

// The whole number a stored value holds, read in 64 bits: a text as its
// decimal digits say ("4294967316" is that number, where QVariant's own
// conversion to int keeps its low 32 bits and reads 20), a decimal when it
// is finite and within 64 bits. False for anything else.
bool readInteger(const QVariant &variant, qint64 &out);

// Whole-number types narrower than 64 bits, which a stored text can overflow.
template<typename T>
constexpr bool isNarrowInteger = std::is_integral<T>::value && !std::is_same<T, bool>::value && sizeof(T) < 8;

// Converts a stored variant to T; false when it does not convert, and for
// a whole number beyond what T holds (never wrapped into a valid one).
template<typename T>
bool convertVariant(const QVariant &variant, T &out)
{
    if constexpr (isNarrowInteger<T>) {
        qint64 wide = 0;
        if (!readInteger(variant, wide) || wide < qint64(std::numeric_limits<T>::min())
            || wide > qint64(std::numeric_limits<T>::max()))
            return false;
        out = T(wide);
        return true;
    }
    const int type = qMetaTypeId<T>();
    if (variant.userType() == type) {
        out = variant.value<T>();
        return true;
    }
    QVariant converted(variant);
    if (!converted.convert(type))
        return false;
    out = converted.value<T>();
    return true;
}

// QVariant turns any text into a bool; only the texts a bool is written as,
// and numbers, are taken here.
template<>
bool convertVariant<bool>(const QVariant &variant, bool &out);

void warnUnreadable(const QStringList &groups, const QString &key, const QVariant &stored, const char *typeName);
// A stored value that reads but lies outside the setting's range (or is no
// finite number): the setting takes its default.
void warnOutOfRange(const QStringList &groups, const QString &key, const QVariant &stored, const QString &allowed,
                    const QString &defaultText);

// A number as the operator reads it, every digit it has ("99999.999").
template<typename T>
QString valueText(const T &value)
{
    if constexpr (std::is_enum<T>::value)
        return QString::number(int(value));
    else if constexpr (std::is_floating_point<T>::value)
        return QString::number(double(value), 'g', QLocale::FloatingPointShortest);
    else
        return QString::number(value);
}

// The text of a range ("20 to 9999").
template<typename T>
QString rangeText(const T &minimum, const T &maximum)
{
    return QStringLiteral("%1 to %2").arg(valueText(minimum), valueText(maximum));
}

// How a value type is written to a storage and read back.
template<typename T, typename = void>
struct Codec
{
    static QVariant toVariant(const T &value) { return QVariant::fromValue(value); }
    static bool fromVariant(const QVariant &variant, T &out) { return convertVariant(variant, out); }
    static const char *typeName() { return QMetaType::typeName(qMetaTypeId<T>()); }
};

// Enumerations are kept as their numbers, taken without a range check.
template<typename T>
struct Codec<T, std::enable_if_t<std::is_enum<T>::value>>
{
    static QVariant toVariant(const T &value) { return QVariant(int(value)); }
    static bool fromVariant(const QVariant &variant, T &out)
    {
        int number = 0;
        if (!convertVariant(variant, number))
            return false;
        out = static_cast<T>(number);
        return true;
    }
    static const char *typeName() { return "int"; }
};

template<typename T>
struct IsStringMap : std::false_type
{
};
template<typename V>
struct IsStringMap<QMap<QString, V>> : std::true_type
{
    using Element = V;
};

} // namespace settings_detail

// A typed attribute bound to a key of a settings file. Maps are kept as a
// group named by the key with one entry per element.
//
// A number or an enumeration may carry the range of values the program runs
// with, the same range its widget offers. A stored value outside it (and a
// decimal that is no finite number, with or without a range) is no choice
// anybody made through the program: it is taken as the default, with the
// warning of a damaged file (SettingsFileGuard), so that the operator is
// told which file and which value. Setting a value in code is not checked:
// the widgets keep to the range.
template<typename T>
class SettingsAttribute : public BaseAttribute<T>, public SavedAttribute
{
public:
    SettingsAttribute(AttributeStorage *owner, const T &value)
        : BaseAttribute<T>(owner, value)
    {
    }
    SettingsAttribute(AttributeStorage *owner, const T &value, const T &minimum, const T &maximum)
        : BaseAttribute<T>(owner, value)
        , m_ranged(true)
        , m_minimum(minimum)
        , m_maximum(maximum)
    {
        static_assert(std::is_arithmetic<T>::value || std::is_enum<T>::value, "a range needs a number");
    }

    bool hasRange() const { return m_ranged; }
    const T &minimum() const { return m_minimum; }
    const T &maximum() const { return m_maximum; }
    // Whether a value read from a file may be taken. The default always
    // may: it is what the program runs with when nothing is stored, and what
    // it wrote itself (a few defaults predate their widget's range).
    bool accepts(const T &value) const
    {
        if (value == this->defaultValue())
            return true;
        if constexpr (std::is_floating_point<T>::value) {
            if (!std::isfinite(value))
                return false;
        }
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value) {
            if (m_ranged && (value < m_minimum || m_maximum < value))
                return false;
        }
        return true;
    }

    // Takes the key binding with the value, so that a copied settings object
    // saves to the keys of its source.
    bool assign(const Attribute &other) override
    {
        SavedAttribute::assign(static_cast<const SettingsAttribute &>(other));
        return BaseAttribute<T>::assign(other);
    }

    void save(SettingsStorage *storage) override
    {
        const QString key = persistKey();
        if constexpr (settings_detail::IsStringMap<T>::value) {
            using Element = typename settings_detail::IsStringMap<T>::Element;
            storage->beginGroup(key);
            const T &map = this->value();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                storage->setValue(it.key(), settings_detail::Codec<Element>::toVariant(it.value()));
            storage->endGroup();
        } else {
            storage->setValue(key, settings_detail::Codec<T>::toVariant(this->value()));
        }
    }

    void load(SettingsStorage *storage) override
    {
        const QString key = persistKey();
        if constexpr (settings_detail::IsStringMap<T>::value) {
            using Element = typename settings_detail::IsStringMap<T>::Element;
            using ElementCodec = settings_detail::Codec<Element>;
            storage->beginGroup(key);
            T map = this->value();
            const QStringList keys = storage->allKeys();
            for (const QString &entry : keys) {
                const QVariant stored = storage->value(entry, ElementCodec::toVariant(Element()));
                Element element;
                if (ElementCodec::fromVariant(stored, element))
                    map.insert(entry, element);
                else
                    settings_detail::warnUnreadable(groups() + QStringList{key}, entry, stored, ElementCodec::typeName());
            }
            storage->endGroup();
            this->setValue(map);
        } else {
            using ValueCodec = settings_detail::Codec<T>;
            if (!storage->contains(key)) {
                // An INI file keeps an empty list as an invalid value; the
                // key is there, so the list was saved empty and stays so.
                if constexpr (std::is_same<T, QStringList>::value) {
                    if (!key.isEmpty() && storage->allKeys().contains(key))
                        this->setValue(QStringList());
                }
                return;
            }
            const QVariant stored = storage->value(key, ValueCodec::toVariant(T()));
            // A value that does not read as T keeps what the attribute holds
            // (normally its default): an empty value such as a zero status
            // interval would steer the machine with a number nobody chose.
            T converted;
            if constexpr (settings_detail::isNarrowInteger<T> || std::is_enum<T>::value) {
                // A number beyond the type is out of range, not unreadable:
                // the operator is told the range it may take.
                using Stored = std::conditional_t<std::is_enum<T>::value, int, T>;
                qint64 wide = 0;
                if (settings_detail::readInteger(stored, wide) && !ValueCodec::fromVariant(stored, converted)) {
                    const QString allowed = m_ranged ? settings_detail::rangeText(m_minimum, m_maximum)
                                                     : settings_detail::rangeText(std::numeric_limits<Stored>::min(),
                                                                                  std::numeric_limits<Stored>::max());
                    settings_detail::warnOutOfRange(groups(), key, stored, allowed,
                                                    settings_detail::valueText(this->defaultValue()));
                    this->reset();
                    return;
                }
            }
            if (!ValueCodec::fromVariant(stored, converted)) {
                settings_detail::warnUnreadable(groups(), key, stored, ValueCodec::typeName());
                return;
            }
            if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value) {
                if (!accepts(converted)) {
                    const QString allowed = m_ranged ? settings_detail::rangeText(m_minimum, m_maximum)
                                                     : QStringLiteral("a finite number");
                    settings_detail::warnOutOfRange(groups(), key, stored, allowed,
                                                    settings_detail::valueText(this->defaultValue()));
                    this->reset();
                    return;
                }
            }
            this->setValue(converted);
        }
    }

private:
    bool m_ranged = false;
    T m_minimum{};
    T m_maximum{};
};

// A number kept as its text, or a list of such texts (a jog step "0.1", a
// feed "12000"): each text is one of the words ("~" for a continuous jog)
// or a decimal number within the range, the range its widget offers. A
// stored value that holds anything else is no choice made through the
// program: the attribute takes its default, and the operator is told, as
// for a number outside its range.
template<typename T>
class NumberTextAttribute : public SettingsAttribute<T>
{
    static_assert(std::is_same<T, QString>::value || std::is_same<T, QStringList>::value, "a text or a list");

public:
    NumberTextAttribute(AttributeStorage *owner, const T &value, double minimum, double maximum,
                        const QStringList &words = QStringList())
        : SettingsAttribute<T>(owner, value)
        , m_minimum(minimum)
        , m_maximum(maximum)
        , m_words(words)
    {
    }

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }

    // One of the words, or a number within the range; a decimal comma is
    // read as a point, as the selectors read it ("0,5").
    bool acceptsText(const QString &text) const
    {
        if (m_words.contains(text))
            return true;
        bool ok = false;
        const double number = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')).trimmed(), &ok);
        return ok && std::isfinite(number) && number >= m_minimum && number <= m_maximum;
    }
    bool acceptsValue(const T &value) const
    {
        if (value == this->defaultValue())
            return true;
        if constexpr (std::is_same<T, QString>::value) {
            return acceptsText(value);
        } else {
            return std::all_of(value.cbegin(), value.cend(), [this](const QString &text) { return acceptsText(text); });
        }
    }

    void load(SettingsStorage *storage) override
    {
        SettingsAttribute<T>::load(storage);
        if (acceptsValue(this->value()))
            return;
        QString allowed = settings_detail::rangeText(m_minimum, m_maximum);
        if (!m_words.isEmpty())
            allowed = QStringLiteral("\"%1\" or %2").arg(m_words.join(QStringLiteral("\", \"")), allowed);
        QString stored;
        if constexpr (std::is_same<T, QString>::value)
            stored = this->value();
        else
            stored = this->value().join(QLatin1Char(','));
        settings_detail::warnOutOfRange(this->groups(), this->boundKey(), QVariant(stored), allowed,
                                        QVariant(this->defaultValue()).toStringList().join(QLatin1Char(',')));
        this->reset();
    }

private:
    double m_minimum;
    double m_maximum;
    QStringList m_words;
};

// A storage that saves its persisted members in one walk.
class SettingsAttributeStorage : public AttributeStorage
{
public:
    using AttributeStorage::AttributeStorage;

    // Saves every persisted member, in member order, inside its own groups;
    // other members, nested storages included, are skipped.
    void save(SettingsStorage *storage) const;
    // The keys save() writes, each with its groups ("Syslog/syslogEnable");
    // a map stands for the group of its entries.
    QStringList savedKeys() const;
};
