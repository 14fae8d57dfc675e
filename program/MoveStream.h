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
// a reader is behind, so a program of any length takes the same memory.
//
// Several readers may take the same moves (the toolpath model and the job
// time estimate of one load share one parse): each reader gets every chunk
// in order, and a chunk goes back to the parse once every reader that still
// reads has given it back. A reader that stops reading holds nothing up.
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

    static constexpr int kMaxReaders = 4;

    // `readers` readers, numbered from 0 (at most kMaxReaders).
    explicit MoveStream(int chunks = 6, int readers = 1);
    ~MoveStream();

    // The parse's side. Reads every line of the parser into chunks and hands
    // them over, until the parse ends or the reader stopped; the caller then
    // ends the moves (endMoves), also when this throws. With stopAtError a
    // line on which the parser failed (a call nested too deep) gives no move,
    // as the toolpath's parse takes none; the estimate's takes them.
    // True when the parser ran out of lines (the end, its own error or a
    // cancel), false when no reader took more.
    bool readAll(GcodeParser &parser, bool stopAtError);
    // Bit i: the parser's axis i was used.
    static quint8 axesUsed(const GcodeParser &parser);
    // An empty chunk; null once every reader stopped or the stream was stopped.
    Chunk *freeChunk();
    void hand(Chunk *chunk);
    // The parse ended: after the chunks handed, the reader gets null.
    void endMoves();

    // The readers' side. The reader's next chunk in order; null after the
    // last one, once the reader stopped, or once the stream was stopped. A
    // chunk taken is read only: other readers read it at the same time.
    Chunk *take(int reader = 0);
    void giveBack(Chunk *chunk, int reader = 0);
    // The reader needs no more moves (a limit stopped its cutting): what it
    // has not taken is given back for it. Once every reader has stopped
    // the parse gets no more free chunks.
    void stopReading(int reader = 0);
    // Readers that have not stopped.
    int readingCount() const;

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

    // The reader no longer holds the chunk; true when nobody does.
    bool release(Chunk *chunk);

    struct Reader
    {
        std::deque<Chunk *> full;
        bool stopped = false;
    };

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    // Readers still to give each chunk back.
    std::vector<int> m_holders;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::condition_variable m_filled;
    std::deque<Chunk *> m_free;
    std::vector<Reader> m_readers;
    int m_reading = 0;
    bool m_ended = false;
    bool m_stopped = false;
};
