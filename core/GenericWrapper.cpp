/*
 * Slots enter a storage in order, and that order is their identity: writing and linking between
 * storages both go by index.
 */
#include "core/GenericWrapper.h"

GenericWrapperBase::GenericWrapperBase(GenericWrapperStorage *storage)
    : GenericWrapperBase(nullptr, storage)
{
}

GenericWrapperBase::GenericWrapperBase(void *object, GenericWrapperStorage *storage)
    : m_object(object)
{
    registerIn(storage);
}

void GenericWrapperBase::registerIn(GenericWrapperStorage *storage)
{
    // Without a storage the index stays -1, which set() turns down.
    if (storage)
        m_index = storage->add(this);
}

void *GenericWrapperBase::get() const
{
    // Links are followed at each read, so later changes at the end of the chain show through; a
    // ring of links would never end.
    const GenericWrapperBase *slot = this;
    while (slot->m_link)
        slot = slot->m_link;
    return slot->m_object;
}

int GenericWrapperStorage::add(GenericWrapperBase *slot)
{
    m_slots.append(slot);
    return m_slots.size() - 1;
}

bool GenericWrapperStorage::set(const GenericWrapperBase &slot, void *object)
{
    const int i = slot.index();
    if (i < 0 || i >= m_slots.size())
        return false;
    m_slots[i]->setObject(object);
    return true;
}

void GenericWrapperStorage::linkTo(GenericWrapperStorage *other)
{
    // Pairing is by position alone, so only the slot counts are checked, not the types.
    if (!other || other->m_slots.size() != m_slots.size() || m_slots.isEmpty())
        return;
    for (int i = 0; i < m_slots.size(); ++i)
        m_slots[i]->setLink(other->m_slots[i]);
}
