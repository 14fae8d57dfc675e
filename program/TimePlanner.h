#pragma once

#include "program/BlockStorage.h"

#include <QtGlobal>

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
    // Filled by the planner.
    float delta[6] = {0, 0, 0, 0, 0, 0};
    float unitVector[6] = {0, 0, 0, 0, 0, 0};
    float millimeters = 0.0f;
    float acceleration = 0.0f;
    float nominalSpeed = 0.0f;
    // The speed limit at the junction into the next block.
    float maxJunctionSpeed = 0.0f;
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

    explicit TimePlanner(const TimePlannerSettings &settings);

    void addLine(const PlannerLine &line);
    // Times the blocks still in the ring; the total in minutes.
    double finish();

    // addLine in parts: each block prepared and added in order, then the
    // line's dwell. The same arithmetic in the same order, so the same total.
    Move prepare(const PlannerBlock &block) const;
    void addMove(const Move &move)
    {
        if (m_count == m_capacity) {
            m_totalTime += firstBlockTime();
            dropFirst();
        }
        append(move);
    }
    void addDwell(double seconds) { m_totalTime += seconds / 60.0; }

    double totalTime() const { return m_totalTime; }
    const TimePlannerSettings &settings() const { return m_settings; }

private:
    void append(const Move &move);
    // The time of the ring's first block in minutes.
    double firstBlockTime();
    void dropFirst();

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
    // Minutes. Kept in double: a long program adds millions of small times.
    double m_totalTime = 0.0;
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
