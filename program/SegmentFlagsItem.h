#pragma once

#include <QtGlobal>

// How the 3D view shows one segment: where its vertices start, whether it is
// highlighted, and the mark its store reads its drawn state from (see
// SegmentFlags: the drawn state of a whole program is reset without touching
// every record).
class SegmentFlagsItem
{
public:
    void reset()
    {
        m_firstVertex = -1;
        m_bits = 0;
        m_drawnMark = 0;
    }

    int firstVertex() const { return m_firstVertex; }
    void setFirstVertex(int index) { m_firstVertex = index; }
    bool isHighlighted() const { return m_bits & 1u; }
    void setHighlighted(bool on) { m_bits = quint8(on ? (m_bits | 1u) : (m_bits & ~1u)); }
    // The store's generation in which the segment was marked drawn; 0 for
    // none. Only the store gives it a meaning.
    quint16 drawnMark() const { return m_drawnMark; }
    void setDrawnMark(quint16 mark) { m_drawnMark = mark; }

private:
    qint32 m_firstVertex = -1;
    quint8 m_bits = 0;
    quint16 m_drawnMark = 0;
};

// What of the view's state decides a segment's colour.
struct SegmentState
{
    bool drawn = false;
    bool highlighted = false;
};

static_assert(sizeof(SegmentFlagsItem) == 8, "segment records have a fixed size");
