#include "program/PlannerParser.h"

#include "program/LoadMemoryError.h"
#include "program/MoveStream.h"
#include "program/SharedParse.h"

#include "core/AsyncTask.h"
#include "core/Thread.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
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

namespace {

// The block of one piece, from `from` to `to`, of the move from P to Q.
void fillBlock(PlannerBlock &block, const Vector3D &from, const Vector3D &to, const TargetPoint &previous,
               const TargetPoint &current)
{
    for (int i = 0; i < 3; ++i) {
        block.start[i] = from[i];
        block.end[i] = to[i];
    }
    // Every piece of an arc carries the whole A, B, C change of its move.
    for (int i = 3; i < 6; ++i) {
        block.start[i] = previous.axis(i);
        block.end[i] = current.axis(i);
    }
    block.feed = current.attrs().feed();
    block.spindleSpeed = current.attrs().spindleSpeed();
    block.flags = current.attrs().isRapid() ? PlannerBlock::Rapid : 0;
}

} // namespace

void PlannerParser::addBlock(const Vector3D &from, const Vector3D &to, const TargetPoint &previous,
                             const TargetPoint &current)
{
    fillBlock(*new (m_line.blocks.take()) PlannerBlock, from, to, previous, current);
}

namespace {

// Below this many lines the estimate takes a moment anyway: it runs on one
// thread.
constexpr int kPipelineLines = 20000;
// The moves of a part of the program planned on its own.
constexpr int kPartMoves = 4096;
// How many of a part's first moves keep the carry before them (for the
// merge to find where a part planned from a guessed carry meets the real
// one).
constexpr int kPartSnapshots = 1024;

// Where the timing of a part stood before one of its moves.
struct Snapshot
{
    TimePlanner::Carry carry;
    PlannerTimeSum before;
};

// A part of the program: its own moves, the moves after it that the
// look-ahead sees while timing them, and the move before it (the junction
// into its first move). Filled by the parse, planned by a worker from a
// guessed carry, then merged in program order.
struct Part
{
    Part(int lookahead)
    {
        blocks.reserve(std::size_t(kPartMoves + lookahead));
        moves.reserve(std::size_t(kPartMoves + lookahead + 1));
        snapshots.reserve(kPartSnapshots);
    }

    void clear()
    {
        hasPrevious = false;
        blocks.clear();
        own = 0;
        endsProgram = false;
        dwells = PlannerTimeSum();
        moves.clear();
        snapshots.clear();
        sum = PlannerTimeSum();
        endCarry = TimePlanner::Carry();
    }

    qint64 index = 0;
    bool hasPrevious = false;
    PlannerBlock previous;
    // The own moves, then the look-ahead.
    std::vector<PlannerBlock> blocks;
    int own = 0;
    // Nothing follows the look-ahead.
    bool endsProgram = false;
    PlannerTimeSum dwells;

    // The worker's: the moves prepared (the one before first, if any), the
    // carry before each of the first own moves, the time of the own moves
    // and the carry after the last.
    std::vector<TimePlanner::Move> moves;
    std::vector<Snapshot> snapshots;
    PlannerTimeSum sum;
    TimePlanner::Carry endCarry;
};

// Times the own moves of a part on a planner set up for it (startAfter and
// carry done), calling timed(minutes) for each in order; returns the carry
// after the last. timed returns false to stop early.
template<typename Timed>
void timePart(TimePlanner &planner, const Part &part, Timed timed)
{
    int count = 0;
    double minutes = 0.0;
    for (std::size_t i = part.hasPrevious ? 1 : 0; i < part.moves.size() && count < part.own; ++i) {
        if (planner.addMoveTimed(part.moves[i], minutes)) {
            ++count;
            if (!timed(minutes))
                return;
        }
    }
    // The program ends within the look-ahead: the ring empties as at the end.
    while (count < part.own && planner.timeNext(minutes)) {
        ++count;
        if (!timed(minutes))
            return;
    }
}

// The carry a part most likely starts with: the move before it ended at a
// stop, and its spindle speed is the one in force (the speed in force stays
// the first one, 0, where no delay is timed).
TimePlanner::Carry guessedCarry(const Part &part, const TimePlannerSettings &settings)
{
    TimePlanner::Carry carry;
    if (part.hasPrevious && settings.spindleDelayEnabled)
        carry.lastSpindleSpeed = part.previous.spindleSpeed;
    return carry;
}

// The worker's share: prepares every move and times the own ones from a
// guessed carry (the real one of the first part).
void planPart(Part &part, const TimePlanner &model)
{
    part.moves.clear();
    if (part.hasPrevious)
        part.moves.push_back(model.prepare(part.previous));
    for (const PlannerBlock &block : part.blocks)
        part.moves.push_back(model.prepare(block));

    TimePlanner planner(model.settings());
    if (part.hasPrevious)
        planner.startAfter(part.moves.front());
    planner.setCarry(guessedCarry(part, model.settings()));
    part.snapshots.push_back({planner.carry(), PlannerTimeSum()});
    int count = 0;
    timePart(planner, part, [&](double minutes) {
        part.sum.add(minutes);
        ++count;
        if (count < kPartSnapshots && count < part.own)
            part.snapshots.push_back({planner.carry(), part.sum});
        return true;
    });
    part.endCarry = planner.carry();
}

// The parse runs on a thread of its own and hands its moves over in chunks;
// a second thread cuts their arcs into pieces (checking the piece limits as
// the parse would) and the blocks into parts; workers prepare and time the
// parts side by side, each from a guessed carry; the calling thread takes
// them in program order and, where the guess was not the carry the part
// before ended with, times the part's first moves again until it meets its
// own timing (usually within a few moves: a block that reaches its cruise or
// its junction limit ends the same whatever speed it was entered at). Every
// move is timed as one planner would time it, and the sum is exact: the same
// total to the bit.
class EstimatePipeline
{
public:
    // With a shared parse the moves come from its stream, read as `reader`:
    // there is no parse of its own.
    EstimatePipeline(PlannerParser &parser, const TimePlanner &planner, int workers, SharedParse *shared = nullptr,
                     int reader = 0, AsyncTask *task = nullptr)
        : m_parser(parser)
        , m_planner(planner)
        , m_lookahead(planner.capacity())
        , m_shared(shared)
        , m_reader(shared ? reader : 0)
        , m_task(task)
    {
        const int parts = 2 * workers + 2;
        m_parts.reserve(std::size_t(parts));
        for (int i = 0; i < parts; ++i) {
            m_parts.push_back(std::make_unique<Part>(m_lookahead));
            m_free.push_back(m_parts.back().get());
        }
        m_workerCount = workers;
    }

    ~EstimatePipeline() { stopThreads(); }

    // Starts the workers, the cutting and the parse; false when the system
    // gave no thread for any of them (the parser is then untouched, for the
    // caller to time the program on its own thread). Fewer workers only take
    // longer.
    bool start()
    {
        int workers = 0;
        for (int i = 0; i < m_workerCount; ++i)
            workers += startThread([this]() { work(); }) ? 1 : 0;
        if (workers == 0 || !startThread([this]() { cut(); })
            || (!m_shared && !startThread([this]() { produce(); }))) {
            stopThreads();
            return false;
        }
        return true;
    }

    // The total of the whole program in minutes. Rethrows what ended the
    // parse. The threads are done on return, and a piece limit passed has
    // stopped the parser with its error.
    double merge()
    {
        PlannerTimeSum total;
        TimePlanner::Carry carry;
        for (qint64 index = 0;; ++index) {
            Part *part = take(index);
            if (!part)
                break;
            total.add(part->dwells);
            if (part->snapshots.front().carry == carry && !part->sum.hasOther()) {
                total.add(part->sum);
                carry = part->endCarry;
            } else {
                carry = mend(*part, carry, total);
            }
            giveBack(part);
        }
        stopThreads();
        // The shared parse's own error is this parse's (told before its
        // last moves came).
        if (m_shared && m_sharedEnded && !m_shared->parseError().isEmpty())
            m_parser.parser().fail(m_shared->parseError());
        if (!m_cutError.isEmpty())
            m_parser.parser().failInstead(m_cutError);
        return total.minutes();
    }

    // After merge: the cutting read every move of a complete shared parse.
    bool readWholeParse() const { return m_shared && m_sharedEnded && m_shared->isComplete(); }

private:
    // A thread that could not be made (no memory for its stack) never runs.
    bool startThread(std::function<void()> body)
    {
        auto thread = std::make_unique<Thread>(std::move(body));
        thread->start();
        if (!thread->isRunning() && !thread->isFinished())
            return false;
        m_threads.push_back(std::move(thread));
        return true;
    }

    void stopThreads()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_freed.notify_all();
        m_filledChanged.notify_all();
        m_plannedChanged.notify_all();
        // A shared parse goes on for its other readers.
        if (m_shared)
            moves().stopReading(m_reader);
        else
            m_moves.stop();
        for (const auto &thread : m_threads)
            thread->join();
        m_threads.clear();
    }

    MoveStream &moves() { return m_shared ? m_shared->stream() : m_moves; }

    // Times the part from the real carry until it meets the worker's timing.
    TimePlanner::Carry mend(const Part &part, const TimePlanner::Carry &carry, PlannerTimeSum &total)
    {
        TimePlanner planner(m_planner.settings());
        if (part.hasPrevious)
            planner.startAfter(part.moves.front());
        planner.setCarry(carry);
        const bool exact = !part.sum.hasOther();
        bool met = false;
        int count = 0;
        timePart(planner, part, [&](double minutes) {
            total.add(minutes);
            ++count;
            if (exact && count < int(part.snapshots.size()) && planner.carry() == part.snapshots[std::size_t(count)].carry) {
                PlannerTimeSum rest = part.sum;
                rest.subtract(part.snapshots[std::size_t(count)].before);
                total.add(rest);
                met = true;
                return false;
            }
            return true;
        });
        return met ? part.endCarry : planner.carry();
    }

    // The part of that index once planned; null after the last.
    Part *take(qint64 index)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_failure)
                std::rethrow_exception(m_failure);
            for (auto it = m_planned.begin(); it != m_planned.end(); ++it) {
                if ((*it)->index == index) {
                    Part *part = *it;
                    m_planned.erase(it);
                    return part;
                }
            }
            if (m_ended && index >= m_handed)
                return nullptr;
            m_plannedChanged.wait(lock);
        }
    }

    void giveBack(Part *part)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_free.push_back(part);
        }
        m_freed.notify_one();
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_filledChanged.wait(lock, [this]() { return m_stop || !m_filled.empty() || m_ended; });
            if (m_stop || (m_filled.empty() && m_ended))
                return;
            Part *part = m_filled.front();
            m_filled.pop_front();
            lock.unlock();
            planPart(*part, m_planner);
            lock.lock();
            m_planned.push_back(part);
            m_plannedChanged.notify_one();
        }
    }

    // The parse: each line's moves as they come, arcs uncut.
    void produce()
    {
        GcodeParser &parser = m_parser.parser();
        try {
            m_moves.readAll(parser, false);
            m_moves.endMoves();
        } catch (const LoadMemoryError &) {
            fail(std::current_exception());
        } catch (const std::bad_alloc &) {
            fail(std::make_exception_ptr(
                LoadMemoryError(LoadMemoryError::estimateText(std::max(1, parser.lastLine() + 1)))));
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // The part filling and the one waiting for its look-ahead.
    struct Cutting
    {
        Part *current = nullptr;
        Part *waiting = nullptr;
    };

    // Adds the blocks of a move to the parts: a copy of `block` for each
    // piece, with the piece's ends (piece i from points[i] to points[i + 1]),
    // in runs as long as a part's room. A full part waits for the look-ahead
    // from the next one before it goes to the workers. False when the
    // pipeline stops.
    bool addBlocks(Cutting &cutting, const PlannerBlock &block, const Vector3D *points, int pieces)
    {
        for (int done = 0; done < pieces;) {
            if (cutting.current->own == kPartMoves) {
                Part *next = freePart();
                if (!next)
                    return false;
                next->hasPrevious = true;
                next->previous = cutting.current->blocks.back();
                cutting.waiting = cutting.current;
                cutting.current = next;
            }
            Part &part = *cutting.current;
            const int run = std::min(pieces - done, kPartMoves - part.own);
            const std::size_t first = part.blocks.size();
            part.blocks.resize(first + std::size_t(run), block);
            for (int k = 0; k < run; ++k) {
                PlannerBlock &piece = part.blocks[first + std::size_t(k)];
                const Vector3D &from = points[done + k];
                const Vector3D &to = points[done + k + 1];
                for (int i = 0; i < 3; ++i) {
                    piece.start[i] = from[i];
                    piece.end[i] = to[i];
                }
            }
            part.own += run;
            done += run;
            if (cutting.waiting && part.own >= m_lookahead) {
                cutting.waiting->blocks.insert(cutting.waiting->blocks.end(), part.blocks.begin(),
                                               part.blocks.begin() + m_lookahead);
                hand(cutting.waiting);
                cutting.waiting = nullptr;
            }
        }
        return true;
    }

    // The cutting: arcs into pieces, counted against the limits as the
    // parse counts them (PlannerParser::nextLineBlocks: a move past a limit
    // adds nothing and ends its line and the parse; an arc that needs more
    // pieces than the interpolator's own limit ends its line only), blocks
    // into parts.
    void cut()
    {
        int line = -1;
        try {
            Cutting cutting;
            cutting.current = freePart();
            if (!cutting.current)
                return;
            ArcInterpolator arcs;
            arcs.takeSettings(m_parser.arcInterpolator());
            const ParseLimits limits = m_parser.parser().limits();
            qint64 blocks = 0;
            QString error;
            const auto admit = [&](qint64 count) {
                error = limits.piecesError(line + 1, count, blocks + count);
                if (error.isEmpty())
                    blocks += count;
                return error.isEmpty();
            };
            MoveStream &stream = moves();
            while (error.isEmpty()) {
                if (m_shared && m_task && m_task->isCancelled())
                    break;
                MoveStream::Chunk *chunk = stream.take(m_reader);
                if (!chunk) {
                    m_sharedEnded = m_shared && !(m_task && m_task->isCancelled());
                    break;
                }
                if (m_shared && m_task && !chunk->lineEnds.empty())
                    m_task->setProgress(chunk->lineEnds.back().progress);
                std::size_t m = 0;
                for (const MoveStream::LineEnd &lineEnd : chunk->lineEnds) {
                    line = lineEnd.line;
                    for (bool more = true; m < lineEnd.moves; ++m) {
                        if (!more)
                            continue;
                        const MoveStream::Move &move = chunk->moves[m];
                        if (!move.isArc) {
                            more = admit(1);
                            const Vector3D ends[2] = {move.previous.xyz(), move.current.xyz()};
                            PlannerBlock block;
                            fillBlock(block, ends[0], ends[1], move.previous, move.current);
                            if (more && !addBlocks(cutting, block, ends, 1))
                                return;
                            continue;
                        }
                        const TargetPoint current = move.target();
                        if (!arcs.generate(move.previous, current)) {
                            admit(qint64(arcs.pieceLimit()) + 1);
                            more = false;
                            continue;
                        }
                        more = admit(arcs.segmentCount());
                        if (more && arcs.segmentCount() > 0) {
                            // The pieces share the move's A B C, feed, speed and kind.
                            const Vector3D *chain = arcs.points();
                            PlannerBlock block;
                            fillBlock(block, chain[0], chain[1], move.previous, current);
                            if (!addBlocks(cutting, block, chain, arcs.segmentCount()))
                                return;
                        }
                    }
                    if (lineEnd.dwell != 0.0)
                        cutting.current->dwells.add(TimePlanner::dwellMinutes(lineEnd.dwell));
                    if (!error.isEmpty())
                        break;
                }
                stream.giveBack(chunk, m_reader);
            }
            if (!error.isEmpty()) {
                // The parse stops; the moves it went on with are left.
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_cutError = error;
                }
                stream.stopReading(m_reader);
            }
            if (cutting.waiting) {
                Part &part = *cutting.current;
                cutting.waiting->blocks.insert(cutting.waiting->blocks.end(), part.blocks.begin(), part.blocks.end());
                cutting.waiting->endsProgram = true;
                hand(cutting.waiting);
            }
            cutting.current->endsProgram = true;
            hand(cutting.current);
            end(nullptr);
        } catch (const std::bad_alloc &) {
            end(std::make_exception_ptr(LoadMemoryError(LoadMemoryError::estimateText(std::max(1, line + 1)))));
        } catch (...) {
            end(std::current_exception());
        }
    }

    // The parse failed: the estimate fails.
    void fail(std::exception_ptr failure)
    {
        m_moves.endMoves();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_failure)
                m_failure = failure;
        }
        m_plannedChanged.notify_all();
    }

    // An empty part to fill, numbered next; null when the pipeline stops.
    Part *freePart()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_freed.wait(lock, [this]() { return !m_free.empty() || m_stop; });
        if (m_stop)
            return nullptr;
        Part *part = m_free.front();
        m_free.pop_front();
        part->clear();
        part->index = m_numbered++;
        return part;
    }

    void hand(Part *part)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_filled.push_back(part);
            m_handed = std::max(m_handed, part->index + 1);
        }
        m_filledChanged.notify_one();
    }

    // The cutting ended: every part is handed, or it failed.
    void end(std::exception_ptr failure)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // What came before a failure is not planned: the estimate fails.
            if (failure && !m_failure)
                m_failure = failure;
            m_ended = true;
        }
        m_filledChanged.notify_all();
        m_plannedChanged.notify_all();
    }

    PlannerParser &m_parser;
    const TimePlanner &m_planner;
    const int m_lookahead;
    SharedParse *const m_shared;
    const int m_reader;
    AsyncTask *const m_task;
    // The cutting read the shared parse to its end (written by the cutting
    // before it ends; read after its thread is done).
    bool m_sharedEnded = false;
    int m_workerCount = 1;
    std::vector<std::unique_ptr<Part>> m_parts;
    MoveStream m_moves;
    std::mutex m_mutex;
    // Each waiter waits on its own condition: the cutting for a free part,
    // the workers for a filled part, the merge for a planned one. Thousands
    // of parts go through: waking every thread at each step would cost more
    // than the planning.
    std::condition_variable m_freed;
    std::condition_variable m_filledChanged;
    std::condition_variable m_plannedChanged;
    std::deque<Part *> m_free;
    std::deque<Part *> m_filled;
    std::vector<Part *> m_planned;
    qint64 m_numbered = 0;
    // Parts handed to the workers: 0 .. m_handed - 1.
    qint64 m_handed = 0;
    std::exception_ptr m_failure;
    bool m_ended = false;
    bool m_stop = false;
    // A move of the parse passed a piece limit: the parse stops and the
    // parser gets this error once the threads are done.
    QString m_cutError;
    std::vector<std::unique_ptr<Thread>> m_threads;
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

double estimateJobMinutes(PlannerParser &parser, TimePlanner &planner, SharedParse &shared, int reader,
                          AsyncTask *task, bool *complete)
{
    *complete = false;
    // The thread that parsed on its own is not there: one more planning
    // worker takes its core.
    const int workers = std::max(1, std::min(4, QThread::idealThreadCount() - 4));
    std::unique_ptr<EstimatePipeline> pipeline;
    try {
        pipeline = std::make_unique<EstimatePipeline>(parser, planner, workers, &shared, reader, task);
    } catch (const std::bad_alloc &) {
        shared.stream().stopReading(reader);
        throw LoadMemoryError(LoadMemoryError::estimateText(1));
    }
    if (!pipeline->start()) {
        // No thread to cut the moves: this estimate read nothing.
        shared.stream().stopReading(reader);
        return 0.0;
    }
    const double minutes = pipeline->merge();
    *complete = pipeline->readWholeParse();
    return minutes;
}

double estimateJobMinutes(PlannerParser &parser, TimePlanner &planner)
{
    if (parser.parser().cursor().lineCount < kPipelineLines)
        return estimateInOneThread(parser, planner);
    // The parse on one thread, the cutting on another, the preparing and
    // timing of the moves on the others (see EstimatePipeline). The model's
    // parse and build, its vertices and the helpers committing their memory
    // run meanwhile (five threads of eight): more workers would only take
    // turns with them.
    const int workers = std::max(1, std::min(4, QThread::idealThreadCount() - 5));
    std::unique_ptr<EstimatePipeline> pipeline;
    try {
        pipeline = std::make_unique<EstimatePipeline>(parser, planner, workers);
    } catch (const std::bad_alloc &) {
        throw LoadMemoryError(LoadMemoryError::estimateText(1));
    }
    if (!pipeline->start())
        return estimateInOneThread(parser, planner);
    return pipeline->merge();
}
