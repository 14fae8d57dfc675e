#include "tests/support/TestRegistry.h"
#include "visualizer/FramePacer.h"

#include <QTest>

#include <cmath>

// How the 3D view keeps its frames from crowding the link out of the GUI
// thread: when the next frame may start after one of a given cost, and how
// the vertex budget follows what frames cost. Frame costs and times are
// given, never measured: no clock is involved.
class TestFramePacer : public QObject
{
    Q_OBJECT
private slots:
    void nextFrameWaitsForTheShare_data();
    void nextFrameWaitsForTheShare();
    void budgetFollowsFrameCosts_data();
    void budgetFollowsFrameCosts();
    void budgetNeverGrowsBackToOneTooSlow();
    void smallerBudgetDrawsAtOnce_data();
    void smallerBudgetDrawsAtOnce();
    void rebuildTimeIsNotDrawingTime();
    void textFramesArePacedButLeaveTheDetail_data();
    void textFramesArePacedButLeaveTheDetail();
    void streamingTextFramesKeepToTheTextsPace_data();
    void streamingTextFramesKeepToTheTextsPace();
};

void TestFramePacer::nextFrameWaitsForTheShare_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("repaint"); // the whole repaint around the frame, ended at 1010 ms; 0: not told
    QTest::addColumn<qint64>("nextFrame");
    // Ended at 1000 ms: the wait is cost x (1 - share) / share.
    QTest::newRow("slow frame, program streams") << true << 40.0 << 0.0 << qint64(1000 + 760);
    QTest::newRow("slow frame, idle") << false << 40.0 << 0.0 << qint64(1000 + 40);
    // A fast renderer keeps a full frame rate even while a program streams.
    QTest::newRow("fast frame, program streams") << true << 0.5 << 0.0 << qint64(1000 + 10);
    QTest::newRow("no cost") << true << 0.0 << 0.0 << qint64(1000);
    QTest::newRow("a clock that went wrong") << true << -5.0 << 0.0 << qint64(1000);
    // The widget's work around the frame is paid off at the same share.
    QTest::newRow("repaint dearer than its frame, streaming") << true << 40.0 << 60.0 << qint64(1010 + 1140);
    QTest::newRow("repaint dearer than its frame, idle") << false << 40.0 << 60.0 << qint64(1010 + 60);
    QTest::newRow("repaint waits less than the frame") << true << 40.0 << 5.0 << qint64(1000 + 760);
    QTest::newRow("repaint without a frame") << true << 0.0 << 10.0 << qint64(1010 + 190);
    QTest::newRow("repaint clock went wrong") << true << 40.0 << -1.0 << qint64(1000 + 760);
}

void TestFramePacer::nextFrameWaitsForTheShare()
{
    QFETCH(bool, streaming);
    QFETCH(double, cost);
    QFETCH(double, repaint);
    QFETCH(qint64, nextFrame);
    FramePacer pacer;
    pacer.setShares(0.05, 0.5);
    pacer.setStreaming(streaming);
    pacer.frameDone(cost, cost, 1000, 100);
    if (repaint != 0.0)
        pacer.repaintDone(repaint, 1010);
    QCOMPARE(pacer.nextFrameMs(), nextFrame);
    QVERIFY(!pacer.mayDraw(nextFrame - 1));
    QVERIFY(pacer.mayDraw(nextFrame));
    pacer.allowFrame();
    QVERIFY(pacer.mayDraw(0));
}

void TestFramePacer::budgetFollowsFrameCosts_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<QList<double>>("costs");
    QTest::addColumn<int>("vertices");
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("changedAtFrame"); // -1: never
    const int start = 1 << 18;
    // Target 25 ms, ceiling 45 ms. Shrunk in proportion to what the frame
    // drew, to the power of two below: 262144 x 25 / 100 = 65536.
    QTest::newRow("two slow frames shrink") << false << QList<double>{100, 100} << start << (1 << 16) << 1;
    QTest::newRow("one slow frame decides nothing") << false << QList<double>{100, 20, 100} << start << start << -1;
    QTest::newRow("slow while streaming shrinks too") << true << QList<double>{100, 100} << start << (1 << 16) << 1;
    // Drawing 1000 vertices slowly is no reason to thin a toolpath to
    // nothing: the budget keeps its floor.
    QTest::newRow("floor") << false << QList<double>{500, 500} << 1000 << FramePacer::minVertexBudget << 1;
    // Growth comes after three fast frames, only when the scene fills the
    // budget (it was thinned to it), and never while a program streams. It
    // goes in one change to where doubling would stop: 5 ms for 262144
    // vertices is 10 ms for 524288 (still under half the target), 20 ms
    // for 1048576.
    QTest::newRow("fast and full grows") << false << QList<double>{5, 5, 5} << start << (1 << 20) << 2;
    QTest::newRow("just under half the target doubles once") << false << QList<double>{10, 10, 10} << start
                                                             << (1 << 19) << 2;
    QTest::newRow("far under grows far") << false << QList<double>{0.1, 0.1, 0.1} << start << (1 << 25) << 2;
    QTest::newRow("fast but half empty") << false << QList<double>{5, 5, 5} << (start / 4) << start << -1;
    QTest::newRow("fast while streaming") << true << QList<double>{5, 5, 5} << start << start << -1;
    QTest::newRow("between target and ceiling") << false << QList<double>{30, 30, 30, 30} << start << start << -1;
}

void TestFramePacer::budgetFollowsFrameCosts()
{
    QFETCH(bool, streaming);
    QFETCH(QList<double>, costs);
    QFETCH(int, vertices);
    QFETCH(int, budget);
    QFETCH(int, changedAtFrame);
    FramePacer pacer;
    pacer.setCostLimits(25, 45);
    pacer.setStreaming(streaming);
    pacer.setVertexBudget(1 << 18);
    QVERIFY(!pacer.frameDone(1, 1, 0, 0)); // the change's own frame
    int changed = -1;
    qint64 now = 0;
    for (int i = 0; i < costs.size(); ++i) {
        now += 1000;
        if (pacer.frameDone(costs.at(i), costs.at(i), now, vertices) && changed < 0)
            changed = i;
    }
    QCOMPARE(pacer.vertexBudget(), budget);
    QCOMPARE(changed, changedAtFrame);
}

void TestFramePacer::budgetNeverGrowsBackToOneTooSlow()
{
    FramePacer pacer;
    pacer.setCostLimits(25, 45);
    pacer.setVertexBudget(1 << 16);
    const auto frames = [&pacer](double cost, int count) {
        bool changed = false;
        for (int i = 0; i < count; ++i)
            changed = pacer.frameDone(cost, cost, 0, pacer.vertexBudget()) || changed;
        return changed;
    };
    // The first frame after a change rebuilt and uploaded: not judged.
    QVERIFY(!frames(500, 1));
    QVERIFY(frames(50, 2));
    QCOMPARE(pacer.vertexBudget(), 1 << 15);
    // Fast at half: grows again, but not to the budget that was too slow.
    QVERIFY(!frames(1, 1)); // the change's own frame
    QVERIFY(!frames(1, 30));
    QCOMPARE(pacer.vertexBudget(), 1 << 15);
    // Set by hand, the history is forgotten: 1 ms for 16384 vertices grows
    // in one change to 262144 (16 ms, no longer well under the target).
    pacer.setVertexBudget(1 << 14);
    QVERIFY(frames(1, 4));
    QCOMPARE(pacer.vertexBudget(), 1 << 18);
}

void TestFramePacer::smallerBudgetDrawsAtOnce_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<qint64>("nextFrame");
    // The frames that shrank it cost 300 ms each, the last ended at 1000 ms.
    QTest::newRow("idle: at once") << false << qint64(1000);
    QTest::newRow("streaming: the share's wait") << true << qint64(1000 + 11700);
}

// The frame after a shrink merges the lines there are and draws fewer of
// them: outside a stream it does not wait for the slow frames to be paid off.
void TestFramePacer::smallerBudgetDrawsAtOnce()
{
    QFETCH(bool, streaming);
    QFETCH(qint64, nextFrame);
    FramePacer pacer;
    pacer.setCostLimits(25, 45);
    pacer.setStreaming(streaming);
    pacer.setVertexBudget(1 << 20);
    QVERIFY(!pacer.frameDone(1, 1, 0, 0)); // the change's own frame
    QVERIFY(!pacer.frameDone(300, 300, 500, 1 << 20));
    QVERIFY(pacer.frameDone(300, 300, 1000, 1 << 20));
    QCOMPARE(pacer.vertexBudget(), 1 << 16);
    QCOMPARE(pacer.nextFrameMs(), nextFrame);
}

void TestFramePacer::rebuildTimeIsNotDrawingTime()
{
    // A 300 ms frame that spent 290 ms rebuilding a huge toolpath's vertices
    // drew in 10 ms: no reason to thin it. The wait after it counts all of it.
    FramePacer pacer;
    pacer.setCostLimits(25, 45);
    pacer.setStreaming(true);
    pacer.setShares(0.1, 0.5);
    for (int i = 0; i < 4; ++i)
        QVERIFY(!pacer.frameDone(300, 10, 1000, 1 << 18));
    QCOMPARE(pacer.vertexBudget(), FramePacer::defaultVertexBudget);
    QCOMPARE(pacer.nextFrameMs(), qint64(1000 + 2700));
}


void TestFramePacer::textFramesArePacedButLeaveTheDetail_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<double>("cost");
    // A busy machine makes the texts' frames slow; a fast one makes them cheap.
    QTest::newRow("slow, idle") << false << 200.0;
    QTest::newRow("slow, streaming") << true << 200.0;
    QTest::newRow("fast, idle") << false << 0.5;
}

// The frames that only paint the texts over the kept scene (a buffer line
// that flips with each poll) are paid off at the share like every frame,
// but whatever they cost the scene's detail stays: it changes with what
// the operator does or loads, never with a text.
void TestFramePacer::textFramesArePacedButLeaveTheDetail()
{
    QFETCH(bool, streaming);
    QFETCH(double, cost);
    FramePacer pacer;
    pacer.setShares(0.05, 0.5);
    pacer.setStreaming(streaming);
    pacer.setVertexBudget(1 << 16);
    // The first scene frame of a budget is not judged; one of the budget.
    pacer.frameDone(20, 20, 0, 1 << 16);
    pacer.frameDone(20, 20, 10, 1 << 16);
    qint64 end = 1000;
    for (int i = 0; i < 20; ++i) {
        pacer.textFrameDone(cost, end);
        const qint64 wait = qint64(std::ceil(cost * (1.0 - pacer.share()) / pacer.share()));
        QCOMPARE(pacer.nextFrameMs(), end + wait);
        end += wait + 1;
    }
    QCOMPARE(pacer.vertexBudget(), 1 << 16);
    // A slow scene frame still counts as the first of its kind: the text
    // frames between did not make up a run of slow frames.
    pacer.frameDone(200, 200, end, 1 << 16);
    QCOMPARE(pacer.vertexBudget(), 1 << 16);
}

void TestFramePacer::streamingTextFramesKeepToTheTextsPace_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<bool>("sceneLast"); // the last frame drew the scene, else only the texts
    QTest::addColumn<int>("interval");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<bool>("textDrawn");
    // The last frame ended at 1000 ms and cost nothing: the share holds
    // nothing back, the texts' pace alone decides.
    QTest::newRow("streaming, a text soon after a text") << true << false << 180 << qint64(1100) << false;
    QTest::newRow("streaming, a text soon after a scene") << true << true << 180 << qint64(1100) << false;
    QTest::newRow("streaming, at the pace") << true << false << 180 << qint64(1180) << true;
    QTest::newRow("streaming, later") << true << true << 180 << qint64(5000) << true;
    QTest::newRow("streaming, no pace") << true << false << 0 << qint64(1000) << true;
    QTest::newRow("idle, a text soon after a text") << false << false << 180 << qint64(1001) << true;
}

// While a program streams the texts change at paces of their own (the send
// buffer sampled five times a second, the job time each second, the run's
// progress with its lines): the frames that only paint them keep to the
// pace of the fastest, so that one frame shows what changed since the last.
// A frame that draws the scene is never held by it.
void TestFramePacer::streamingTextFramesKeepToTheTextsPace()
{
    QFETCH(bool, streaming);
    QFETCH(bool, sceneLast);
    QFETCH(int, interval);
    QFETCH(qint64, now);
    QFETCH(bool, textDrawn);
    FramePacer pacer;
    pacer.setTextInterval(interval);
    pacer.setStreaming(streaming);
    // Before any frame nothing holds the texts.
    QVERIFY(pacer.mayDrawText(0));
    if (sceneLast)
        pacer.frameDone(0, 0, 1000, 100);
    else
        pacer.textFrameDone(0, 1000);
    QCOMPARE(pacer.mayDrawText(now), textDrawn);
    QVERIFY(pacer.mayDraw(now));
}

QCNC_TEST(TestFramePacer)
#include "TestFramePacer.moc"
