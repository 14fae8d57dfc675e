/*
 * Checks the small records a parsed toolpath is stored in: the packed attributes of a segment, the
 * target point with its arc, the line segment and the item with its drawing flags. The attributes
 * get the closest look, since several two-bit fields and single flags share one 16-bit word and a
 * setter must not disturb its neighbours. The other tests cover unit conversion, the tolerance of
 * the hit test and what construction and reset leave behind.
 */
#include "program/LineSegment.h"
#include "program/SegmentFlagsItem.h"
#include "program/TargetPoint.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestSegmentRecords : public QObject
{
    Q_OBJECT
private slots:
    void defaultAttributes();
    void fieldSettersTouchOnlyTheirBits_data();
    void fieldSettersTouchOnlyTheirBits();
    void toolNumberAndFlag();
    void targetPointToMetric();
    void segmentContains_data();
    void segmentContains();
    void segmentConstructionResetsAngles();
    void flagsItem();
};

void TestSegmentRecords::defaultAttributes()
{
    const SegmentAttributes a;
    QVERIFY(a.isMetric());
    QVERIFY(a.isAbsolute());
    // 3 is the two lowest bits, metric and absolute; the bits above them, including the four
    // fields in bits 8 to 15, are zero.
    QCOMPARE(a.flags(), quint16(3));
    QCOMPARE(a.motion(), int(SegmentAttributes::Feed));
    QVERIFY(!a.isRapid());
    QVERIFY(!a.isArc());
    QCOMPARE(a.plane(), 0);
    QCOMPARE(a.radiusCompensation(), 0);
    QCOMPARE(a.spindleState(), 0);
    QVERIFY(!a.hasTool());
    QVERIFY(!a.hasSpindleSpeed());
    QCOMPARE(a.feed(), 0.0f);
    QCOMPARE(a.spindleSpeed(), 0.0f);
}

void TestSegmentRecords::fieldSettersTouchOnlyTheirBits_data()
{
    QTest::addColumn<int>("field"); // 0 motion, 1 plane, 2 compensation, 3 spindle state
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    // A value too large for two bits keeps its low ones: 5 is binary 101 and is stored as 01.
    // Unmasked, its third bit would land in the plane field next to it.
    QTest::newRow("motion 5 keeps low bits") << 0 << 5 << 1;
    QTest::newRow("motion 2") << 0 << 2 << 2;
    QTest::newRow("plane 3") << 1 << 3 << 3;
    QTest::newRow("plane 6") << 1 << 6 << 2;
    QTest::newRow("compensation 2") << 2 << 2 << 2;
    QTest::newRow("spindle 3") << 3 << 3 << 3;
    // 4 is binary 100, so its low two bits are 0. This field is the topmost one, and the extra bit
    // would be bit 16, outside the word.
    QTest::newRow("spindle 4") << 3 << 4 << 0;
}

void TestSegmentRecords::fieldSettersTouchOnlyTheirBits()
{
    QFETCH(int, field);
    QFETCH(int, value);
    QFETCH(int, stored);
    // Two passes with opposite surroundings: flags clear and fields at binary 10, then flags set
    // and fields at 01. A setter that wrongly sets or clears a neighbouring bit shows up in one of
    // them.
    for (bool othersSet : {false, true}) {
        SegmentAttributes a;
        a.setMetric(othersSet);
        a.setAbsolute(othersSet);
        a.setZMovement(othersSet);
        a.setMist(othersSet);
        a.setFlood(othersSet);
        a.setArcCenterAbsolute(othersSet);
        a.setHasSpindleSpeed(othersSet);
        a.setHasTool(othersSet);
        const int others = othersSet ? 1 : 2;
        a.setMotion(others);
        a.setPlane(others);
        a.setRadiusCompensation(others);
        a.setSpindleState(others);
        const quint16 before = a.flags();

        switch (field) {
        case 0: a.setMotion(value); QCOMPARE(a.motion(), stored); break;
        case 1: a.setPlane(value); QCOMPARE(a.plane(), stored); break;
        case 2: a.setRadiusCompensation(value); QCOMPARE(a.radiusCompensation(), stored); break;
        case 3: a.setSpindleState(value); QCOMPARE(a.spindleState(), stored); break;
        }
        // The fields lie side by side from bit 8 up, in the order of the field numbers. For field
        // 3 the shift is 14 and the mask 0x3FFF, so everything but bits 14 and 15 is compared.
        const int shift = 8 + 2 * field;
        const quint16 mask = quint16(~(3u << shift));
        QCOMPARE(quint16(a.flags() & mask), quint16(before & mask));
        QCOMPARE(a.isMetric(), othersSet);
        QCOMPARE(a.isArcCenterAbsolute(), othersSet);
    }
    SegmentAttributes arc;
    arc.setMotion(SegmentAttributes::ClockwiseArc);
    QVERIFY(arc.isArc() && arc.isClockwise() && !arc.isRapid());
    arc.setMotion(SegmentAttributes::CounterClockwiseArc);
    QVERIFY(arc.isArc() && !arc.isClockwise());
}

void TestSegmentRecords::toolNumberAndFlag()
{
    SegmentAttributes a;
    // Setting a number also sets the flag. Clearing the flag leaves the number, so tool() alone
    // does not tell whether a tool was given.
    a.setTool(300);
    QVERIFY(a.hasTool());
    QCOMPARE(a.tool(), 300);
    a.setHasTool(false);
    QVERIFY(!a.hasTool());
    QCOMPARE(a.tool(), 300);
    // 70000 - 65536 = 4464 is what remains.
    a.setTool(70000); // low 16 bits
    QCOMPARE(a.tool(), 70000 & 0xFFFF);
}

void TestSegmentRecords::targetPointToMetric()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ArcParams arc;
    arc.clear();
    // The arguments are I, J, K and R. K is NaN and has to come out as NaN, not as a number.
    arc.setCenter(1, -2, nan, 0.5f);
    // The point refers to the caller's arc: toMetric() scales `arc` itself, which is why it is
    // read directly below and must live as long as the point uses it.
    TargetPoint inch(1, 2, 3, 90, nan, 0, &arc);
    inch.attrs() = SegmentAttributes();
    inch.attrs().setMetric(false);
    inch.toMetric();
    QCOMPARE(inch.xyz(), Vector3D(25.4f, 50.8f, 76.2f));
    // The angle is in degrees and is not scaled with the lengths.
    QCOMPARE(inch.a(), 90.0f);
    QVERIFY(std::isnan(inch.b()));
    QCOMPARE(arc.i(), 25.4f);
    QCOMPARE(arc.j(), -50.8f);
    QVERIFY(std::isnan(arc.k()));
    QCOMPARE(arc.r(), 12.7f);

    // With the metric flag set the conversion changes nothing, and a point without an arc passes a
    // null pointer.
    TargetPoint metric(1, 2, 3, 90, 0, 0, nullptr);
    metric.attrs() = SegmentAttributes();
    metric.toMetric();
    QCOMPARE(metric.xyz(), Vector3D(1, 2, 3));
    QCOMPARE(metric.abc(), Vector3D(90, 0, 0));
}

void TestSegmentRecords::segmentContains_data()
{
    QTest::addColumn<Vector3D>("start");
    QTest::addColumn<Vector3D>("end");
    QTest::addColumn<Vector3D>("point");
    QTest::addColumn<bool>("inside");
    const Vector3D a(0, 0, 0);
    const Vector3D b(10, 0, 0);
    QTest::newRow("start") << a << b << a << true;
    QTest::newRow("end") << a << b << b << true;
    QTest::newRow("middle") << a << b << Vector3D(5, 0, 0) << true;
    // The tolerance is not a fixed distance from the line. The rows agree with comparing the
    // distances to both ends, added up, with the length: 0.1 beside the middle adds 0.002, 0.3
    // adds 0.018 and 0.1 beyond the end adds 0.2.
    QTest::newRow("0.1 beside the middle") << a << b << Vector3D(5, 0.1f, 0) << true;
    QTest::newRow("0.3 beside the middle") << a << b << Vector3D(5, 0.3f, 0) << false;
    QTest::newRow("beyond the end") << a << b << Vector3D(10.1f, 0, 0) << false;
    // With both ends in one place the added distance is twice the offset: 0.008 is inside, 0.012
    // in the next row is not.
    QTest::newRow("zero length, near") << a << a << Vector3D(0.004f, 0, 0) << true;
    QTest::newRow("zero length, far") << a << a << Vector3D(0, 0.006f, 0) << false;
}

void TestSegmentRecords::segmentContains()
{
    QFETCH(Vector3D, start);
    QFETCH(Vector3D, end);
    QFETCH(Vector3D, point);
    QFETCH(bool, inside);
    const LineSegment segment(start, end);
    QCOMPARE(segment.contains(point), inside);
}

void TestSegmentRecords::segmentConstructionResetsAngles()
{
    LineSegment s(Vector3D(1, 2, 3), Vector3D(4, 5, 6));
    QCOMPARE(s.startABC(), Vector3D());
    QCOMPARE(s.endABC(), Vector3D());
    s.setEndABC(Vector3D(90, 0, 0));
    // Moving the start must leave the end and the angles as they are; just the constructor resets
    // the angles.
    s.setStart(Vector3D(-1, -2, -3));
    QCOMPARE(s.start(), Vector3D(-1, -2, -3));
    QCOMPARE(s.end(), Vector3D(4, 5, 6));
    QCOMPARE(s.endABC(), Vector3D(90, 0, 0));
}

void TestSegmentRecords::flagsItem()
{
    SegmentFlagsItem f;
    f.setFirstVertex(12);
    f.setDrawnMark(3);
    // Switching the highlight on and off must not change the mark stored beside it.
    f.setHighlighted(true);
    f.setHighlighted(false);
    QCOMPARE(f.drawnMark(), quint16(3));
    QVERIFY(!f.isHighlighted());
    f.reset();
    // The reset value is -1 because 0 is a valid vertex index.
    QCOMPARE(f.firstVertex(), -1);
    QCOMPARE(f.drawnMark(), quint16(0));
    QVERIFY(!f.isHighlighted());
}

QCNC_TEST(TestSegmentRecords)
#include "TestSegmentRecords.moc"
