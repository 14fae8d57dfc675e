#pragma once

#include <QString>

#include <type_traits>

namespace controller::connection {

// The settings of one transport kind.
class ConnectionSettings
{
public:
    virtual ~ConnectionSettings() = default;

    // Takes the values of settings of the same kind and tells whether they
    // differed; settings of another kind (or none) change nothing.
    virtual bool assign(const ConnectionSettings *other) = 0;
    // "{ first, second }"; an empty text adds nothing, not even a separator.
    virtual QString toString() const = 0;
};

namespace detail {
inline void appendValue(QString &values, const QString &text)
{
    if (!values.isEmpty())
        values += QStringLiteral(", ");
    values += text;
}

inline QString valueText(const QString &value) { return value; }
inline QString valueText(int value) { return QString::number(value); }
// A TCP port is held in 16 signed bits; it is shown as the port it is, so a
// port above 32767 does not read as a negative number.
inline QString valueText(short value) { return QString::number(quint16(value)); }
} // namespace detail

// Serial: port name and baud rate. TCP: host and port.
template<typename First, typename Second>
class BaseConSettings : public ConnectionSettings
{
public:
    BaseConSettings() = default;
    BaseConSettings(First first, Second second) : m_first(std::move(first)), m_second(second) {}

    const First &first() const { return m_first; }
    Second second() const { return m_second; }

    bool assign(const ConnectionSettings *other) override
    {
        const auto *same = dynamic_cast<const BaseConSettings *>(other);
        if (!same)
            return false;
        const bool changed = m_first != same->m_first || m_second != same->m_second;
        m_first = same->m_first;
        m_second = same->m_second;
        return changed;
    }

    QString toString() const override
    {
        QString values;
        detail::appendValue(values, detail::valueText(m_first));
        detail::appendValue(values, detail::valueText(m_second));
        return QStringLiteral("{ ") + values + QStringLiteral(" }");
    }

private:
    First m_first{};
    Second m_second{};
};

using SerialSettings = BaseConSettings<QString, int>;
using TcpSettings = BaseConSettings<QString, short>;

} // namespace controller::connection
