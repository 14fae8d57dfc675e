#include "ParseHelpers.h"
#include "program/ArcInterpolator.h"
#include "tests/support/TestRegistry.h"

#include <QTest>
#include <QVector>

#include <cmath>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;

struct Arc
{
    TargetPoint from;
    TargetPoint to;
    ArcParams params;
};

// An arc target point as the parser makes it, in millimetres.
Arc makeArc(Vector3D from, Vector3D to, bool clockwise, float i, float j, float k, float r, int plane = 1,
            bool absoluteCenter = false)
{
    Arc arc;
    arc.from = TargetPoint(from[0], from[1], from[2], kNaN, kNaN, kNaN, nullptr);
    arc.from.attrs() = SegmentAttributes();
    arc.params.clear();
    arc.params.setCenter(i, j, k, r);
    arc.params.setClockwise(clockwise);
    arc.params.setAbsoluteCenter(absoluteCenter);
    arc.to = TargetPoint(to[0], to[1], to[2], kNaN, kNaN, kNaN, &arc.params);
    arc.to.attrs() = SegmentAttributes();
    arc.to.attrs().setPlane(plane);
    return arc;
}

QVector<Vector3D> chain(ArcInterpolator &interpolator)
{
    QVector<Vector3D> points;
    Vector3D from;
    Vector3D to;
    interpolator.rewind();
    while (interpolator.nextPair(from, to)) {
        if (points.isEmpty())
            points << from;
        points << to;
    }
    interpolator.rewind();
    return points;
}

bool near(const Vector3D &a, const Vector3D &b, float tolerance = 1e-3f)
{
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(a[i] - b[i]) < tolerance))
            return false;
    }
    return true;
}

} // namespace


class TestArcInterpolator : public QObject
{
    Q_OBJECT
private slots:
    void planeFramesTurnTheNormalToThirdAxis();
    void geometry_data();
    void geometry();
    void chainPassesThrough_data();
    void chainPassesThrough();
    void pieceCountByAngle_data();
    void pieceCountByAngle();
    void helixStepsEvenly();
    void radiusTooSmallWarnsAndDropsArc();
    void arcWithoutCentreWordsDropsSilently();
    void zeroStepFallsBackToTenthOfMillimetre();
    void chainIsReusedAndPathLengthConsumesCursor();
};

void TestArcInterpolator::planeFramesTurnTheNormalToThirdAxis()
{
    ArcInterpolator interpolator;
    // Local coordinates of world X, Y and Z: G17 (X, Y, Z), G18 (X, -Z, Y), G19 (-Z, Y, X).
    const Vector3D world(1.0f, 2.0f, 3.0f);
    QVERIFY(near(interpolator.planeFrame(0).mapTransposed(world), Vector3D(1, 2, 3)));
    QVERIFY(near(interpolator.planeFrame(1).mapTransposed(world), Vector3D(1, -3, 2)));
    QVERIFY(near(interpolator.planeFrame(2).mapTransposed(world), Vector3D(-3, 2, 1)));
    // And back.
    for (int i = 0; i < 3; ++i) {
        const Matrix3x3 &f = interpolator.planeFrame(i);
        QVERIFY(near(f.map(f.mapTransposed(world)), world));
    }
}

void TestArcInterpolator::geometry_data()
{
    QTest::addColumn<Vector3D>("from");
    QTest::addColumn<Vector3D>("to");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<QVector<float>>("ijkr");
    QTest::addColumn<bool>("absoluteCenter");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("startAngle");
    QTest::addColumn<double>("endAngle");
    QTest::addColumn<double>("sweep");
    QTest::addColumn<Vector3D>("center");

    const Vector3D o(0, 0, 0);
    QTest::newRow("G2 half circle by IJ") << o << Vector3D(10, 0, 0) << true << QVector<float>{5, 0, kNaN, kNaN}
                                          << false << 5.0 << pi << 0.0 << pi << Vector3D(5, 0, 0);
    QTest::newRow("G3 half circle by IJ") << o << Vector3D(10, 0, 0) << false << QVector<float>{5, 0, kNaN, kNaN}
                                          << false << 5.0 << pi << 0.0 << pi << Vector3D(5, 0, 0);
    QTest::newRow("full circle") << o << o << true << QVector<float>{5, 0, kNaN, kNaN} << false << 5.0 << pi << pi
                                 << 2 * pi << Vector3D(5, 0, 0);
    QTest::newRow("G2 by R") << o << Vector3D(10, 0, 0) << true << QVector<float>{kNaN, kNaN, kNaN, 5} << false << 5.0
                             << pi << 0.0 << pi << Vector3D(5, 0, 0);
    QTest::newRow("G2 by negative R, half circle") << o << Vector3D(10, 0, 0) << true
                                                   << QVector<float>{kNaN, kNaN, kNaN, -5} << false << 5.0 << pi << 0.0
                                                   << pi << Vector3D(5, 0, 0);
    QTest::newRow("R just too small, within margin")
        << o << Vector3D(10, 0, 0) << true << QVector<float>{kNaN, kNaN, kNaN, 4.9995f} << false << 4.9995 << pi << 0.0
        << pi << Vector3D(5, 0, 0);
    // A quarter circle from (0, 0) to (5, 5): the short way round by R5, the long way by R-5.
    QTest::newRow("G2 quarter by R") << o << Vector3D(5, 5, 0) << true << QVector<float>{kNaN, kNaN, kNaN, 5} << false
                                     << 5.0 << pi << pi / 2 << pi / 2 << Vector3D(5, 0, 0);
    QTest::newRow("G2 three quarters by negative R")
        << o << Vector3D(5, 5, 0) << true << QVector<float>{kNaN, kNaN, kNaN, -5} << false << 5.0 << 3 * pi / 2 << 0.0
        << 3 * pi / 2 << Vector3D(0, 5, 0);
    QTest::newRow("G90.1 absolute centre") << Vector3D(2, 0, 0) << Vector3D(8, 0, 0) << true
                                           << QVector<float>{5, 0, kNaN, kNaN} << true << 3.0 << pi << 0.0 << pi
                                           << Vector3D(5, 0, 0);
    QTest::newRow("G91.1 same arc") << Vector3D(2, 0, 0) << Vector3D(8, 0, 0) << true
                                    << QVector<float>{3, 0, kNaN, kNaN} << false << 3.0 << pi << 0.0 << pi
                                    << Vector3D(5, 0, 0);
    QTest::newRow("G90.1 ignored by R form") << Vector3D(2, 0, 0) << Vector3D(8, 0, 0) << true
                                             << QVector<float>{kNaN, kNaN, kNaN, 3} << true << 3.0 << pi << 0.0 << pi
                                             << Vector3D(5, 0, 0);
}

void TestArcInterpolator::geometry()
{
    QFETCH(Vector3D, from);
    QFETCH(Vector3D, to);
    QFETCH(bool, clockwise);
    QFETCH(QVector<float>, ijkr);
    QFETCH(bool, absoluteCenter);
    QFETCH(double, radius);
    QFETCH(double, startAngle);
    QFETCH(double, endAngle);
    QFETCH(double, sweep);
    QFETCH(Vector3D, center);

    ArcInterpolator interpolator;
    interpolator.setStep(1.0);
    const Arc arc = makeArc(from, to, clockwise, ijkr[0], ijkr[1], ijkr[2], ijkr[3], 1, absoluteCenter);
    const ArcGeometry g(interpolator, arc.from, arc.to);
    QVERIFY2(near(g.center, center), g.center.toString().c_str());
    QVERIFY(std::fabs(g.radius - radius) < 1e-4);
    QVERIFY(std::fabs(g.startAngle - startAngle) < 1e-5);
    QVERIFY(std::fabs(g.endAngle - endAngle) < 1e-5);
    QVERIFY(std::fabs(g.sweep - sweep) < 1e-5);
    QVERIFY(std::fabs(g.length - sweep * radius) < 1e-4);
}

void TestArcInterpolator::chainPassesThrough_data()
{
    QTest::addColumn<int>("plane");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<Vector3D>("to");
    QTest::addColumn<QVector<float>>("ijkr");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<Vector3D>("middle");

    QTest::newRow("G17 G2 over the top") << 1 << true << Vector3D(10, 0, 0) << QVector<float>{5, 0, kNaN, kNaN} << 16
                                         << Vector3D(5, 5, 0);
    QTest::newRow("G17 G3 under the bottom") << 1 << false << Vector3D(10, 0, 0) << QVector<float>{5, 0, kNaN, kNaN}
                                             << 16 << Vector3D(5, -5, 0);
    QTest::newRow("no plane yet acts as G17") << 0 << true << Vector3D(10, 0, 0) << QVector<float>{5, 0, kNaN, kNaN}
                                              << 16 << Vector3D(5, 5, 0);
    // Clockwise seen from +Y.
    QTest::newRow("G18 G2 in XZ") << 2 << true << Vector3D(10, 0, 0) << QVector<float>{5, kNaN, 0, kNaN} << 16
                                  << Vector3D(5, 0, -5);
    QTest::newRow("G18 G3 in XZ") << 2 << false << Vector3D(10, 0, 0) << QVector<float>{5, kNaN, 0, kNaN} << 16
                                  << Vector3D(5, 0, 5);
    // Clockwise seen from +X.
    QTest::newRow("G19 G2 in YZ") << 3 << true << Vector3D(0, 10, 0) << QVector<float>{kNaN, 5, 0, kNaN} << 16
                                  << Vector3D(0, 5, 5);
    QTest::newRow("G19 G3 by R") << 3 << false << Vector3D(0, 10, 0) << QVector<float>{kNaN, kNaN, kNaN, 5} << 16
                                 << Vector3D(0, 5, -5);
}

void TestArcInterpolator::chainPassesThrough()
{
    QFETCH(int, plane);
    QFETCH(bool, clockwise);
    QFETCH(Vector3D, to);
    QFETCH(QVector<float>, ijkr);
    QFETCH(int, pieces);
    QFETCH(Vector3D, middle);

    ArcInterpolator interpolator;
    interpolator.setStep(1.0);
    const Arc arc = makeArc(Vector3D(0, 0, 0), to, clockwise, ijkr[0], ijkr[1], ijkr[2], ijkr[3], plane);
    interpolator.generate(arc.from, arc.to);
    QCOMPARE(interpolator.segmentCount(), pieces);
    const QVector<Vector3D> points = chain(interpolator);
    QCOMPARE(points.size(), pieces + 1);
    QVERIFY(near(points.first(), Vector3D(0, 0, 0)));
    QVERIFY(near(points.last(), to));
    // The frames of G18 and G19 are single-precision rotations; a half circle
    // by R (where the centre follows from a square root near 0) moves by a
    // few thousandths of a millimetre through them.
    const float tolerance = 5e-3f;
    QVERIFY2(near(points.at(pieces / 2), middle, tolerance), points.at(pieces / 2).toString().c_str());
    // Every point lies on the circle about the centre.
    const Vector3D center = (to + Vector3D(0, 0, 0)) * 0.5f;
    for (const Vector3D &p : points)
        QVERIFY(std::fabs((p - center).length() - 5.0f) < tolerance);
}

void TestArcInterpolator::pieceCountByAngle_data()
{
    QTest::addColumn<bool>("degreeMode");
    QTest::addColumn<double>("step");
    QTest::addColumn<Vector3D>("to");
    QTest::addColumn<QVector<float>>("ijkr");
    QTest::addColumn<int>("pieces");

    // Quarter circle from (0, 0) about (5, 0) to (5, 5), clockwise.
    QTest::newRow("10 degrees, quarter circle") << true << 10.0 << Vector3D(5, 5, 0)
                                                << QVector<float>{5, 0, kNaN, kNaN} << 9;
    QTest::newRow("5 degrees, half circle") << true << 5.0 << Vector3D(10, 0, 0) << QVector<float>{5, 0, kNaN, kNaN}
                                            << 36;
    // A 5-degree arc of radius 10 about (10, 0): start and end only.
    QTest::newRow("10 degrees, 5-degree arc")
        << true << 10.0 << Vector3D(float(10 - 10 * std::cos(5 * pi / 180)), float(10 * std::sin(5 * pi / 180)), 0)
        << QVector<float>{10, 0, kNaN, kNaN} << 1;
    QTest::newRow("length 0.5 mm, half circle") << false << 0.5 << Vector3D(10, 0, 0)
                                                << QVector<float>{5, 0, kNaN, kNaN} << 32;
    QTest::newRow("full circle 2 mm") << false << 2.0 << Vector3D(0, 0, 0) << QVector<float>{5, 0, kNaN, kNaN} << 16;
}

void TestArcInterpolator::pieceCountByAngle()
{
    QFETCH(bool, degreeMode);
    QFETCH(double, step);
    QFETCH(Vector3D, to);
    QFETCH(QVector<float>, ijkr);
    QFETCH(int, pieces);

    ArcInterpolator interpolator;
    interpolator.setStep(step);
    interpolator.setDegreeMode(degreeMode);
    const Arc arc = makeArc(Vector3D(0, 0, 0), to, true, ijkr[0], ijkr[1], ijkr[2], ijkr[3]);
    interpolator.generate(arc.from, arc.to);
    QCOMPARE(interpolator.segmentCount(), pieces);
    QVERIFY(near(chain(interpolator).last(), to));
}

void TestArcInterpolator::helixStepsEvenly()
{
    ArcInterpolator interpolator;
    interpolator.setStep(1.0);
    // G3 X0 Y10 Z-3 I0 J5: a half circle on the left side, descending.
    const Arc arc = makeArc(Vector3D(0, 0, 0), Vector3D(0, 10, -3), false, 0, 5, kNaN, kNaN);
    interpolator.generate(arc.from, arc.to);
    const QVector<Vector3D> points = chain(interpolator);
    const int n = interpolator.segmentCount();
    QCOMPARE(n, 16);
    for (int i = 0; i <= n; ++i)
        QVERIFY2(std::fabs(points[i][2] - (-3.0f * i / n)) < 1e-4f, qPrintable(QString::number(i)));
    // Counter-clockwise from the bottom of the circle about (0, 5): through +X.
    QVERIFY(near(points[n / 2], Vector3D(5, 5, -1.5f)));
}

void TestArcInterpolator::radiusTooSmallWarnsAndDropsArc()
{
    ArcInterpolator interpolator;
    interpolator.setStep(1.0);
    const Arc arc = makeArc(Vector3D(0, 0, 0), Vector3D(10, 0, 0), true, kNaN, kNaN, kNaN, 4);
    QTest::ignoreMessage(QtWarningMsg,
                         "Error computing arc radius: distance between points is too large for radius 4");
    interpolator.generate(arc.from, arc.to);
    QCOMPARE(interpolator.segmentCount(), 0);
    QCOMPARE(interpolator.pointCount(), 1);
    Vector3D a;
    Vector3D b;
    QVERIFY(!interpolator.nextPair(a, b));
}

void TestArcInterpolator::arcWithoutCentreWordsDropsSilently()
{
    ArcInterpolator interpolator;
    interpolator.setStep(1.0);
    const Arc arc = makeArc(Vector3D(0, 0, 0), Vector3D(10, 0, 0), true, kNaN, kNaN, kNaN, kNaN);
    interpolator.generate(arc.from, arc.to); // no warning expected: the test fails on an unexpected one
    QCOMPARE(interpolator.segmentCount(), 0);
}

void TestArcInterpolator::zeroStepFallsBackToTenthOfMillimetre()
{
    ArcInterpolator interpolator;
    interpolator.setStep(0.0);
    const Arc arc = makeArc(Vector3D(0, 0, 0), Vector3D(10, 0, 0), true, 5, 0, kNaN, kNaN);
    interpolator.generate(arc.from, arc.to);
    // 15.708 mm in pieces of 0.1 mm.
    QCOMPARE(interpolator.segmentCount(), 158);
    QCOMPARE(interpolator.step(), 0.1);
}

void TestArcInterpolator::chainIsReusedAndPathLengthConsumesCursor()
{
    ArcInterpolator interpolator;
    interpolator.setStep(1.0);
    const Arc big = makeArc(Vector3D(0, 0, 0), Vector3D(10, 0, 0), true, 5, 0, kNaN, kNaN);
    interpolator.generate(big.from, big.to);
    QCOMPARE(interpolator.segmentCount(), 16);
    const float length = interpolator.pathLength();
    QVERIFY(length > 15.6f && length < 15.71f); // the chord sum is a little shorter than the arc
    Vector3D a;
    Vector3D b;
    QVERIFY(!interpolator.nextPair(a, b));
    interpolator.rewind();
    QVERIFY(interpolator.nextPair(a, b));

    // The next arc replaces the chain.
    const Arc small = makeArc(Vector3D(0, 0, 0), Vector3D(2, 0, 0), false, 1, 0, kNaN, kNaN);
    interpolator.generate(small.from, small.to);
    QCOMPARE(interpolator.segmentCount(), 4);
    QVERIFY(near(chain(interpolator).last(), Vector3D(2, 0, 0)));
}

QCNC_TEST(TestArcInterpolator)
#include "TestArcInterpolator.moc"
