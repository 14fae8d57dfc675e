#pragma once

#include "controller/command/Command.h"

#include <QHash>
#include <QWeakPointer>

#include <deque>

namespace controller {

// The lines the send queue handed on while their commands live, by the
// number each was handed on with.
//
// - The numbers come one above the other, and a line's command goes soon
//   after its answer: the lines sit in a ring, from the oldest one still
//   there on, and finding, adding and dropping one costs no block of its own.
// - A line whose command lives on long (a client keeps it) moves aside once
//   the ring holds more than its bound behind it, so that the ring never
//   grows with the lines that go past one kept command.
// - A number out of turn (they wrap at the largest int) moves every line
//   aside and starts the ring again from it.
class HandedOnLines
{
public:
    static constexpr int defaultRingBound = 4096;

    explicit HandedOnLines(int ringBound = defaultRingBound) : m_bound(ringBound < 1 ? 1 : ringBound) {}

    void insert(int number, const command::TCommand &command);
    // The live command handed on with the number; null for none.
    command::TCommand value(int number) const;
    // The number was added and not dropped since, and its command lives.
    bool contains(int number) const;
    void remove(int number);

    // Lines in the ring and aside, for the tests.
    int ringSize() const { return int(m_ring.size()); }
    int asideCount() const { return m_aside.size(); }

private:
    // The ring's slot of the number; -1 outside it.
    int slotOf(int number) const;
    // Drops the gone lines at the ring's front.
    void trimFront();
    void moveAllAside();

    const int m_bound;
    std::deque<QWeakPointer<command::Command>> m_ring;
    // The number of the ring's front slot (past the largest int once it
    // has gone past it).
    qint64 m_first = 0;
    QHash<int, QWeakPointer<command::Command>> m_aside;
};

} // namespace controller
