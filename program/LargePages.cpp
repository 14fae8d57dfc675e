#include "program/LargePages.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdlib>

void adviseLargePages(const void *begin, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(begin);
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

void setLimit(std::size_t bytes)
{
    g_limit.store(bytes);
}

std::size_t limit()
{
    return g_limit.load();
}

void checkRoom(std::size_t bytes)
{
    const std::size_t limit = g_limit.load();
    if (limit > 0 && g_mapped.load() + bytes > limit)
        throw std::bad_alloc();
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
    void *q = map(newBytes);
    std::memcpy(q, p, oldBytes < newBytes ? oldBytes : newBytes);
    unmap(p, oldBytes);
    return q;
}

void populate(void *, std::size_t) {}

#endif

} // namespace large_pages
