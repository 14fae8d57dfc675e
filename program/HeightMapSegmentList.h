#pragma once

#include "program/BlockStorage.h"
#include "program/LineSegment.h"

#include <functional>

class GeometryLines;
struct SegmentRange;

// The working list of the height-map line transformer: copies of a program
// line's segments, each straight move cut into pieces that advance at most
// one grid cell in X and in Y, so that the Z correction can follow the
// surface between grid points. Every piece is a full copy of its segment
// (feed, spindle, flags, A B C) with its own start and end X Y Z; Z changes
// linearly along the pieces. Z-only moves are copied whole.
class HeightMapSegmentList
{
public:
    // 1 MiB of segments per block.
    static constexpr int growSize = 17476;

    HeightMapSegmentList() = default;
    HeightMapSegmentList(const HeightMapSegmentList &) = delete;
    HeightMapSegmentList &operator=(const HeightMapSegmentList &) = delete;

    // An empty list; stepX and stepY are the grid spacing in X and Y.
    void initSegmentList(float stepX, float stepY);
    // Frees all blocks.
    void releaseSegmentList();

    // Empties the list (keeping its blocks) and adds the segments of the
    // range, which must be a valid range of these lines. With firstWhole the
    // first segment is not cut: where it starts is not known, so points
    // between its ends would be guesses.
    void loadRange(const GeometryLines &lines, const SegmentRange &range, bool firstWhole = false);
    // Adds one segment without emptying the list.
    void addSegment(const LineSegment &segment);
    // Splits the last segment added, a copy of this one (see the
    // implementation for the piece length).
    void subXY(const LineSegment &segment);
    // Asked now and then while one segment is cut into many pieces: true
    // stops the cutting, leaving the pieces made so far (the caller, which
    // was cancelled, throws them away). One move across a large area can
    // make millions of pieces.
    void setStopCheck(std::function<bool()> check) { m_stopCheck = std::move(check); }

    // The most pieces the list makes from the set-up on, over all the
    // ranges loaded: a few bytes of program under a fine grid can ask for
    // any number (a 141 mm move at steps of a millionth of a millimetre,
    // 141 million pieces). A segment that would pass it is counted before
    // anything is made for it and left whole; exceeded() then tells, and the
    // caller refuses the rewrite.
    static constexpr qint64 defaultPieceLimit = 5000000;
    void setPieceLimit(qint64 limit) { m_pieceLimit = limit; }
    qint64 pieceLimit() const { return m_pieceLimit; }
    bool exceeded() const { return m_exceeded; }
    // Pieces made since the set-up.
    qint64 piecesMade() const { return m_piecesMade; }

    const block_storage<LineSegment> &segments() const { return m_segments; }
    // The segment added last; null when the list was just set up.
    const LineSegment *last() const { return m_last; }
    float stepX() const { return m_stepX; }
    float stepY() const { return m_stepY; }

private:
    block_storage<LineSegment> m_segments{growSize};
    LineSegment *m_last = nullptr;
    float m_stepX = 0.0f;
    float m_stepY = 0.0f;
    std::function<bool()> m_stopCheck;
    qint64 m_pieceLimit = defaultPieceLimit;
    qint64 m_piecesMade = 0;
    bool m_exceeded = false;
};
