#pragma once

#include <QtGlobal>

#include <algorithm>

// Keeps the 3D view's frames from crowding the link out of the GUI thread,
// which the view shares with the controller: the status poll, the received
// lines and the program's send loop all wait while a frame is drawn.
//
// Two rules, both fed by what each frame cost (its time on the GUI thread):
//
// - Pacing: after a frame that cost c ms, the next one waits until the
//   drawing has had no more than its share of the thread's time, that is
//   c x (1 - share) / share ms after the frame ended. Frame ticks that come
//   sooner draw nothing. The share is small while a program streams (the
//   link comes first) and larger otherwise (the operator turns the view).
//   A view that draws fast keeps its full frame rate either way: a 2 ms
//   frame at a share of 2.5 % waits 78 ms. The widget's whole repaint
//   (the frame, the widget's own handling and the buttons over the view)
//   is paid off the same way, and so is a repaint that drew no frame. The
//   share while streaming is small also because a software renderer
//   rasterises on threads of its own, which the frame's time on the GUI
//   thread does not show.
//
// - Detail: frames that cost more than the ceiling mean the view draws more
//   than this machine can draw in time (a huge toolpath on a software
//   renderer). The vertex budget, the number of vertices the scene should
//   keep to, then shrinks in proportion, to the power of two below; the
//   toolpath is drawn thinned to it, from the next frame, which comes at
//   once unless a program streams. Frames well under the target let a
//   budget that the scene fills grow again, but never back to a budget
//   that was too slow, and not while a program streams (a change rebuilds
//   the toolpath's vertices, which takes the GUI thread a while for a huge
//   program). It grows in one change to where doubling would stop: the
//   first power-of-two multiple whose frames, costing in proportion to
//   their vertices, would no longer be well under the target. A single
//   slow or fast frame decides nothing (the machine may be busy for a
//   moment), and the first frame after a change (which rebuilds and
//   uploads) is not judged.
//
// - Texts: while a program streams, a frame that only paints the texts
//   again waits until the text interval has passed since the last frame
//   (which painted them too). The texts change at paces of their own (the
//   send buffer's sampler, the job time's second, the run's progress): held
//   to the pace of the fastest, each text frame shows all that changed
//   since the last one, instead of one frame for each of them. A frame that
//   draws the scene is not held.
//
// Pure arithmetic on the times given; the renderer feeds it.
class FramePacer
{
public:
    static constexpr double defaultStreamingShare = 0.025;
    static constexpr double defaultIdleShare = 0.5;
    static constexpr double defaultTargetMs = 25.0;
    static constexpr double defaultCeilingMs = 45.0;
    static constexpr int minVertexBudget = 1 << 11;
    static constexpr int maxVertexBudget = 1 << 27;
    // The budget of the first program a view shows, built with its model:
    // a million-line program whole on a graphics card. A slower card shrinks
    // it in the first frames (the lines there are merge, the segments are
    // not walked again) and the programs after keep to what it settled on;
    // a fast card lets it grow for the largest programs.
    static constexpr int defaultVertexBudget = 1 << 20;
    // The budget a view drawn by a software renderer starts with instead:
    // Mesa's, on a desktop machine, draws some 65,000 vertices of a
    // toolpath in the target time (vertex processing runs on one thread).
    static constexpr int softwareVertexBudget = 1 << 16;
    // Frames in a row beyond the ceiling (or well under the target) before
    // the budget changes.
    static constexpr int slowFramesToShrink = 2;
    static constexpr int fastFramesToGrow = 3;

    // While a program streams the smaller share applies.
    void setStreaming(bool streaming) { m_streaming = streaming; }
    bool isStreaming() const { return m_streaming; }
    void setShares(double streaming, double idle);
    double share() const { return m_streaming ? m_streamingShare : m_idleShare; }

    void setCostLimits(double targetMs, double ceilingMs);
    double targetMs() const { return m_targetMs; }
    double ceilingMs() const { return m_ceilingMs; }

    // A frame that cost costMs and ended at endMs (any monotonic clock),
    // having drawn that many vertices, of which drawMs went to drawing (the
    // rest rebuilt and uploaded data, which the budget does not answer
    // for). True when the vertex budget changed.
    bool frameDone(double costMs, double drawMs, qint64 endMs, int vertices);
    // A frame that only painted the texts again over the kept scene: it is
    // paid off at the share as every frame is, but says nothing of the
    // scene's detail (it drew no vertex).
    void textFrameDone(double costMs, qint64 endMs);
    // A repaint of the view's widget that cost wallMs (the frame in it and
    // the widget's work around it) ended at endMs: the next frame waits for
    // the whole of it to be paid off at the share.
    void repaintDone(double wallMs, qint64 endMs);
    // Whether a frame may start at nowMs.
    bool mayDraw(qint64 nowMs) const { return nowMs >= m_nextFrameMs; }
    // Whether a frame that only paints the texts may start at nowMs.
    bool mayDrawText(qint64 nowMs) const
    {
        return mayDraw(nowMs) && (!m_streaming || m_lastTextMs < 0 || nowMs >= m_lastTextMs + m_textIntervalMs);
    }
    // 0 (the default) holds no text frame.
    void setTextInterval(int ms) { m_textIntervalMs = std::max(ms, 0); }
    int textInterval() const { return m_textIntervalMs; }
    qint64 nextFrameMs() const { return m_nextFrameMs; }
    // Lets the next frame start at once (the picture must change now).
    void allowFrame() { m_nextFrameMs = 0; }

    int vertexBudget() const { return m_budget; }
    // Sets the budget (clamped to the limits); forgets which was too slow.
    void setVertexBudget(int vertices);
    // The budget is the default: neither set nor changed by frames.
    bool isBudgetUntouched() const { return !m_budgetTouched; }

private:
    static int powerOfTwoAtMost(double value);
    qint64 waitAfter(double costMs) const;
    void changeBudget(int vertices);

    bool m_streaming = false;
    double m_streamingShare = defaultStreamingShare;
    double m_idleShare = defaultIdleShare;
    double m_targetMs = defaultTargetMs;
    double m_ceilingMs = defaultCeilingMs;
    qint64 m_nextFrameMs = 0;
    // When the last frame, which painted the texts, ended; -1 before one.
    qint64 m_lastTextMs = -1;
    int m_textIntervalMs = 0;
    int m_budget = defaultVertexBudget;
    bool m_budgetTouched = false;
    // The smallest budget whose frames were too slow: growth stays below it.
    qint64 m_tooSlowBudget = qint64(maxVertexBudget) * 2;
    int m_slowFrames = 0;
    int m_fastFrames = 0;
    bool m_settling = false;
};
