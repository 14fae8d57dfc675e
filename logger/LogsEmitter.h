#pragma once

#include "core/Postable.h"
#include "logger/LogTypes.h"

#include <QObject>

class QTimer;

namespace logger {

class LogAccumulator;

// Once a second, turns what the accumulator collected into one batch of
// records and hands it out, whole and grouped by category.
class LogsEmitter : public QObject, public Postable
{
    Q_OBJECT
public:
    explicit LogsEmitter(LogAccumulator *accumulator);
    ~LogsEmitter() override;

    // Creates and starts the timer (one second unless set) on the emitter's own thread.
    void start();
    // Before start().
    void setInterval(int ms) { m_intervalMs = ms; }
    int interval() const { return m_intervalMs; }
    // Stops the timer; on the emitter's thread.
    void stop();
    // One batch; nothing is emitted when nothing was collected.
    void tick();

signals:
    void logs(const logger::TLogs &logs);
    void categorizedLogs(const logger::TCategorizedLogs &logs);

private:
    QTimer *m_timer = nullptr;
    LogAccumulator *m_accumulator;
    int m_intervalMs = 1000;
};

} // namespace logger
