#include "core/Format.h"

#include <QStandardPaths>

#include <algorithm>
#include <cmath>

QString formatDuration(qint64 msec)
{
    const qint64 s = msec / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString formatGcodeNumber(double value, GcodeUnits units)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', units == GcodeUnits::Inches ? 4 : 3);
    int end = text.size();
    while (text.at(end - 1) == QLatin1Char('0'))
        --end;
    if (text.at(end - 1) == QLatin1Char('.'))
        --end;
    text.truncate(end);
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

QString formatByteSize(int bytes)
{
    static const char *const units[] = {"Kb", "Mb", "Gb", "Tb"};
    float value = float(bytes);
    QString unit = QStringLiteral("bytes");
    for (const char *next : units) {
        if (value < 1024.0f)
            break;
        value *= 0.0009765625f;
        unit = QLatin1String(next);
    }
    return QString::number(value, 'f', 2) + QLatin1Char(' ') + unit;
}

double normalizeAngle(double degrees)
{
    double a = degrees - std::trunc(degrees / 360.0) * 360.0;
    if (a < 0)
        a += 360.0;
    return a;
}

double angleDistance(double a, double b)
{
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
    for (const QString &t : texts)
        result << t.toInt(nullptr, 10);
    return result;
}
