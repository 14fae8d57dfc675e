#pragma once

#include "program/BlockStorage.h"
#include "program/LargePages.h"
#include "program/LineSegment.h"
#include "program/SegmentFlagsItem.h"
#include "program/SequentialStorage.h"

#include <QObject>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

// Tells the drawers that a store of segment records was emptied.
class GeometryEvents : public QObject
{
    Q_OBJECT
public:
    GeometryEvents() : QObject(nullptr) {}

signals:
    void cleared();
};

template<typename T>
class BaseGeometryLines;

// A counted view of the records of a store, the form in which the drawers
// and the line-point checkers walk the segments: it yields a pointer to each
// record in order.
template<typename T>
struct GeometryLinesView
{
    class iterator
    {
    public:
        iterator(const BaseGeometryLines<T> *lines, int i) : m_lines(lines), m_i(i) {}
        T *operator*() const { return m_lines->at(m_i); }
        iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        bool operator==(const iterator &o) const { return m_i == o.m_i; }
        bool operator!=(const iterator &o) const { return m_i != o.m_i; }

    private:
        const BaseGeometryLines<T> *m_lines;
        int m_i;
    };

    const BaseGeometryLines<T> *lines;
    int count;
    iterator begin() const { return iterator(lines, 0); }
    iterator end() const { return iterator(lines, count); }
    int size() const { return count; }
};

namespace geometry_lines_detail {
// Of the budgets 16, 32 and 64 MiB the one nearest to the need (the earlier
// on a tie).
qint64 nearestBudget(qint64 needBytes);
void logGrowSizes(qint64 itemsBudget);
void logDump(const void *store, int count, qint64 memUsage);

// i / d for every 0 <= i < 2^31 by a multiplication and a shift (d fixed):
// the record lookup runs for every segment a drawer or a run follows, where
// a division would cost more than the lookup itself.
struct Divider
{
    quint64 multiplier = 0;
    int shift = 0;
    quint32 divisor = 0;

    void set(quint32 d)
    {
        divisor = d;
        int bits = 0;
        while ((quint64(1) << bits) < d)
            ++bits;
        shift = 32 + bits;
        // The rounded-up reciprocal: exact for 32-bit numerators (it takes
        // at most 33 bits, so numerators below 2^31 do not overflow).
        multiplier = ((quint64(1) << shift) + d - 1) / d;
    }
    quint32 divide(quint32 i) const { return quint32((quint64(i) * multiplier) >> shift); }
};
} // namespace geometry_lines_detail

// The indexed store of one record per toolpath segment: the records sit in a
// block storage and never move. Random access by segment number goes through
// a table of the blocks (a few dozen entries): the blocks of a store filled
// record by record all have the same size, so a record's block and place in
// it follow from its number. An index of a pointer per record would take
// 8 bytes more per segment, some 60 MB for a program of a million lines.
// Filled once by the parser's thread, then read.
template<typename T>
class BaseGeometryLines
{
public:
    static constexpr int kDefaultItemsGrowSize = int((qint64(16) << 20) / qint64(sizeof(T)));

    BaseGeometryLines()
        : m_blocks(64)
        , m_items(kDefaultItemsGrowSize)
    {
    }
    BaseGeometryLines(const BaseGeometryLines &) = delete;
    BaseGeometryLines &operator=(const BaseGeometryLines &) = delete;

    int count() const { return m_count; }
    T *at(int i) const
    {
        if (m_uniform) {
            const quint32 block = m_divider.divide(quint32(i));
            return m_blocks[int(block)] + (quint32(i) - block * m_divider.divisor);
        }
        return atSearched(i);
    }
    GeometryLinesView<T> storage() const { return {this, m_count}; }
    GeometryEvents *events() { return &m_events; }
    const GeometryEvents *events() const { return &m_events; }

    int itemsGrowSize() const { return m_items.growSize(); }
    // Entries of the block table.
    int blockTableCapacity() const { return m_blocks.capacity(); }
    const block_storage<T> &items() const { return m_items; }

    // Sizes the growth step of the records from the program length, about
    // one segment per six lines.
    void setGrowSizes(int lineCount)
    {
        const qint64 n = lineCount / 6;
        const qint64 itemsBudget = geometry_lines_detail::nearestBudget(n * qint64(sizeof(T)));
        m_items.setGrowSize(int(itemsBudget / qint64(sizeof(T))));
        geometry_lines_detail::logGrowSizes(itemsBudget);
    }

    // Empties the store and returns the growth step to its default;
    // receivers of cleared() already see the empty store.
    void clear()
    {
        sequential_storage<T *> blocks(64);
        sequential_storage<int> starts(64);
        block_storage<T> items(kDefaultItemsGrowSize);
        std::swap(blocks, m_blocks);
        std::swap(starts, m_starts);
        std::swap(items, m_items);
        forgetTable();
        forgetCommitted();
        emit m_events.cleared();
    }

    // Keeps the memory for the next fill.
    void reset()
    {
        m_items.rewind();
        forgetTable();
        forgetCommitted();
    }

    // Exchanges the contents; each store keeps its own events object.
    void swap(BaseGeometryLines &other)
    {
        std::swap(m_blocks, other.m_blocks);
        std::swap(m_starts, other.m_starts);
        std::swap(m_items, other.m_items);
        std::swap(m_count, other.m_count);
        std::swap(m_divider, other.m_divider);
        std::swap(m_uniform, other.m_uniform);
        forgetCommitted();
        other.forgetCommitted();
    }

    // Bytes held, from the capacities.
    qint64 memUsage() const
    {
        qint64 total = 104 + qint64(sizeof(T *) + sizeof(int)) * m_blocks.capacity();
        for (auto *b = m_items.firstBlock(); b; b = b->next())
            total += 24 + qint64(b->capacity()) * qint64(sizeof(T));
        return total;
    }

    void dumpInfo() const { geometry_lines_detail::logDump(this, count(), memUsage()); }

protected:
    // Memory is committed this far ahead of the fill, in one go (see
    // large_pages::populate): a program's records fill their blocks from
    // front to back, so nothing committed stays unused but the end of the
    // last chunk.
    static constexpr std::size_t kCommitChunk = std::size_t(8) << 20;

    // A store that outgrows its first block is a big one: from its second
    // block on, records are committed by helper threads (CommitAhead), at
    // most this far ahead of the fill, which reports where it is every
    // kCommitChunk.
    static constexpr std::size_t kCommitAheadWindow = std::size_t(16) << 20;
    static constexpr int kCommitAheadThreads = 3;

    // A new uninitialised record, already counted.
    T *takeSlot()
    {
        T *slot = m_items.take();
        const auto *block = m_items.currentBlock();
        if (block != m_committedBlock || reinterpret_cast<const char *>(slot + 1) > m_committedItems) {
            if (block->used() == 1)
                addToTable(block);
            commitItems(block, slot);
        }
        ++m_count;
        return slot;
    }

    // n new uninitialised records, already counted, committed ahead as
    // takeSlot does; calls f(first record, run length) for each run of them
    // that lies in one block. The blocks keep the growth step's size.
    template<typename F>
    void takeRuns(int n, F f)
    {
        while (n > 0) {
            int run = 0;
            T *slot = m_items.takeUpTo(n, run);
            const auto *block = m_items.currentBlock();
            if (block->used() == run)
                addToTable(block);
            if (block != m_committedBlock || reinterpret_cast<const char *>(slot + run) > m_committedItems)
                commitItems(block, slot);
            m_count += run;
            f(slot, run);
            n -= run;
        }
    }

    // n new uninitialised records from the current block on, committed;
    // calls f(first record, its number, run length) for each run of them
    // that lies in one block.
    template<typename F>
    void takeSlots(int n, F f)
    {
        m_items.reserve(n);
        while (n > 0) {
            int run = 0;
            T *slot = m_items.takeUpTo(n, run);
            if (m_items.currentBlock()->used() == run)
                addToTable(m_items.currentBlock());
            // Tens of megabytes (the flags of millions of segments) are
            // committed by helpers while f fills them from the front.
            const std::size_t bytes = std::size_t(run) * sizeof(T);
            std::unique_ptr<large_pages::CommitAhead> ahead;
            if (bytes >= 4 * kCommitChunk)
                ahead = std::make_unique<large_pages::CommitAhead>(slot, bytes, bytes, kCommitAheadThreads);
            else
                large_pages::populate(slot, bytes);
            f(slot, m_count, run);
            m_count += run;
            n -= run;
        }
        forgetCommitted();
    }

    void commitItems(const typename block_storage<T>::Block *block, T *from)
    {
        const char *begin = reinterpret_cast<const char *>(from);
        const char *end = reinterpret_cast<const char *>(block->data() + block->capacity());
        const char *until = end - begin > std::ptrdiff_t(kCommitChunk) ? begin + kCommitChunk : end;
        if (block != m_committedBlock) {
            m_commitAhead.reset();
            if (m_blocks.count() > 1) {
                char *data = reinterpret_cast<char *>(const_cast<T *>(block->data()));
                m_commitAhead = std::make_unique<large_pages::CommitAhead>(
                    data, std::size_t(end - data), kCommitAheadWindow, kCommitAheadThreads);
            }
        }
        if (m_commitAhead) {
            const char *data = reinterpret_cast<const char *>(block->data());
            m_commitAhead->advance(std::size_t(begin - data));
        } else {
            large_pages::populate(const_cast<char *>(begin), std::size_t(until - begin));
        }
        m_committedBlock = block;
        m_committedItems = until;
    }

    void forgetCommitted()
    {
        m_commitAhead.reset();
        m_committedBlock = nullptr;
        m_committedItems = nullptr;
    }

    sequential_storage<T *> m_blocks;
    // The number of each block's first record.
    sequential_storage<int> m_starts;
    GeometryEvents m_events;
    block_storage<T> m_items;
    int m_count = 0;
    // All blocks have the divisor's size (only the last one may be partly
    // filled): a record's block is its number divided by it.
    geometry_lines_detail::Divider m_divider;
    bool m_uniform = false;
    // How far the current block is committed.
    const typename block_storage<T>::Block *m_committedBlock = nullptr;
    const char *m_committedItems = nullptr;
    std::unique_ptr<large_pages::CommitAhead> m_commitAhead;

private:
    void addToTable(const typename block_storage<T>::Block *block)
    {
        const bool first = m_blocks.count() == 0;
        m_blocks.append(const_cast<T *>(block->data()));
        m_starts.append(m_count);
        if (first) {
            m_divider.set(quint32(block->capacity()));
            m_uniform = true;
        } else if (m_uniform && quint32(block->capacity()) != m_divider.divisor) {
            m_uniform = false;
        }
    }

    void forgetTable()
    {
        m_blocks.clear();
        m_starts.clear();
        m_count = 0;
        m_uniform = false;
    }

    // Blocks of different sizes (a store refilled after its growth step
    // changed): the block is found by search.
    __attribute__((noinline)) T *atSearched(int i) const
    {
        const int *first = m_starts.begin();
        const int *found = std::upper_bound(first, m_starts.end(), i) - 1;
        return m_blocks[int(found - first)] + (i - *found);
    }
};

// The segments of a parsed program in program order.
class GeometryLines : public BaseGeometryLines<LineSegment>
{
public:
    // A new segment from start to end with A B C 0 and default attributes,
    // for the caller to complete.
    LineSegment *append(const Vector3D &start, const Vector3D &end)
    {
        LineSegment *segment = new (takeSlot()) LineSegment(start, end);
        segment->attrs() = SegmentAttributes();
        return segment;
    }
};

// One display entry per segment: drawn, highlighted and the first vertex in
// the drawer's vertex array.
//
// The drawn state is the store's: segments before drawnPrefix() are drawn,
// and a later one is drawn when it was marked in the current generation.
// Resetting it (a run starting over on a program of millions of segments)
// moves the prefix and starts a new generation, whatever was marked before:
// no record is touched. A run marks from the end of the prefix on, which
// only moves the prefix.
class SegmentFlags : public BaseGeometryLines<SegmentFlagsItem>
{
public:
    // Creates segmentCount fresh entries (after sizing the growth steps from
    // the program length); called once on a fresh store after a parse.
    void resize(int lineCount, int segmentCount)
    {
        BaseGeometryLines::reset();
        setGrowSizes(lineCount);
        forgetDrawn();
        if (segmentCount <= 0)
            return;
        takeSlots(segmentCount, [](SegmentFlagsItem *run, int, int length) {
            for (int k = 0; k < length; ++k)
                run[k].reset();
        });
    }

    void clear()
    {
        forgetDrawn();
        BaseGeometryLines::clear();
    }
    void reset()
    {
        forgetDrawn();
        BaseGeometryLines::reset();
    }
    void swap(SegmentFlags &other)
    {
        BaseGeometryLines::swap(other);
        std::swap(m_highlighted, other.m_highlighted);
        std::swap(m_drawnPrefix, other.m_drawnPrefix);
        std::swap(m_drawnEnd, other.m_drawnEnd);
        std::swap(m_generation, other.m_generation);
    }

    bool isDrawn(int i) const { return i < m_drawnPrefix || at(i)->drawnMark() == m_generation; }
    void setDrawn(int i, bool on)
    {
        if (on) {
            markDrawn(i, i + 1);
            return;
        }
        if (i < m_drawnPrefix) {
            // The prefix ends before it; the drawn ones after it get marks.
            for (int k = i + 1; k < m_drawnPrefix; ++k)
                at(k)->setDrawnMark(m_generation);
            m_drawnEnd = std::max(m_drawnEnd, m_drawnPrefix);
            m_drawnPrefix = i;
        }
        at(i)->setDrawnMark(0);
    }
    // Segments first .. end - 1 drawn; a range that starts at or before the
    // end of the prefix only moves it.
    void markDrawn(int first, int end)
    {
        first = std::max(first, 0);
        end = std::min(end, count());
        if (first >= end)
            return;
        if (first <= m_drawnPrefix) {
            m_drawnPrefix = std::max(m_drawnPrefix, end);
        } else {
            for (int k = first; k < end; ++k)
                at(k)->setDrawnMark(m_generation);
        }
        m_drawnEnd = std::max(m_drawnEnd, end);
    }
    // Segments 0 .. drawnUntil - 1 drawn, none after.
    void resetDrawn(int drawnUntil)
    {
        m_drawnPrefix = std::clamp(drawnUntil, 0, count());
        m_drawnEnd = m_drawnPrefix;
        if (++m_generation == 0) {
            // After 65,535 resets the marks of old generations would count
            // again: cleared once.
            for (int k = 0; k < count(); ++k)
                at(k)->setDrawnMark(0);
            m_generation = 1;
        }
    }
    SegmentState state(int i) const { return {isDrawn(i), at(i)->isHighlighted()}; }
    int drawnPrefix() const { return m_drawnPrefix; }
    // No segment at or after it is drawn.
    int drawnEnd() const { return m_drawnEnd; }

    void setHighlighted(int i, bool on)
    {
        SegmentFlagsItem *item = at(i);
        if (item->isHighlighted() == on)
            return;
        item->setHighlighted(on);
        m_highlighted += on ? 1 : -1;
    }
    // How many segments are highlighted: a fresh store, or one whose
    // highlights were all taken back, is looked at without walking it.
    int highlightedCount() const { return m_highlighted; }
    void setFirstVertex(int i, int vertex) { at(i)->setFirstVertex(vertex); }
    SegmentFlagsItem *item(int i) const { return at(i); }

private:
    // Fresh records carry no mark and no highlight, and 0 is never a
    // generation.
    void forgetDrawn()
    {
        m_highlighted = 0;
        m_drawnPrefix = 0;
        m_drawnEnd = 0;
        m_generation = 1;
    }

    int m_highlighted = 0;
    int m_drawnPrefix = 0;
    int m_drawnEnd = 0;
    quint16 m_generation = 1;
};
