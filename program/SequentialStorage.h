#pragma once

#include "program/LargePages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace storage_detail {

// Large tables are reserved in big steps; the pages of a fresh allocation are
// not touched until they are filled, so an unused reserve costs address space
// only. From 2 MiB on a table is mapped in whole large pages (LargePages.h).
template<typename T>
T *allocate(int n)
{
    if (n <= 0)
        return nullptr;
    const std::size_t bytes = std::size_t(n) * sizeof(T);
    if (large_pages::isMapped(bytes))
        return static_cast<T *>(large_pages::map(bytes));
    if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        return static_cast<T *>(::operator new(bytes, std::align_val_t(alignof(T))));
    else
        return static_cast<T *>(::operator new(bytes));
}

// Frees what allocate(n) gave.
template<typename T>
void deallocate(T *p, int n)
{
    if (!p)
        return;
    const std::size_t bytes = std::size_t(n) * sizeof(T);
    if (large_pages::isMapped(bytes))
        large_pages::unmap(p, bytes);
    else if constexpr (alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(static_cast<void *>(p), std::align_val_t(alignof(T)));
    else
        ::operator delete(static_cast<void *>(p));
}

// What allocate(to) gives, holding the first `count` elements of p, which
// allocate(from) gave and which is gone afterwards. Mapped tables move their
// pages instead of copying them (and faulting in the copy).
template<typename T>
T *reallocate(T *p, int from, int to, int count)
{
    const std::size_t oldBytes = std::size_t(from) * sizeof(T);
    const std::size_t newBytes = std::size_t(to) * sizeof(T);
    if (p && large_pages::isMapped(oldBytes) && large_pages::isMapped(newBytes))
        return static_cast<T *>(large_pages::remap(p, oldBytes, newBytes));
    T *data = allocate<T>(to);
    if (count > 0)
        std::memcpy(static_cast<void *>(data), p, std::size_t(count) * sizeof(T));
    deallocate(p, from);
    return data;
}

// 16 MiB worth of elements: the step of the program-sized tables.
template<typename T>
constexpr int defaultGrowSize()
{
    return int(std::max<std::size_t>(1, (std::size_t(16) << 20) / sizeof(T)));
}

// The capacity after a growth from `capacity` that must hold `need` elements:
// at least `step` more, and with `geometric` at least twice as many. Counts
// are 32-bit: a table that would pass that fails like an allocation that
// memory cannot serve, instead of wrapping to a negative size.
inline int grownCapacity(std::int64_t capacity, std::int64_t need, std::int64_t step, bool geometric)
{
    constexpr std::int64_t limit = std::numeric_limits<int>::max();
    if (need > limit)
        throw std::bad_alloc();
    std::int64_t grown = capacity + std::max(need - capacity, step);
    if (geometric)
        grown = std::max(grown, capacity * 2);
    return int(std::min(grown, limit));
}

} // namespace storage_detail

// A contiguous array of plain records that grows by at least growSize
// elements at a time. Elements are copied bit for bit and new ones are not
// initialised; callers overwrite what they add.
//
// Scratch tables filled from outside input of any size (the words of one
// program line) switch on geometric growth: each growth then at least doubles
// the array, so filling it costs time linear in its size however long the
// input is. A size beyond 32-bit counts throws std::bad_alloc.
template<typename T>
class sequential_storage
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved as raw memory");

public:
    using value_type = T;

    explicit sequential_storage(int growSize = storage_detail::defaultGrowSize<T>())
        : m_growSize(growSize)
    {
    }
    ~sequential_storage() { release(); }

    sequential_storage(const sequential_storage &) = delete;
    sequential_storage &operator=(const sequential_storage &) = delete;

    sequential_storage(sequential_storage &&other) noexcept
        : m_data(other.m_data)
        , m_allocated(other.m_allocated)
        , m_capacity(other.m_capacity)
        , m_count(other.m_count)
        , m_growSize(other.m_growSize)
        , m_geometric(other.m_geometric)
    {
        other.reset();
    }

    // Takes over the other storage's array and parameters; the other one is
    // left empty with the default step of its element type.
    sequential_storage &operator=(sequential_storage &&other) noexcept
    {
        if (this != &other) {
            release();
            m_data = other.m_data;
            m_allocated = other.m_allocated;
            m_capacity = other.m_capacity;
            m_count = other.m_count;
            m_growSize = other.m_growSize;
            m_geometric = other.m_geometric;
            other.reset();
        }
        return *this;
    }

    void insert(int pos, const T &value)
    {
        if (m_capacity - m_count <= 0) {
            // The value may live in this array: copy it before the array moves.
            const T copy = value;
            grow(std::int64_t(m_count) + 1);
            place(pos, copy);
        } else {
            place(pos, value);
        }
    }

    void append(const T &value)
    {
        if (m_count < m_capacity) {
            std::memcpy(static_cast<void *>(m_data + m_count), &value, sizeof(T));
            ++m_count;
            return;
        }
        appendGrowing(value);
    }

    // Opens a gap of n uninitialised elements at pos.
    void insertGap(int pos, int n)
    {
        if (n <= 0)
            return;
        if (m_capacity - m_count < n)
            grow(std::int64_t(m_count) + n);
        if (pos < m_count)
            std::memmove(static_cast<void *>(m_data + pos + n), m_data + pos, std::size_t(m_count - pos) * sizeof(T));
        m_count += n;
    }

    void remove(int pos, int n)
    {
        if (n <= 0)
            return;
        n = std::min(n, m_count - pos);
        std::memmove(static_cast<void *>(m_data + pos), m_data + pos + n, std::size_t(m_count - pos - n) * sizeof(T));
        m_count -= n;
    }

    void resize(int n)
    {
        if (n > m_capacity)
            grow(n);
        m_count = std::max(n, 0);
    }

    // Empties the storage and keeps its array for reuse.
    void clear() { m_count = 0; }

    T &operator[](int i) { return m_data[i]; }
    const T &operator[](int i) const { return m_data[i]; }
    T *data() { return m_data; }
    const T *data() const { return m_data; }
    T *begin() { return m_data; }
    T *end() { return m_data + m_count; }
    const T *begin() const { return m_data; }
    const T *end() const { return m_data + m_count; }
    T &last() { return m_data[m_count - 1]; }
    const T &last() const { return m_data[m_count - 1]; }

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    int capacity() const { return m_capacity; }
    int growSize() const { return m_growSize; }
    void setGrowSize(int growSize) { m_growSize = growSize; }
    bool isGeometric() const { return m_geometric; }
    void setGeometric(bool on) { m_geometric = on; }

    // Frees the array; count and capacity become 0.
    void release()
    {
        storage_detail::deallocate(m_data, m_allocated);
        m_data = nullptr;
        m_allocated = 0;
        m_capacity = 0;
        m_count = 0;
    }

private:
    // Kept out of line so that the common append stays small enough to inline.
    __attribute__((noinline)) void appendGrowing(const T &value) { insert(m_count, value); }

    void place(int pos, const T &value)
    {
        if (pos < m_count)
            std::memmove(static_cast<void *>(m_data + pos + 1), m_data + pos, std::size_t(m_count - pos) * sizeof(T));
        std::memcpy(static_cast<void *>(m_data + pos), &value, sizeof(T));
        ++m_count;
    }

    void grow(std::int64_t need)
    {
        const int capacity = storage_detail::grownCapacity(m_capacity, need, m_growSize, m_geometric);
        T *data = storage_detail::reallocate(m_data, m_allocated, capacity, m_count);
        m_data = data;
        m_allocated = capacity > 0 ? capacity : 0;
        m_capacity = m_allocated;
    }

    void reset()
    {
        m_data = nullptr;
        m_allocated = 0;
        m_capacity = 0;
        m_count = 0;
        m_growSize = storage_detail::defaultGrowSize<T>();
        m_geometric = false;
    }

    T *m_data = nullptr;
    int m_allocated = 0;
    int m_capacity = 0;
    int m_count = 0;
    int m_growSize;
    bool m_geometric = false;
};
