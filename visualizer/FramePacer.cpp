#include "visualizer/FramePacer.h"

#include <algorithm>
#include <cmath>

void FramePacer::setShares(double streaming, double idle)
{
    // A share of nothing would never draw again; all of it never waits.
    m_streamingShare = std::clamp(streaming, 0.01, 1.0);
    m_idleShare = std::clamp(idle, 0.01, 1.0);
}

void FramePacer::setCostLimits(double targetMs, double ceilingMs)
{
    m_targetMs = std::max(1.0, targetMs);
    m_ceilingMs = std::max(m_targetMs, ceilingMs);
}

void FramePacer::setVertexBudget(int vertices)
{
    changeBudget(vertices);
    m_tooSlowBudget = qint64(maxVertexBudget) * 2;
}

void FramePacer::changeBudget(int vertices)
{
    m_budget = std::clamp(vertices, minVertexBudget, maxVertexBudget);
    m_budgetTouched = true;
    m_slowFrames = 0;
    m_fastFrames = 0;
    m_settling = true;
}

int FramePacer::powerOfTwoAtMost(double value)
{
    if (!(value >= double(minVertexBudget)))
        return minVertexBudget;
    if (value >= double(maxVertexBudget))
        return maxVertexBudget;
    int budget = minVertexBudget;
    while (double(budget) * 2.0 <= value)
        budget *= 2;
    return budget;
}

void FramePacer::repaintDone(double wallMs, qint64 endMs)
{
    if (!std::isfinite(wallMs) || wallMs <= 0.0)
        return;
    m_nextFrameMs = std::max(m_nextFrameMs, endMs + waitAfter(wallMs));
}

void FramePacer::textFrameDone(double costMs, qint64 endMs)
{
    const double spent = std::isfinite(costMs) && costMs > 0.0 ? costMs : 0.0;
    m_nextFrameMs = endMs + waitAfter(spent);
    m_lastTextMs = endMs;
}

qint64 FramePacer::waitAfter(double costMs) const
{
    const double s = share();
    return qint64(std::ceil(costMs * (1.0 - s) / s));
}

bool FramePacer::frameDone(double costMs, double drawMs, qint64 endMs, int vertices)
{
    const double spent = std::isfinite(costMs) && costMs > 0.0 ? costMs : 0.0;
    m_nextFrameMs = endMs + waitAfter(spent);
    m_lastTextMs = endMs;
    const double cost = std::isfinite(drawMs) ? std::clamp(drawMs, 0.0, spent) : spent;

    if (m_settling) {
        // Rebuilt and uploaded: not what the frames of this budget cost.
        m_settling = false;
        return false;
    }
    if (cost > m_ceilingMs) {
        m_fastFrames = 0;
        if (++m_slowFrames < slowFramesToShrink || m_budget <= minVertexBudget)
            return false;
        // What this frame drew, scaled to what would have cost the target.
        const int drawn = std::min(std::max(vertices, 0), m_budget);
        const int budget = powerOfTwoAtMost(double(drawn) * m_targetMs / cost);
        if (budget >= m_budget) {
            m_slowFrames = 0;
            return false;
        }
        m_tooSlowBudget = std::min<qint64>(m_tooSlowBudget, m_budget);
        changeBudget(budget);
        // The next frame merges the lines there are and draws fewer: it
        // costs far less than the frames that were too slow, and comes at
        // once unless a program streams.
        if (!m_streaming)
            m_nextFrameMs = endMs;
        return true;
    }
    m_slowFrames = 0;
    // Growing pays only when the scene fills its budget (it was thinned).
    const bool mayGrow = !m_streaming && m_budget < maxVertexBudget && qint64(m_budget) * 2 < m_tooSlowBudget;
    if (mayGrow && cost < m_targetMs / 2.0 && vertices >= m_budget / 2) {
        if (++m_fastFrames < fastFramesToGrow)
            return false;
        // Each change rebuilds the toolpath: it goes at once to where
        // doubling would stop, the frames costing in proportion to their
        // vertices (a frame's fixed cost makes that guess low, never high).
        const double perVertex = cost / double(std::max(vertices, 1));
        qint64 budget = qint64(m_budget) * 2;
        while (budget < maxVertexBudget && budget * 2 < m_tooSlowBudget
               && perVertex * double(budget) < m_targetMs / 2.0)
            budget *= 2;
        changeBudget(int(std::min<qint64>(budget, maxVertexBudget)));
        return true;
    }
    m_fastFrames = 0;
    return false;
}
