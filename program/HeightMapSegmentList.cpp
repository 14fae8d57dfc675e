#include "program/HeightMapSegmentList.h"

#include "core/FuzzyCompare.h"
#include "program/GCodeModel.h"
#include "program/GeometryLines.h"

#include <QDebug>

#include <cmath>

void HeightMapSegmentList::initSegmentList(float stepX, float stepY)
{
    m_segments = block_storage<LineSegment>(growSize);
    m_last = nullptr;
    m_stepX = stepX;
    m_stepY = stepY;
    m_piecesMade = 0;
    m_exceeded = false;
}

void HeightMapSegmentList::releaseSegmentList()
{
    m_segments.clear();
    m_last = nullptr;
}

void HeightMapSegmentList::loadRange(const GeometryLines &lines, const SegmentRange &range, bool firstWhole)
{
    m_segments.rewind();
    m_last = nullptr;
    for (int i = range.first; i <= range.last; ++i) {
        if (m_exceeded)
            return;
        if (firstWhole && i == range.first) {
            m_last = m_segments.emplace(*lines.at(i));
            ++m_piecesMade;
        } else {
            addSegment(*lines.at(i));
        }
    }
}

void HeightMapSegmentList::addSegment(const LineSegment &segment)
{
    m_last = m_segments.emplace(segment);
    ++m_piecesMade;
    if (!segment.attrs().isZMovement())
        subXY(segment);
}

namespace {

// The length of a piece of the segment (see subXY), and its direction;
// no piece (0) for a segment of no or undefined length or a step of 0.
struct PieceStep
{
    double piece = 0.0;
    float length = 0.0f;
};

PieceStep pieceStep(const LineSegment &segment, float stepX, float stepY)
{
    const Vector3D d = segment.end() - segment.start();
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (std::isnan(length))
        return {};
    // The longest piece along the segment whose X advance stays within stepX
    // and whose Y advance within stepY: the axis that runs out first decides.
    // A move along X alone has an infinite ratio and takes the X rule, a move
    // without X Y travel gets an infinite piece and stays whole.
    const float ratio = std::fabs(d[0]) / std::fabs(d[1]);
    const float piece = stepX / stepY > ratio ? stepY / (d[1] / length) : stepX / (d[0] / length);
    return {std::fabs(double(piece)), length};
}

} // namespace

void HeightMapSegmentList::subXY(const LineSegment &segment)
{
    const Vector3D start = segment.start();
    const Vector3D end = segment.end();
    const PieceStep s = pieceStep(segment, m_stepX, m_stepY);
    const float length = s.length;
    if (std::isnan(length))
        return;
    const double p = s.piece;
    if (std::isnan(p)) {
        // A segment of zero length.
        qDebug() << "[subXY]" << "ERROR length:" << start << end << p;
        return;
    }
    if (!(p > 0.0)) {
        // A step of 0 (a map over an area without width or height) would cut
        // pieces without end.
        qDebug() << "[subXY]" << "ERROR step:" << m_stepX << m_stepY;
        return;
    }
    Vector3D d = end - start;
    if (length * length > 0.0f)
        d /= length;

    const double count = std::trunc(double(length) / p);
    if (count < 1.0)
        return;
    // Counted before anything is made: past the limit the segment stays
    // whole and the rewrite is refused.
    if (double(m_piecesMade) + count > double(m_pieceLimit)) {
        m_exceeded = true;
        return;
    }

    const Vector3D step = d * float(p);
    LineSegment *current = m_last;
    // How often a long cut asks whether to stop.
    constexpr quint32 stopCheckPieces = 65536;
    quint32 sinceCheck = 0;
    for (double i = 1.0; i <= count; i += 1.0) {
        current->setEnd(current->start() + step);
        if (i == count)
            break;
        if (++sinceCheck == stopCheckPieces) {
            sinceCheck = 0;
            if (m_stopCheck && m_stopCheck()) {
                m_last = current;
                return;
            }
        }
        LineSegment *next = m_segments.emplace(segment);
        ++m_piecesMade;
        next->setStart(current->end());
        current = next;
    }
    m_last = current;

    const Vector3D reached = current->end();
    if (!isEqual(reached[0], end[0]) || !isEqual(reached[1], end[1]) || !isEqual(reached[2], end[2])) {
        LineSegment *remainder = m_segments.emplace(segment);
        ++m_piecesMade;
        remainder->setStart(reached);
        remainder->setEnd(end);
        m_last = remainder;
    }
}
