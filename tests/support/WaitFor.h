#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTest>

#include <functional>

namespace testsupport {

// Runs the event loop, deferred deletions included, until the condition
// holds; false when it still does not after the time-out. Unlike
// QTest::qWaitFor it sleeps only a millisecond between turns, so that tests
// that wait on many short exchanges with the fake board stay fast.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(1);
    }
    return true;
}

} // namespace testsupport
