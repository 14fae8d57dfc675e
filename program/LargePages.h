#pragma once

#include <cstddef>

// Asks the system to back the part of [begin, begin + bytes) that is made of
// whole large pages (2 MiB) with large pages; the ends are left to ordinary
// pages. Callers pass a range they are about to fill completely, so no page
// is committed that would not be filled anyway. A program of a million lines
// then takes a few dozen page faults instead of tens of thousands, which on a
// virtual machine can cost more than reading and splitting the text.
// Does nothing where the system has no such advice, and for ranges below
// 2 MiB.
void adviseLargePages(const void *begin, std::size_t bytes);

// Big tables are mapped from the system directly, in whole large pages:
// a mapping of at least 2 MiB and a multiple of it that the system backs
// with large pages where it gives them, so that filling it takes a fault per
// 2 MiB instead of one per 4 KiB page. Smaller ones come from the heap.
namespace large_pages {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

// Whether a table of that many bytes is mapped.
constexpr bool isMapped(std::size_t bytes)
{
    return bytes >= kLargePage;
}

// The bytes a mapping of that size really takes: whole large pages.
constexpr std::size_t mappedBytes(std::size_t bytes)
{
    return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}

// A fresh zeroed mapping of mappedBytes(bytes), advised for large pages;
// throws std::bad_alloc when the system has no room, or when the mappings
// would pass the limit.
void *map(std::size_t bytes);
void unmap(void *p, std::size_t bytes);
// Grows (or shrinks) a mapping, moving its pages instead of copying them
// where the system can; the contents up to the smaller size stay.
void *remap(void *p, std::size_t oldBytes, std::size_t newBytes);
// Commits [begin, begin + bytes) in one go, ahead of filling it: one system
// call instead of a fault per page. The range is zero-filled as before.
void populate(void *begin, std::size_t bytes);

// Commits a range on helper threads ahead of the one thread that fills it
// from front to back. The system zeroes every fresh page it commits, and on
// a virtual machine that costs more than the fill itself: hundreds of
// megabytes of toolpath records and vertices would spend most of their
// filling time in page faults. Here the zeroing runs on other cores while
// the filler writes. Pieces of one large page go out in order, never further
// than `window` bytes past the fill position the filler reports (advance),
// so that a range the fill may leave partly unused (room reserved for the
// most it could need) commits no more than that window beyond what it used.
//
// Committing never changes what a page holds: the filler may run into a
// page still being committed, and may fault pages in itself when it gets
// ahead. Where the system cannot commit without writing, nothing is done
// (the filler's own faults commit the pages, as without helpers).
// The destructor stops handing out pieces and waits for those under way.
class CommitAhead
{
public:
    CommitAhead(void *begin, std::size_t bytes, std::size_t window, int threads);
    CommitAhead(const CommitAhead &) = delete;
    CommitAhead &operator=(const CommitAhead &) = delete;
    ~CommitAhead();

    // The fill has reached begin + filled.
    void advance(std::size_t filled);

    struct State;

private:
    State *m_state;
};

// The bytes all mappings of this process take together.
std::size_t mappedTotal();
// A ceiling on them (0, the default: the system's room alone): a mapping
// that would pass it fails as one the system has no room for. The big
// tables of a program's models are mapped here, so a limit makes a load
// run out of memory early, as a machine with little memory would.
void setLimit(std::size_t bytes);
std::size_t limit();
// Throws std::bad_alloc when a table of that many bytes taken from the heap
// next to the mappings would pass the limit. Big tables that are not mapped
// (the vertices of the 3D view) ask before they are sized, so that a limit
// holds them as it holds the mappings; without a limit it never throws.
void checkRoom(std::size_t bytes);

} // namespace large_pages
