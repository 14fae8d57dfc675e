#include "program/PlannerParser.h"

#include "program/LoadMemoryError.h"

#include "core/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

PlannerParser::PlannerParser() = default;

void PlannerParser::setLimits(const ParseLimits &limits)
{
    m_parser.setLimits(limits);
    m_arcs.setPieceLimit(limits.movePieces);
}

bool PlannerParser::admit(qint64 blocks)
{
    if (!m_parser.admitPieces(blocks, m_blockCount + blocks))
        return false;
    m_blockCount += blocks;
    return true;
}

const PlannerLine *PlannerParser::nextLineBlocks()
{
    m_line.blocks.rewind();
    m_line.dwell = 0.0;
    if (!m_parser.nextLine())
        return nullptr;
    const TargetPoint *previous = nullptr;
    const TargetPoint *current = nullptr;
    while (m_parser.nextPoint(previous, current)) {
        if (current->arc()) {
            if (!m_arcs.generate(*previous, *current)) {
                admit(qint64(m_arcs.pieceLimit()) + 1);
                break;
            }
            if (!admit(m_arcs.segmentCount()))
                break;
            Vector3D from;
            Vector3D to;
            while (m_arcs.nextPair(from, to))
                addBlock(from, to, *previous, *current);
        } else {
            if (!admit(1))
                break;
            addBlock(previous->xyz(), current->xyz(), *previous, *current);
        }
    }
    m_line.dwell = m_parser.dwell();
    return &m_line;
}

void PlannerParser::addBlock(const Vector3D &from, const Vector3D &to, const TargetPoint &previous,
                             const TargetPoint &current)
{
    PlannerBlock *block = new (m_line.blocks.take()) PlannerBlock;
    for (int i = 0; i < 3; ++i) {
        block->start[i] = from[i];
        block->end[i] = to[i];
    }
    // Every piece of an arc carries the whole A, B, C change of its move.
    for (int i = 3; i < 6; ++i) {
        block->start[i] = previous.axis(i);
        block->end[i] = current.axis(i);
    }
    block->feed = current.attrs().feed();
    block->spindleSpeed = current.attrs().spindleSpeed();
    block->flags = current.attrs().isRapid() ? PlannerBlock::Rapid : 0;
}

namespace {

// Below this many lines the estimate takes a moment anyway: it runs on one
// thread.
constexpr int kPipelineLines = 20000;
constexpr int kChunkMoves = 16384;
constexpr int kChunks = 4;

// Prepared blocks on their way from the parsing thread to the planning one,
// with the dwells that come after some of them.
struct MoveChunk
{
    std::vector<TimePlanner::Move> moves;
    // (moves before it, seconds)
    std::vector<std::pair<int, double>> dwells;
};

// The parse runs on a thread of its own and hands its blocks, prepared for
// the look-ahead, over in chunks; the calling thread plans them in order. A
// chunk planned goes back to the parse for reuse.
class EstimatePipeline
{
public:
    EstimatePipeline(PlannerParser &parser, const TimePlanner &planner) : m_parser(parser), m_planner(planner)
    {
        m_chunks.resize(kChunks);
        for (MoveChunk &chunk : m_chunks) {
            chunk.moves.reserve(kChunkMoves);
            m_free.push_back(&chunk);
        }
    }

    ~EstimatePipeline()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread) {
            m_thread->wait();
            m_thread.reset();
        }
    }

    void start()
    {
        m_thread = std::make_unique<Thread>([this]() { produce(); });
        m_thread->start();
    }

    // The next chunk to plan; null once the parse has ended and every chunk
    // was taken. Rethrows what ended the parse.
    MoveChunk *take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this]() { return !m_filled.empty() || m_ended; });
        if (!m_filled.empty()) {
            MoveChunk *chunk = m_filled.front();
            m_filled.pop_front();
            return chunk;
        }
        if (m_failure)
            std::rethrow_exception(m_failure);
        return nullptr;
    }

    void giveBack(MoveChunk *chunk)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(chunk);
        }
        m_changed.notify_all();
    }

private:
    void produce()
    {
        MoveChunk *chunk = nullptr;
        try {
            while (const PlannerLine *line = m_parser.nextLineBlocks()) {
                for (const PlannerBlock &block : line->blocks) {
                    if (!chunk || int(chunk->moves.size()) == kChunkMoves) {
                        if (chunk)
                            hand(chunk);
                        chunk = freeChunk();
                        if (!chunk)
                            return;
                    }
                    chunk->moves.push_back(m_planner.prepare(block));
                }
                if (line->dwell != 0.0) {
                    if (!chunk) {
                        chunk = freeChunk();
                        if (!chunk)
                            return;
                    }
                    chunk->dwells.emplace_back(int(chunk->moves.size()), line->dwell);
                }
            }
        } catch (const LoadMemoryError &) {
            end(chunk, std::current_exception());
            return;
        } catch (const std::bad_alloc &) {
            // Freed first: what the line's blocks took is what ran out.
            m_parser.releaseLine();
            end(chunk, std::make_exception_ptr(
                           LoadMemoryError(LoadMemoryError::estimateText(std::max(1, m_parser.lastLine() + 1)))));
            return;
        } catch (...) {
            end(chunk, std::current_exception());
            return;
        }
        end(chunk, nullptr);
    }

    // An empty chunk to fill; null when the planning side stopped.
    MoveChunk *freeChunk()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this]() { return !m_free.empty() || m_stop; });
        if (m_stop)
            return nullptr;
        MoveChunk *chunk = m_free.front();
        m_free.pop_front();
        chunk->moves.clear();
        chunk->dwells.clear();
        return chunk;
    }

    void hand(MoveChunk *chunk)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_filled.push_back(chunk);
        }
        m_changed.notify_all();
    }

    void end(MoveChunk *last, std::exception_ptr failure)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // What came before a failure is not planned: the estimate fails.
            if (last && !failure)
                m_filled.push_back(last);
            m_failure = failure;
            if (failure)
                m_filled.clear();
            m_ended = true;
        }
        m_changed.notify_all();
    }

    PlannerParser &m_parser;
    const TimePlanner &m_planner;
    std::vector<MoveChunk> m_chunks;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<MoveChunk *> m_free;
    std::deque<MoveChunk *> m_filled;
    std::exception_ptr m_failure;
    bool m_ended = false;
    bool m_stop = false;
    std::unique_ptr<Thread> m_thread;
};

double estimateInOneThread(PlannerParser &parser, TimePlanner &planner)
{
    try {
        while (const PlannerLine *line = parser.nextLineBlocks())
            planner.addLine(*line);
        return planner.finish();
    } catch (const LoadMemoryError &) {
        throw;
    } catch (const std::bad_alloc &) {
        // Freed first: what the line's blocks took is what ran out.
        parser.releaseLine();
        throw LoadMemoryError(LoadMemoryError::estimateText(std::max(1, parser.lastLine() + 1)));
    }
}

} // namespace

double estimateJobMinutes(PlannerParser &parser, TimePlanner &planner)
{
    if (parser.parser().cursor().lineCount < kPipelineLines)
        return estimateInOneThread(parser, planner);
    // Parsing and planning each take about half the work of a big program:
    // side by side they take half the time.
    EstimatePipeline pipeline(parser, planner);
    pipeline.start();
    while (MoveChunk *chunk = pipeline.take()) {
        const int count = int(chunk->moves.size());
        int done = 0;
        for (const auto &dwell : chunk->dwells) {
            for (; done < dwell.first; ++done)
                planner.addMove(chunk->moves[std::size_t(done)]);
            planner.addDwell(dwell.second);
        }
        for (; done < count; ++done)
            planner.addMove(chunk->moves[std::size_t(done)]);
        pipeline.giveBack(chunk);
    }
    return planner.finish();
}
