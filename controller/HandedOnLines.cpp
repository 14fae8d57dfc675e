/*
 * Finds commands by line number through weak pointers, so an entry never keeps its command alive.
 * Consecutive numbers index the ring directly; the hash takes entries that outlast the bound or a
 * break in the numbering.
 */
#include "controller/HandedOnLines.h"

namespace controller {

using command::Command;
using command::TCommand;

int HandedOnLines::slotOf(int number) const
{
    if (m_ring.empty() || number < m_first)
        return -1;
    // With 10 at the front and three slots, 12 gives slot 2 and 13 gives -1.
    const qint64 slot = number - m_first;
    return slot < qint64(m_ring.size()) ? int(slot) : -1;
}

void HandedOnLines::trimFront()
{
    while (!m_ring.empty() && m_ring.front().isNull()) {
        m_ring.pop_front();
        ++m_first;
    }
}

void HandedOnLines::moveAllAside()
{
    for (size_t i = 0; i < m_ring.size(); ++i) {
        if (!m_ring[i].isNull())
            m_aside.insert(int(m_first + qint64(i)), m_ring[i]);
    }
    m_ring.clear();
}

void HandedOnLines::insert(int number, const TCommand &command)
{
    // Slots carry no number of their own, so a gap or a step back would misname them.
    if (!m_ring.empty() && number != m_first + qint64(m_ring.size()))
        moveAllAside();
    // A number met again replaces what it named before.
    m_aside.remove(number);
    if (m_ring.empty())
        m_first = number;
    m_ring.push_back(command.toWeakRef());
    while (int(m_ring.size()) > m_bound) {
        if (!m_ring.front().isNull())
            m_aside.insert(int(m_first), m_ring.front());
        m_ring.pop_front();
        ++m_first;
        trimFront();
    }
}

TCommand HandedOnLines::value(int number) const
{
    const int slot = slotOf(number);
    if (slot >= 0)
        return m_ring[size_t(slot)].toStrongRef();
    if (m_aside.isEmpty())
        return TCommand();
    return m_aside.value(number).toStrongRef();
}

bool HandedOnLines::contains(int number) const
{
    return !value(number).isNull();
}

void HandedOnLines::remove(int number)
{
    const int slot = slotOf(number);
    if (slot < 0) {
        m_aside.remove(number);
        return;
    }
    // Emptied in place, because erasing a middle slot would shift the numbers behind it.
    m_ring[size_t(slot)].clear();
    trimFront();
}

} // namespace controller
