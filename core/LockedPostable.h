#pragma once

#include "core/Postable.h"

#include <QEnableSharedFromThis>
#include <QSharedPointer>

// A Postable for objects held by shared pointers: every posted call holds a
// strong reference to the object until the call has run or was dropped, so
// the object cannot be deleted while one of its calls waits.
template<typename T>
class LockedPostable : public Postable, public QEnableSharedFromThis<T>
{
public:
    explicit LockedPostable(QObject *context) : Postable(context) {}

    void post(Call call) override { Postable::post(lock(std::move(call))); }
    void postDelayed(int delayMs, Call call) override { Postable::postDelayed(delayMs, lock(std::move(call))); }

private:
    // On destruction, after running or when dropped unrun, the reference is
    // released first and the function destroyed after it.
    struct Locked
    {
        QSharedPointer<T> self;
        Call call;

        Locked(QSharedPointer<T> s, Call c) : self(std::move(s)), call(std::move(c)) {}
        Locked(Locked &&) = default;
        ~Locked()
        {
            self.reset();
            call = nullptr;
        }
        void operator()()
        {
            if (call)
                call();
        }
    };

    Call lock(Call call)
    {
        // Empty when the object is not held by shared pointers or is being destroyed.
        return Locked(this->sharedFromThis(), std::move(call));
    }
};
