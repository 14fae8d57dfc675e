#pragma once

#include "program/BlockStorage.h"

#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <vector>

// One straight move as the controller's planner sees it. Units: millimetres
// (degrees for A, B, C), millimetres per minute, millimetres per minute².
struct PlannerBlock
{
    enum Flags { Rapid = 1 };

    float start[6];
    float end[6];
    double feed = 0.0;
    double spindleSpeed = 0.0;
    quint8 flags = 0;
};

// The blocks of one program line and its dwell.
struct PlannerLine
{
    PlannerLine() : blocks(123361) {}

    block_storage<PlannerBlock> blocks;
    double dwell = 0.0;
};

// The controller's motion parameters the estimate replays.
struct TimePlannerSettings
{
    float feedOverride = 1.0f;
    bool feedOverrideEnabled = false;
    float rapidOverride = 1.0f;
    bool rapidOverrideEnabled = false;
    quint8 spindleDelayEnabled = 1;
    // Seconds.
    float spindleDelay = 0.0f;
    float junctionDeviation = 0.01f;
    // Blocks of the controller's planner, as its status reports show them.
    // Boards hold tens to a few hundred; the planner uses at most
    // maxBufferSize, so that a bogus report cannot make it reserve gigabytes.
    qint32 bufferSize = 15;
    static constexpr qint32 maxBufferSize = 1024;
    float minJunctionSpeed = 0.0f;
    float minFeed = 1.0f;
    float stepsPerMm[6] = {200, 200, 200, 200, 200, 200};
    float maxRate[6] = {1000, 1000, 1000, 1000, 1000, 1000};
    float acceleration[6] = {1440000, 1440000, 1440000, 1440000, 1440000, 1440000};
};

// An exact sum of times in minutes. Each time is rounded once to a 2^-64th
// of a minute and added as a whole number, so that the total does not depend
// on the order of the additions: parts of a program timed on several threads
// add up to the total of timing it in one go, to the last bit. Times that
// are not finite, or beyond any job (2^62 minutes), are summed apart.
class PlannerTimeSum
{
public:
    void add(double minutes)
    {
        if (!(std::fabs(minutes) < 4.0e18)) {
            m_other += minutes;
            return;
        }
        double whole = std::floor(minutes);
        double fraction = (minutes - whole) * 18446744073709551616.0;
        if (fraction >= 18446744073709551616.0) { // a tiny negative time rounds up to a whole minute
            fraction = 0.0;
            whole += 1.0;
        }
        addParts(qint64(whole), quint64(fraction));
    }
    void add(const PlannerTimeSum &other)
    {
        addParts(other.m_whole, other.m_fraction);
        m_other += other.m_other;
    }
    // Exact for sums of finite times only (hasOther() false on both).
    void subtract(const PlannerTimeSum &other)
    {
        const quint64 borrow = m_fraction < other.m_fraction ? 1 : 0;
        qint64 whole = 0;
        if (__builtin_add_overflow(other.m_whole, qint64(borrow), &whole)
            || __builtin_sub_overflow(m_whole, whole, &whole)) {
            m_other -= other.minutes();
            return;
        }
        m_fraction -= other.m_fraction;
        m_whole = whole;
        m_other -= other.m_other;
    }
    bool hasOther() const { return m_other != 0.0; }
    double minutes() const { return double(m_whole) + double(m_fraction) * 0x1p-64 + m_other; }

private:
    // Wholes that a signed 64-bit sum cannot hold (sums of parts each within
    // range, three dwells of 8e18 minutes) are summed apart as well.
    void addParts(qint64 whole, quint64 fraction)
    {
        const quint64 sumFraction = m_fraction + fraction;
        qint64 sumWhole = 0;
        if (__builtin_add_overflow(m_whole, whole, &sumWhole)
            || __builtin_add_overflow(sumWhole, qint64(sumFraction < fraction ? 1 : 0), &sumWhole)) {
            m_other += double(whole) + double(fraction) * 0x1p-64;
            return;
        }
        m_fraction = sumFraction;
        m_whole = sumWhole;
    }

    qint64 m_whole = 0;
    quint64 m_fraction = 0;
    double m_other = 0.0;
};

// Replays the look-ahead of a GRBL-type planner over the program's blocks:
// junction speeds from the junction deviation, a backward pass over a ring of
// as many blocks as the controller's planner buffer holds, and trapezoidal
// speed profiles. A block is timed when it leaves the ring.
class TimePlanner
{
public:
    // What the look-ahead needs of a block, worked out from the block alone
    // (prepare): any thread may prepare blocks while another plans them.
    struct Move
    {
        float unitVector[6];
        float millimeters;
        float acceleration;
        float nominalSpeed;
        // Twice the acceleration times the length, for the backward pass.
        float brakeTerm;
        double spindleSpeed;
        // A rotary axis moves in the block.
        bool rotary;
    };

    // What the timing of one block hands to the next: the speed the block
    // before ended with and the spindle speed in force. Given the same
    // carry and the same moves in the ring (and the move before them), a
    // block takes the same time to the last bit, whatever came earlier:
    // entry speeds the backward pass keeps from an earlier pass are the
    // ones it would find again.
    struct Carry
    {
        float exitSpeed = 0.0f;
        double lastSpindleSpeed = 0.0;

        bool operator==(const Carry &o) const
        {
            return std::memcmp(&exitSpeed, &o.exitSpeed, sizeof exitSpeed) == 0
                && std::memcmp(&lastSpindleSpeed, &o.lastSpindleSpeed, sizeof lastSpindleSpeed) == 0;
        }
        bool operator!=(const Carry &o) const { return !(*this == o); }
    };

    explicit TimePlanner(const TimePlannerSettings &settings);

    void addLine(const PlannerLine &line);
    // Times the blocks still in the ring; the total in minutes.
    double finish();

    // addLine in parts: each block prepared and added in order, then the
    // line's dwell. The same arithmetic, so the same total.
    Move prepare(const PlannerBlock &block) const;
    void addMove(const Move &move)
    {
        double minutes;
        if (addMoveTimed(move, minutes))
            m_total.add(minutes);
    }
    // A negative dwell takes no time: a board refuses it.
    void addDwell(double seconds) { m_total.add(dwellMinutes(seconds)); }
    static double dwellMinutes(double seconds) { return seconds < 0.0 ? 0.0 : seconds / 60.0; }

    double totalTime() const { return m_total.minutes(); }
    const TimePlannerSettings &settings() const { return m_settings; }

    // A part of a program timed on its own (the caller sums the times):
    // startAfter puts the move before the part in the ring, so that the
    // part's first junction is the program's, and that move is never timed.
    // On an empty planner only.
    void startAfter(const Move &previous)
    {
        append(previous);
        m_skipFirst = true;
    }
    // Adds a move; when the ring was full its first block leaves it: true
    // and that block's time, unless it was the move before the part.
    bool addMoveTimed(const Move &move, double &minutes)
    {
        bool timed = false;
        if (m_count == m_capacity)
            timed = leaveFirst(minutes);
        append(move);
        return timed;
    }
    // Times the first block of the ring as the end of the program does (no
    // more moves come); false when the ring is empty.
    bool timeNext(double &minutes)
    {
        while (m_count > 0) {
            if (leaveFirst(minutes))
                return true;
        }
        return false;
    }
    Carry carry() const { return {m_exitSpeed, m_lastSpindleSpeed}; }
    void setCarry(const Carry &carry)
    {
        m_exitSpeed = carry.exitSpeed;
        m_lastSpindleSpeed = carry.lastSpindleSpeed;
    }
    int capacity() const { return m_capacity; }

private:
    void append(const Move &move);
    // The time of the ring's first block in minutes.
    double firstBlockTime();
    void dropFirst();
    // The first block leaves the ring: true with its time, false for the
    // move before a part.
    bool leaveFirst(double &minutes)
    {
        if (m_skipFirst) {
            m_skipFirst = false;
            dropFirst();
            return false;
        }
        minutes = firstBlockTime();
        dropFirst();
        return true;
    }

    // The ring index of the i-th block (i < capacity); no integer division,
    // which would cost more than the arithmetic of a block.
    int slot(int i) const
    {
        const int index = m_first + i;
        return index >= m_capacity ? index - m_capacity : index;
    }
    Move &at(int i) { return m_ring[slot(i)]; }

    TimePlannerSettings m_settings;
    double m_millimetresPerStep[6];
    float m_inverseAcceleration[6];
    float m_inverseMaxRate[6];
    // A long program adds millions of small times.
    PlannerTimeSum m_total;
    bool m_skipFirst = false;
    float m_exitSpeed = 0.0f;
    double m_lastSpindleSpeed = 0.0;
    std::vector<Move> m_ring;
    // Beside each block of the ring, for the backward pass: the speed limit
    // at its entry (its nominal speed and the junction into it) and the
    // entry speed found last.
    std::vector<float> m_entryLimit;
    std::vector<float> m_entry;
    int m_capacity;
    int m_first = 0;
    int m_count = 0;
    // Blocks 1 .. m_planned of the ring have entry speeds no later block can
    // raise: the backward pass stops there.
    int m_planned = 0;
};
