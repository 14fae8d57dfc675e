/*
 * Records the text of Qt's log messages in a list by standing in as the process-wide message
 * handler, one capture at a time.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every message logged while it lives, and passes nothing on.
class LogCapture
{
public:
    LogCapture()
    {
        // Set before the handler goes in, so the first message finds its capture.
        current() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        // The old handler comes back first; clearing the pointer earlier would drop messages.
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &messages() const { return m_messages; }
    QString all() const { return m_messages.join(QLatin1Char('\n')); }
    bool contains(const QString &text) const { return all().contains(text); }

private:
    static LogCapture *&current()
    {
        static LogCapture *instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (current())
            current()->m_messages << message;
    }

    QtMessageHandler m_previous = nullptr;
    QStringList m_messages;
};
