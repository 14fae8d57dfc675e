#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QStringList>

namespace testsupport {

// Records, in one list, the order in which signals of several objects fire:
// "label:signalName". Also usable as a plain event log through note().
class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Records every emission of the signal under "label:signal" (or just label when given).
    template<typename Sender, typename Signal>
    void watch(Sender *sender, Signal signal, const QString &label)
    {
        connect(sender, signal, this, [this, label]() { m_events << label; });
    }

    // Records the destruction of the object under "~label".
    void watchDestroyed(QObject *object, const QString &label)
    {
        connect(object, &QObject::destroyed, this, [this, label]() { m_events << QLatin1Char('~') + label; });
    }

    void note(const QString &event) { m_events << event; }
    const QStringList &events() const { return m_events; }
    void clear() { m_events.clear(); }

private:
    QStringList m_events;
};

} // namespace testsupport
