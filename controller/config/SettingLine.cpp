/*
 * Splits a "$N=V" line at its first "=", so later ones stay in the value, and joins a key and
 * value back into one.
 */
#include "controller/config/SettingLine.h"

namespace controller::config {

std::optional<SettingLine> parseSettingLine(const QString &line, SettingValue rule)
{
    if (!line.startsWith(QLatin1Char('$')))
        return std::nullopt;
    const int equals = line.indexOf(QLatin1Char('='));
    // Covers a missing "=" (-1) as well as "$=5" (1).
    if (equals < 2)
        return std::nullopt;
    for (int i = 1; i < equals; ++i) {
        // Refuses signs and blanks, which toInt would accept.
        const ushort c = line.at(i).unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    SettingLine setting;
    setting.value = line.mid(equals + 1);
    if (setting.value.isEmpty() && rule == SettingValue::Required)
        return std::nullopt;
    if (setting.value.contains(QLatin1Char('\n')) || setting.value.contains(QLatin1Char('\r')))
        return std::nullopt;
    setting.number = line.mid(1, equals - 1);
    bool ok = false;
    setting.key = setting.number.toInt(&ok, 10);
    // On overflow toInt returns 0, which would pass for "$0".
    if (!ok)
        setting.key = -1;
    return setting;
}

QString settingLine(int key, const QString &value)
{
    // The value goes in last, so a "%1" inside it stays text.
    return QStringLiteral("$%1=%2").arg(key).arg(value);
}

} // namespace controller::config
