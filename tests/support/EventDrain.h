#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

namespace testsupport {

// Runs what has been posted to this thread's event loop, and what that posts
// in turn, to a depth of the given rounds: posted calls, queued signals and
// deferred deletions. It waits for nothing: a timer that has not expired and
// bytes that have not arrived stay for later. The way for a test to let the
// program settle, in place of a fixed wait.
inline void drainPostedEvents(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

} // namespace testsupport
