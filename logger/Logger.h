#pragma once

#include <QObject>
#include <QPointer>

namespace logger {

// The process's log: filters, files and hands out every message.
// Placeholder until the logger is built: it stores the settings it is given.
class Logger : public QObject
{
    Q_OBJECT
public:
    static Logger *instance(QObject *parent = nullptr)
    {
        static QPointer<Logger> logger;
        if (!logger)
            logger = new Logger(parent);
        return logger;
    }

    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setSeverity(int severity) { m_severity = severity; }
    void setMaxSize(int megabytes) { m_maxSize = megabytes; }

private:
    explicit Logger(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("Logger")); }
    bool m_enabled = true;
    int m_severity = 0;
    int m_maxSize = 0;
};

} // namespace logger
