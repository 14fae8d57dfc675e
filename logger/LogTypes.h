#pragma once

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <functional>

namespace logger {

class LogEvent;

// The name of a message type as shown and written ("Debug" ... "Fatal"); a null
// string for a value outside the five Qt message types.
QString typeName(QtMsgType type);
// Debug 0, Info 1, Warning 2, Critical 3, Fatal 4; -1 for any other value.
int severity(QtMsgType type);
// Calls the function once for each message type, in severity order.
void forEachType(const std::function<void(QtMsgType)> &function);

// One prepared log line.
struct LogRecord
{
    QtMsgType type = QtDebugMsg;
    QString category; // the bracketed tag, or "other"
    QString text;     // "(time) " followed by the message without its tag
};

using TLogs = QVector<LogRecord>;
using TCategorizedLogs = QMap<QString, TLogs>;

// Turns an event into its record: the tag at the very start of the message
// becomes the category, the rest of the message follows the time.
LogRecord makeRecord(const LogEvent &event);
// "Type [category] (time) text" and a line feed.
QString formatLine(const LogRecord &record);
// The local time of a moment in "yyyy-MM-dd HH:mm:ss.zzz".
QString formatTime(qint64 msecsSinceEpoch);

} // namespace logger

Q_DECLARE_METATYPE(logger::LogRecord)
