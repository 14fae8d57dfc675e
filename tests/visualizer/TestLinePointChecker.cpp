#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/ToolpathFixture.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/LinePointChecker.h"

#include <QTest>

#include <memory>

using namespace toolpath;

namespace {

// Three cuts along X at Y 0, then back along Y 5 (the same X range again).
std::unique_ptr<GCodeGeometry> passes()
{
    return geometry({
        {Vector3D(0, 0, -1), Vector3D(10, 0, -1)},
        {Vector3D(10, 0, -1), Vector3D(20, 0, -1)},
        {Vector3D(20, 0, -1), Vector3D(30, 0, -1)},
        {Vector3D(30, 0, -1), Vector3D(30, 5, -1)},
        {Vector3D(30, 5, -1), Vector3D(0, 5, -1)},
    });
}

// Hits the checker with the points in turn and returns what each answered.
QList<int> feed(ILinePointChecker &checker, int first, int last, const QList<Vector3D> &points)
{
    QList<int> answers;
    for (const Vector3D &p : points)
        answers << checker.find(first, last, p);
    return answers;
}

QList<Vector3D> along(float fromX, float step, int count, float y = 0, float z = -1)
{
    QList<Vector3D> points;
    for (int i = 0; i < count; ++i)
        points << Vector3D(fromX + step * i, y, z);
    return points;
}

} // namespace

// The search of the segment under the machine's position during a run: the
// confirmation that keeps a stray hit from marking half the program drawn,
// the axes a tool mode ignores, and the rotary and lathe forms that search
// the path as the drawing turns it.
class TestLinePointChecker : public QObject
{
    Q_OBJECT
private slots:
    void firstHitCountsAfterFiveForwardHits();
    void confirmationRestarts_data();
    void confirmationRestarts();
    void ignoredAxesMatchAnyHeight_data();
    void ignoredAxesMatchAnyHeight();
    void searchStaysInTheRange();
    void rotaryTurnsThePositionBack();
    void latheSetsTheCurrentAngle_data();
    void latheSetsTheCurrentAngle();
    void checkerByGeometryKind();
};

void TestLinePointChecker::firstHitCountsAfterFiveForwardHits()
{
    auto g = passes();
    PlainLinePointChecker checker(GeometrySegments{g.get()});
    QVERIFY(checker.isConfirming());
    QCOMPARE(feed(checker, 0, 4, along(1, 1, 5)), QList<int>({-1, -1, -1, -1, 0}));
    QVERIFY(!checker.isConfirming());
    // From then on every hit counts, backward ones too; a point off the
    // path finds nothing.
    QCOMPARE(checker.find(0, 4, Vector3D(15, 0, -1)), 1);
    QCOMPARE(checker.find(0, 4, Vector3D(2, 0, -1)), 0);
    QCOMPARE(checker.find(0, 4, Vector3D(15, 2, -1)), -1);
    // A point at a segment's end is on it: the first segment that has it.
    QCOMPARE(checker.find(0, 4, Vector3D(10, 0, -1)), 0);
    QCOMPARE(checker.find(1, 4, Vector3D(10, 0, -1)), 1);
}

void TestLinePointChecker::confirmationRestarts_data()
{
    QTest::addColumn<QList<Vector3D>>("points");
    QTest::addColumn<QList<int>>("answers");
    // Moving back restarts the count at one.
    QTest::newRow("backward hit") << QList<Vector3D>{{12, 0, -1}, {14, 0, -1}, {5, 0, -1}, {6, 0, -1}, {7, 0, -1},
                                                     {8, 0, -1}, {9, 0, -1}}
                                  << QList<int>{-1, -1, -1, -1, -1, -1, 0};
    // On the same segment, nearer its start than the hit before: back too.
    QTest::newRow("same segment, nearer start")
        << QList<Vector3D>{{5, 0, -1}, {4, 0, -1}, {5, 0, -1}, {6, 0, -1}, {7, 0, -1}, {8, 0, -1}}
        << QList<int>{-1, -1, -1, -1, -1, 0};
    // Standing still on a segment is not moving forward.
    QTest::newRow("standing still") << QList<Vector3D>{{5, 0, -1}, {5, 0, -1}, {5, 0, -1}, {5, 0, -1}, {5, 0, -1}}
                                    << QList<int>{-1, -1, -1, -1, -1};
    // A miss in between changes nothing.
    QTest::newRow("miss between hits")
        << QList<Vector3D>{{1, 0, -1}, {2, 0, -1}, {2, 3, -1}, {3, 0, -1}, {4, 0, -1}, {11, 0, -1}}
        << QList<int>{-1, -1, -1, -1, -1, 1};
}

void TestLinePointChecker::confirmationRestarts()
{
    QFETCH(QList<Vector3D>, points);
    QFETCH(QList<int>, answers);
    auto g = passes();
    PlainLinePointChecker checker(GeometrySegments{g.get()});
    QCOMPARE(feed(checker, 0, 4, points), answers);
}

void TestLinePointChecker::ignoredAxesMatchAnyHeight_data()
{
    QTest::addColumn<bool>("ignoreY");
    QTest::addColumn<bool>("ignoreZ");
    QTest::addColumn<Vector3D>("point");
    QTest::addColumn<int>("found");
    // Laser, plasma and blade: the head's height does not matter.
    QTest::newRow("Z ignored, head raised") << false << true << Vector3D(15, 0, 40) << 1;
    QTest::newRow("Z used, head raised") << false << false << Vector3D(15, 0, 40) << -1;
    // Lathe: no Y.
    QTest::newRow("Y ignored") << true << false << Vector3D(15, 7, -1) << 1;
    QTest::newRow("Y used") << false << false << Vector3D(15, 7, -1) << -1;
}

void TestLinePointChecker::ignoredAxesMatchAnyHeight()
{
    QFETCH(bool, ignoreY);
    QFETCH(bool, ignoreZ);
    QFETCH(Vector3D, point);
    QFETCH(int, found);
    auto g = passes();
    PlainLinePointChecker checker(GeometrySegments{g.get()});
    checker.setAxisMask(false, ignoreY, ignoreZ);
    // Past the confirmation with points on the path.
    feed(checker, 0, 4, along(1, 1, 5));
    QCOMPARE(checker.find(0, 2, point), found);
}

void TestLinePointChecker::searchStaysInTheRange()
{
    auto g = passes();
    PlainLinePointChecker checker(GeometrySegments{g.get()});
    feed(checker, 0, 4, along(1, 1, 5));
    // The return pass covers the same X at Y 5; the range decides.
    QCOMPARE(checker.find(4, 4, Vector3D(15, 5, -1)), 4);
    QCOMPARE(checker.find(0, 2, Vector3D(15, 5, -1)), -1);
    // A range past the end is cut to the geometry.
    QCOMPARE(checker.find(3, 100, Vector3D(30, 2, -1)), 3);
    QCOMPARE(checker.find(-5, 0, Vector3D(3, 0, -1)), 0);
}

void TestLinePointChecker::rotaryTurnsThePositionBack()
{
    // A path on the cylinder's top, drawn turned by A = 90 about X.
    auto g = geometry<RotaryGeometry>({
        {Vector3D(0, 0, 10), Vector3D(10, 0, 10)},
        {Vector3D(10, 0, 10), Vector3D(20, 0, 10)},
    });
    GcodeDrawer drawer;
    drawer.rotate(90, Vector3D(1, 0, 0));
    RotaryLinePointChecker checker(g.get(), &drawer);
    // The mask does not apply: Z is still searched.
    checker.setAxisMask(true, true, true);
    QList<Vector3D> turned;
    for (const Vector3D &p : along(1, 1, 5, 0, 10))
        turned << drawer.rotationMatrix().map(p);
    QCOMPARE(feed(checker, 0, 1, turned), QList<int>({-1, -1, -1, -1, 0}));
    QCOMPARE(checker.find(0, 1, drawer.rotationMatrix().map(Vector3D(15, 0, 10))), 1);
    QCOMPARE(checker.find(0, 1, Vector3D(15, 0, 10)), -1);
}

void TestLinePointChecker::latheSetsTheCurrentAngle_data()
{
    QTest::addColumn<float>("fromAngle");
    QTest::addColumn<float>("toAngle");
    QTest::addColumn<float>("length");
    QTest::addColumn<float>("expected");
    // Half way along a segment that turns from 10 to 50 degrees.
    QTest::newRow("10 to 50") << 10.0f << 50.0f << 10.0f << 30.0f;
    // 350 to 10 is 20 degrees the short way, not 340.
    QTest::newRow("350 to 10") << 350.0f << 10.0f << 10.0f << 360.0f;
    // A turn of the spindle on the spot: no position along it, so its start.
    QTest::newRow("no length") << 10.0f << 50.0f << 0.0f << 10.0f;
}

void TestLinePointChecker::latheSetsTheCurrentAngle()
{
    QFETCH(float, fromAngle);
    QFETCH(float, toAngle);
    QFETCH(float, length);
    QFETCH(float, expected);
    // Segments along X at Y 0 with no turn of their own (angles 0) except
    // the last, which turns from fromAngle to toAngle. Radius 0: the turn
    // does not move the points.
    auto g = geometry<LatheGeometry>({
        {Vector3D(0, 0, 0), Vector3D(0, 0, -5)},
        {Vector3D(0, 0, -5), Vector3D(0, 0, -5 - length)},
    });
    sequential_storage<float> angles;
    angles.append(fromAngle);
    angles.append(toAngle);
    sequential_storage<float> factors;
    factors.append(1.0f);
    factors.append(1.0f);
    g->setAngles(std::move(angles));
    g->setFactors(std::move(factors));

    LatheLinePointChecker checker(g.get());
    checker.setAxisMask(false, true, false);
    // Confirmation along the first segment: the angle is not touched.
    QCOMPARE(feed(checker, 0, 1, {{0, 0, -1}, {0, 0, -2}, {0, 0, -3}, {0, 0, -4}}), QList<int>({-1, -1, -1, -1}));
    QCOMPARE(g->currentAngle(), 0.0f);
    QCOMPARE(checker.find(1, 1, Vector3D(0, 0, -5 - length / 2)), 1);
    QCOMPARE(g->currentAngle(), expected);
}

void TestLinePointChecker::checkerByGeometryKind()
{
    auto plain = passes();
    auto rotaryNoA = geometry<RotaryGeometry>({{Vector3D(0, 0, 0), Vector3D(1, 0, 0)}});
    auto rotary = geometry<RotaryGeometry>({{Vector3D(0, 0, 0), Vector3D(1, 0, 0)}});
    const bool used[6] = {true, false, false, true, false, false};
    rotary->info().setAxisUsed(used);
    auto lathe = geometry<LatheGeometry>({{Vector3D(0, 0, 0), Vector3D(1, 0, 0)}});
    GcodeDrawer drawer;
    QVERIFY(!createLinePointChecker(&drawer, nullptr));
    const std::unique_ptr<ILinePointChecker> a(createLinePointChecker(&drawer, plain.get()));
    const std::unique_ptr<ILinePointChecker> b(createLinePointChecker(&drawer, rotaryNoA.get()));
    const std::unique_ptr<ILinePointChecker> c(createLinePointChecker(&drawer, rotary.get()));
    const std::unique_ptr<ILinePointChecker> d(createLinePointChecker(&drawer, lathe.get()));
    QVERIFY(dynamic_cast<PlainLinePointChecker *>(a.get()) && !dynamic_cast<RotaryLinePointChecker *>(a.get()));
    // A rotary parse that never moves A is drawn flat.
    QVERIFY(!dynamic_cast<RotaryLinePointChecker *>(b.get()));
    QVERIFY(dynamic_cast<RotaryLinePointChecker *>(c.get()));
    QVERIFY(dynamic_cast<LatheLinePointChecker *>(d.get()));
}

QCNC_TEST(TestLinePointChecker)
#include "TestLinePointChecker.moc"
