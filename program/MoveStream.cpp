#include "program/MoveStream.h"

#include "program/GcodeParser.h"
#include "program/SubprogramsProcessor.h"

MoveStream::MoveStream(int chunks)
{
    for (int i = 0; i < chunks; ++i) {
        m_chunks.push_back(std::make_unique<Chunk>());
        m_chunks.back()->moves.reserve(kChunkMoves);
        m_chunks.back()->lineEnds.reserve(kChunkLines);
        m_free.push_back(m_chunks.back().get());
    }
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
        move.previous.setArc(nullptr);
        move.current = *current;
        move.current.setArc(nullptr);
        if (current->arc()) {
            move.arc = *current->arc();
            move.isArc = true;
        }
        chunk.moves.push_back(move);
    }
    chunk.lineEnds.push_back({chunk.moves.size(), parser.lastLine(), parser.progress(), parser.dwell(),
                              axesUsed(parser), parser.subprograms().labelChanges()});
    return true;
}

void MoveStream::readAll(GcodeParser &parser, bool stopAtError)
{
    Chunk *chunk = freeChunk();
    while (chunk && readLine(parser, *chunk, stopAtError)) {
        if (isFull(*chunk)) {
            hand(chunk);
            chunk = freeChunk();
        }
    }
    if (chunk)
        hand(chunk);
}

MoveStream::Chunk *MoveStream::freeChunk()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_freed.wait(lock, [this]() { return !m_free.empty() || m_readerStopped || m_stopped; });
    if (m_readerStopped || m_stopped)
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
        m_full.push_back(chunk);
    }
    m_filled.notify_one();
}

void MoveStream::endMoves()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
    }
    m_filled.notify_all();
}

MoveStream::Chunk *MoveStream::take()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_filled.wait(lock, [this]() { return !m_full.empty() || m_ended || m_stopped; });
    if (m_stopped || m_full.empty())
        return nullptr;
    Chunk *chunk = m_full.front();
    m_full.pop_front();
    return chunk;
}

void MoveStream::giveBack(Chunk *chunk)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_free.push_back(chunk);
    }
    m_freed.notify_one();
}

void MoveStream::stopReading()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_readerStopped = true;
    }
    m_freed.notify_all();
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
