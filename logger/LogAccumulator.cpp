#include "logger/LogAccumulator.h"

namespace logger {

LogAccumulator::LogAccumulator()
    : QObject(nullptr)
    , Postable(this)
{
}

void LogAccumulator::add(LogEvent event)
{
    post([this, event = std::move(event)]() mutable {
        // Examined here, not when posted: a setting changed in between applies.
        if (accepts(event.type()))
            m_events.push_back(std::move(event));
    });
}

LogAccumulator::Events LogAccumulator::take()
{
    Events result;
    result.swap(m_events);
    return result;
}

} // namespace logger
