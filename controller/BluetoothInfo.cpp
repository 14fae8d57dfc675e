/*
 * Reads the bracketed lines of a Bluetooth answer into fields, and produces the masked forms that
 * keep the PIN out of logs. Parsing and masking share one pattern and the same treatment of the
 * key, so a line taken as the PIN is also one that gets masked. The raw lines are kept beside the
 * fields and decide whether two answers are equal.
 */
#include "controller/BluetoothInfo.h"

#include <QRegularExpression>

namespace controller {

namespace {

// A fixed length, so that the log does not show how long the PIN is.
const QString pinMask = QStringLiteral("****");

const QRegularExpression &fieldPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\[(.+):(.+)\\]$"));
    return pattern;
}

} // namespace

BluetoothInfo::BluetoothInfo(QObject *parent)
    : QObject(parent)
{
}

BluetoothInfo::BluetoothInfo(const QStringList &answerLines, QObject *parent)
    : QObject(parent)
    , m_lines(answerLines)
{
    parseBluetoothInfo();
}

void BluetoothInfo::parseBluetoothInfo()
{
    // Lines that do not match set no field but stay in m_lines, so they still count when answers
    // are compared. If a key comes twice, the later line wins.
    for (const QString &line : qAsConst(m_lines)) {
        const QRegularExpressionMatch m = fieldPattern().match(line);
        if (!m.hasMatch())
            continue;
        const QString key = m.captured(1).trimmed().toUpper();
        const QString value = m.captured(2).trimmed();
        if (key == QLatin1String("BLUETOOTH"))
            m_on = value.toUpper() == QLatin1String("ON");
        else if (key == QLatin1String("NAME"))
            m_name = value;
        else if (key == QLatin1String("PIN"))
            m_pin = value;
        else if (key == QLatin1String("ERR CODE"))
            m_errorCode = value.toInt(); // 0 when not a number
    }
}

QString BluetoothInfo::maskPinLine(const QString &line)
{
    const QRegularExpressionMatch m = fieldPattern().match(line);
    if (m.hasMatch() && m.captured(1).trimmed().toUpper() == QLatin1String("PIN"))
        return QStringLiteral("[%1:%2]").arg(m.captured(1), pinMask);
    return line;
}

QStringList BluetoothInfo::maskedLines() const
{
    QStringList result;
    result.reserve(m_lines.size());
    for (const QString &line : m_lines)
        result << maskPinLine(line);
    return result;
}

void BluetoothInfo::assign(const BluetoothInfo &other)
{
    if (&other == this || m_lines == other.m_lines)
        return;
    // All fields are copied before the signal, so a slot never sees a mix of two answers.
    m_lines = other.m_lines;
    m_on = other.m_on;
    m_name = other.m_name;
    m_pin = other.m_pin;
    m_errorCode = other.m_errorCode;
    emit changed();
}

QDebug operator<<(QDebug debug, const BluetoothInfo &info)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "BluetoothInfo(on: " << info.isOn() << ", name: " << info.name()
                    << ", pin: " << (info.pin().isEmpty() ? QString() : pinMask) << ", error: " << info.errorCode()
                    << ')';
    return debug;
}

} // namespace controller
