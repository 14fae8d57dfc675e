#pragma once

#include "core/GenericFactory.h"

#include <QByteArray>
#include <QObject>
#include <QVariant>

// Typed object pointers that a run hands to the code it runs, without that
// code having to know who made them: each is a dynamic property of a plain
// object, named "generic_holder_pointer_%1" after the decimal type id of the
// held type (the ids of GenericFactory), holding the pointer as void*. A
// reader asks for the type it wants; a missing entry reads as null. The
// holder owns nothing.
class GenericHolder
{
public:
    GenericHolder() = default;
    virtual ~GenericHolder() = default;
    GenericHolder(const GenericHolder &) = delete;
    GenericHolder &operator=(const GenericHolder &) = delete;

    template<typename T>
    static QByteArray propertyName()
    {
        return QByteArrayLiteral("generic_holder_pointer_") + QByteArray::number(generic_factory_detail::typeId<T>());
    }

    // Null removes the entry.
    template<typename T>
    void hold(T *pointer)
    {
        const QByteArray name = propertyName<T>();
        m_object.setProperty(name.constData(), pointer ? QVariant::fromValue(static_cast<void *>(pointer)) : QVariant());
    }

    template<typename T>
    T *held() const
    {
        const QVariant value = m_object.property(propertyName<T>().constData());
        if (!value.isValid() || !value.canConvert<void *>())
            return nullptr;
        return static_cast<T *>(value.value<void *>());
    }

    // The object that carries the entries.
    const QObject *holderObject() const { return &m_object; }

private:
    QObject m_object;
};
