#pragma once

#include "program/BlockStorage.h"
#include "program/LargePages.h"
#include "program/LineSegment.h"
#include "program/SegmentFlagsItem.h"
#include "program/SequentialStorage.h"

#include <QObject>

#include <algorithm>
#include <cstddef>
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

// A counted view of the record pointers of a store, the form in which the
// drawers and the line-point checkers walk the segments.
template<typename T>
struct GeometryLinesView
{
    T *const *first;
    int count;
    T *const *begin() const { return first; }
    T *const *end() const { return first + count; }
    int size() const { return count; }
};

namespace geometry_lines_detail {
// Of the budgets 16, 32 and 64 MiB the one nearest to the need (the earlier
// on a tie).
qint64 nearestBudget(qint64 needBytes);
void logGrowSizes(qint64 indexBudget, qint64 itemsBudget);
void logDump(const void *store, int count, qint64 memUsage);
} // namespace geometry_lines_detail

// The indexed store of one record per toolpath segment: the records sit in a
// block storage and never move, and an index of pointers gives random access
// by segment number. Filled once by the parser's thread, then read.
template<typename T>
class BaseGeometryLines
{
public:
    static constexpr int kDefaultIndexGrowSize = 4194304;
    static constexpr int kDefaultItemsGrowSize = int((qint64(16) << 20) / qint64(sizeof(T)));

    BaseGeometryLines()
        : m_index(kDefaultIndexGrowSize)
        , m_items(kDefaultItemsGrowSize)
    {
    }
    BaseGeometryLines(const BaseGeometryLines &) = delete;
    BaseGeometryLines &operator=(const BaseGeometryLines &) = delete;

    int count() const { return m_index.count(); }
    T *at(int i) const { return m_index[i]; }
    GeometryLinesView<T> storage() const { return {m_index.data(), m_index.count()}; }
    GeometryEvents *events() { return &m_events; }
    const GeometryEvents *events() const { return &m_events; }

    int indexGrowSize() const { return m_index.growSize(); }
    int itemsGrowSize() const { return m_items.growSize(); }
    int indexCapacity() const { return m_index.capacity(); }
    const block_storage<T> &items() const { return m_items; }

    // Sizes the growth steps of both storages from the program length, about
    // one segment per six lines.
    void setGrowSizes(int lineCount)
    {
        const qint64 n = lineCount / 6;
        const qint64 indexBudget = geometry_lines_detail::nearestBudget(n * 4);
        const qint64 itemsBudget = geometry_lines_detail::nearestBudget(n * qint64(sizeof(T)));
        m_index.setGrowSize(int(indexBudget / 4));
        m_items.setGrowSize(int(itemsBudget / qint64(sizeof(T))));
        geometry_lines_detail::logGrowSizes(indexBudget, itemsBudget);
    }

    // Empties the store and returns the growth steps to their defaults;
    // receivers of cleared() already see the empty store.
    void clear()
    {
        sequential_storage<T *> index(kDefaultIndexGrowSize);
        block_storage<T> items(kDefaultItemsGrowSize);
        std::swap(index, m_index);
        std::swap(items, m_items);
        forgetCommitted();
        emit m_events.cleared();
    }

    // Keeps the memory for the next fill.
    void reset()
    {
        m_index.clear();
        m_items.rewind();
        forgetCommitted();
    }

    // Exchanges the contents; each store keeps its own events object.
    void swap(BaseGeometryLines &other)
    {
        std::swap(m_index, other.m_index);
        std::swap(m_items, other.m_items);
        forgetCommitted();
        other.forgetCommitted();
    }

    // Bytes held, from the capacities.
    qint64 memUsage() const
    {
        qint64 total = 104 + qint64(sizeof(T *)) * m_index.capacity();
        for (auto *b = m_items.firstBlock(); b; b = b->next())
            total += 24 + qint64(b->capacity()) * qint64(sizeof(T));
        return total;
    }

    void dumpInfo() const { geometry_lines_detail::logDump(this, count(), memUsage()); }

protected:
    // Memory is committed this far ahead of the fill, in one go (see
    // large_pages::populate): a program's records fill their blocks and the
    // index from front to back, so nothing committed stays unused but the
    // end of the last chunk.
    static constexpr std::size_t kCommitChunk = std::size_t(8) << 20;

    // A new uninitialised record, already indexed.
    T *takeSlot()
    {
        T *slot = m_items.take();
        const auto *block = m_items.currentBlock();
        if (block != m_committedBlock || reinterpret_cast<const char *>(slot + 1) > m_committedItems)
            commitItems(block, slot);
        m_index.append(slot);
        if (m_index.count() > m_committedIndex)
            commitIndex(m_index.count() - 1);
        return slot;
    }

    void commitItems(const typename block_storage<T>::Block *block, T *from)
    {
        const char *begin = reinterpret_cast<const char *>(from);
        const char *end = reinterpret_cast<const char *>(block->data() + block->capacity());
        const char *until = end - begin > std::ptrdiff_t(kCommitChunk) ? begin + kCommitChunk : end;
        large_pages::populate(const_cast<char *>(begin), std::size_t(until - begin));
        m_committedBlock = block;
        m_committedItems = until;
    }

    void commitIndex(int from)
    {
        const int chunk = int(kCommitChunk / sizeof(T *));
        const int until = std::min(m_index.capacity(), from + chunk);
        large_pages::populate(m_index.data() + from, std::size_t(until - from) * sizeof(T *));
        m_committedIndex = until;
    }

    void forgetCommitted()
    {
        m_committedBlock = nullptr;
        m_committedItems = nullptr;
        m_committedIndex = 0;
    }

    sequential_storage<T *> m_index;
    GeometryEvents m_events;
    block_storage<T> m_items;
    // How far the current block and the index are committed.
    const typename block_storage<T>::Block *m_committedBlock = nullptr;
    const char *m_committedItems = nullptr;
    int m_committedIndex = 0;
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
        setGrowSizes(lineCount);
        forgetDrawn();
        if (segmentCount <= 0)
            return;
        m_index.resize(segmentCount);
        large_pages::populate(m_index.data(), std::size_t(segmentCount) * sizeof(SegmentFlagsItem *));
        m_items.reserve(segmentCount - m_items.count());
        for (int i = 0; i < segmentCount; ++i) {
            SegmentFlagsItem *item = m_items.take();
            const auto *block = m_items.currentBlock();
            if (block->used() == 1) {
                const int run = std::min(block->capacity(), segmentCount - i);
                large_pages::populate(item, std::size_t(run) * sizeof(SegmentFlagsItem));
            }
            item->reset();
            m_index[i] = item;
        }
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
        std::swap(m_drawnPrefix, other.m_drawnPrefix);
        std::swap(m_drawnEnd, other.m_drawnEnd);
        std::swap(m_generation, other.m_generation);
    }

    bool isDrawn(int i) const { return i < m_drawnPrefix || m_index[i]->drawnMark() == m_generation; }
    void setDrawn(int i, bool on)
    {
        if (on) {
            markDrawn(i, i + 1);
            return;
        }
        if (i < m_drawnPrefix) {
            // The prefix ends before it; the drawn ones after it get marks.
            for (int k = i + 1; k < m_drawnPrefix; ++k)
                m_index[k]->setDrawnMark(m_generation);
            m_drawnEnd = std::max(m_drawnEnd, m_drawnPrefix);
            m_drawnPrefix = i;
        }
        m_index[i]->setDrawnMark(0);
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
                m_index[k]->setDrawnMark(m_generation);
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
                m_index[k]->setDrawnMark(0);
            m_generation = 1;
        }
    }
    SegmentState state(int i) const { return {isDrawn(i), m_index[i]->isHighlighted()}; }
    int drawnPrefix() const { return m_drawnPrefix; }
    // No segment at or after it is drawn.
    int drawnEnd() const { return m_drawnEnd; }

    void setHighlighted(int i, bool on) { m_index[i]->setHighlighted(on); }
    void setFirstVertex(int i, int vertex) { m_index[i]->setFirstVertex(vertex); }
    SegmentFlagsItem *item(int i) const { return m_index[i]; }

private:
    // Fresh records carry no mark, and 0 is never a generation.
    void forgetDrawn()
    {
        m_drawnPrefix = 0;
        m_drawnEnd = 0;
        m_generation = 1;
    }

    int m_drawnPrefix = 0;
    int m_drawnEnd = 0;
    quint16 m_generation = 1;
};
