#pragma once

#include "core/Vector.h"
#include "program/SegmentAttributes.h"

// The centre words of one arc (G2/G3) as the parser took them.
class ArcParams
{
public:
    void clear()
    {
        m_bits = 0;
        m_i = m_j = m_k = m_r = 0.0f;
    }

    void setCenter(float i, float j, float k, float r)
    {
        m_i = i;
        m_j = j;
        m_k = k;
        m_r = r;
    }
    // I, J, K, R.
    Vector4D center() const { return Vector4D(m_i, m_j, m_k, m_r); }
    float i() const { return m_i; }
    float j() const { return m_j; }
    float k() const { return m_k; }
    float r() const { return m_r; }

    void setClockwise(bool on) { m_bits = quint8(on ? (m_bits | 1u) : (m_bits & ~1u)); }
    bool isClockwise() const { return m_bits & 1u; }
    void setAbsoluteCenter(bool on) { m_bits = quint8(on ? (m_bits | 2u) : (m_bits & ~2u)); }
    bool isAbsoluteCenter() const { return m_bits & 2u; }
    quint8 bits() const { return m_bits; }

    void toMetric()
    {
        m_i *= 25.4f;
        m_j *= 25.4f;
        m_k *= 25.4f;
        m_r *= 25.4f;
    }

private:
    quint8 m_bits = 0;
    float m_i = 0.0f;
    float m_j = 0.0f;
    float m_k = 0.0f;
    float m_r = 0.0f;
};

static_assert(sizeof(ArcParams) == 20, "segment records have a fixed size");

// The target of one motion word of a program line.
class TargetPoint
{
public:
    TargetPoint() = default;
    // Leaves the attributes alone; creators give them a default value next.
    TargetPoint(float x, float y, float z, float a, float b, float c, ArcParams *arc)
        : m_arc(arc), m_p{x, y, z, a, b, c}
    {
    }

    ArcParams *arc() const { return m_arc; }
    void setArc(ArcParams *arc) { m_arc = arc; }

    Vector3D xyz() const { return Vector3D(m_p[0], m_p[1], m_p[2]); }
    Vector3D abc() const { return Vector3D(m_p[3], m_p[4], m_p[5]); }
    float x() const { return m_p[0]; }
    float y() const { return m_p[1]; }
    float z() const { return m_p[2]; }
    float a() const { return m_p[3]; }
    float b() const { return m_p[4]; }
    float c() const { return m_p[5]; }
    // Coordinate i of X, Y, Z, A, B, C.
    float axis(int i) const { return m_p[i]; }

    SegmentAttributes &attrs() { return m_attrs; }
    const SegmentAttributes &attrs() const { return m_attrs; }

    // An inch point to millimetres: X, Y, Z and the arc words; A, B and C are
    // angles and stay.
    void toMetric()
    {
        if (m_attrs.isMetric())
            return;
        for (int i = 0; i < 3; ++i)
            m_p[i] *= 25.4f;
        if (m_arc)
            m_arc->toMetric();
    }

private:
    ArcParams *m_arc = nullptr;
    float m_p[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    SegmentAttributes m_attrs;
};
