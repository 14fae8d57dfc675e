#include "core/Postable.h"

#include "core/RaceDetector.h"

#include <QMetaObject>
#include <QTimer>

#include <memory>

void postToObject(QObject *context, Call call)
{
#ifdef QCNC_RACE_DETECTOR
    // The call may run on another thread: what it carries is handed over
    // with it (see RaceDetector.h), also when it is dropped unrun.
    struct Carrier
    {
        std::unique_ptr<Call> box;
        explicit Carrier(Call c) : box(std::make_unique<Call>(std::move(c))) { race::handOver(box.get()); }
        Carrier(Carrier &&) = default;
        ~Carrier()
        {
            if (box)
                race::takeOver(box.get());
        }
        void operator()()
        {
            race::takeOver(box.get());
            (*box)();
        }
    };
    Carrier carrier(std::move(call));
    race::UnwatchedScope unwatched;
    QMetaObject::invokeMethod(context, std::move(carrier), Qt::QueuedConnection);
#else
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
#endif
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
