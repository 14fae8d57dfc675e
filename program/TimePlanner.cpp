#include "program/TimePlanner.h"

#include "core/FuzzyCompare.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The largest speed (or acceleration) along the unit direction u that keeps
// every axis within its own limit v.
float limitAlong(const float *v, const float *u)
{
    float result = kInfinity;
    for (int i = 0; i < 6; ++i) {
        if (isEqual(u[i], 0.0f))
            continue;
        result = std::min(result, std::fabs(v[i] / u[i]));
    }
    return result;
}

float roundToSteps(float v, float stepsPerMm)
{
    const double r = std::round(double(v) * double(stepsPerMm)) / double(stepsPerMm);
    return std::isnan(r) ? 0.0f : float(r);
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
    if (m_settings.bufferSize <= 0)
        m_settings.bufferSize = 15;
    m_capacity = m_settings.bufferSize;
    m_ring.resize(std::size_t(m_capacity));
}

void TimePlanner::addLine(const PlannerLine &line)
{
    for (const PlannerBlock &block : line.blocks) {
        if (m_count == m_capacity) {
            m_totalTime += firstBlockTime();
            dropFirst();
        }
        append(block);
    }
    m_totalTime += line.dwell / 60.0;
}

double TimePlanner::finish()
{
    while (m_count > 0) {
        m_totalTime += firstBlockTime();
        dropFirst();
    }
    return m_totalTime;
}

void TimePlanner::dropFirst()
{
    m_first = (m_first + 1) % m_capacity;
    --m_count;
}

void TimePlanner::append(const PlannerBlock &source)
{
    PlannerBlock *previous = m_count > 0 ? &at(m_count - 1) : nullptr;
    PlannerBlock &b = at(m_count);
    b = source;
    ++m_count;

    float squared = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const float spm = m_settings.stepsPerMm[i];
        b.delta[i] = roundToSteps(b.end[i], spm) - roundToSteps(b.start[i], spm);
        squared += b.delta[i] * b.delta[i];
    }
    b.millimeters = std::sqrt(squared);
    for (int i = 0; i < 6; ++i)
        b.unitVector[i] = squared > 0.0f ? b.delta[i] / b.millimeters : b.delta[i];

    b.acceleration = limitAlong(m_settings.acceleration, b.unitVector);

    const float rateLimit = limitAlong(m_settings.maxRate, b.unitVector);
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
    b.nominalSpeed = std::fmax(nominal, m_settings.minFeed);

    if (!previous)
        return;
    float cosTheta = 0.0f;
    for (int i = 0; i < 6; ++i)
        cosTheta -= previous->unitVector[i] * b.unitVector[i];
    if (cosTheta > 0.999999f) {
        previous->maxJunctionSpeed = m_settings.minJunctionSpeed; // a reversal
    } else if (cosTheta < -0.999999f) {
        previous->maxJunctionSpeed = kInfinity; // straight on
    } else {
        float junction[6];
        float squaredJ = 0.0f;
        for (int i = 0; i < 6; ++i) {
            junction[i] = b.unitVector[i] - previous->unitVector[i];
            squaredJ += junction[i] * junction[i];
        }
        if (squaredJ > 0.0f) {
            const float length = std::sqrt(squaredJ);
            for (float &v : junction)
                v /= length;
        }
        const float a = limitAlong(m_settings.acceleration, junction);
        const float s = std::sqrt(0.5f * (1.0f - cosTheta));
        const float speed = std::sqrt(a * m_settings.junctionDeviation * s / (1.0f - s));
        previous->maxJunctionSpeed = std::fmax(speed, m_settings.minJunctionSpeed);
    }
}

double TimePlanner::firstBlockTime()
{
    // Backward pass: the fastest each block can be entered and still stop at
    // the end of the ring. Blocks of no length give no limit of their own.
    float exit = 0.0f;
    for (int k = m_count - 1; k >= 1; --k) {
        const PlannerBlock &block = at(k);
        const float reachable = std::sqrt(exit * exit + 2.0f * block.acceleration * block.millimeters);
        exit = std::fmin(std::fmin(block.nominalSpeed, at(k - 1).maxJunctionSpeed), reachable);
    }

    const PlannerBlock &f = at(0);
    double vExit = m_count > 1 ? exit : 0.0;
    const double vEntry = m_exitSpeed;
    const double vNominal = f.nominalSpeed;
    const double a = f.acceleration;
    const double length = f.millimeters;

    const double ta = std::fabs(vNominal - vEntry) / a;
    const double td = std::fabs(vExit - vNominal) / a;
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
