#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <functional>

namespace testsupport {

// How long a wait for an event may last before the test gives up. The waits
// end with their events; the limit only keeps a broken build from hanging,
// and is generous so that a loaded machine (several builds and suite runs
// at once) never fails a test that would pass on an idle one.
constexpr int eventWaitLimitMs = 60000;

// Runs the event loop, deferred deletions included, until the condition
// holds; false when it still does not after the time-out. Unlike
// QTest::qWaitFor it sleeps only a millisecond between turns, so that tests
// that wait on many short exchanges with the fake board stay fast.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = eventWaitLimitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

} // namespace testsupport
