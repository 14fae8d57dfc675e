#pragma once

// Toolpath geometries written segment by segment, for the drawers that read
// them: each segment with its move kind, Z-only flag and spindle speed, the
// bounds around the segments' finite points, and a flag record per segment
// (as a geometry built while the view is on has).

#include "program/GCodeGeometry.h"

#include <QList>

#include <cmath>
#include <initializer_list>
#include <memory>

namespace toolpath {

enum Kind { Feed, Rapid, ZOnly };

struct Segment
{
    Vector3D start;
    Vector3D end;
    Kind kind = Feed;
    float spindleSpeed = 0.0f;
};

template<typename Geometry = GCodeGeometry, typename Segments>
std::unique_ptr<Geometry> geometryOf(const Segments &segments, bool withFlags = true)
{
    auto g = std::make_unique<Geometry>();
    BoundingBox box = BoundingBox::empty();
    for (const Segment &s : segments) {
        LineSegment *segment = g->lines().append(s.start, s.end);
        segment->attrs().setMotion(s.kind == Rapid ? SegmentAttributes::Rapid : SegmentAttributes::Feed);
        segment->attrs().setZMovement(s.kind == ZOnly);
        segment->attrs().setSpindleSpeed(s.spindleSpeed);
        for (const Vector3D &p : {s.start, s.end}) {
            if (!std::isnan(p[0]) && !std::isnan(p[1]) && !std::isnan(p[2]))
                box.include(p);
        }
    }
    g->info().setBounds(box);
    if (withFlags)
        g->segmentFlags().resize(int(segments.size()) * 6, int(segments.size()));
    return g;
}

template<typename Geometry = GCodeGeometry>
std::unique_ptr<Geometry> geometry(std::initializer_list<Segment> segments, bool withFlags = true)
{
    return geometryOf<Geometry>(segments, withFlags);
}

// A segment whose end is unknown in every axis: the move from the machine's
// position before the program to its first point.
inline Segment unknownStart(const Vector3D &end)
{
    const float nan = std::nanf("");
    return Segment{Vector3D(nan, nan, nan), end, Rapid, 0.0f};
}

} // namespace toolpath
