#include "program/TimePlanner.h"

#include "core/FuzzyCompare.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The smaller of two speeds; a speed that is not a number sets no limit.
inline float minSpeed(float a, float b)
{
    const float smaller = b < a ? b : a;
    return a != a ? b : smaller;
}

// A direction component within 1e-7 of 0 sets no limit.
// |u| times the factor, or 0 for a component that sets no limit. Written
// without branches: the components of a program's moves are in no order a
// branch predictor could follow.
inline float limitShare(float u, float factor)
{
    const float magnitude = std::fabs(u);
    return double(magnitude) >= 1e-7 ? magnitude * factor : 0.0f;
}

// The whole steps of a coordinate, rounded half away from zero; a coordinate
// that is not a number (an axis the program never named) counts as 0.
inline double wholeSteps(float v, double stepsPerMm)
{
    const double x = double(v) * stepsPerMm;
    if (std::fabs(x) < 4.0e15) { // exact in a 64-bit integer; false for NaN
        const double t = double(static_cast<long long>(x));
        const double f = x - t;
        return t + double(f >= 0.5) - double(f <= -0.5);
    }
    return std::isnan(x) ? 0.0 : std::round(x);
}

// Equal spindle speeds by the relative test of the toolkit's fuzzy compare.
bool sameSpeed(double x, double y)
{
    return std::fabs(x - y) * 1000000000000.0 <= std::min(std::fabs(x), std::fabs(y));
}

} // namespace

TimePlanner::TimePlanner(const TimePlannerSettings &settings)
    : m_settings(settings)
{
    if (m_settings.bufferSize <= 0) {
        m_settings.bufferSize = 15;
    } else if (m_settings.bufferSize > TimePlannerSettings::maxBufferSize) {
        qWarning().noquote() << "[estimate]"
                             << QStringLiteral("The controller reported %1 planner blocks; the estimate plans with %2")
                                    .arg(m_settings.bufferSize)
                                    .arg(TimePlannerSettings::maxBufferSize);
        m_settings.bufferSize = TimePlannerSettings::maxBufferSize;
    }
    m_capacity = m_settings.bufferSize;
    m_ring.resize(std::size_t(m_capacity));
    m_entryLimit.resize(std::size_t(m_capacity));
    m_entry.resize(std::size_t(m_capacity));
    for (int i = 0; i < 6; ++i) {
        m_millimetresPerStep[i] = 1.0 / double(m_settings.stepsPerMm[i]);
        m_inverseAcceleration[i] = 1.0f / std::fabs(m_settings.acceleration[i]);
        m_inverseMaxRate[i] = 1.0f / std::fabs(m_settings.maxRate[i]);
    }
}

void TimePlanner::addLine(const PlannerLine &line)
{
    for (const PlannerBlock &block : line.blocks)
        addMove(prepare(block));
    addDwell(line.dwell);
}

double TimePlanner::finish()
{
    double minutes;
    while (timeNext(minutes))
        m_total.add(minutes);
    return m_total.minutes();
}

void TimePlanner::dropFirst()
{
    m_first = slot(1);
    --m_count;
    if (m_planned > 0)
        --m_planned;
}

TimePlanner::Move TimePlanner::prepare(const PlannerBlock &b) const
{
    Move m;
    // The move the steppers make: both ends on whole steps. An axis that does
    // not move (the rotary axes of most programs, never named) moves by no
    // step; the axes A, B and C enter the sums below only when one of them
    // moves, where they would add nothing but zeros.
    float delta[6];
    float squared = 0.0f;
    bool rotary = false;
    for (int i = 0; i < 6; ++i) {
        float d = 0.0f;
        if (std::memcmp(&b.end[i], &b.start[i], sizeof(float)) != 0) {
            const double spm = m_settings.stepsPerMm[i];
            d = float((wholeSteps(b.end[i], spm) - wholeSteps(b.start[i], spm)) * m_millimetresPerStep[i]);
        }
        delta[i] = d;
        squared += d * d;
        rotary = rotary || (i >= 3 && d != 0.0f);
    }
    m.rotary = rotary;
    const int axes = rotary ? 6 : 3;
    m.millimeters = std::sqrt(squared);
    // The smallest of limit / |u| over the axes is 1 / the largest |u| / limit.
    float accelerationShare = 0.0f;
    float rateShare = 0.0f;
    const float inverseLength = squared > 0.0f ? 1.0f / m.millimeters : 1.0f;
    for (int i = 0; i < 6; ++i)
        m.unitVector[i] = delta[i] * inverseLength;
    for (int i = 0; i < axes; ++i) {
        const float u = m.unitVector[i];
        accelerationShare = std::max(accelerationShare, limitShare(u, m_inverseAcceleration[i]));
        rateShare = std::max(rateShare, limitShare(u, m_inverseMaxRate[i]));
    }
    m.acceleration = 1.0f / accelerationShare;
    const float rateLimit = 1.0f / rateShare;
    float nominal;
    if (b.flags & PlannerBlock::Rapid) {
        nominal = rateLimit;
        if (m_settings.rapidOverrideEnabled)
            nominal *= m_settings.rapidOverride;
    } else {
        float feed = float(b.feed);
        if (m_settings.feedOverrideEnabled)
            feed *= m_settings.feedOverride;
        nominal = std::fmin(rateLimit, feed);
    }
    m.nominalSpeed = std::fmax(nominal, m_settings.minFeed);
    m.brakeTerm = 2.0f * m.acceleration * m.millimeters;
    m.spindleSpeed = b.spindleSpeed;
    return m;
}

void TimePlanner::append(const Move &move)
{
    Move *previous = m_count > 0 ? &at(m_count - 1) : nullptr;
    const int index = slot(m_count);
    Move &b = m_ring[std::size_t(index)];
    b = move;
    ++m_count;
    m_entryLimit[std::size_t(index)] = b.nominalSpeed;

    if (!previous)
        return;
    const int junctionAxes = (b.rotary || previous->rotary) ? 6 : 3;
    float cosTheta = 0.0f;
    for (int i = 0; i < junctionAxes; ++i)
        cosTheta -= previous->unitVector[i] * b.unitVector[i];
    float maxJunctionSpeed;
    if (cosTheta > 0.999999f) {
        maxJunctionSpeed = m_settings.minJunctionSpeed; // a reversal
    } else if (cosTheta < -0.999999f) {
        maxJunctionSpeed = kInfinity; // straight on
    } else {
        // The acceleration limit along the unit vector of the change of
        // direction.
        float junction[6];
        float squaredJ = 0.0f;
        for (int i = 0; i < junctionAxes; ++i) {
            junction[i] = b.unitVector[i] - previous->unitVector[i];
            squaredJ += junction[i] * junction[i];
        }
        const float inverseJ = squaredJ > 0.0f ? 1.0f / std::sqrt(squaredJ) : 1.0f;
        float share = 0.0f;
        for (int i = 0; i < junctionAxes; ++i) {
            share = std::max(share, limitShare(junction[i] * inverseJ, m_inverseAcceleration[i]));
        }
        const float a = 1.0f / share;
        const float s = std::sqrt(0.5f * (1.0f - cosTheta));
        const float speed = std::sqrt(a * m_settings.junctionDeviation * s / (1.0f - s));
        maxJunctionSpeed = std::fmax(speed, m_settings.minJunctionSpeed);
    }
    m_entryLimit[std::size_t(index)] = minSpeed(b.nominalSpeed, maxJunctionSpeed);
}

double TimePlanner::firstBlockTime()
{
    // Backward pass: the fastest each block can be entered and still stop at
    // the end of the ring. Blocks of no length give no limit of their own.
    // A block entered at its limit keeps that entry whatever follows (later
    // blocks only raise the speeds before them), and so do the blocks before
    // it: the pass ends at the last such block found earlier.
    float exit = 0.0f;
    int planned = m_planned;
    for (int k = m_count - 1; k > m_planned; --k) {
        const std::size_t i = std::size_t(slot(k));
        const float reachable = std::sqrt(exit * exit + m_ring[i].brakeTerm);
        exit = minSpeed(m_entryLimit[i], reachable);
        m_entry[i] = exit;
        if (planned == m_planned && !(reachable < m_entryLimit[i]))
            planned = k;
    }
    m_planned = planned;

    const Move &f = at(0);
    double vExit = m_count > 1 ? m_entry[std::size_t(slot(1))] : 0.0;
    const double vEntry = m_exitSpeed;
    const double vNominal = f.nominalSpeed;
    const double a = f.acceleration;
    const double length = f.millimeters;

    const double inverseA = 1.0 / a;
    const double ta = std::fabs(vNominal - vEntry) * inverseA;
    const double td = std::fabs(vExit - vNominal) * inverseA;
    const double tc = (length - ta * (vNominal + vEntry) / 2.0 - td * (vNominal + vExit) / 2.0) / vNominal;

    double time;
    if (tc >= 0.0) {
        time = ta + tc + td;
    } else if (length < std::fabs(vExit * vExit - vEntry * vEntry) / (2.0 * a)) {
        // Too short to reach the exit speed.
        vExit = vExit < vEntry ? std::sqrt(vEntry * vEntry - 2.0 * a * length)
                               : std::sqrt(vEntry * vEntry + 2.0 * a * length);
        time = length / ((vExit + vEntry) / 2.0);
    } else {
        const double peak = std::sqrt((vExit * vExit + 2.0 * a * length + vEntry * vEntry) / 2.0);
        time = (std::fabs(peak - vEntry) + std::fabs(vExit - peak)) / a;
    }
    // A block of no length (or no direction the limits apply to) takes no
    // time; this must not swallow a spindle delay that falls on it.
    if (!std::isfinite(time))
        time = 0.0;

    if (m_settings.spindleDelayEnabled && !sameSpeed(f.spindleSpeed, m_lastSpindleSpeed)) {
        m_lastSpindleSpeed = f.spindleSpeed;
        time += m_settings.spindleDelay / 60.0;
    }
    m_exitSpeed = float(vExit);
    if (!std::isfinite(m_exitSpeed))
        m_exitSpeed = 0.0f;
    return time;
}
