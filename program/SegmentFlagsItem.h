#pragma once

#include <QtGlobal>

// How far the 3D view has drawn one segment and whether it is highlighted.
class SegmentFlagsItem
{
public:
    void reset()
    {
        m_firstVertex = -1;
        m_bits = 0;
    }

    int firstVertex() const { return m_firstVertex; }
    void setFirstVertex(int index) { m_firstVertex = index; }
    bool isHighlighted() const { return m_bits & 1u; }
    void setHighlighted(bool on) { m_bits = quint8(on ? (m_bits | 1u) : (m_bits & ~1u)); }
    bool isDrawn() const { return m_bits & 2u; }
    void setDrawn(bool on) { m_bits = quint8(on ? (m_bits | 2u) : (m_bits & ~2u)); }

private:
    qint32 m_firstVertex = -1;
    quint8 m_bits = 0;
};

static_assert(sizeof(SegmentFlagsItem) == 8, "segment records have a fixed size");
