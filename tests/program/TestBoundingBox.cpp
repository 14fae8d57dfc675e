/*
 * Checks box arithmetic on 3D points in which NaN stands for a missing coordinate, then point
 * pairs and the mapping of points by a matrix. Every slot builds its own boxes and matrices, so
 * nothing carries over between them and their order is free. Expected values are small enough to
 * work out by hand. Containment alone is table-driven: containsBox_data() supplies the rows, and
 * Qt Test runs containsBox() once per row.
 */
#include "core/Matrix.h"
#include "ParseHelpers.h"
#include "program/BoundingBox.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
const float nanValue = std::numeric_limits<float>::quiet_NaN();
}

class TestBoundingBox : public QObject
{
    Q_OBJECT
private slots:
    void emptyBoxTakesFirstValue();
    void constructorSortsIgnoringNaN();
    void sizeCentreAndRect();
    void translatedAndTransformed();
    void containsBox_data();
    void containsBox();
    void equalityIsFuzzyAndNaNAware();
    void pointPairOperations();
    void mapPointDividesByW();
};

void TestBoundingBox::emptyBoxTakesFirstValue()
{
    BoundingBox box = BoundingBox::empty();
    box.include(Vector3D(1, 2, 3));
    QCOMPARE(box.min(), Vector3D(1, 2, 3));
    QCOMPARE(box.max(), Vector3D(1, 2, 3));
    // X -1 lowers the minimum from 1, Y 5 raises the maximum from 2, and Z stays 3 in both
    // corners.
    box.include(Vector3D(-1, 5, nanValue)); // a missing Z changes nothing
    QCOMPARE(box.min(), Vector3D(-1, 2, 3));
    QCOMPARE(box.max(), Vector3D(1, 5, 3));

    BoundingBox zeroed = BoundingBox::empty();
    // Replaces the missing coordinates by 0, which makes the box equal to a default-constructed
    // one.
    zeroed.zeroNaN();
    QCOMPARE(zeroed, BoundingBox());

    BoundingBox united = BoundingBox::empty();
    const BoundingBox other(Vector3D(-3, 0, 1), Vector3D(4, 2, 8));
    // An empty box is neutral in a union on either side: as the receiver it takes over the other
    // box, as the argument it changes nothing.
    united.unite(other);
    QCOMPARE(united, other);
    united.unite(BoundingBox::empty());
    QCOMPARE(united, other);

    BoundingBox cleared = other;
    // clear() leads to the default box, not to empty(); equalityIsFuzzyAndNaNAware() shows that
    // the two differ.
    cleared.clear();
    QCOMPARE(cleared, BoundingBox());
}

void TestBoundingBox::constructorSortsIgnoringNaN()
{
    // Sorting works per axis: X 5 and 1 swap places, while the missing Z of the second corner
    // leaves 0 as both minimum and maximum.
    const BoundingBox box(Vector3D(5, 0, 0), Vector3D(1, 2, nanValue));
    QCOMPARE(box.min(), Vector3D(1, 0, 0));
    QCOMPARE(box.max(), Vector3D(5, 2, 0));

    // fromCorners() skips the sorting, so here the minimum X of 5 stays above the maximum X of 1.
    const BoundingBox raw = BoundingBox::fromCorners(Vector3D(5, 0, 0), Vector3D(1, 2, 0));
    QCOMPARE(raw.min(), Vector3D(5, 0, 0)); // as given
}

void TestBoundingBox::sizeCentreAndRect()
{
    const BoundingBox box(Vector3D(-10, -5, 0), Vector3D(30, 15, 2));
    QCOMPARE(box.size(), Vector3D(40, 20, 2));
    QCOMPARE(box.center(), Vector3D(10, 5, 1));
    // QRectF takes x, y, width and height, so the last two numbers are the extent (30 + 10 = 40,
    // 15 + 5 = 20) and not the far corner.
    QCOMPARE(box.toRectXY(), QRectF(-10, -5, 40, 20));
}

void TestBoundingBox::translatedAndTransformed()
{
    const BoundingBox box(Vector3D(0, 0, 0), Vector3D(2, 1, 1));
    QCOMPARE(box.translated(Vector3D(1, -1, 0)), BoundingBox(Vector3D(1, -1, 0), Vector3D(3, 0, 1)));

    // A quarter turn about Z then a shift along X; w is not divided by.
    TMatrix m;
    // With these entries x' = 10 - y and y' = x, so X 0..2 and Y 0..1 become X 9..10 and Y 0..2.
    m(0, 0) = 0;
    m(0, 1) = -1;
    m(1, 0) = 1;
    m(1, 1) = 0;
    m(0, 3) = 10;
    // Shows that w is ignored: dividing by 2 would bring the maximum X down from 10 to 5.
    m(3, 3) = 2;
    const BoundingBox turned = box.transformed(m);
    // The two original corners map to (10, 0, 0) and (9, 2, 1), so the result has to be sorted
    // again for each axis.
    QCOMPARE(turned.min(), Vector3D(9, 0, 0));
    QCOMPARE(turned.max(), Vector3D(10, 2, 1));
}

// With skipFlat set, an axis on which the outer box has no extent is left out of the test; the
// other axes still count.
void TestBoundingBox::containsBox_data()
{
    QTest::addColumn<BoundingBox>("outer");
    QTest::addColumn<BoundingBox>("inner");
    QTest::addColumn<bool>("skipFlat");
    QTest::addColumn<bool>("inside");
    const BoundingBox room(Vector3D(0, 0, -5), Vector3D(100, 50, 0));
    const BoundingBox flat(Vector3D(0, 0, 0), Vector3D(100, 50, 0));
    const BoundingBox part(Vector3D(10, 10, -1), Vector3D(20, 20, 1));
    QTest::newRow("inside") << room << BoundingBox(Vector3D(10, 10, -1), Vector3D(20, 20, 0)) << false << true;
    // Bounds are inclusive, so a box contains itself.
    QTest::newRow("touching faces") << room << room << false << true;
    QTest::newRow("above the top") << room << part << false << false;
    QTest::newRow("flat Z, tested") << flat << part << false << false;
    QTest::newRow("flat Z, skipped") << flat << part << true << true;
    // Only the flat Z is exempt: X still runs from 0 to 100, and -1 lies outside it.
    QTest::newRow("flat Z, X outside") << flat << BoundingBox(Vector3D(-1, 0, 0), Vector3D(5, 5, 0)) << true << false;
    QTest::newRow("flat X skipped")
        << BoundingBox(Vector3D(0, 0, 0), Vector3D(0, 50, 10)) << BoundingBox(Vector3D(-7, 1, 1), Vector3D(7, 2, 2))
        << true << true;
    QTest::newRow("below the bottom") << room << BoundingBox(Vector3D(1, 1, -6), Vector3D(2, 2, -1)) << false << false;
    QTest::newRow("missing values never exclude") << room << BoundingBox::empty() << false << true;
}

void TestBoundingBox::containsBox()
{
    QFETCH(BoundingBox, outer);
    QFETCH(BoundingBox, inner);
    QFETCH(bool, skipFlat);
    QFETCH(bool, inside);
    QCOMPARE(outer.contains(inner, skipFlat), inside);
}

void TestBoundingBox::equalityIsFuzzyAndNaNAware()
{
    // NaN never equals itself, so the operator has to treat two missing coordinates as equal
    // explicitly.
    QVERIFY(BoundingBox::empty() == BoundingBox::empty());
    QVERIFY(BoundingBox::empty() != BoundingBox());
    const BoundingBox a(Vector3D(0, 0, 0), Vector3D(1, 1, 1));
    const BoundingBox b(Vector3D(0, 0, 0.00000005f), Vector3D(1, 1, 1));
    QVERIFY(a == b);
    const BoundingBox c(Vector3D(0, 0, 0.001f), Vector3D(1, 1, 1));
    QVERIFY(a != c);
}

void TestBoundingBox::pointPairOperations()
{
    const PointPair axis = PointPair::fromCorners(Vector3D(0, 0, 0), Vector3D(10, 0, 0));
    QCOMPARE(axis.direction(), Vector3D(10, 0, 0));
    QCOMPARE(axis.length(), 10.0f);
    // The projection is a fraction of the pair's length: (5 * 10) / (10 * 10) = 0.5, and the
    // sideways offset of 3 drops out.
    QCOMPARE(axis.projection(Vector3D(5, 3, 0)), 0.5f);
    // The factor applies to each end: 0.1 of the length 10 moves both points outwards by 1.
    const PointPair longer = PointPair::extended(axis, 0.1f);
    QCOMPARE(longer.first(), Vector3D(-1, 0, 0));
    QCOMPARE(longer.second(), Vector3D(11, 0, 0));

    const PointPair unit = PointPair::fromCorners(Vector3D(0, 0, 0), Vector3D(1, 0, 0));
    // Clipping works on the infinite line through the pair: the box starts at X 2, past the end at
    // 1, and the result still spans 2 to 5.
    const PointPair clipped = PointPair::clipToBox(unit, BoundingBox(Vector3D(2, -1, -1), Vector3D(5, 1, 1)));
    QCOMPARE(clipped.first(), Vector3D(2, 0, 0));
    QCOMPARE(clipped.second(), Vector3D(5, 0, 0));

    const PointPair point = PointPair::fromCorners(Vector3D(1, 1, 1), Vector3D(1, 1, 1));
    // A pair of zero length gives no direction to project on, so the result is NaN, and extending
    // it leaves the point where it is.
    QVERIFY(std::isnan(point.projection(Vector3D(3, 3, 3))));
    QCOMPARE(PointPair::extended(point, 0.5f).first(), Vector3D(1, 1, 1));

    // Perpendicular to the box: every corner projects to one parameter.
    const PointPair across = PointPair::fromCorners(Vector3D(0, 0, 0), Vector3D(0, 0, 1));
    const PointPair single = PointPair::clipToBox(across, BoundingBox(Vector3D(-1, -1, 3), Vector3D(1, 1, 3)));
    QCOMPARE(single.first(), Vector3D(0, 0, 3));
    QCOMPARE(single.second(), Vector3D(0, 0, 3));
}

void TestBoundingBox::mapPointDividesByW()
{
    const TMatrix identity;
    QCOMPARE(identity.mapPoint(Vector3D(1, -2, 3)), Vector3D(1, -2, 3));
    TMatrix scaleW;
    scaleW(3, 3) = 4;
    // mapPoint() divides by w = 4, which turns 4, 8, -2 into 1, 2, -0.5; mapAffine() leaves w out
    // and returns the input.
    QCOMPARE(scaleW.mapPoint(Vector3D(4, 8, -2)), Vector3D(1, 2, -0.5f));
    QCOMPARE(scaleW.mapAffine(Vector3D(4, 8, -2)), Vector3D(4, 8, -2));
    // Points from the second argument to the first: (3, 0, 4) has length 5, hence 0.6 and 0.8.
    // Coinciding points give the zero vector instead of NaN.
    QCOMPARE(unitDirection(Vector3D(3, 0, 4), Vector3D(0, 0, 0)), Vector3D(0.6f, 0, 0.8f));
    QCOMPARE(unitDirection(Vector3D(1, 1, 1), Vector3D(1, 1, 1)), Vector3D());
}

// The Q_OBJECT class is declared in a source file, so its moc output has to be included here,
// after the class.
QCNC_TEST(TestBoundingBox)
#include "TestBoundingBox.moc"
