#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

class QMessageLogContext;

namespace logger {

// One message as the message handler received it. Copied whenever it crosses
// a thread; only the message, the type and the time are read further on.
class LogEvent
{
public:
    LogEvent() = default;
    // Takes the current time.
    LogEvent(QtMsgType type, const QMessageLogContext &context, const QString &message);
    LogEvent(QtMsgType type, const QString &message, qint64 msecsSinceEpoch);
    virtual ~LogEvent() = default;

    LogEvent(const LogEvent &) = default;
    LogEvent &operator=(const LogEvent &) = default;
    LogEvent(LogEvent &&) = default;
    LogEvent &operator=(LogEvent &&) = default;

    const QString &message() const { return m_message; }
    QtMsgType type() const { return m_type; }
    int version() const { return m_version; }
    int line() const { return m_line; }
    const QString &file() const { return m_file; }
    const QString &function() const { return m_function; }
    const QString &category() const { return m_category; }
    // Local date and time at which the event was created.
    QDateTime time() const { return QDateTime::fromMSecsSinceEpoch(m_msecsSinceEpoch); }
    qint64 msecsSinceEpoch() const { return m_msecsSinceEpoch; }

private:
    QString m_message;
    QtMsgType m_type = QtDebugMsg;
    int m_version = 0;
    int m_line = 0;
    QString m_file;
    QString m_function;
    QString m_category;
    // The moment is kept in UTC: reading the clock is cheap on the logging
    // thread, the conversion to local time happens on the logger's thread.
    qint64 m_msecsSinceEpoch = 0;
};

} // namespace logger
