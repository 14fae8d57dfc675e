#include "DxfFixtures.h"
#include "dxf/DxfEntities.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace dxftest;

namespace {

// An ellipse (a circle when a == b) about a centre, its major axis at
// `angle` radians; the independent measure of where chords must end.
struct Curve
{
    QPointF centre;
    double a = 0;
    double b = 0;
    double angle = 0;

    // 0 on the curve; the distance from the curve for a circle, a relative
    // measure for an ellipse.
    double offCurve(const QPointF &p) const
    {
        const QPointF d = p - centre;
        const double u = d.x() * std::cos(angle) + d.y() * std::sin(angle);
        const double v = -d.x() * std::sin(angle) + d.y() * std::cos(angle);
        if (a == b)
            return std::hypot(u, v) - a;
        return std::sqrt((u / a) * (u / a) + (v / b) * (v / b)) - 1;
    }
};

QPointF bezier(const QVector<QPointF> &p, double t)
{
    const double s = 1 - t;
    return s * s * s * p[0] + 3 * s * s * t * p[1] + 3 * s * t * t * p[2] + t * t * t * p[3];
}

} // namespace

Q_DECLARE_METATYPE(Curve)

// The entities turned into chords: counts, where the chords end, and the
// tolerances that have no usable chord angle.
class TestDxfEntities : public QObject
{
    Q_OBJECT
private slots:
    void curves_data();
    void curves();
    void polylineFlags_data();
    void polylineFlags();
    void splines_data();
    void splines();
    void quadraticPiece_data();
    void quadraticPiece();
    void cubicChordsLieOnTheCurve();
    void lowestCorner();
};

void TestDxfEntities::curves_data()
{
    QTest::addColumn<QByteArray>("entity");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<Curve>("curve");
    QTest::addColumn<int>("segments");   // -1: not checked
    QTest::addColumn<QPointF>("first");  // start of the first chord
    QTest::addColumn<QPointF>("last");   // end of the last chord
    QTest::addColumn<bool>("sagitta");   // chords stay within the tolerance

    const Curve r10{{0, 0}, 10, 10, 0};
    QTest::newRow("circle r 10, t 0.025") << circle(0, 0, 10) << 0.025 << r10 << 45 << QPointF(10, 0)
                                          << QPointF(10, 0) << true;
    QTest::newRow("arc 0 to 90 ends on 90") << arc(0, 0, 10, 0, 90) << 0.025 << r10 << 12 << QPointF(10, 0)
                                            << QPointF(0, 10) << true;
    QTest::newRow("arc 270 to 90 through 0") << arc(0, 0, 10, 270, 90) << 0.025 << r10 << 23 << QPointF(0, -10)
                                             << QPointF(0, 10) << true;
    QTest::newRow("tolerance 0 is 0.001") << circle(0, 0, 10) << 0.0 << r10 << 223 << QPointF(10, 0)
                                          << QPointF(10, 0) << true;
    QTest::newRow("tolerance not a number is 0.001")
        << circle(0, 0, 10) << std::numeric_limits<double>::quiet_NaN() << r10 << 223 << QPointF(10, 0)
        << QPointF(10, 0) << true;
    QTest::newRow("negative tolerance is 0.001") << circle(0, 0, 10) << -1.0 << r10 << 223 << QPointF(10, 0)
                                                 << QPointF(10, 0) << true;
    // The chord angle of a tolerance beyond the radius is no number: as the
    // radius it is a half turn.
    QTest::newRow("tolerance above the radius") << circle(0, 0, 10) << 50.0 << r10 << 2 << QPointF(10, 0)
                                                << QPointF(10, 0) << false;
    QTest::newRow("arc with a tolerance above the radius")
        << arc(0, 0, 10, 0, 90) << 50.0 << r10 << 1 << QPointF(10, 0) << QPointF(0, 10) << false;
    QTest::newRow("ellipse major along Y keeps its direction")
        << ellipse({5, 5}, {0, 20}, 0.5, 0, 2 * M_PI) << 0.025 << Curve{{5, 5}, 20, 10, M_PI / 2} << -1
        << QPointF(5, 25) << QPointF(5, 25) << false;
    QTest::newRow("elliptic arc 0 to pi, upper half, not closed")
        << ellipse({0, 0}, {20, 0}, 0.5, 0, M_PI) << 0.025 << Curve{{0, 0}, 20, 10, 0} << -1 << QPointF(20, 0)
        << QPointF(-20, 0) << false;
    QTest::newRow("ellipse tolerance above the semi-major axis")
        << ellipse({0, 0}, {20, 0}, 0.5, 0, 2 * M_PI) << 100.0 << Curve{{0, 0}, 20, 10, 0} << -1 << QPointF(20, 0)
        << QPointF(20, 0) << false;
}

void TestDxfEntities::curves()
{
    QFETCH(QByteArray, entity);
    QFETCH(double, tolerance);
    QFETCH(Curve, curve);
    QFETCH(int, segments);
    QFETCH(QPointF, first);
    QFETCH(QPointF, last);
    QFETCH(bool, sagitta);

    const DxfElementList elements = parse(entity + "0\nEOF\n", tolerance);
    QCOMPARE(int(elements.size()), 1);
    QVERIFY(elements[0]->problem().isEmpty());
    const QVector<QLineF> &lines = elements[0]->lines();
    if (segments >= 0)
        QCOMPARE(lines.size(), segments);
    QVERIFY(!lines.isEmpty());
    QVERIFY2(near(lines.first().p1(), first), qPrintable(QStringLiteral("%1 %2").arg(lines.first().x1()).arg(lines.first().y1())));
    QVERIFY2(near(lines.constLast().p2(), last), qPrintable(QStringLiteral("%1 %2").arg(lines.constLast().x2()).arg(lines.constLast().y2())));
    const double t = tolerance > 0 ? tolerance : 0.001;
    for (int i = 0; i < lines.size(); ++i) {
        const QLineF &l = lines[i];
        QVERIFY(std::isfinite(l.x2()) && std::isfinite(l.y2()));
        QVERIFY2(qAbs(curve.offCurve(l.p2())) < 1e-9, qPrintable(QStringLiteral("chord %1 ends off the curve").arg(i)));
        if (i > 0)
            QCOMPARE(l.p1(), lines[i - 1].p2());
        if (sagitta)
            QVERIFY(-curve.offCurve(l.center()) <= t + 1e-9);
        // Counter-clockwise about the centre.
        const QPointF a = l.p1() - curve.centre;
        const QPointF b = l.p2() - curve.centre;
        QVERIFY(a.x() * b.y() - a.y() * b.x() >= -1e-9);
    }
}

void TestDxfEntities::polylineFlags_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QVector<double>>("bulges");
    QTest::addColumn<int>("segments");
    QTest::newRow("closed (1)") << 1 << QVector<double>() << 4;
    QTest::newRow("open (0)") << 0 << QVector<double>() << 3;
    QTest::newRow("plinegen alone (128) closes") << 128 << QVector<double>() << 4;
    QTest::newRow("bulges are cut straight") << 1 << QVector<double>({1, -0.5, 0, 0.25}) << 4;
}

void TestDxfEntities::polylineFlags()
{
    QFETCH(int, flags);
    QFETCH(QVector<double>, bulges);
    QFETCH(int, segments);
    const QVector<QPointF> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const DxfElementList elements = parse(polyline(square, flags, bulges) + "0\nEOF\n");
    QCOMPARE(int(elements.size()), 1);
    const QVector<QLineF> &lines = elements[0]->lines();
    QCOMPARE(lines.size(), segments);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i], QLineF(square[i], square[(i + 1) % 4]));
}

void TestDxfEntities::splines_data()
{
    QTest::addColumn<int>("degree");
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("segments"); // -1: more than one
    QTest::addColumn<QPointF>("last");

    QTest::newRow("cubic, four collinear evenly spaced points: one chord")
        << 3 << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}} << 1 << QPointF(3, 3);
    QTest::newRow("quadratic ends on its last control point")
        << 2 << QVector<QPointF>{{0, 0}, {5, 5}, {10, 0}, {15, 5}} << -1 << QPointF(15, 5);
    QTest::newRow("cubic of seven points: two pieces to the last point")
        << 3 << QVector<QPointF>{{0, 0}, {10, 20}, {20, 20}, {30, 0}, {40, -20}, {50, -20}, {60, 0}} << -1
        << QPointF(60, 0);
    QTest::newRow("cubic, leftover point not used")
        << 3 << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 9}} << 1 << QPointF(3, 3);
    QTest::newRow("degree 4 gives nothing") << 4 << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}} << 0
                                            << QPointF();
    QTest::newRow("cubic of three points gives nothing") << 3 << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}} << 0
                                                        << QPointF();
    // Far-off control points are never flat within the tolerance: the
    // halving ends at its depth instead of running out of memory.
    QTest::newRow("halving stops at a fixed depth")
        << 3 << QVector<QPointF>{{0, 0}, {1e300, 1e300}, {-1e300, 1e300}, {3, 0}} << 1 << QPointF(3, 0);
}

void TestDxfEntities::splines()
{
    QFETCH(int, degree);
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, segments);
    QFETCH(QPointF, last);
    const DxfElementList elements = parse(spline(degree, points) + "0\nEOF\n", 0.025);
    QCOMPARE(int(elements.size()), 1);
    const QVector<QLineF> &lines = elements[0]->lines();
    if (QByteArray(QTest::currentDataTag()) == "halving stops at a fixed depth") {
        QVERIFY(lines.size() <= (1 << SimpleSpline::maxDepth));
        QVERIFY(lines.size() > 1);
        QCOMPARE(lines.constLast().p2(), last);
        return;
    }
    if (segments >= 0)
        QCOMPARE(lines.size(), segments);
    else
        QVERIFY(lines.size() > 1);
    if (segments != 0) {
        QCOMPARE(lines.first().p1(), points.first());
        QCOMPARE(lines.constLast().p2(), last);
    }
}

void TestDxfEntities::quadraticPiece_data()
{
    QTest::addColumn<QPointF>("middle");
    QTest::addColumn<int>("segments");
    QTest::newRow("middle point on the chord midpoint: one chord") << QPointF(5, 0) << 1;
    QTest::newRow("middle point t off: one chord") << QPointF(5, 0.025) << 1;
    QTest::newRow("middle point 2t off: split") << QPointF(5, 0.05) << 2;
}

void TestDxfEntities::quadraticPiece()
{
    QFETCH(QPointF, middle);
    QFETCH(int, segments);
    SquareSimpleSpline piece({0, 0}, middle, {10, 0});
    const DxfLineSet set = piece.toLines(0.025);
    QCOMPARE(set.lines.size(), segments);
    QCOMPARE(set.lines.first().p1(), QPointF(0, 0));
    QCOMPARE(set.lines.constLast().p2(), QPointF(10, 0));
}

void TestDxfEntities::cubicChordsLieOnTheCurve()
{
    // Halving ends every chord at a parameter k / 2^m of its piece: walk the
    // chords with the curve evaluated independently.
    const QVector<QPointF> c{{0, 0}, {10, 20}, {20, 20}, {30, 0}, {40, -20}, {50, -20}, {60, 0}};
    const double t = 0.025;
    const DxfElementList elements = parse(spline(3, c) + "0\nEOF\n", t);
    const QVector<QLineF> &lines = elements[0]->lines();
    int piece = 0;
    double u = 0;
    for (const QLineF &l : lines) {
        const QVector<QPointF> p = c.mid(3 * piece, 4);
        double step = 0.5;
        while (step > 1e-6 && !near(bezier(p, u + step), l.p2(), 1e-9))
            step /= 2;
        QVERIFY2(step > 1e-6, "a chord ends off the curve");
        // The curve between the chord's ends stays within the tolerance.
        const QPointF mid = bezier(p, u + step / 2);
        const QPointF d = l.p2() - l.p1();
        const double off = qAbs(d.x() * (mid.y() - l.y1()) - d.y() * (mid.x() - l.x1())) / std::hypot(d.x(), d.y());
        QVERIFY(off <= t);
        u += step;
        if (u >= 1 - 1e-12) {
            ++piece;
            u = 0;
        }
    }
    QCOMPARE(piece, 2);
}

void TestDxfEntities::lowestCorner()
{
    // A line's corner is its own; a curve's includes the origin.
    const DxfElementList elements = parse(line(5, 7, 9, 3) + circle(20, 20, 5) + circle(-3, 4, 5) + "0\nEOF\n");
    QCOMPARE(elements[0]->lowestCorner(), QPointF(5, 3));
    QCOMPARE(elements[1]->lowestCorner(), QPointF(0, 0));
    QVERIFY(near(elements[2]->lowestCorner(), QPointF(-8, -1), 0.03));
}

QCNC_TEST(TestDxfEntities)
#include "TestDxfEntities.moc"
