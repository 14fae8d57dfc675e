#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <functional>
#include <map>

namespace testsupport {

// What else must settle before a drain is over: a fixture whose link runs on
// a thread of its own registers its wait for that thread here (see
// ControllerBoard). Keyed by the fixture.
inline std::map<const void *, std::function<void()>> &drainSettlers()
{
    static std::map<const void *, std::function<void()>> settlers;
    return settlers;
}

inline void drainThisThread(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// Runs what has been posted to this thread's event loop, and what that posts
// in turn, to a depth of the given rounds: posted calls, queued signals and
// deferred deletions; between two such runs, what a registered link thread
// was handed (drainSettlers). It waits for no time: a timer that has not
// expired and bytes that have not arrived stay for later. The way for a test
// to let the program settle, in place of a fixed wait.
inline void drainPostedEvents(int rounds = 10)
{
    drainThisThread(rounds);
    if (drainSettlers().empty())
        return;
    const auto settlers = drainSettlers();
    for (const auto &settler : settlers)
        settler.second();
    drainThisThread(rounds);
}

} // namespace testsupport
