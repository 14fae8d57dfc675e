#include "visualizer/LinePointChecker.h"

#include "visualizer/GcodeDrawer.h"

#include <cmath>

RotaryLinePointChecker::RotaryLinePointChecker(const GCodeGeometry *geometry, GcodeDrawer *drawer)
    : LinePointChecker<GeometrySegments>(GeometrySegments{geometry})
    , m_drawer(drawer)
{
}

int RotaryLinePointChecker::find(int first, int last, const Vector3D &point)
{
    const Vector3D turnedBack = m_drawer ? m_drawer->rotationMatrix().mapTransposed(point) : point;
    return search(first, last, turnedBack);
}

LatheLinePointChecker::LatheLinePointChecker(LatheGeometry *geometry)
    : LinePointChecker<LatheSegments>(LatheSegments{geometry, LineSegment()})
    , m_geometry(geometry)
{
}

int LatheLinePointChecker::find(int first, int last, const Vector3D &point)
{
    const int found = search(first, last, point);
    if (found < 0)
        return found;
    // The buffer holds the turned segment the search stopped at.
    const LineSegment &segment = m_source.buffer;
    const Vector3D start = segment.start();
    const float dx = point[0] - start[0];
    const float dz = point[2] - start[2];
    const double along = std::sqrt(double(dx) * dx + double(dz) * dz);
    const double length = double((segment.end() - start).length());
    const auto range = m_geometry->angleRange(found);
    const double turn = std::fabs(double(range.second) - double(range.first));
    const double shortest = std::min(turn, 360.0 - turn);
    // A segment without length is a turn of the spindle on the spot: the
    // position tells nothing of how far it has turned, so it counts from
    // the segment's start.
    const double fraction = length > 0.0 && std::isfinite(along) ? along / length : 0.0;
    m_geometry->setCurrentAngle(found, float(double(range.first) + shortest * fraction));
    return found;
}

ILinePointChecker *createLinePointChecker(GcodeDrawer *drawer, GCodeGeometry *geometry)
{
    if (!geometry)
        return nullptr;
    if (qobject_cast<RotaryGeometry *>(geometry) && geometry->info().isAxisUsed(3))
        return new RotaryLinePointChecker(geometry, drawer);
    if (auto *lathe = qobject_cast<LatheGeometry *>(geometry))
        return new LatheLinePointChecker(lathe);
    return new PlainLinePointChecker(GeometrySegments{geometry});
}
