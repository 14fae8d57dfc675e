/*
 * On each tick, drains the accumulator, turns its events into records and emits them grouped and
 * then as a flat list; Logger also calls tick() directly to flush.
 */
#include "logger/LogsEmitter.h"

#include "logger/LogAccumulator.h"

#include <QTimer>

namespace logger {

LogsEmitter::LogsEmitter(LogAccumulator *accumulator)
    : QObject(nullptr)
    , Postable(this)
    , m_accumulator(accumulator)
{
}

LogsEmitter::~LogsEmitter()
{
    delete m_timer;
}

void LogsEmitter::start()
{
    post([this]() {
        if (m_timer)
            return;
        m_timer = new QTimer();
        connect(m_timer, &QTimer::timeout, this, &LogsEmitter::tick);
        m_timer->start(m_intervalMs);
    });
}

void LogsEmitter::stop()
{
    // The timer is null until the call posted by start() has run.
    if (m_timer)
        m_timer->stop();
}

void LogsEmitter::tick()
{
    const LogAccumulator::Events events = m_accumulator->take();
    if (events.empty())
        return;

    TLogs batch;
    batch.reserve(int(events.size()));
    for (const LogEvent &event : events)
        batch.append(makeRecord(event));

    TCategorizedLogs grouped;
    // Categories a, b, a give a list of two for a and one for b, both in batch order.
    for (const LogRecord &record : qAsConst(batch))
        grouped[record.category].append(record);
    // Whatever a message tagged "[all]" formed, "all" is the whole batch.
    grouped[QStringLiteral("all")] = batch;

    emit categorizedLogs(grouped);
    emit logs(batch);
}

} // namespace logger
