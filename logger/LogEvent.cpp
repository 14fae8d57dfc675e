/*
 * Captures a logged message as a self-contained value, copying the context's C strings into
 * QStrings so that the event can travel to another thread without depending on their lifetime.
 */
#include "logger/LogEvent.h"

#include <QLoggingCategory>

#include <cstring>

namespace logger {

namespace {

QString contextText(const char *text)
{
    // A context without file or function information gives null pointers, which become null
    // strings.
    return text ? QString::fromUtf8(text) : QString();
}

QString categoryText(const char *category)
{
    // Nearly every message comes from the default category; sharing its name
    // saves a conversion on the logging thread.
    static const QString defaultName = QStringLiteral("default");
    if (!category)
        return QString();
    // Compares the contents, since equal names may lie at different addresses.
    if (std::strcmp(category, "default") == 0)
        return defaultName;
    return QString::fromUtf8(category);
}

} // namespace

LogEvent::LogEvent(QtMsgType type, const QMessageLogContext &context, const QString &message)
    : m_message(message)
    , m_type(type)
    , m_version(context.version)
    , m_line(context.line)
    , m_file(contextText(context.file))
    , m_function(contextText(context.function))
    , m_category(categoryText(context.category))
    , m_msecsSinceEpoch(QDateTime::currentMSecsSinceEpoch())
{
}

// Without a context, version and line stay 0 and the three context strings null.
LogEvent::LogEvent(QtMsgType type, const QString &message, qint64 msecsSinceEpoch)
    : m_message(message)
    , m_type(type)
    , m_msecsSinceEpoch(msecsSinceEpoch)
{
}

} // namespace logger
