#include "DxfFixtures.h"
#include "dxf/DxfEntities.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <algorithm>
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
    void bulges_data();
    void bulges();
    void splines_data();
    void splines();
    void cubicChordsLieOnTheCurve();
    void rationalQuarterCircle();
    void fitPointsAreOnTheCurve();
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
    // 128 says how the linetype runs along the polyline, nothing more.
    QTest::newRow("plinegen alone (128) leaves it open") << 128 << QVector<double>() << 3;
    QTest::newRow("plinegen and closed (129)") << 129 << QVector<double>() << 4;
    QTest::newRow("bulges of 0 are straight") << 1 << QVector<double>({0, 0, 0, 0}) << 4;
    // Straight spans as some CAD programs write them: an arc whose radius
    // is 1e16 times the tolerance or more, which no chord count resolved.
    QTest::newRow("bulges of a few 1e-15 are straight") << 1 << QVector<double>({3e-15, -2e-15, 1e-15, 4e-16}) << 4;
    QTest::newRow("bulges of 1e-17 and less are straight") << 1 << QVector<double>({1e-17, -1e-17, 1e-100, 5e-324})
                                                           << 4;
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

void TestDxfEntities::bulges_data()
{
    QTest::addColumn<QVector<QPointF>>("vertices");
    QTest::addColumn<QVector<double>>("bulges");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QPointF>("centre");   // of the bulged span's arc
    QTest::addColumn<QPointF>("middle");   // of that arc
    QTest::addColumn<int>("span");         // which span is bulged

    const QVector<QPointF> chord{{0, 0}, {10, 0}};
    QTest::newRow("half turn counter-clockwise (1) runs below the chord")
        << chord << QVector<double>{1} << 0 << QPointF(5, 0) << QPointF(5, -5) << 0;
    QTest::newRow("half turn clockwise (-1) runs above it")
        << chord << QVector<double>{-1} << 0 << QPointF(5, 0) << QPointF(5, 5) << 0;
    const double quarter = std::tan(M_PI / 8);
    QTest::newRow("quarter turn") << chord << QVector<double>{quarter} << 0 << QPointF(5, 5)
                                  << QPointF(5, 5 - 5 * std::sqrt(2.0)) << 0;
    // 4 atan 3 = 286.26 degrees: the centre lies beyond the chord.
    const double r = 5 / std::sin(2 * std::atan(3.0));
    QTest::newRow("more than a half turn") << chord << QVector<double>{3} << 0
                                           << QPointF(5, -std::sqrt(r * r - 25)) << QPointF(5, -std::sqrt(r * r - 25) - r)
                                           << 0;
    QTest::newRow("the last vertex's bulge closes a closed polyline")
        << QVector<QPointF>{{10, 0}, {10, 10}, {0, 10}, {0, 0}} << QVector<double>{0, 0, 0, 1} << 1 << QPointF(5, 0)
        << QPointF(5, -5) << 3;
}

void TestDxfEntities::bulges()
{
    QFETCH(QVector<QPointF>, vertices);
    QFETCH(QVector<double>, bulges);
    QFETCH(int, flags);
    QFETCH(QPointF, centre);
    QFETCH(QPointF, middle);
    QFETCH(int, span);
    const double t = 0.025;
    const DxfElementList elements = parse(polyline(vertices, flags, bulges) + "0\nEOF\n", t);
    QCOMPARE(int(elements.size()), 1);
    const QVector<QLineF> &lines = elements[0]->lines();
    const int n = vertices.size();
    const QPointF from = vertices.at(span);
    const QPointF to = vertices.at((span + 1) % n);
    const double radius = std::hypot(from.x() - centre.x(), from.y() - centre.y());
    // The straight spans stay single chords; the bulged one is an arc from
    // its vertex to the next, its chords ending on it.
    QVector<QLineF> arc;
    for (const QLineF &l : lines) {
        const bool straight = std::find_if(vertices.begin(), vertices.end(), [&l](const QPointF &v) {
                                  return near(l.p1(), v);
                              }) != vertices.end()
            && std::find_if(vertices.begin(), vertices.end(), [&l](const QPointF &v) { return near(l.p2(), v); })
                != vertices.end()
            && !(near(l.p1(), from) && near(l.p2(), to));
        if (!straight)
            arc << l;
    }
    QVERIFY(arc.size() > 2);
    QVERIFY(near(arc.first().p1(), from));
    QVERIFY(near(arc.constLast().p2(), to));
    bool passesMiddle = false;
    for (int i = 0; i < arc.size(); ++i) {
        const QLineF &l = arc[i];
        QVERIFY2(qAbs(std::hypot(l.x2() - centre.x(), l.y2() - centre.y()) - radius) < 1e-9,
                 qPrintable(QStringLiteral("chord %1 ends off the arc").arg(i)));
        if (i > 0)
            QCOMPARE(l.p1(), arc[i - 1].p2());
        // The sagitta: the chord's middle stands at most t inside the arc.
        QVERIFY(radius - std::hypot(l.center().x() - centre.x(), l.center().y() - centre.y()) <= t + 1e-9);
        const QPointF d = l.p2() - l.p1();
        const double off = qAbs(d.x() * (middle.y() - l.y1()) - d.y() * (middle.x() - l.x1())) / l.length();
        const double along = ((middle.x() - l.x1()) * d.x() + (middle.y() - l.y1()) * d.y()) / l.length();
        passesMiddle = passesMiddle || (off <= t && along >= -1e-9 && along <= l.length() + 1e-9);
    }
    QVERIFY2(passesMiddle, "the arc does not run through its middle");
}

void TestDxfEntities::splines_data()
{
    QTest::addColumn<int>("degree");
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("segments"); // -1: more than one; -2: refused
    QTest::addColumn<QPointF>("last");

    // Clamped uniform knots, as CAD programs write an open spline: the
    // curve runs from the first control point to the last.
    QTest::newRow("cubic, four collinear evenly spaced points: one chord")
        << 3 << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}} << 1 << QPointF(3, 3);
    QTest::newRow("quadratic ends on its last control point")
        << 2 << QVector<QPointF>{{0, 0}, {5, 5}, {10, 0}, {15, 5}} << -1 << QPointF(15, 5);
    QTest::newRow("cubic of seven points ends on the last")
        << 3 << QVector<QPointF>{{0, 0}, {10, 20}, {20, 20}, {30, 0}, {40, -20}, {50, -20}, {60, 0}} << -1
        << QPointF(60, 0);
    QTest::newRow("cubic of five collinear points: a chord per knot span")
        << 3 << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 9}} << 2 << QPointF(9, 9);
    QTest::newRow("degree 4") << 4 << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}} << 1 << QPointF(4, 4);
    QTest::newRow("degree 1 is its control polygon")
        << 1 << QVector<QPointF>{{0, 0}, {10, 0}, {10, 10}} << 2 << QPointF(10, 10);
    // A curve its data do not define is refused, not dropped.
    QTest::newRow("cubic of three points is refused") << 3 << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}} << -2
                                                      << QPointF();
    QTest::newRow("degree 0 is refused") << 0 << QVector<QPointF>{{0, 0}, {1, 1}} << -2 << QPointF();
    // Far-off control points are never flat within the tolerance: the
    // halving stops at the drawing's total of segments.
    // Through its chord at a quarter, half and three quarters of its
    // parameter, and 1.06 mm off it between: not one straight cut.
    QTest::newRow("degree 5, on its chord at three points only")
        << 5 << QVector<QPointF>{{0, 0}, {20, 5.604400368}, {40, -12.142867464}, {60, 12.142867464}, {80, -5.604400368}, {100, 0}} << -1
        << QPointF(100, 0);
    QTest::newRow("a curve that never lies flat is refused")
        << 3 << QVector<QPointF>{{0, 0}, {1e300, 1e300}, {-1e300, 1e300}, {3, 0}} << -2 << QPointF();
}

void TestDxfEntities::splines()
{
    QFETCH(int, degree);
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, segments);
    QFETCH(QPointF, last);
    const DxfElementList elements = parse(spline(degree, points) + "0\nEOF\n", 0.025);
    if (segments == -2) {
        QVERIFY(elements.empty());
        return;
    }
    QCOMPARE(int(elements.size()), 1);
    QVERIFY(elements[0]->problem().isEmpty());
    const QVector<QLineF> &lines = elements[0]->lines();
    if (segments >= 0)
        QCOMPARE(lines.size(), segments);
    else
        QVERIFY(lines.size() > 1);
    if (segments != 0) {
        QVERIFY(near(lines.first().p1(), points.first()));
        QVERIFY(near(lines.constLast().p2(), last));
    }
}

void TestDxfEntities::cubicChordsLieOnTheCurve()
{
    // A clamped cubic of four control points is their Bézier curve. Halving
    // ends every chord at a parameter k / 2^m: walk the chords with the
    // curve evaluated independently.
    const QVector<QPointF> c{{0, 0}, {10, 20}, {20, 20}, {30, 0}};
    const double t = 0.025;
    const DxfElementList elements = parse(spline(3, c) + "0\nEOF\n", t);
    const QVector<QLineF> &lines = elements[0]->lines();
    double u = 0;
    for (const QLineF &l : lines) {
        double step = 0.5;
        while (step > 1e-6 && !near(bezier(c, u + step), l.p2(), 1e-9))
            step /= 2;
        QVERIFY2(step > 1e-6, "a chord ends off the curve");
        // The curve between the chord's ends stays within the tolerance.
        for (double f : {0.25, 0.5, 0.75}) {
            const QPointF mid = bezier(c, u + step * f);
            const QPointF d = l.p2() - l.p1();
            const double off =
                qAbs(d.x() * (mid.y() - l.y1()) - d.y() * (mid.x() - l.x1())) / std::hypot(d.x(), d.y());
            QVERIFY(off <= t);
        }
        u += step;
    }
    QVERIFY(qAbs(u - 1) < 1e-12);
}

void TestDxfEntities::rationalQuarterCircle()
{
    // Weights 1, sqrt(1/2), 1 on a quadratic make an exact quarter circle.
    const double w = std::sqrt(0.5);
    const QByteArray entity = dxftest::entity(
        "SPLINE", {{70, "12"}, {71, "2"}, {72, "6"}, {73, "3"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"},
                   {40, "1"}, {41, "1"}, {41, n(w)}, {41, "1"}, {10, "10"}, {20, "0"}, {10, "10"}, {20, "10"},
                   {10, "0"}, {20, "10"}});
    const double t = 0.025;
    const DxfElementList elements = parse(entity + "0\nEOF\n", t);
    QCOMPARE(int(elements.size()), 1);
    const QVector<QLineF> &lines = elements[0]->lines();
    QVERIFY(lines.size() > 4);
    QVERIFY(near(lines.first().p1(), QPointF(10, 0)));
    QVERIFY(near(lines.constLast().p2(), QPointF(0, 10)));
    for (const QLineF &l : lines) {
        QVERIFY2(qAbs(std::hypot(l.x2(), l.y2()) - 10) < 1e-9, "a chord ends off the circle");
        QVERIFY(10 - std::hypot(l.center().x(), l.center().y()) <= t);
    }
}

void TestDxfEntities::fitPointsAreOnTheCurve()
{
    // A spline given by fit points alone runs through every one of them.
    const QVector<QPointF> fit{{0, 0}, {20, 40}, {50, 30}, {80, 60}, {110, 10}};
    QList<QPair<int, QString>> groups{{70, "8"}, {71, "3"}, {74, QString::number(fit.size())}};
    for (const QPointF &p : fit)
        groups << qMakePair(11, n(p.x())) << qMakePair(21, n(p.y())) << qMakePair(31, QStringLiteral("0"));
    const DxfElementList elements = parse(entity("SPLINE", groups) + "0\nEOF\n", 0.025);
    QCOMPARE(int(elements.size()), 1);
    const QVector<QLineF> &lines = elements[0]->lines();
    QVERIFY(lines.size() > fit.size());
    QVERIFY(near(lines.first().p1(), fit.first()));
    for (const QPointF &p : fit.mid(1)) {
        const bool hit = std::any_of(lines.begin(), lines.end(), [&p](const QLineF &l) { return near(l.p2(), p, 1e-6); });
        QVERIFY2(hit, qPrintable(QStringLiteral("the curve misses the fit point %1,%2").arg(p.x()).arg(p.y())));
    }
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
