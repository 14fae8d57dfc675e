#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QSharedPointer>

#include <utility>

// Objects held by shared pointers whose last release defers the deletion to
// the event loop, so an object may drop the last reference to itself from
// inside one of its own handlers.
class SharedPtrDelayedDelete : public QObject
{
    Q_OBJECT
public:
    SharedPtrDelayedDelete() : QObject(nullptr) {}

    virtual void deleteLater() { QObject::deleteLater(); }

    template<typename T, typename... Args>
    static QSharedPointer<T> create(Args &&...args)
    {
        return QSharedPointer<T>(new T(std::forward<Args>(args)...), &SharedPtrDelayedDelete::release);
    }

    // Deferred while the program runs; immediate once it is closing down,
    // since no event loop will run a deferred delete any more.
    static void release(SharedPtrDelayedDelete *object)
    {
        if (!object)
            return;
        if (!QCoreApplication::closingDown())
            object->deleteLater();
        else
            delete object;
    }
};
