#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The work time of one run: counts while the run works, freezes when it
// stops. An offset (time already spent before, for a resumed program) is
// added to every reading until the next stop. tick() comes once a second
// (the tick interval) while counting.
class ExecutableWorkTime : public QObject
{
    Q_OBJECT
public:
    ExecutableWorkTime();

    virtual void start();
    virtual void reset();
    virtual void stop();
    virtual qint64 runningElapsed() const = 0;

    qint64 elapsed() const;
    void setOffset(qint64 ms) { m_offset = ms; }
    bool isStopped() const { return m_stopped; }
    // Takes effect at the next start.
    void setTickInterval(int ms) { m_timer.setInterval(ms); }
    int tickInterval() const { return m_timer.interval(); }

signals:
    void tick();

protected:
    QTimer m_timer;
    qint64 m_offset = 0;
    qint64 m_frozen = 0;
    bool m_stopped = true;
};

class ExecutableSimpleWorkTime : public ExecutableWorkTime
{
    Q_OBJECT
public:
    void start() override;
    void stop() override;
    qint64 runningElapsed() const override;

private:
    QElapsedTimer m_elapsed;
};
