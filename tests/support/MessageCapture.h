#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects every message logged while it lives, from any thread, and passes
// nothing on. One at a time: a second one replaces the first until it goes.
class MessageCapture
{
public:
    MessageCapture()
    {
        QMutexLocker lock(&mutex());
        m_outer = current();
        current() = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture()
    {
        QMutexLocker lock(&mutex());
        qInstallMessageHandler(m_previous);
        current() = m_outer;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    // The texts, oldest first.
    QStringList messages() const { return select([](QtMsgType, const QString &) { return true; }); }
    // Those of one type.
    QStringList messages(QtMsgType type) const
    {
        return select([type](QtMsgType t, const QString &) { return t == type; });
    }
    QStringList criticals() const { return messages(QtCriticalMsg); }
    // Those that begin with the text (a log tag such as "[ctrl]").
    QStringList startingWith(const QString &prefix) const
    {
        return select([&prefix](QtMsgType, const QString &text) { return text.startsWith(prefix); });
    }
    QString all() const { return messages().join(QLatin1Char('\n')); }
    bool contains(const QString &text) const { return all().contains(text); }
    void clear()
    {
        QMutexLocker lock(&mutex());
        m_messages.clear();
    }

private:
    struct Message
    {
        QtMsgType type;
        QString text;
    };

    template<typename Predicate>
    QStringList select(Predicate wanted) const
    {
        QMutexLocker lock(&mutex());
        QStringList texts;
        for (const Message &m : m_messages) {
            if (wanted(m.type, m.text))
                texts << m.text;
        }
        return texts;
    }

    static QMutex &mutex()
    {
        static QMutex instance;
        return instance;
    }
    static MessageCapture *&current()
    {
        static MessageCapture *instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        QMutexLocker lock(&mutex());
        if (current())
            current()->m_messages.append({type, text});
    }

    QtMessageHandler m_previous = nullptr;
    MessageCapture *m_outer = nullptr;
    QList<Message> m_messages;
};

} // namespace testsupport
