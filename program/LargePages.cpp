#include "program/LargePages.h"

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

#if defined(__linux__)

void *map(std::size_t bytes)
{
    const std::size_t size = mappedBytes(bytes);
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    madvise(p, size, MADV_HUGEPAGE); // advice only: errors do not matter
#endif
    return p;
}

void unmap(void *p, std::size_t bytes)
{
    if (p)
        munmap(p, mappedBytes(bytes));
}

void *remap(void *p, std::size_t oldBytes, std::size_t newBytes)
{
    const std::size_t size = mappedBytes(newBytes);
    void *q = mremap(p, mappedBytes(oldBytes), size, MREMAP_MAYMOVE);
    if (q == MAP_FAILED)
        throw std::bad_alloc();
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
    void *p = std::calloc(1, mappedBytes(bytes));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void unmap(void *p, std::size_t)
{
    std::free(p);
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
