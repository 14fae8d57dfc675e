/*
 * Turns numbers, times, sizes and angles into text or a normal range, keeping no state between
 * calls. G-code numbers take one path: the buffer writer checks, rounds and trims, and the string
 * version wraps it, putting a mark where the writer reports -1. A finished line can then be
 * searched for that mark and refused.
 */
#include "core/Format.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <cmath>

QString formatDuration(qint64 msec)
{
    // Fractions of a second are cut, not rounded: 3725999 ms counts as 3725 s and reads
    // "01:02:05".
    const qint64 s = msec / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool isGcodeNumber(double value)
{
    return std::isfinite(value) && std::fabs(value) <= gcodeNumberLimit;
}

bool holdsUnwritableNumber(QStringView line)
{
    return line.contains(QChar(unwritableNumberMark));
}

QString unwritableNumberRefusal(const QString &line)
{
    // Both texts go into a single arg call, which fills them in one pass, so a "%2" inside the
    // line itself is left alone.
    return QCoreApplication::translate("Format",
                                       "The line \"%1\" is not sent: a number of it is not finite or is beyond what "
                                       "the controller reads (%2 stands in its place).")
        .arg(line, QString(QChar(unwritableNumberMark)));
}

int writeGcodeNumber(char *buffer, double value, GcodeUnits units)
{
    if (!isGcodeNumber(value))
        return -1;
    // The largest number written has 39 digits before the point: with a
    // sign, the point and four decimals the text fits the capacity.
    const int decimals = units == GcodeUnits::Inches ? 4 : 3;
    // std::to_chars rounds a value exactly halfway between two texts to the
    // even one; the program writes it away from zero, as a person rounds
    // (1/32 inch is "0.0313"). Halfway means the value times 2^(decimals+1)
    // is an odd whole number; one step further out it rounds away.
    const double scaled = std::ldexp(value, decimals + 1);
    // With three decimals 0.0625 scales to 1, which is odd, so it is nudged upwards and written
    // "0.063" instead of "0.062".
    if (scaled == std::floor(scaled) && std::fabs(std::fmod(scaled, 2.0)) == 1.0)
        value = std::nextafter(value, value > 0 ? HUGE_VAL : -HUGE_VAL);
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + gcodeNumberCapacity, value, std::chars_format::fixed, decimals);
    if (written.ec != std::errc())
        return -1;
    int end = int(written.ptr - buffer);
    // The text has a point, as three or four decimals were asked for, and the point ends this loop
    // before the whole digits: "80.000" becomes "80." and then "80".
    while (buffer[end - 1] == '0')
        --end;
    if (buffer[end - 1] == '.')
        --end;
    // A value such as -0.0001 was rounded to "-0.000" and trimmed to "-0" by now.
    if (end == 2 && buffer[0] == '-' && buffer[1] == '0') {
        buffer[0] = '0';
        return 1;
    }
    return end;
}

QString formatGcodeNumber(double value, GcodeUnits units)
{
    char buffer[gcodeNumberCapacity];
    const int length = writeGcodeNumber(buffer, value, units);
    if (length < 0)
        return QString(QChar(unwritableNumberMark));
    return QString::fromLatin1(buffer, length);
}

QString formatByteSize(int bytes)
{
    static const char *const units[] = {"Kb", "Mb", "Gb", "Tb"};
    float value = float(bytes);
    QString unit = QStringLiteral("bytes");
    for (const char *next : units) {
        // 1536 takes one step and gives "1.50 Kb"; a negative count stays in bytes.
        if (value < 1024.0f)
            break;
        value *= 0.0009765625f;
        unit = QLatin1String(next);
    }
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + unit;
}

double normalizeAngle(double degrees)
{
    // Truncation keeps the sign of the angle: 725 gives 5, while -90 stays -90 and is lifted to
    // 270 below.
    double a = degrees - std::trunc(degrees / 360.0) * 360.0;
    if (a < 0)
        a += 360.0;
    return a;
}

double angleDistance(double a, double b)
{
    // For 350 and 10 the difference is 340, so the way through zero, 20, is the shorter.
    const double d = std::abs(a - b);
    return std::min(d, 360.0 - d);
}

QString appDataLocation()
{
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation);
    for (const QString &location : locations) {
        const QString trimmed = location.trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

QStringList toStringList(const QList<int> &values)
{
    QStringList result;
    result.reserve(values.size());
    for (int v : values)
        result << QString::number(v);
    return result;
}

QList<int> toIntList(const QStringList &texts)
{
    QList<int> result;
    result.reserve(texts.size());
    // Each text yields one entry, even an unreadable one, so positions in both lists match.
    for (const QString &t : texts)
        result << t.toInt(nullptr, 10);
    return result;
}
