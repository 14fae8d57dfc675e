/*
 * Maps big tables in whole 2 MiB units, asks the system to back them with large pages, and keeps
 * one process-wide count of the mapped bytes that can be held under a limit. Each mapping is
 * counted before the system is asked for it and uncounted if that fails, so threads mapping at
 * once cannot pass the limit together. CommitAhead adds helper threads that share one locked
 * State: they take pieces in address order and sleep until advance moves the window on.
 */
#include "program/LargePages.h"

#include "core/Thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdlib>

void adviseLargePages(const void *begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    // The start is rounded up and the end down, so only whole large pages are advised: 4 MiB
    // beginning at address 3 MiB gives 4 to 6 MiB. A range holding no whole large page leaves last
    // at or below first.
    const std::uintptr_t first = (start + large - 1) & ~(large - 1);
    const std::uintptr_t last = (start + bytes) & ~(large - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // advice only: errors do not matter
#else
    (void)begin;
    (void)bytes;
#endif
}

namespace large_pages {

namespace {
std::atomic<std::size_t> g_mapped{0};
std::atomic<std::size_t> g_limit{0};

// Counts a mapping about to grow by `more` bytes; false (nothing counted)
// when that would pass the limit.
bool reserve(std::size_t more)
{
    const std::size_t limit = g_limit.load();
    std::size_t now = g_mapped.load();
    do {
        // A failed exchange reloads `now`, so each retry tests the limit against the current
        // total.
        if (limit > 0 && now + more > limit)
            return false;
    } while (!g_mapped.compare_exchange_weak(now, now + more));
    return true;
}

void release(std::size_t less)
{
    g_mapped.fetch_sub(less);
}
} // namespace

std::size_t mappedTotal()
{
    return g_mapped.load();
}

// Lowering the limit below the present total unmaps nothing; it only makes later growth fail.
void setLimit(std::size_t bytes)
{
    g_limit.store(bytes);
}

std::size_t limit()
{
    return g_limit.load();
}

// Only a check: the bytes are not added to the count, so later calls do not see them.
void checkRoom(std::size_t bytes)
{
    const std::size_t limit = g_limit.load();
    if (limit > 0 && g_mapped.load() + bytes > limit)
        throw std::bad_alloc();
}

// Positions are absolute addresses. The mutex guards next, filled and stop, which change while
// helpers run; begin, end and window are fixed before the first thread starts.
struct CommitAhead::State
{
    std::mutex mutex;
    std::condition_variable changed;
    std::uintptr_t begin = 0;
    std::uintptr_t next = 0;
    std::uintptr_t end = 0;
    std::uintptr_t filled = 0;
    std::size_t window = 0;
    bool stop = false;
    std::vector<std::unique_ptr<Thread>> threads;

    void commitPieces();
};

namespace {

// Commits [begin, begin + bytes) without writing to it; false where the
// system cannot.
bool commitWithoutWriting(std::uintptr_t begin, std::size_t bytes)
{
#if defined(__linux__)
#if defined(MADV_POPULATE_WRITE)
    constexpr int populateWrite = MADV_POPULATE_WRITE;
#else
    constexpr int populateWrite = 23; // MADV_POPULATE_WRITE of newer systems
#endif
    return madvise(reinterpret_cast<void *>(begin), bytes, populateWrite) == 0;
#else
    (void)begin;
    (void)bytes;
    return false;
#endif
}

} // namespace

void CommitAhead::State::commitPieces()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // The window limits where a piece starts, not where it ends. With begin on a boundary, a 4
        // MiB window and 1 MiB filled, the pieces at 0, 2 and 4 MiB go out, and the one at 6 MiB
        // waits until more than 2 MiB are filled.
        changed.wait(lock, [this]() { return stop || next >= end || next < filled + window; });
        if (stop || next >= end)
            return;
        const std::uintptr_t piece = next;
        const std::size_t bytes = std::size_t(std::min<std::uintptr_t>(end - piece, kLargePage));
        // Moved on before unlocking, so no two helpers take the same piece; the slow system call
        // then runs without holding up the filler's advance.
        next = piece + bytes;
        lock.unlock();
        const bool committed = commitWithoutWriting(piece, bytes);
        lock.lock();
        if (!committed) {
            // Not possible here (or the range went away): the filler's own
            // faults commit the rest.
            stop = true;
            changed.notify_all();
            return;
        }
    }
}

CommitAhead::CommitAhead(void *begin, std::size_t bytes, std::size_t window, int threads)
    : m_state(new State)
{
    // Pieces start on large-page boundaries, so that each commits whole
    // large pages; the part before the first boundary is left to the filler.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
    m_state->begin = start;
    m_state->next = (start + kLargePage - 1) & ~(kLargePage - 1);
    m_state->end = start + bytes;
    m_state->filled = start;
    // The first boundary lies less than one large page past the start, so with at least this
    // window the first piece can go out before any advance.
    m_state->window = std::max(window, kLargePage);
    if (m_state->next >= m_state->end)
        return;
    State *state = m_state;
    for (int i = 0; i < std::max(1, threads); ++i) {
        auto thread = std::make_unique<Thread>([state]() { state->commitPieces(); });
        thread->setObjectName(QStringLiteral("CommitAhead"));
        thread->start();
        state->threads.push_back(std::move(thread));
    }
}

CommitAhead::~CommitAhead()
{
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        // Set under the lock, so a helper between testing its condition and falling asleep cannot
        // miss the wake-up. The state is deleted only after the joins, since helpers use it until
        // they return.
        m_state->stop = true;
    }
    m_state->changed.notify_all();
    for (const auto &thread : m_state->threads)
        thread->join();
    delete m_state;
}

// `filled` is the total offset from begin, not the bytes added since the last call.
void CommitAhead::advance(std::size_t filled)
{
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->filled = m_state->begin + filled;
    }
    m_state->changed.notify_all();
}

#if defined(__linux__)

void *map(std::size_t bytes)
{
    const std::size_t size = mappedBytes(bytes);
    if (!reserve(size))
        throw std::bad_alloc();
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        release(size);
        throw std::bad_alloc();
    }
#if defined(MADV_HUGEPAGE)
    madvise(p, size, MADV_HUGEPAGE); // advice only: errors do not matter
#endif
    return p;
}

void unmap(void *p, std::size_t bytes)
{
    if (p) {
        munmap(p, mappedBytes(bytes));
        release(mappedBytes(bytes));
    }
}

void *remap(void *p, std::size_t oldBytes, std::size_t newBytes)
{
    const std::size_t size = mappedBytes(newBytes);
    const std::size_t old = mappedBytes(oldBytes);
    // Only the growth is counted: 3 MiB to 5 MiB is 4 to 6 MiB mapped, so 2 MiB are reserved. On
    // failure the old mapping stays valid and counted.
    if (size > old && !reserve(size - old))
        throw std::bad_alloc();
    void *q = mremap(p, old, size, MREMAP_MAYMOVE);
    if (q == MAP_FAILED) {
        if (size > old)
            release(size - old);
        throw std::bad_alloc();
    }
    if (size < old)
        release(old - size);
#if defined(MADV_HUGEPAGE)
    madvise(q, size, MADV_HUGEPAGE);
#endif
    return q;
}

void populate(void *begin, std::size_t bytes)
{
    if (bytes == 0)
        return;
    constexpr std::uintptr_t page = 4096;
    // madvise needs a page-aligned address, so the range may begin a little before `begin`, on
    // bytes already in use.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
#if defined(MADV_POPULATE_WRITE)
    if (madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_WRITE) == 0)
        return;
#else
    constexpr int populateWrite = 23; // MADV_POPULATE_WRITE of newer systems
    if (madvise(reinterpret_cast<void *>(start), end - start, populateWrite) == 0)
        return;
#endif
    // An older system: a touch per page, which faults as filling would;
    // rewriting a byte with itself keeps what is there.
    for (std::uintptr_t a = (start + page - 1) & ~(page - 1); a < end; a += page) {
        // volatile keeps the compiler from dropping a store that changes nothing.
        volatile char *c = reinterpret_cast<volatile char *>(a);
        *c = *c;
    }
}

#else

void *map(std::size_t bytes)
{
    if (!reserve(mappedBytes(bytes)))
        throw std::bad_alloc();
    void *p = std::calloc(1, mappedBytes(bytes));
    if (!p) {
        release(mappedBytes(bytes));
        throw std::bad_alloc();
    }
    return p;
}

void unmap(void *p, std::size_t bytes)
{
    if (p) {
        std::free(p);
        release(mappedBytes(bytes));
    }
}

void *remap(void *p, std::size_t oldBytes, std::size_t newBytes)
{
    // Both blocks exist during the copy, so the limit must have room for the old and the new size
    // together. If map throws, the old block is untouched.
    void *q = map(newBytes);
    std::memcpy(q, p, oldBytes < newBytes ? oldBytes : newBytes);
    unmap(p, oldBytes);
    return q;
}

void populate(void *, std::size_t) {}

#endif

} // namespace large_pages
