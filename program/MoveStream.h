#pragma once

#include "program/TargetPoint.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class GcodeParser;

// The moves of a program as its parse gives them, handed from the parse's
// thread to one other thread in chunks: a long program is parsed on one
// thread while another one cuts its arcs into pieces and builds what it is
// for (toolpath records, planner blocks). The cutting keeps the order and
// counts the pieces against the limits as the parse would; it names the
// line of each move from the chunk, since the parse has gone on by then.
//
// A fixed number of chunks goes round: the parse waits for a free one when
// the reader is behind, so a program of any length takes the same memory.
class MoveStream
{
public:
    struct Move
    {
        TargetPoint previous;
        // Without its arc pointer: the arc's words are in `arc`.
        TargetPoint current;
        ArcParams arc;
        bool isArc = false;

        // The target point with its arc, for the interpolator.
        TargetPoint target() const
        {
            TargetPoint point = current;
            if (isArc)
                point.setArc(const_cast<ArcParams *>(&arc));
            return point;
        }
    };
    // A program line ends after the first `moves` moves of the chunk.
    struct LineEnd
    {
        std::size_t moves = 0;
        // GcodeParser::lastLine and progress after the line.
        int line = 0;
        int progress = 0;
        double dwell = 0.0;
        // The axes used so far (bit i for axis i) and the changes made to
        // the subprogram table: what the parse had reached at the end of
        // this line, for a cutting that stops there.
        quint8 axesUsed = 0;
        int labelChanges = 0;
    };
    struct Chunk
    {
        std::vector<Move> moves;
        std::vector<LineEnd> lineEnds;
    };

    static constexpr std::size_t kChunkMoves = 2048;
    static constexpr std::size_t kChunkLines = 4096;

    explicit MoveStream(int chunks = 6);
    ~MoveStream();

    // The parse's side. Reads every line of the parser into chunks and hands
    // them over, until the parse ends or the reader stopped; the caller then
    // ends the moves (endMoves), also when this throws. With stopAtError a
    // line on which the parser failed (a call nested too deep) gives no move,
    // as the toolpath's parse takes none; the estimate's takes them.
    void readAll(GcodeParser &parser, bool stopAtError);
    // Bit i: the parser's axis i was used.
    static quint8 axesUsed(const GcodeParser &parser);
    // An empty chunk; null once the reader stopped or the stream was stopped.
    Chunk *freeChunk();
    void hand(Chunk *chunk);
    // The parse ended: after the chunks handed, the reader gets null.
    void endMoves();

    // The reader's side. The next chunk in order; null after the last one,
    // or once the stream was stopped.
    Chunk *take();
    void giveBack(Chunk *chunk);
    // The reader needs no more moves (a limit stopped the cutting): the
    // parse gets no more free chunks.
    void stopReading();

    // Ends the waits of both sides.
    void stop();

private:
    // Reads the next line into the chunk (its moves, then its end); false
    // when there is none.
    static bool readLine(GcodeParser &parser, Chunk &chunk, bool stopAtError);
    static bool isFull(const Chunk &chunk)
    {
        return chunk.moves.size() >= kChunkMoves || chunk.lineEnds.size() >= kChunkLines;
    }

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::condition_variable m_filled;
    std::deque<Chunk *> m_free;
    std::deque<Chunk *> m_full;
    bool m_ended = false;
    bool m_readerStopped = false;
    bool m_stopped = false;
};
