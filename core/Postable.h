#pragma once

#include "core/UniqueFunction.h"

#include <QObject>

// Queues the call on the context's event loop; callable from any thread. The
// call runs on the context's thread, never inside the caller, and is dropped
// (destroyed without running) when the context dies first.
void postToObject(QObject *context, Call call);

// Runs the call once after the delay, on the context's thread. Must be called
// from a thread with an event dispatcher, since the timer lives there until it
// fires. Delays from 2000 ms on use a coarse timer, shorter ones a precise one.
void postToObjectDelayed(QObject *context, int delayMs, Call call);

// Base of objects that accept calls posted to the thread of a context object.
// Queued calls are not withdrawn when the Postable goes away, only when the
// context object does.
class Postable
{
public:
    explicit Postable(QObject *context) : m_context(context) {}
    virtual ~Postable() = default;

    virtual void post(Call call);
    virtual void postDelayed(int delayMs, Call call);

protected:
    QObject *postContext() const { return m_context; }

private:
    QObject *m_context;
};

// The timer kind used for a delayed call of the given length.
Qt::TimerType delayedTimerType(int delayMs);
