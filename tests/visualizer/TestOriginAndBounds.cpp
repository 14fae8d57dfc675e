/*
 * Checks the geometry that MachineBoundsDrawer and OriginDrawer produce for given settings, axes
 * and octant. Each test that uses the shared rig first changes its settings, controller or octant,
 * then has an OriginDrawer apply the settings, and then reads vertices, matrices and visibility
 * back. The travel box needs no rig: it takes its offset and bounds directly. Applying settings
 * builds the origin's parts anew, so pointers to the marker or an axis are fetched again after
 * each such call.
 */
#include "controller/Axes.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/SceneRig.h"
#include "tests/visualizer/BoxDrawable.h"
#include "visualizer/AxisDrawer.h"
#include "visualizer/MachineBoundsDrawer.h"
#include "visualizer/OriginDrawer.h"

#include <QTest>

using scenetest::SceneRig;
using scenetest::regeneratedLines;

namespace {

// Flags come in the order of axisDrawers(), so a test can compare the whole row at once and an
// extra or missing axis shows up as a difference in length.
QList<bool> visibility(const OriginDrawer &origin)
{
    QList<bool> shown;
    for (AxisDrawer *axis : origin.axisDrawers())
        shown << axis->isVisible();
    return shown;
}

// The tip of an axis arrow in the scene.
Vector3D tipOf(AxisDrawer *axis)
{
    // The arrow's last vertex is taken as its tip, so the order in which the arrow's lines are
    // built matters here. The vertices are in the axis's own units; the model matrix brings in
    // length and direction.
    return axis->modelMatrix().mapAffine(regeneratedLines(axis).last().position);
}

} // namespace

// The fixtures of the scene that no program moves: the machine's travel box
// in work coordinates and the work origin with its axes.
class TestOriginAndBounds : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void travelBoxInWorkCoordinates_data();
    void travelBoxInWorkCoordinates();
    void travelBoxEdges();
    void originInTheGantryView();
    void axisASharesTheViewWithTheBlade_data();
    void axisASharesTheViewWithTheBlade();
    void rotaryLineLength();
    void originInTheLatheView();
    void labelSize();

private:
    std::unique_ptr<SceneRig> m_rig;
};

// Qt Test calls this before every test function and every data row, so settings or axis changes
// made by one row do not reach the next.
void TestOriginAndBounds::init()
{
    m_rig = std::make_unique<SceneRig>();
}

// The drawers are locals of the tests and are gone by now, so the controller they were given
// outlives them.
void TestOriginAndBounds::cleanup()
{
    m_rig.reset();
}

void TestOriginAndBounds::travelBoxInWorkCoordinates_data()
{
    QTest::addColumn<Vector3D>("bounds");
    QTest::addColumn<Vector3D>("offset");
    QTest::addColumn<Vector3D>("min");
    QTest::addColumn<Vector3D>("max");
    // The box spans 0 to the travel on each axis, less the offset. In x that is -300 to 0 with
    // -150 taken off, which gives -150 to 150; min and max are sorted although the travel is
    // negative.
    QTest::newRow("negative travel") << Vector3D(-300, -200, -100) << Vector3D(-150, -100, -50)
                                     << Vector3D(-150, -100, -50) << Vector3D(150, 100, 50);
    // In x, 0 to 300 less 10 gives -10 to 290.
    QTest::newRow("positive travel") << Vector3D(300, 200, 100) << Vector3D(10, 20, 30) << Vector3D(-10, -20, -30)
                                     << Vector3D(290, 180, 70);
    // A lathe has no Y travel: not shifted, flat.
    QTest::newRow("no Y travel") << Vector3D(-300, 0, -100) << Vector3D(-150, -100, -50) << Vector3D(-150, 0, -50)
                                 << Vector3D(150, 0, 50);
}

void TestOriginAndBounds::travelBoxInWorkCoordinates()
{
    QFETCH(Vector3D, bounds);
    QFETCH(Vector3D, offset);
    QFETCH(Vector3D, min);
    QFETCH(Vector3D, max);
    MachineBoundsDrawer box;
    QCOMPARE(box.color(), QColor(Qt::gray));
    box.setOffset(offset);
    box.setBounds(bounds);
    QVERIFY_NEAR(box.bounds().min(), min);
    QVERIFY_NEAR(box.bounds().max(), max);
    // A new offset moves it.
    box.setOffset(offset + Vector3D(1, 1, 1));
    // The box is computed again from the bounds set earlier: one more unit of offset moves its
    // minimum one unit down.
    QVERIFY(near(box.bounds().min()[0], min[0] - 1));
}

void TestOriginAndBounds::travelBoxEdges()
{
    MachineBoundsDrawer box;
    box.setBounds(Vector3D(10, 20, 30));
    box.setColor(QColor("#123456"));
    const QVector<VertexData> &lines = regeneratedLines(&box);
    // Twelve edges with two vertices each, as separate segments rather than a strip.
    QCOMPARE(lines.size(), 24);
    for (int k = 0; k < lines.size(); k += 2) {
        QCOMPARE(int(lines.at(k).type), int(DATA_TYPE_DASH));
        // Each dash carries its edge's start.
        QCOMPARE(lines.at(k).data, lines.at(k).position);
        // The end vertex holds the edge's start too, not its own position, so both ends of a dash
        // refer to the same point.
        QCOMPARE(lines.at(k + 1).data, lines.at(k).position);
        QCOMPARE(lines.at(k).color, colorVector(QColor("#123456")));
        // Every edge runs along one axis.
        const Vector3D d = lines.at(k + 1).position - lines.at(k).position;
        QCOMPARE(int(d[0] != 0) + int(d[1] != 0) + int(d[2] != 0), 1);
    }
    // With no offset set, the box starts at zero.
    QCOMPARE(box.localBounds(), BoundingBox(Vector3D(), Vector3D(10, 20, 30)));
}

void TestOriginAndBounds::originInTheGantryView()
{
    OriginDrawer origin(&m_rig->controller);
    // There is nothing to draw, and no marker or axis to ask for, until settings have been
    // applied.
    QVERIFY(origin.drawables().isEmpty());
    m_rig->settings->axesLengthAbsolute.setValue(30.0);
    origin.applySettings(*m_rig->settings);
    ShaderDrawable *marker = origin.marker();
    QVERIFY(marker);
    const QVector<VertexData> &square = regeneratedLines(marker);
    QCOMPARE(square.size(), 8);
    QCOMPARE(square.first().color, Vector3D(1, 0, 0));
    // 0.2 units wide, 30 units a unit: 6 mm.
    QVERIFY_NEAR(marker->modelMatrix().mapAffine(Vector3D(0.1f, 0.1f, 0)), Vector3D(3, 3, 0));
    QCOMPARE(origin.axisDrawers().size(), 4);
    QCOMPARE(visibility(origin), QList<bool>({true, true, true, false}));
    // Each arrow is one unit long in its own coordinates, and the axes length of 30 scales it, so
    // the tips lie at 30 on their axes.
    QVERIFY_NEAR(tipOf(origin.axisDrawers().at(0)), Vector3D(30, 0, 0));
    QVERIFY_NEAR(tipOf(origin.axisDrawers().at(1)), Vector3D(0, 30, 0));
    QVERIFY_NEAR(tipOf(origin.axisDrawers().at(2)), Vector3D(0, 0, 30));
    QCOMPARE(origin.axisDrawers().at(1)->color(), QColor(Qt::green));
    QCOMPARE(origin.axisDrawers().at(2)->name(), QStringLiteral("Z"));
    QVERIFY(!marker->fixedScreenSize());
    // Relative size: kept on screen while zooming; rebuilt from nothing.
    m_rig->settings->axesSizeRelative.setValue(true);
    origin.applySettings(*m_rig->settings);
    // The marker is asked for again here, since the earlier pointer belongs to the parts built
    // before the second applySettings().
    QVERIFY(origin.marker()->fixedScreenSize());
    QCOMPARE(origin.marker()->screenScale(), 0.1);
    // The marker and the four axes; a hidden axis still counts as a drawable.
    QCOMPARE(origin.drawables().size(), 5);
}

void TestOriginAndBounds::axisASharesTheViewWithTheBlade_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("aType");
    QTest::addColumn<int>("shownAxes");
    QTest::addColumn<bool>("visible");
    // The fourth axis line needs axis A enabled. Even then it goes away when A has the blade type
    // and the shown axes are 15; the blade type with 7 leaves it visible.
    QTest::newRow("A enabled") << true << int(MainSettings::RotaryByX) << 7 << true;
    QTest::newRow("A not enabled") << false << int(MainSettings::RotaryByX) << 7 << false;
    // The tangential blade's axis is not a rotation of the workpiece.
    QTest::newRow("A drives the blade") << true << int(MainSettings::RotaryTanBlade) << 15 << false;
    QTest::newRow("blade type, A not shown") << true << int(MainSettings::RotaryTanBlade) << 7 << true;
}

void TestOriginAndBounds::axisASharesTheViewWithTheBlade()
{
    QFETCH(bool, enabled);
    QFETCH(int, aType);
    QFETCH(int, shownAxes);
    QFETCH(bool, visible);
    m_rig->controller.axes()->a()->setEnabled(enabled);
    // The table holds the type as an int, so it is cast back to the enum for the setting.
    m_rig->settings->aAxisType.setValue(MainSettings::RotaryAxisType(aType));
    m_rig->settings->gantryShowAxis.setValue(shownAxes);
    OriginDrawer origin(&m_rig->controller);
    origin.applySettings(*m_rig->settings);
    QCOMPARE(origin.axisDrawers().at(3)->isVisible(), visible);
}

void TestOriginAndBounds::rotaryLineLength()
{
    controller::Axis *a = m_rig->controller.axes()->a();
    a->setEnabled(true);
    // Set before the drawer exists, so the first lines are built without a direction. The code
    // must not divide by the vector's zero length: both ends are expected at the origin.
    a->setRotationVector(0, 0, 0);
    m_rig->settings->rotationLengthAxisA.setValue(50.0);
    OriginDrawer origin(&m_rig->controller);
    origin.applySettings(*m_rig->settings);
    auto *rotary = qobject_cast<RotaryAxisDrawer *>(origin.axisDrawers().at(3));
    QVERIFY(rotary);
    // The labels follow the first arrow's size.
    QCOMPARE(rotary->fontReference(), origin.axisDrawers().at(0));
    // No rotation vector: a line of no length (and no label).
    QVector<VertexData> line = regeneratedLines(rotary);
    QCOMPARE(line.size(), 2);
    QCOMPARE(line.at(1).position, Vector3D());
    QCOMPARE(int(line.at(0).type), int(DATA_TYPE_DASH_DOT));

    // Along X, in scene units: not scaled by the axes settings.
    a->setRotationVector(2, 0, 0);
    // The vector gives the direction only: (2, 0, 0) with a length of 50 ends at 50, not 100. The
    // drawer reads it from the axis when its lines are regenerated, so no applySettings() is
    // needed after the change.
    QCOMPARE(regeneratedLines(rotary).at(1).position, Vector3D(50, 0, 0));
    QCOMPARE(rotary->scale(), 1.0);
    // Sized across the active program, 10 % longer at each end.
    BoxDrawable program(BoundingBox(Vector3D(10, -5, 0), Vector3D(110, 5, 3)));
    m_rig->settings->axesAxisASizeAuto.setValue(true);
    origin.applySettings(*m_rig->settings);
    // The program reaches from x = 10 to 110, which is 100 long, so 10 more at each end gives a
    // line from 0 to 120. The fixed length of 50 no longer counts.
    origin.setActiveProgramDrawable(&program);
    // The settings were applied again, so the rotary axis is looked up anew before its lines are
    // read.
    rotary = qobject_cast<RotaryAxisDrawer *>(origin.axisDrawers().at(3));
    line = regeneratedLines(rotary);
    QVERIFY_NEAR(line.at(0).position, Vector3D(0, 0, 0));
    QVERIFY_NEAR(line.at(1).position, Vector3D(120, 0, 0));
    QCOMPARE(line.at(1).data, line.at(0).position);
}

void TestOriginAndBounds::originInTheLatheView()
{
    // The octant is chosen before the origin is built, because the marker's plane and the set of
    // axes depend on it.
    m_rig->octant.setOctant(1);
    m_rig->settings->latheTailstockAxis.setValue(QStringLiteral("B"));
    OriginDrawer origin(&m_rig->controller);
    origin.applySettings(*m_rig->settings);
    // The square stands in the XZ plane.
    for (const VertexData &v : regeneratedLines(origin.marker()))
        QCOMPARE(v.position[1], 0.0f);
    QCOMPARE(origin.axisDrawers().size(), 6);
    // X, Z and the tailstock's axis B, three units long.
    QCOMPARE(visibility(origin), QList<bool>({true, false, true, false, true, false}));
    AxisDrawer *b = origin.axisDrawers().at(4);
    QCOMPARE(b->length(), 3.0f);
    // The length is counted in axis units of 30, so three units put the tip at z = 90; the
    // division brings it back to units. B points along z, as the lathe's spindle line does.
    const Vector3D tip = tipOf(b) / 30.0f;
    QVERIFY_NEAR(tip, Vector3D(0, 0, 3));
}

void TestOriginAndBounds::labelSize()
{
    OriginDrawer origin(&m_rig->controller);
    m_rig->settings->axesFontSizeRelative.setValue(true);
    m_rig->settings->axesFontHeightRelative.setValue(30);
    m_rig->settings->axesLengthAbsolute.setValue(20.0);
    origin.applySettings(*m_rig->settings);
    AxisDrawer *x = origin.axisDrawers().at(0);
    // 30 % of one unit (20 mm) at 2 pixels a millimetre.
    QCOMPARE(x->labelFont(2.0).pixelSize(), 12);
    // An absolute height is a point size: it stays 9 whatever the pixels per millimetre passed in.
    m_rig->settings->axesFontSizeRelative.setValue(false);
    m_rig->settings->axesFontHeightAbsolute.setValue(9);
    origin.applySettings(*m_rig->settings);
    QCOMPARE(origin.axisDrawers().at(0)->labelFont(2.0).pointSize(), 9);
    QCOMPARE(origin.axisDrawers().at(0)->labelOffset(), QPoint(3, -3));
}

QCNC_TEST(TestOriginAndBounds)
#include "TestOriginAndBounds.moc"
