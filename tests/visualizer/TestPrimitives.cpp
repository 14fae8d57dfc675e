/*
 * Builds line primitives and checks the vertices they return: their number, positions, colour and
 * type. Vertices are read in pairs, each pair one segment, and two helpers work on that: one looks
 * for a segment in either direction, the other collects the distinct segments. The table test
 * stores factories rather than finished primitives and builds each shape when its row runs. Other
 * tests construct a shape with small round numbers, so that its corners can be worked out by hand.
 */
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "visualizer/DrawPrimitive.h"

#include <QColor>
#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
using Factory = std::function<std::unique_ptr<DrawPrimitive>()>;

// The arguments are captured by value, so the factory can be copied into the test table and called
// after the row's temporaries are gone. A std::unique_ptr could not be stored there itself, as it
// cannot be copied.
template<typename T, typename... Args>
Factory make(Args... args)
{
    return [=]() -> std::unique_ptr<DrawPrimitive> { return std::make_unique<T>(args...); };
}

// The vertices as segments (pairs), each as "x,y,z x,y,z" rounded to 1e-3,
// for comparisons that ignore the order of the segments.
QSet<QString> segments(const QVector<VertexData> &v)
{
    auto text = [](const Vector3D &p) -> QString {
        // Adding 0.0 turns a negative zero into a plain one. Without it -0.0004 would round to
        // "-0" and differ from "0" for the same point.
        auto r = [](float x) -> QString { return QString::number(std::round(double(x) * 1000) / 1000 + 0.0); };
        return r(p[0]) + QLatin1Char(',') + r(p[1]) + QLatin1Char(',') + r(p[2]);
    };
    // Direction still counts in this set: a segment drawn from b to a is another entry than one
    // from a to b, while exact repeats fall together.
    QSet<QString> result;
    for (int i = 0; i + 1 < v.size(); i += 2)
        result << text(v.at(i).position) + QLatin1Char(' ') + text(v.at(i + 1).position);
    return result;
}

bool contains(const QVector<VertexData> &v, const Vector3D &a, const Vector3D &b)
{
    // A last vertex without a partner is skipped, and an empty list finds nothing.
    for (int i = 0; i + 1 < v.size(); i += 2) {
        const Vector3D &p = v.at(i).position;
        const Vector3D &q = v.at(i + 1).position;
        if ((isNear(p, a) && isNear(q, b)) || (isNear(p, b) && isNear(q, a)))
            return true;
    }
    return false;
}
} // namespace

// Lets Qt carry a Factory in a test data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace, and before the first use of the column type.
Q_DECLARE_METATYPE(Factory)

class TestPrimitives : public QObject
{
    Q_OBJECT
private slots:
    void vertexCounts_data();
    void vertexCounts();
    void circleOfFourSegmentsIsADiamondClosedAtTheStart();
    void cylinderHasCrossedEndsAndFourEdges();
    void parallelepipedEndFactorShrinksTheFarEnd_data();
    void parallelepipedEndFactorShrinksTheFarEnd();
    void triangleFromRiseAndRunStandsInXZ();
    void translationsAddUpAndMoveOnlyPositions();
    void colourAndTypeReachTheVertices();
};

void TestPrimitives::vertexCounts_data()
{
    QTest::addColumn<Factory>("factory");
    QTest::addColumn<int>("count");
    QTest::newRow("circle, defaults") << make<Circle>() << 40;
    QTest::newRow("circle of 7") << make<Circle>(Vector3D(), 2.0, 7) << 14;
    // Two circles of 20 segments give 4 * 20 vertices. Each of the four lines adds a side edge and
    // a spoke at either end: three segments, six vertices.
    QTest::newRow("cylinder, defaults") << make<Cylinder>() << 4 * 20 + 6 * 4;
    QTest::newRow("cylinder 3 lines, 12 segments") << make<Cylinder>(Vector3D(), 1.0, 2.0, 3, 12) << 48 + 18;
    QTest::newRow("line") << make<Line>() << 2;
    QTest::newRow("rectangle") << make<Rectangle>() << 8;
    QTest::newRow("parallelepiped") << make<Parallelepiped>() << 24;
    QTest::newRow("triangle") << make<Triangle>() << 6;
}

void TestPrimitives::vertexCounts()
{
    QFETCH(Factory, factory);
    QFETCH(int, count);
    // The primitive is destroyed at the end of this statement, so the vertices are kept in a value
    // of their own.
    const QVector<VertexData> v = factory()->vertexes();
    QCOMPARE(v.size(), count);
    // Pairs of line vertices that join up where the shape is closed.
    QCOMPARE(v.size() % 2, 0);
}

void TestPrimitives::circleOfFourSegmentsIsADiamondClosedAtTheStart()
{
    const QVector<VertexData> v = Circle(Vector3D(1, 1, 3), 2.0, 4).vertexes();
    QCOMPARE(v.size(), 8);
    // contains() ignores direction and order, so closure is tested by the first and last vertices
    // together with the loop below.
    QVERIFY_NEAR(v.first().position, Vector3D(3, 1, 3));
    QVERIFY_NEAR(v.last().position, Vector3D(3, 1, 3));
    QVERIFY(contains(v, Vector3D(3, 1, 3), Vector3D(1, 3, 3)));
    QVERIFY(contains(v, Vector3D(1, 3, 3), Vector3D(-1, 1, 3)));
    QVERIFY(contains(v, Vector3D(-1, 1, 3), Vector3D(1, -1, 3)));
    QVERIFY(contains(v, Vector3D(1, -1, 3), Vector3D(3, 1, 3)));
    // Each segment starts where the last one ended.
    for (int i = 2; i < v.size(); i += 2)
        QCOMPARE(v.at(i).position, v.at(i - 1).position);
}

void TestPrimitives::cylinderHasCrossedEndsAndFourEdges()
{
    // The centre is that of the bottom end: with a height of 5 the top lies at z = 6. Eight
    // segments put a circle vertex at each quarter turn, where the four lines meet the rim.
    const QVector<VertexData> v = Cylinder(Vector3D(0, 0, 1), 2.0, 5.0, 4, 8).vertexes();
    const Vector3D around[] = {Vector3D(2, 0, 0), Vector3D(0, 2, 0), Vector3D(-2, 0, 0), Vector3D(0, -2, 0)};
    for (const Vector3D &q : around) {
        const Vector3D bottom = q + Vector3D(0, 0, 1), top = q + Vector3D(0, 0, 6);
        QVERIFY(contains(v, bottom, top));
        QVERIFY(contains(v, Vector3D(0, 0, 6), top));
        QVERIFY(contains(v, Vector3D(0, 0, 1), bottom));
    }
    // Two circles of 8 and three segments for each of 4 lines make 28. Since the set drops
    // repeats, the full number also shows that no segment is drawn twice.
    QCOMPARE(segments(v).size(), 8 + 8 + 12);
}

void TestPrimitives::parallelepipedEndFactorShrinksTheFarEnd_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("plain box") << 1.0;
    QTest::newRow("tapered") << 0.5;
}

void TestPrimitives::parallelepipedEndFactorShrinksTheFarEnd()
{
    QFETCH(double, factor);
    const QVector<VertexData> v = Parallelepiped(Vector3D(0, 0, 10), 4.0, 8.0, 6.0, factor).vertexes();
    QCOMPARE(v.size(), 24);
    // Half the width of 4 and half the height of 8, times the factor: 1 and 2 for the tapered box,
    // 2 and 4 for the plain one.
    const float fx = float(2 * factor), fy = float(4 * factor);
    // The near end at the centre's height, the far end depth below it.
    QVERIFY(contains(v, Vector3D(-2, -4, 10), Vector3D(-2, 4, 10)));
    QVERIFY(contains(v, Vector3D(-fx, -fy, 4), Vector3D(-fx, fy, 4)));
    // The four corner edges.
    QVERIFY(contains(v, Vector3D(-2, -4, 10), Vector3D(-fx, -fy, 4)));
    QVERIFY(contains(v, Vector3D(-2, 4, 10), Vector3D(-fx, fy, 4)));
    QVERIFY(contains(v, Vector3D(2, 4, 10), Vector3D(fx, fy, 4)));
    QVERIFY(contains(v, Vector3D(2, -4, 10), Vector3D(fx, -fy, 4)));
}

void TestPrimitives::triangleFromRiseAndRunStandsInXZ()
{
    // Rise 4 goes up z from 3 to 7, then run 5 goes along x from 1 to 6; y stays at 2 throughout.
    const QVector<VertexData> v = Triangle(Vector3D(1, 2, 3), 4.0, 5.0).vertexes();
    QVERIFY(contains(v, Vector3D(1, 2, 3), Vector3D(1, 2, 7)));
    QVERIFY(contains(v, Vector3D(1, 2, 7), Vector3D(6, 2, 7)));
    QVERIFY(contains(v, Vector3D(6, 2, 7), Vector3D(1, 2, 3)));
}

void TestPrimitives::translationsAddUpAndMoveOnlyPositions()
{
    Triangle triangle;
    triangle.setColor(QColor(0, 255, 0));
    triangle.translate(Vector3D(0, 2.5f, 0));
    triangle.translate(Vector3D(0, -5, 0));
    const QVector<VertexData> v = triangle.vertexes();
    // The moves of 2.5 and -5 add up to -2.5. If the second replaced the first, this edge would
    // lie at y = -5.
    QVERIFY(contains(v, Vector3D(0, -2.5f, 0), Vector3D(10, -2.5f, 0)));
    QVERIFY(contains(v, Vector3D(10, -2.5f, 0), Vector3D(10, 7.5f, 0)));
    for (const VertexData &vertex : v) {
        QCOMPARE(vertex.color, Vector3D(0, 1, 0));
        // The data vector is not a position here, so translating must leave it at zero.
        QCOMPARE(vertex.data, Vector3D());
    }
}

void TestPrimitives::colourAndTypeReachTheVertices()
{
    Line line(Vector3D(1, 1, 1), Vector3D(2, 2, 2));
    // Red is the colour a primitive has before one is set.
    QCOMPARE(line.color(), Vector3D(1, 0, 0));
    line.setType(DATA_TYPE_DASH);
    line.setColor(0.25f, 0.5f, 0.75f);
    for (const VertexData &vertex : line.vertexes()) {
        QCOMPARE(vertex.type, float(DATA_TYPE_DASH));
        QCOMPARE(vertex.color, Vector3D(0.25f, 0.5f, 0.75f));
    }
    // The parts of a composite take its colour only.
    Parallelepiped box;
    box.setColor(QColor(Qt::blue));
    // The type set on the box does not reach its edges, which stay plain lines; the colour does.
    box.setType(DATA_TYPE_DASH);
    for (const VertexData &vertex : box.vertexes()) {
        QCOMPARE(vertex.color, Vector3D(0, 0, 1));
        QCOMPARE(vertex.type, float(DATA_TYPE_LINE));
    }
}

QCNC_TEST(TestPrimitives)
#include "TestPrimitives.moc"
