#include "core/Postable.h"

#include <QMetaObject>
#include <QTimer>

#include <memory>

void postToObject(QObject *context, Call call)
{
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

void postToObjectDelayed(QObject *context, int delayMs, Call call)
{
    // QTimer copies its functor, so the move-only call travels in a shared holder.
    auto holder = std::make_shared<Call>(std::move(call));
    QTimer::singleShot(delayMs, delayedTimerType(delayMs), context, [holder]() { (*holder)(); });
}

Qt::TimerType delayedTimerType(int delayMs)
{
    // Long waits tolerate the coarse timer's 5 % slack and save wake-ups.
    return delayMs >= 2000 ? Qt::CoarseTimer : Qt::PreciseTimer;
}

void Postable::post(Call call)
{
    postToObject(m_context, std::move(call));
}

void Postable::postDelayed(int delayMs, Call call)
{
    postToObjectDelayed(m_context, delayMs, std::move(call));
}
