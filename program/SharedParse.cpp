/*
 * Keeps count of who reads one shared parse and how it ended. Readers join while the offer is
 * open, closeOffer() fixes their number, and the first of setEnded() and abandon() to run decides
 * the outcome.
 */
#include "program/SharedParse.h"

#include "program/GcodeParser.h"

SharedParse::SharedParse(const ParseLimits &limits, double initialSpindleSpeed)
    : m_limits(limits)
    , m_initialSpindleSpeed(initialSpindleSpeed)
    , m_stream(6, kReaders)
{
}

bool SharedParse::fits(const GcodeParser &parser) const
{
    const ParseLimits &limits = parser.limits();
    return limits.movePieces == m_limits.movePieces && limits.programPieces == m_limits.programPieces
        && limits.callLines == m_limits.callLines && parser.spindleSpeed() == m_initialSpindleSpeed;
}

int SharedParse::join()
{
    if (!m_open || m_joined >= kReaders)
        return -1;
    return m_joined++;
}

void SharedParse::closeOffer()
{
    if (!m_open)
        return;
    m_open = false;
    // With only the build joined, m_joined is 1 and reader 1 is stopped.
    for (int reader = m_joined; reader < kReaders; ++reader)
        m_stream.stopReading(reader);
}

void SharedParse::setEnded(bool complete, const QString &error)
{
    if (m_ended.exchange(true))
        return;
    m_error = error;
    // Stored after m_error, so a thread that sees true here also sees the text.
    m_complete.store(complete, std::memory_order_release);
}

void SharedParse::abandon()
{
    if (m_ended.exchange(true))
        return;
    m_stream.endMoves();
    m_stream.stop();
}
