/*
 * Turns events into log records and records into lines of text. makeRecord() splits off the tag
 * and puts the time before the message; formatLine() later adds the type and category. The
 * severity numbers give the order by which LogAccumulator filters.
 */
#include "logger/LogTypes.h"

#include "logger/LogEvent.h"

#include <QDateTime>

namespace logger {

QString typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug");
    case QtInfoMsg:
        return QStringLiteral("Info");
    case QtWarningMsg:
        return QStringLiteral("Warning");
    case QtCriticalMsg:
        return QStringLiteral("Critical");
    case QtFatalMsg:
        return QStringLiteral("Fatal");
    }
    return QString();
}

int severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return 0;
    case QtInfoMsg:
        return 1;
    case QtWarningMsg:
        return 2;
    case QtCriticalMsg:
        return 3;
    case QtFatalMsg:
        return 4;
    }
    // Below every known severity, so a minimum of 0 or more refuses an unknown type.
    return -1;
}

void forEachType(const std::function<void(QtMsgType)> &function)
{
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg, QtFatalMsg})
        function(type);
}

QString formatTime(qint64 msecsSinceEpoch)
{
    // Converting to local time and formatting is the dearest step of a tick;
    // within one second only the milliseconds change, so the rest is kept.
    // Offsets from UTC change only on whole seconds, which keeps this exact.
    thread_local qint64 cachedSecond = -1;
    thread_local QString cachedPrefix;
    // Rounds down before 1970 as well, which keeps msec within 0 to 999: -1500 gives second -2 and
    // msec 500.
    const qint64 second = msecsSinceEpoch >= 0 ? msecsSinceEpoch / 1000 : (msecsSinceEpoch - 999) / 1000;
    const int msec = int(msecsSinceEpoch - second * 1000);
    if (second != cachedSecond) {
        cachedPrefix = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss."));
        cachedSecond = second;
    }
    // Padded to three digits, so 7 ms is written as 007.
    return cachedPrefix + QStringLiteral("%1").arg(msec, 3, 10, QLatin1Char('0'));
}

LogRecord makeRecord(const LogEvent &event)
{
    LogRecord record;
    record.type = event.type();
    QString text = event.message();
    if (text.startsWith(QLatin1Char('['))) {
        // For "[net]up", close is 4, the category "net" and the text "up". Without a closing
        // bracket the message stays whole.
        const int close = text.indexOf(QLatin1Char(']'));
        if (close >= 0) {
            record.category = text.mid(1, close - 1);
            text = text.mid(close + 1);
        }
    }
    // Covers both a missing tag and an empty one, "[]".
    if (record.category.isEmpty())
        record.category = QStringLiteral("other");
    record.text = QLatin1Char('(') + formatTime(event.msecsSinceEpoch()) + QLatin1String(") ") + text;
    return record;
}

QString formatLine(const LogRecord &record)
{
    return typeName(record.type) + QLatin1String(" [") + record.category + QLatin1String("] ") + record.text
           + QLatin1Char('\n');
}

} // namespace logger
