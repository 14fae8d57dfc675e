#pragma once

#include "core/Vector.h"
#include "program/SegmentAttributes.h"

// One straight piece of the toolpath with the modal state of its move.
class LineSegment
{
public:
    LineSegment() = default;
    // A B C start at 0; the attributes are left alone (creators set them next).
    LineSegment(const Vector3D &start, const Vector3D &end)
    {
        setStart(start);
        setEnd(end);
        setStartABC(Vector3D());
        setEndABC(Vector3D());
    }

    Vector3D start() const { return Vector3D(m_startX, m_startY, m_startZ); }
    Vector3D end() const { return Vector3D(m_endX, m_endY, m_endZ); }
    Vector3D startABC() const { return Vector3D(m_startA, m_startB, m_startC); }
    Vector3D endABC() const { return Vector3D(m_endA, m_endB, m_endC); }
    void setStart(const Vector3D &p) { set3(&m_startX, p); }
    void setEnd(const Vector3D &p) { set3(&m_endX, p); }
    void setStartABC(const Vector3D &p) { set3(&m_startA, p); }
    void setEndABC(const Vector3D &p) { set3(&m_endA, p); }

    SegmentAttributes &attrs() { return m_attrs; }
    const SegmentAttributes &attrs() const { return m_attrs; }

    // The point lies on the segment when going through it makes a detour of
    // less than a hundredth of a millimetre.
    bool contains(const Vector3D &point) const;

private:
    static void set3(float *target, const Vector3D &p)
    {
        target[0] = p[0];
        target[1] = p[1];
        target[2] = p[2];
    }

    float m_startX = 0.0f, m_startY = 0.0f, m_startZ = 0.0f;
    float m_endX = 0.0f, m_endY = 0.0f, m_endZ = 0.0f;
    float m_startA = 0.0f, m_startB = 0.0f, m_startC = 0.0f;
    float m_endA = 0.0f, m_endB = 0.0f, m_endC = 0.0f;
    SegmentAttributes m_attrs;
};

static_assert(sizeof(LineSegment) == 60, "segment records have a fixed size");

inline bool LineSegment::contains(const Vector3D &point) const
{
    const Vector3D s = start();
    const Vector3D e = end();
    return (point - s).length() + (e - point).length() - (e - s).length() < 0.01f;
}
