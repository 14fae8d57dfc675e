/*
 * Passes moves between threads by circulating chunk pointers under one mutex. A chunk leaves the
 * free list, is filled without the lock, is queued for each reader still reading, and returns to
 * the free list when its holder count falls to zero. The filling side waits on m_freed, the
 * readers on m_filled. m_chunks owns the chunks throughout, so the queues hold plain pointers.
 */
#include "program/MoveStream.h"

#include "program/GcodeParser.h"
#include "program/SubprogramsProcessor.h"

#include <algorithm>

MoveStream::MoveStream(int chunks, int readers)
    : m_readers(std::size_t(std::clamp(readers, 1, kMaxReaders)))
    , m_reading(int(m_readers.size()))
{
    for (int i = 0; i < chunks; ++i) {
        m_chunks.push_back(std::make_unique<Chunk>());
        m_chunks.back()->moves.reserve(kChunkMoves);
        m_chunks.back()->lineEnds.reserve(kChunkLines);
        m_free.push_back(m_chunks.back().get());
    }
    m_holders.assign(m_chunks.size(), 0);
}

MoveStream::~MoveStream() = default;

quint8 MoveStream::axesUsed(const GcodeParser &parser)
{
    quint8 bits = 0;
    for (int i = 0; i < 6; ++i)
        bits = quint8(bits | (parser.axisUsed()[i] ? 1u << i : 0u));
    return bits;
}

bool MoveStream::readLine(GcodeParser &parser, Chunk &chunk, bool stopAtError)
{
    if (!parser.nextLine())
        return false;
    const TargetPoint *previous = nullptr;
    const TargetPoint *current = nullptr;
    while (!(stopAtError && parser.hasError()) && parser.nextPoint(previous, current)) {
        Move move;
        move.previous = *previous;
        // The arc is copied by value below, so no pointer into the parser's data outlives the
        // parser's next step.
        move.previous.setArc(nullptr);
        move.current = *current;
        move.current.setArc(nullptr);
        if (current->arc()) {
            move.arc = *current->arc();
            move.isArc = true;
        }
        chunk.moves.push_back(move);
    }
    // A line without moves gets an entry too, repeating the move count: lines giving 2, 0 and 3
    // moves end at 2, 2 and 5.
    chunk.lineEnds.push_back({chunk.moves.size(), parser.lastLine(), parser.progress(), parser.dwell(),
                              axesUsed(parser), parser.subprograms().labelChanges()});
    return true;
}

bool MoveStream::readAll(GcodeParser &parser, bool stopAtError)
{
    Chunk *chunk = freeChunk();
    while (chunk && readLine(parser, *chunk, stopAtError)) {
        // Checked between lines only, so a line is never split over two chunks; 2047 moves
        // followed by a line of 10 make a chunk of 2057.
        if (isFull(*chunk)) {
            hand(chunk);
            chunk = freeChunk();
        }
    }
    if (!chunk)
        return false;
    hand(chunk);
    return true;
}

MoveStream::Chunk *MoveStream::freeChunk()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_freed.wait(lock, [this]() { return !m_free.empty() || m_reading == 0 || m_stopped; });
    // Comes before the free list is used: with no reader left the parse has to end even if chunks
    // are free.
    if (m_reading == 0 || m_stopped)
        return nullptr;
    Chunk *chunk = m_free.front();
    m_free.pop_front();
    chunk->moves.clear();
    chunk->lineEnds.clear();
    return chunk;
}

void MoveStream::hand(Chunk *chunk)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Queues and holder count change under one lock, so no reader can give the chunk back
        // before its count is set.
        int holders = 0;
        for (Reader &reader : m_readers) {
            if (!reader.stopped) {
                reader.full.push_back(chunk);
                ++holders;
            }
        }
        if (holders == 0) {
            m_free.push_back(chunk);
        } else {
            for (std::size_t i = 0; i < m_chunks.size(); ++i) {
                if (m_chunks[i].get() == chunk)
                    m_holders[i] = holders;
            }
        }
    }
    m_filled.notify_all();
}

bool MoveStream::release(Chunk *chunk)
{
    for (std::size_t i = 0; i < m_chunks.size(); ++i) {
        if (m_chunks[i].get() == chunk) {
            if (--m_holders[i] > 0)
                return false;
            m_free.push_back(chunk);
            return true;
        }
    }
    return false;
}

void MoveStream::endMoves()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
    }
    m_filled.notify_all();
}

MoveStream::Chunk *MoveStream::take(int reader)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    Reader &own = m_readers.at(std::size_t(reader));
    m_filled.wait(lock, [&]() { return !own.full.empty() || own.stopped || m_ended || m_stopped; });
    // The end of the moves is not tested here: chunks still queued are handed out first, and null
    // follows once the queue is empty.
    if (m_stopped || own.stopped || own.full.empty())
        return nullptr;
    Chunk *chunk = own.full.front();
    own.full.pop_front();
    return chunk;
}

void MoveStream::giveBack(Chunk *chunk, int reader)
{
    Q_UNUSED(reader)
    bool freed = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        freed = release(chunk);
    }
    if (freed)
        m_freed.notify_one();
}

void MoveStream::stopReading(int reader)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Reader &own = m_readers.at(std::size_t(reader));
        // A second call must not lower m_reading again, or the parse would end while another
        // reader still reads.
        if (own.stopped)
            return;
        own.stopped = true;
        --m_reading;
        // What it was still to read is given back for it.
        for (Chunk *chunk : own.full)
            release(chunk);
        own.full.clear();
    }
    // Wakes both sides: the parse for the freed chunks or the last reader's stop, and a take
    // waiting for this reader.
    m_freed.notify_all();
    m_filled.notify_all();
}

int MoveStream::readingCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_reading;
}

void MoveStream::stop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_freed.notify_all();
    m_filled.notify_all();
}
