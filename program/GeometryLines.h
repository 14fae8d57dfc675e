#pragma once

#include "program/BlockStorage.h"
#include "program/LargePages.h"
#include "program/LineSegment.h"
#include "program/SegmentFlagsItem.h"
#include "program/SequentialStorage.h"

#include <QObject>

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
        emit m_events.cleared();
    }

    // Keeps the memory for the next fill.
    void reset()
    {
        m_index.clear();
        m_items.rewind();
    }

    // Exchanges the contents; each store keeps its own events object.
    void swap(BaseGeometryLines &other)
    {
        std::swap(m_index, other.m_index);
        std::swap(m_items, other.m_items);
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
    // A new uninitialised record, already indexed.
    T *takeSlot()
    {
        T *slot = m_items.take();
        // A program's segments fill their blocks and the index from front to
        // back: large pages spare the page faults of millions of records.
        const auto *block = m_items.currentBlock();
        if (block->used() == 1)
            adviseLargePages(slot, std::size_t(block->capacity()) * sizeof(T));
        const bool grows = m_index.count() == m_index.capacity();
        m_index.append(slot);
        if (grows)
            adviseLargePages(m_index.data(), std::size_t(m_index.capacity()) * sizeof(T *));
        return slot;
    }

    sequential_storage<T *> m_index;
    GeometryEvents m_events;
    block_storage<T> m_items;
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
class SegmentFlags : public BaseGeometryLines<SegmentFlagsItem>
{
public:
    // Creates segmentCount fresh entries (after sizing the growth steps from
    // the program length); called once on a fresh store after a parse.
    void resize(int lineCount, int segmentCount)
    {
        setGrowSizes(lineCount);
        if (segmentCount <= 0)
            return;
        m_index.resize(segmentCount);
        adviseLargePages(m_index.data(), std::size_t(segmentCount) * sizeof(SegmentFlagsItem *));
        m_items.reserve(segmentCount - m_items.count());
        for (int i = 0; i < segmentCount; ++i) {
            SegmentFlagsItem *item = m_items.take();
            const auto *block = m_items.currentBlock();
            if (block->used() == 1)
                adviseLargePages(item, std::size_t(block->capacity()) * sizeof(SegmentFlagsItem));
            item->reset();
            m_index[i] = item;
        }
    }

    void setDrawn(int i, bool on) { m_index[i]->setDrawn(on); }
    void setHighlighted(int i, bool on) { m_index[i]->setHighlighted(on); }
    void setFirstVertex(int i, int vertex) { m_index[i]->setFirstVertex(vertex); }
    SegmentFlagsItem *item(int i) const { return m_index[i]; }
};
