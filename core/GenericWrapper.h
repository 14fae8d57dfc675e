#pragma once

#include <QList>

class GenericWrapperStorage;

// One slot of a wrapper storage. A slot may forward to a slot of another
// storage; reading it then yields whatever that slot holds now.
class GenericWrapperBase
{
public:
    explicit GenericWrapperBase(GenericWrapperStorage *storage);
    GenericWrapperBase(void *object, GenericWrapperStorage *storage);
    virtual ~GenericWrapperBase() = default;

    void registerIn(GenericWrapperStorage *storage);
    int index() const { return m_index; }
    void setObject(void *object) { m_object = object; }
    void setLink(GenericWrapperBase *link) { m_link = link; }

    // Follows links to the last slot of the chain and returns its object.
    void *get() const;

private:
    int m_index = -1;
    void *m_object = nullptr;
    GenericWrapperBase *m_link = nullptr;
};

template<typename T>
class GenericWrapper : public GenericWrapperBase
{
public:
    explicit GenericWrapper(GenericWrapperStorage *storage) : GenericWrapperBase(storage) {}
    GenericWrapper(T *object, GenericWrapperStorage *storage) : GenericWrapperBase(object, storage) {}

    T *get() const { return static_cast<T *>(GenericWrapperBase::get()); }
};

// A set of typed slots, registered by the derived class's members in
// declaration order. The storage does not own the slots.
class GenericWrapperStorage
{
public:
    GenericWrapperStorage() = default;
    GenericWrapperStorage(const GenericWrapperStorage &) = delete;
    GenericWrapperStorage &operator=(const GenericWrapperStorage &) = delete;
    virtual ~GenericWrapperStorage() = default;

    int add(GenericWrapperBase *slot);
    // Puts the object into this storage's slot with the index of the given slot.
    bool set(const GenericWrapperBase &slot, void *object);
    // Makes every slot forward to the slot with the same index in the other
    // storage; does nothing for a null or differently shaped storage.
    void linkTo(GenericWrapperStorage *other);

    int slotCount() const { return m_slots.size(); }

private:
    QList<GenericWrapperBase *> m_slots;
};
