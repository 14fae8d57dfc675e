/*
 * Drives an OctantView through its octants and compares the matrix, axis factors and change signal
 * with fixed expectations. The data table gives, for each of four octants, the images of the three
 * unit vectors and the sign of each axis factor; the matching test switches to the octant and maps
 * the vectors through the matrix. Signs and scales are held apart in the view and meet in the
 * factors, so a switch of octant can turn a factor round without a new scale being set.
 */
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "visualizer/OctantView.h"

#include <QSignalSpy>
#include <QTest>

class TestOctantView : public QObject
{
    Q_OBJECT
private slots:
    void octantMapsTheCameraFrame_data();
    void octantMapsTheCameraFrame();
    void changedOnlyWhenTheOctantChanges();
    void factorsAreSignTimesScale();
};

void TestOctantView::octantMapsTheCameraFrame_data()
{
    QTest::addColumn<int>("octant");
    QTest::addColumn<Vector3D>("x"); // where the camera's x, y and z axes go
    QTest::addColumn<Vector3D>("y");
    QTest::addColumn<Vector3D>("z");
    QTest::addColumn<Vector3D>("signs");
    QTest::addColumn<bool>("octant1Or2");

    // Octant 0 is a quarter turn about x: the camera's y goes to scene z and its z to -y, while no
    // factor changes sign.
    QTest::newRow("0: gantry, scene z up") << 0 << Vector3D(1, 0, 0) << Vector3D(0, 0, 1) << Vector3D(0, -1, 0)
                                           << Vector3D(1, 1, 1) << false;
    QTest::newRow("1: lathe, opposite side") << 1 << Vector3D(0, 0, 1) << Vector3D(0, 1, 0) << Vector3D(-1, 0, 0)
                                             << Vector3D(1, 1, 1) << true;
    // Of these rows this one has a negative sign, on y.
    QTest::newRow("2: lathe") << 2 << Vector3D(0, 0, 1) << Vector3D(0, -1, 0) << Vector3D(1, 0, 0)
                              << Vector3D(1, -1, 1) << true;
    QTest::newRow("3: identity") << 3 << Vector3D(1, 0, 0) << Vector3D(0, 1, 0) << Vector3D(0, 0, 1)
                                 << Vector3D(1, 1, 1) << false;
}

void TestOctantView::octantMapsTheCameraFrame()
{
    QFETCH(int, octant);
    QFETCH(Vector3D, x);
    QFETCH(Vector3D, y);
    QFETCH(Vector3D, z);
    QFETCH(Vector3D, signs);
    QFETCH(bool, octant1Or2);

    OctantView view;
    // Through another octant first, so that each row really switches.
    view.setOctant(octant == 3 ? 0 : 3);
    view.setOctant(octant);
    QCOMPARE(view.octant(), octant);
    QVERIFY_NEAR(view.matrix().mapAffine(Vector3D(1, 0, 0)), x);
    QVERIFY_NEAR(view.matrix().mapAffine(Vector3D(0, 1, 0)), y);
    QVERIFY_NEAR(view.matrix().mapAffine(Vector3D(0, 0, 1)), z);
    QCOMPARE(view.axisFactors(), signs);
    QCOMPARE(view.isOctant1Or2(), octant1Or2);
}

void TestOctantView::changedOnlyWhenTheOctantChanges()
{
    OctantView view;
    QCOMPARE(view.octant(), 0);
    QVERIFY_NEAR(view.matrix().mapAffine(Vector3D(0, 1, 0)), Vector3D(0, 0, 1));
    QSignalSpy changed(&view, &OctantView::changed);
    // A new view already stands in octant 0, so setting it again must stay silent.
    view.setOctant(0);
    QCOMPARE(changed.count(), 0);
    view.setOctant(2);
    view.setOctant(2);
    QCOMPARE(changed.count(), 1);
    view.setAxisScales(1, 2, 1);
    QCOMPARE(changed.count(), 1);
}

void TestOctantView::factorsAreSignTimesScale()
{
    OctantView view;
    view.setAxisScales(1, -1, 0.5f);
    QCOMPARE(view.axisFactors(), Vector3D(1, -1, 0.5f));
    // With y's sign now -1, its scale of -1 gives a factor of 1; x and z keep theirs.
    view.setOctant(2);
    QCOMPARE(view.axisFactors(), Vector3D(1, 1, 0.5f));
    // The values go in as scales, without the octant's sign: y's 2 reads back as -2 in octant 2
    // and as 2 once octant 0 is set.
    view.setAxisFactors(2, 2, 2);
    QCOMPARE(view.axisFactor(1), -2.0f);
    view.setOctant(0);
    QCOMPARE(view.axisFactor(1), 2.0f);
}

QCNC_TEST(TestOctantView)
#include "TestOctantView.moc"
