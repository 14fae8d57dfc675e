#pragma once

#include "core/Vector.h"
#include "program/GCodeGeometry.h"

#include <QPointer>
#include <QVector>

#include <algorithm>
#include <cmath>

class GcodeDrawer;

// Finds, during a run, the toolpath segment on which the machine's work
// position lies, so that the path is drawn up to the tool. A checker lives
// for one run.
class ILinePointChecker
{
public:
    virtual ~ILinePointChecker() = default;

    // The first segment of first .. last (both included) that contains the
    // point, once the hit is confirmed; -1 otherwise.
    virtual int find(int first, int last, const Vector3D &point) = 0;
    // Ignored axes match any height (a laser over its path at any Z).
    virtual void setAxisMask(bool ignoreX, bool ignoreY, bool ignoreZ) = 0;
};

// The segments of a geometry as they are stored.
struct GeometrySegments
{
    const GCodeGeometry *geometry;
    int count() const { return geometry->lines().count(); }
    const LineSegment &at(int i) { return *geometry->lines().at(i); }
};

// The segments of a lathe geometry turned by their spindle angles, as the
// drawing shows them; each is computed into one buffer when tested.
struct LatheSegments
{
    const LatheGeometry *geometry;
    LineSegment buffer;
    int count() const { return geometry->lines().count(); }
    const LineSegment &at(int i)
    {
        buffer = geometry->rotatedSegment(i);
        return buffer;
    }
};

// The plain search over a segment source, with the confirmation of hits:
// a machine position that happens to lie on a later stretch of the path
// (a crossing, a repeated pass) must not mark everything before it drawn,
// so the first located segment of a run counts only after five consecutive
// hits that move forward along the path. From then on every hit counts at
// once.
template<typename Source>
class LinePointChecker : public ILinePointChecker
{
public:
    static constexpr int confirmationHits = 5;

    explicit LinePointChecker(Source source) : m_source(source) { m_history.reserve(confirmationHits); }

    int find(int first, int last, const Vector3D &point) override { return search(first, last, point); }

    void setAxisMask(bool ignoreX, bool ignoreY, bool ignoreZ) override
    {
        const float nan = std::nanf("");
        m_mask = Vector3D(ignoreX ? nan : 1.0f, ignoreY ? nan : 1.0f, ignoreZ ? nan : 1.0f);
    }

    bool isConfirming() const { return m_confirming; }
    const Vector3D &mask() const { return m_mask; }

protected:
    int search(int first, int last, const Vector3D &point)
    {
        Vector3D p;
        for (int k = 0; k < 3; ++k)
            p[k] = point[k] * m_mask[k];
        first = std::max(first, 0);
        last = std::min(last, m_source.count() - 1);
        for (int i = first; i <= last; ++i) {
            const LineSegment &segment = m_source.at(i);
            Vector3D q = p;
            const Vector3D end = segment.end();
            for (int k = 0; k < 3; ++k) {
                if (std::isnan(q[k]))
                    q[k] = end[k];
            }
            if (segment.contains(q))
                return accept(i, q, segment);
        }
        return -1;
    }

    Source m_source;

private:
    struct Hit
    {
        int index;
        Vector3D point;
    };

    int accept(int i, const Vector3D &q, const LineSegment &segment)
    {
        if (!m_confirming)
            return i;
        if (m_history.isEmpty()) {
            m_history.append({i, q});
            return -1;
        }
        const Hit previous = m_history.last();
        const Vector3D start = segment.start();
        const bool forward = i > previous.index
                             || (i == previous.index && (previous.point - start).length() < (q - start).length());
        if (!forward)
            m_history.clear();
        m_history.append({i, q});
        if (m_history.size() >= confirmationHits) {
            m_confirming = false;
            return i;
        }
        return -1;
    }

    Vector3D m_mask{1.0f, 1.0f, 1.0f};
    bool m_confirming = true;
    QVector<Hit> m_history;
};

using PlainLinePointChecker = LinePointChecker<GeometrySegments>;

// A program wrapped about axis A is drawn turned by the machine's A: the
// position is turned back by the drawing's rotation before the search. The
// axis mask does not apply.
class RotaryLinePointChecker : public LinePointChecker<GeometrySegments>
{
public:
    RotaryLinePointChecker(const GCodeGeometry *geometry, GcodeDrawer *drawer);

    int find(int first, int last, const Vector3D &point) override;
    void setAxisMask(bool, bool, bool) override {}

private:
    QPointer<GcodeDrawer> m_drawer;
};

// A lathe program is drawn as a spiral on the turning workpiece: the search
// runs over the turned segments, and a located segment sets the geometry's
// current spindle angle by how far along it the position lies.
class LatheLinePointChecker : public LinePointChecker<LatheSegments>
{
public:
    explicit LatheLinePointChecker(LatheGeometry *geometry);

    int find(int first, int last, const Vector3D &point) override;

private:
    LatheGeometry *m_geometry;
};

// The checker for the kind of the geometry: rotary (axis A in use), lathe or
// plain. Owned by the caller; null without a geometry.
ILinePointChecker *createLinePointChecker(GcodeDrawer *drawer, GCodeGeometry *geometry);
