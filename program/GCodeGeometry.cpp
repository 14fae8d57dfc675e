/*
 * Holds a toolpath's bounds, used axes and segments, and answers size questions about them.
 * rasterSize() builds on minSegmentLength(), and both keep their first result in mutable members,
 * so lines and bounds must be complete before the first call. The lathe variant adds an end angle
 * and a factor per segment, and rotatedSegment() turns the angles into drawn positions. The
 * helpers at the top choose a storage budget and log sizes.
 */
#include "program/GCodeGeometry.h"

#include "core/Format.h"
#include "program/Matrix3x3.h"

#include <QDebug>
#include <QStringList>
#include <QThread>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace geometry_lines_detail {

// Picks whichever of 16, 32 and 64 MiB lies closest to the need. 40 MiB is 24, 8 and 24 away, so
// 32 is chosen; 24 MiB is 8 away from both 16 and 32 and stays at 16, because only a strictly
// smaller distance replaces the best so far.
qint64 nearestBudget(qint64 needBytes)
{
    static const qint64 budgets[] = {qint64(16) << 20, qint64(32) << 20, qint64(64) << 20};
    qint64 best = budgets[0];
    qint64 bestDistance = std::llabs(needBytes - best);
    for (qint64 budget : budgets) {
        const qint64 distance = std::llabs(needBytes - budget);
        if (distance < bestDistance) {
            best = budget;
            bestDistance = distance;
        }
    }
    return best;
}

void logGrowSizes(qint64 itemsBudget)
{
    qDebug() << "[bm_lines]"
             << "Lines storage grow size" << formatByteSize(int(itemsBudget));
}

void logDump(const void *store, int count, qint64 memUsage)
{
    qDebug() << "[bm_lines]"
             << "BaseGeometryLines" << store << ":";
    qDebug() << "[bm_lines]"
             << "lines count" << count;
    qDebug() << "[bm_lines]"
             << "memUsage" << formatByteSize(int(qMin<qint64>(memUsage, std::numeric_limits<int>::max())));
}

} // namespace geometry_lines_detail

namespace {
// Caps the size before narrowing to int, so 3 GiB is shown as the int maximum and not as a wrapped
// number.
QString byteSize(qint64 bytes)
{
    return formatByteSize(int(qMin<qint64>(bytes, std::numeric_limits<int>::max())));
}
} // namespace

void GeometryInfo::clear()
{
    m_bounds.clear();
    for (bool &used : m_axisUsed)
        used = false;
}

void GeometryInfo::reset()
{
    GeometryInfo cleared;
    swap(cleared);
}

void GeometryInfo::swap(GeometryInfo &other)
{
    std::swap(m_bounds, other.m_bounds);
    for (int i = 0; i < 6; ++i)
        std::swap(m_axisUsed[i], other.m_axisUsed[i]);
}

// A null pointer marks all six axes unused; otherwise flags must point to at least six values.
void GeometryInfo::setAxisUsed(const bool *flags)
{
    for (int i = 0; i < 6; ++i)
        m_axisUsed[i] = flags ? flags[i] : false;
}

void GeometryInfo::dumpInfo() const
{
    QStringList axes;
    for (bool used : m_axisUsed)
        axes << (used ? QStringLiteral("1") : QStringLiteral("0"));
    qDebug() << "[model_info]"
             << "GeometryInfo" << static_cast<const void *>(this) << ":";
    qDebug() << "[model_info]"
             << "lower bounds" << m_bounds.min();
    qDebug() << "[model_info]"
             << "upper bounds" << m_bounds.max();
    qDebug() << "[model_info]"
             << "axisUsage" << axes.join(QStringLiteral(", "));
    qDebug() << "[model_info]"
             << "memUsage" << byteSize(memUsage());
}

GCodeGeometry::GCodeGeometry()
    : QObject(nullptr)
{
}

GCodeGeometry::~GCodeGeometry() = default;

double GCodeGeometry::minSegmentLength() const
{
    if (m_minSegmentLengthDone)
        return m_minSegmentLength;
    // NaN stands for nothing found yet. Comparisons with NaN are false, so the isnan test on it
    // below is what lets the first length in. Lengths 0, 2.5 and 0.4 give 0.4.
    float shortest = std::numeric_limits<float>::quiet_NaN();
    for (const LineSegment *segment : m_lines.storage()) {
        const float length = (segment->end() - segment->start()).length();
        if (std::isnan(length) || length <= 0.0f)
            continue;
        if (std::isnan(shortest) || length < shortest)
            shortest = length;
    }
    m_minSegmentLength = double(shortest);
    // A separate flag is needed because NaN is itself a valid result to remember.
    m_minSegmentLengthDone = true;
    return m_minSegmentLength;
}

std::pair<int, int> GCodeGeometry::rasterSize() const
{
    if (!m_rasterDone) {
        const double s = minSegmentLength();
        const BoundingBox &box = m_info.bounds();
        auto count = [s](float lo, float hi) -> qint32 {
            // A range of 0 to 10 with a shortest length of 0.5 gives 21. A NaN length makes v NaN,
            // which fails v >= 0 and ends as 0.
            const double v = (double(hi) - double(lo)) / s + 1.0;
            // Without a segment of positive length there is no meaningful size.
            if (!(v >= 0.0) || v >= double(std::numeric_limits<qint32>::max()))
                return 0;
            return qint32(v);
        };
        m_rasterX = count(box.min()[0], box.max()[0]);
        m_rasterY = count(box.min()[1], box.max()[1]);
        m_rasterDone = true;
    }
    return {m_rasterX, m_rasterY};
}

qint64 GCodeGeometry::memUsage() const
{
    return m_segmentFlags.memUsage() + m_lines.memUsage() + 32;
}

void GCodeGeometry::dumpInfo() const
{
    qDebug() << "[model_data]"
             << "GCodeGeometry" << this << ":";
    m_info.dumpInfo();
    m_lines.dumpInfo();
    m_segmentFlags.dumpInfo();
    qDebug() << "[model_data]"
             << "memUsage" << byteSize(memUsage());
}

void GCodeGeometry::moveAllToThread(QThread *thread)
{
    // Qt lets an object be pushed only from the thread it lives in, so that thread has to make
    // this call.
    moveToThread(thread);
    m_lines.events()->moveToThread(thread);
    m_segmentFlags.events()->moveToThread(thread);
}

LatheGeometry::LatheGeometry() = default;
LatheGeometry::~LatheGeometry() = default;

// Only end angles are stored, so a start is the previous segment's end: with angles 90 and 200,
// segment 0 spans 0 to 90 and segment 1 spans 90 to 200.
std::pair<float, float> LatheGeometry::angleRange(int i) const
{
    return {i <= 0 ? 0.0f : m_angles[i - 1], m_angles[i]};
}

LineSegment LatheGeometry::rotatedSegment(int i) const
{
    const LineSegment *source = lines().at(i);
    const auto range = angleRange(i);
    // The two ends lie at different spindle angles, so each gets its own frame; one shared frame
    // would lose the twist along the segment.
    Matrix3x3 startFrame;
    rotateFrame(startFrame, range.first, m_rotationAxis);
    Matrix3x3 endFrame;
    rotateFrame(endFrame, range.second, m_rotationAxis);
    LineSegment rotated(mapThroughFrame(startFrame, source->start()), mapThroughFrame(endFrame, source->end()));
    rotated.attrs() = SegmentAttributes();
    return rotated;
}

void LatheGeometry::setCurrentAngle(int i, float angle)
{
    m_currentAngle = angle * m_factors[i];
}

qint64 LatheGeometry::memUsage() const
{
    return GCodeGeometry::memUsage() + 4 * (qint64(m_angles.capacity()) + qint64(m_factors.capacity())) + 40;
}
