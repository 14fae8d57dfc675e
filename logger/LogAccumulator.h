#pragma once

#include "core/Postable.h"
#include "logger/LogEvent.h"
#include "logger/LogTypes.h"

#include <QObject>

#include <atomic>
#include <vector>

namespace logger {

// Collects the accepted events on its own thread until the emitter takes them.
class LogAccumulator : public QObject, public Postable
{
    Q_OBJECT
public:
    using Events = std::vector<LogEvent>;

    LogAccumulator();

    // Callable from any thread: the event travels in a posted call to the
    // accumulator's thread, where it is kept if it passes the filter then.
    void add(LogEvent event);
    // The events collected so far; the list is left empty. On the accumulator's thread only.
    Events take();

    // Whether a message of the type passes the current settings.
    bool accepts(QtMsgType type) const
    {
        return m_enabled.load(std::memory_order_relaxed)
               && logger::severity(type) >= m_minimumSeverity.load(std::memory_order_relaxed);
    }

    void setEnabled(bool enabled) { m_enabled.exchange(enabled); }
    void setMinimumSeverity(int minimum) { m_minimumSeverity.exchange(minimum); }
    bool isEnabled() const { return m_enabled.load(); }
    int minimumSeverity() const { return m_minimumSeverity.load(); }

private:
    Events m_events;
    std::atomic<bool> m_enabled{true};
    std::atomic<int> m_minimumSeverity{1};
};

} // namespace logger
