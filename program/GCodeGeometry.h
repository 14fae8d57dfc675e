#pragma once

#include "program/BoundingBox.h"
#include "program/GeometryLines.h"
#include "program/SequentialStorage.h"

#include <QObject>

#include <utility>

// Bounds and used axes of a parsed program.
class GeometryInfo
{
public:
    GeometryInfo() { clear(); }

    // The zero box (not the empty NaN box) and no axis used.
    void clear();
    void reset();
    void swap(GeometryInfo &other);

    void setBounds(const BoundingBox &box) { m_bounds = box; }
    const BoundingBox &bounds() const { return m_bounds; }
    // X 0 .. C 5: the program's text names the axis in at least one word.
    void setAxisUsed(const bool *flags);
    bool isAxisUsed(int axis) const { return axis >= 0 && axis < 6 && m_axisUsed[axis]; }

    qint64 memUsage() const { return 32; }
    void dumpInfo() const;

private:
    BoundingBox m_bounds;
    bool m_axisUsed[6];
};

// The toolpath of a parsed program: bounds, used axes, the segments in
// program order and their display flags. Built by a line parser in a worker
// thread, then read; only the flags, the caches and the lathe's current angle
// are written afterwards, on the GUI thread.
class GCodeGeometry : public QObject
{
    Q_OBJECT
public:
    GCodeGeometry();
    ~GCodeGeometry() override;

    GeometryInfo &info() { return m_info; }
    const GeometryInfo &info() const { return m_info; }
    GeometryLines &lines() { return m_lines; }
    const GeometryLines &lines() const { return m_lines; }
    SegmentFlags &segmentFlags() { return m_segmentFlags; }
    const SegmentFlags &segmentFlags() const { return m_segmentFlags; }

    // The shortest segment of positive length (X Y Z); NaN when there is none.
    double minSegmentLength() const;
    // Image size for the raster drawer: one pixel per shortest segment length.
    std::pair<int, int> rasterSize() const;

    virtual qint64 memUsage() const;
    void dumpInfo() const;

    // Moves this object and the event objects of its stores to the thread.
    void moveAllToThread(QThread *thread);

private:
    GeometryInfo m_info;
    GeometryLines m_lines;
    SegmentFlags m_segmentFlags;
    mutable double m_minSegmentLength = 0.0;
    mutable bool m_minSegmentLengthDone = false;
    mutable qint32 m_rasterX = 0;
    mutable qint32 m_rasterY = 0;
    mutable bool m_rasterDone = false;
};

// The toolpath of a lathe program drawn as a spiral on the turning workpiece:
// per segment the spindle angle reached at its end and the factor by which
// the drawn rotation was compressed.
class LatheGeometry : public GCodeGeometry
{
    Q_OBJECT
public:
    LatheGeometry();
    ~LatheGeometry() override;

    void setAngles(sequential_storage<float> &&angles) { m_angles = std::move(angles); }
    void setFactors(sequential_storage<float> &&factors) { m_factors = std::move(factors); }
    const sequential_storage<float> &angles() const { return m_angles; }
    const sequential_storage<float> &factors() const { return m_factors; }
    const Vector3D &rotationAxis() const { return m_rotationAxis; }

    // (start angle, end angle) of segment i in degrees.
    std::pair<float, float> angleRange(int i) const;
    // Segment i with its ends turned about the spindle axis by their angles.
    LineSegment rotatedSegment(int i) const;
    // The angle interpolated on segment i at the machine position, scaled by
    // the segment's factor.
    void setCurrentAngle(int i, float angle);
    float currentAngle() const { return m_currentAngle; }

    qint64 memUsage() const override;

private:
    Vector3D m_rotationAxis{0.0f, 0.0f, 1.0f};
    sequential_storage<float> m_angles{4194304};
    sequential_storage<float> m_factors{4194304};
    float m_currentAngle = 0.0f;
};

// The toolpath of a program that turns about axis A, wrapped on the
// workpiece.
class RotaryGeometry : public GCodeGeometry
{
    Q_OBJECT
public:
    using GCodeGeometry::GCodeGeometry;
};
