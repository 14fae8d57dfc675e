#pragma once

// Event-loop helpers of the measuring programs that drive the real program's
// objects: a wait that turns the loop without sleeping (a sleep between turns
// would count in every figure), and a meter of the GUI thread's stalls.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace bench {

// Turns the event loop until the condition holds; false once timeoutMs have
// passed without it. Each turn processes events for at most sliceMs, then the
// deferred deletions: a run ends with its last reference, which goes by one.
inline bool runUntil(const std::function<bool()> &condition, int timeoutMs, int sliceMs = 20)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, sliceMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// The same, sleeping while there is nothing to do: an event loop that looks
// at the condition every checkMs. For a measurement of what the thread
// itself spends, which runUntil's turning would fill up to a whole core.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs, int checkMs = 5)
{
    QElapsedTimer timer;
    timer.start();
    QEventLoop loop;
    QTimer check;
    bool met = condition();
    QObject::connect(&check, &QTimer::timeout, &loop, [&]() {
        met = condition();
        if (met || timer.elapsed() > timeoutMs)
            loop.quit();
    });
    if (!met) {
        check.start(checkMs);
        loop.exec();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return met;
}

// The longest wait of a 1 ms timer of the GUI thread beyond its interval.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1000000.0 - 1.0);
            m_since.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_since.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

} // namespace bench
