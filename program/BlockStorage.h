#pragma once

#include "program/SequentialStorage.h"

// A chain of element blocks. Elements never move once handed out, so other
// tables and the drawers may keep pointers to them for the life of the
// storage. Each new block holds at least growSize elements; with geometric
// growth at least as many as all blocks before it, so that a storage filled
// from input of any size keeps few blocks (a rewind walks them all). Counts
// are 32-bit: a storage that would pass that throws std::bad_alloc.
template<typename T>
class block_storage
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are copied as raw memory");

public:
    class Block
    {
    public:
        const Block *next() const { return m_next; }
        const Block *previous() const { return m_prev; }
        const T *data() const { return m_data; }
        int capacity() const { return m_capacity; }
        // Running index one past this block's last slot.
        int end() const { return m_end; }
        int freeSlots() const { return m_free; }
        int used() const { return m_capacity - m_free; }

    private:
        friend class block_storage;
        Block *m_prev = nullptr;
        Block *m_next = nullptr;
        block_storage *m_owner = nullptr;
        T *m_data = nullptr;
        int m_allocated = 0;
        int m_capacity = 0;
        int m_end = 0;
        int m_free = 0;
    };

    // Walks the handed-out elements in order.
    class const_iterator
    {
    public:
        const_iterator() = default;
        const_iterator(const Block *block, int index) : m_block(block), m_index(index) { skipEmpty(); }
        const T &operator*() const { return m_block->data()[m_index]; }
        const T *operator->() const { return m_block->data() + m_index; }
        const_iterator &operator++()
        {
            ++m_index;
            skipEmpty();
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_block == o.m_block && m_index == o.m_index; }
        bool operator!=(const const_iterator &o) const { return !(*this == o); }

    private:
        void skipEmpty()
        {
            while (m_block && m_index >= m_block->used()) {
                m_block = m_block->next();
                m_index = 0;
            }
        }
        const Block *m_block = nullptr;
        int m_index = 0;
    };

    explicit block_storage(int growSize = storage_detail::defaultGrowSize<T>()) : m_growSize(growSize) {}
    ~block_storage() { freeBlocks(); }

    block_storage(const block_storage &) = delete;
    block_storage &operator=(const block_storage &) = delete;

    block_storage(block_storage &&other) noexcept { takeFrom(other); }
    block_storage &operator=(block_storage &&other) noexcept
    {
        if (this != &other) {
            freeBlocks();
            takeFrom(other);
        }
        return *this;
    }

    // Guarantees n slots from the current block on.
    void reserve(int n)
    {
        if (n <= 0)
            return;
        if (m_total > 0) {
            while (m_current->m_free <= 0 && m_current->m_next)
                m_current = m_current->m_next;
            n -= m_current->m_free + (m_total - m_current->m_end);
            if (n <= 0)
                return;
        }
        addBlock(newBlockCapacity(n));
        if (m_blockCount == 1)
            m_current = m_first;
        else if (m_current->m_free <= 0)
            m_current = m_current->m_next;
    }

    T *emplace(const T &value)
    {
        T *slot = take();
        std::memcpy(static_cast<void *>(slot), &value, sizeof(T));
        return slot;
    }

    // The next slot, uninitialised; the caller constructs the element in it.
    T *take()
    {
        reserve(1);
        Block *b = m_current;
        T *slot = b->m_data + (b->m_capacity - b->m_free);
        --b->m_free;
        ++m_count;
        return slot;
    }

    // Up to n consecutive uninitialised slots from the current block (a new
    // block when it is full), at least one; their number goes to `taken`.
    T *takeUpTo(int n, int &taken)
    {
        reserve(1);
        Block *b = m_current;
        taken = std::max(1, std::min(n, b->m_free));
        T *slot = b->m_data + (b->m_capacity - b->m_free);
        b->m_free -= taken;
        m_count += taken;
        return slot;
    }

    // Copies length elements into one block and returns where they went; null
    // for a length of 0 or less.
    T *appendRun(const T *source, int length)
    {
        if (length <= 0)
            return nullptr;
        Block *b = nullptr;
        if (m_total > 0) {
            while (m_current->m_free < length && m_current->m_next)
                m_current = m_current->m_next;
            if (m_current->m_free >= length)
                b = m_current;
        }
        if (!b) {
            addBlock(newBlockCapacity(length));
            m_current = m_last;
            b = m_current;
        }
        T *run = b->m_data + (b->m_capacity - b->m_free);
        std::memcpy(static_cast<void *>(run), source, std::size_t(length) * sizeof(T));
        b->m_free -= length;
        m_count += length;
        return run;
    }

    // Keeps every block and hands out slots from the first one again.
    void rewind()
    {
        for (Block *b = m_first; b; b = b->m_next)
            b->m_free = b->m_capacity;
        m_current = m_first;
        m_count = 0;
    }

    // Frees every block.
    void clear() { freeBlocks(); }

    int count() const { return m_count; }
    int total() const { return m_total; }
    int blockCount() const { return m_blockCount; }
    int growSize() const { return m_growSize; }
    void setGrowSize(int growSize) { m_growSize = growSize; }
    bool isGeometric() const { return m_geometric; }
    void setGeometric(bool on) { m_geometric = on; }

    const Block *firstBlock() const { return m_first; }
    const Block *lastBlock() const { return m_last; }
    const Block *currentBlock() const { return m_current; }

    const_iterator begin() const { return const_iterator(m_first, 0); }
    const_iterator end() const { return const_iterator(); }

private:
    int newBlockCapacity(int n) const
    {
        const std::int64_t wanted = std::max<std::int64_t>(std::max(n, m_growSize), m_geometric ? m_total : 0);
        if (std::int64_t(m_total) + n > std::numeric_limits<int>::max())
            throw std::bad_alloc();
        return int(std::min<std::int64_t>(wanted, std::int64_t(std::numeric_limits<int>::max()) - m_total));
    }

    void addBlock(int capacity)
    {
        Block *b = new Block;
        b->m_owner = this;
        b->m_data = storage_detail::allocate<T>(capacity);
        b->m_allocated = capacity;
        b->m_capacity = capacity;
        b->m_free = capacity;
        b->m_end = m_total + capacity;
        b->m_prev = m_last;
        if (m_last)
            m_last->m_next = b;
        else
            m_first = b;
        m_last = b;
        m_total += capacity;
        ++m_blockCount;
    }

    void freeBlocks()
    {
        Block *b = m_first;
        while (b) {
            Block *next = b->m_next;
            storage_detail::deallocate(b->m_data, b->m_allocated);
            delete b;
            b = next;
        }
        m_first = m_last = m_current = nullptr;
        m_blockCount = 0;
        m_count = 0;
        m_total = 0;
    }

    void takeFrom(block_storage &other)
    {
        m_first = other.m_first;
        m_last = other.m_last;
        m_current = other.m_current;
        m_blockCount = other.m_blockCount;
        m_growSize = other.m_growSize;
        m_count = other.m_count;
        m_total = other.m_total;
        m_geometric = other.m_geometric;
        for (Block *b = m_first; b; b = b->m_next)
            b->m_owner = this;
        other.m_first = other.m_last = other.m_current = nullptr;
        other.m_blockCount = 0;
        other.m_count = 0;
        other.m_total = 0;
        other.m_growSize = storage_detail::defaultGrowSize<T>();
        other.m_geometric = false;
    }

    Block *m_first = nullptr;
    Block *m_last = nullptr;
    int m_blockCount = 0;
    Block *m_current = nullptr;
    int m_growSize;
    int m_count = 0;
    int m_total = 0;
    bool m_geometric = false;
};
