#include "controller/config/ConfigKeys.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/SceneRig.h"
#include "visualizer/MainToolDrawer.h"
#include "visualizer/ToolDrawers.h"
#include "visualizer/ToolLatheDrawer.h"

#include <QPointer>
#include <QTest>

#include <cmath>

using controller::config::ConfigKeys;
using scenetest::SceneRig;
using scenetest::regeneratedLines;
using scenetest::translationOf;

namespace {

// Records how often the on-state hook ran.
class CountingTool : public ToolDrawer
{
public:
    CountingTool() : ToolDrawer(nullptr) {}
    int activeChanges = 0;

protected:
    void onActiveChanged(bool active) override
    {
        ++activeChanges;
        ToolDrawer::onActiveChanged(active);
    }
};

// The scene's tool with its services handed down, as the scene does it.
std::unique_ptr<MainToolDrawer> mainTool()
{
    auto tool = std::make_unique<MainToolDrawer>();
    MainProviderInheritable().handDownTo(tool.get());
    return tool;
}

float minZ(const QVector<VertexData> &vertices)
{
    float z = INFINITY;
    for (const VertexData &v : vertices)
        z = std::min(z, v.position[2]);
    return z;
}

float maxZ(const QVector<VertexData> &vertices)
{
    float z = -INFINITY;
    for (const VertexData &v : vertices)
        z = std::max(z, v.position[2]);
    return z;
}

} // namespace

// The tool at the work position: its kind by the controller's tool mode, the
// position and on state it follows, the spin, and the shapes of the kinds.
class TestToolDrawers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void kindFollowsToolMode_data();
    void kindFollowsToolMode();
    void configurationWithoutToolModeShowsTheCutter();
    void followsTheWorkPosition_data();
    void followsTheWorkPosition();
    void onStateAndOffset();
    void spinStep_data();
    void spinStep();
    void spinRunsOnlyWhileTheSpindleTurns();
    void millShape_data();
    void millShape();
    void laserBeam();
    void plasmaColourAndSize();
    void bladeTurnsByA();
    void latheChuckAndTailstock();
    void emptyToolShowsTheSpokes();

private:
    std::unique_ptr<SceneRig> m_rig;
};

void TestToolDrawers::init()
{
    m_rig = std::make_unique<SceneRig>();
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 0);
}

void TestToolDrawers::cleanup()
{
    m_rig.reset();
}

void TestToolDrawers::kindFollowsToolMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind");
    QTest::newRow("milling") << 0 << "ToolMillDrawer";
    QTest::newRow("laser") << 1 << "ToolLaserDrawer";
    QTest::newRow("lathe") << 2 << "ToolLatheDrawer";
    QTest::newRow("blade") << 3 << "ToolBladeDrawer";
    QTest::newRow("plasma") << 4 << "ToolPlasmaDrawer";
    QTest::newRow("none") << 5 << "ToolEmptyDrawer";
}

void TestToolDrawers::kindFollowsToolMode()
{
    QFETCH(int, mode);
    QFETCH(QString, kind);
    // Before the services: nothing drawn.
    MainToolDrawer unset;
    QVERIFY(unset.drawables().isEmpty());

    auto tool = mainTool();
    m_rig->report(QStringLiteral("<Idle|MPos:1.000,2.000,3.000|WCO:0.000,0.000,0.000>"));
    const QPointer<ToolDrawer> first = tool->current();
    m_rig->setConfig(ConfigKeys::TOOL_MODE, mode);
    ToolDrawer *current = tool->current();
    QCOMPARE(QString::fromLatin1(current->metaObject()->className()), kind);
    QCOMPARE(tool->drawables(), QList<ADrawable *>({current}));
    // The new tool starts where the old one was, with the kept bounds.
    QCOMPARE(current->position(), Vector6D(1, 2, 3, 0, 0, 0));
    tool->setMachineBounds(Vector3D(-300, -200, -100));
    m_rig->setConfig(ConfigKeys::TOOL_MODE, mode == 0 ? 1 : 0);
    QCOMPARE(tool->current()->machineBounds(), Vector3D(-300, -200, -100));
    // The old drawer goes with the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());

    // Another setting keeps the drawer and its state.
    ToolDrawer *kept = tool->current();
    m_rig->setConfig(ConfigKeys::MAX_TRAVEL_VALUE_X, 123.0);
    QCOMPARE(tool->current(), kept);
}

void TestToolDrawers::configurationWithoutToolModeShowsTheCutter()
{
    // No board read yet: a configuration without the tool keys.
    controller::config::Config bare(false, nullptr, {{ConfigKeys::MAX_TRAVEL_VALUE_X, QStringLiteral("100")}});
    m_rig->controller.set(m_rig->controller.configSlot, &bare);
    auto tool = mainTool();
    QCOMPARE(QString::fromLatin1(tool->current()->metaObject()->className()), QStringLiteral("ToolMillDrawer"));
    // The on-state reads the configuration too.
    m_rig->report(QStringLiteral("<Idle|Ov:100,100,100|A:S>"));
    QVERIFY(tool->current()->isActive());
    bare.setValue(ConfigKeys::MAX_TRAVEL_VALUE_X, 200.0);
    QCOMPARE(QString::fromLatin1(tool->current()->metaObject()->className()), QStringLiteral("ToolMillDrawer"));
}

void TestToolDrawers::followsTheWorkPosition_data()
{
    QTest::addColumn<int>("units");      // the window's
    QTest::addColumn<int>("reportInches"); // the board's $13
    QTest::addColumn<QString>("state");
    QTest::addColumn<Vector3D>("expected");
    QTest::newRow("millimetres") << 0 << 0 << "Run" << Vector3D(11, 22, -3);
    // The board reports inches: the scene is in millimetres.
    QTest::newRow("inches") << 0 << 1 << "Run" << Vector3D(11 * 25.4f, 22 * 25.4f, -3 * 25.4f);
    // The window's units only change what it shows.
    QTest::newRow("the window in inches, the board in millimetres") << 1 << 0 << "Run" << Vector3D(11, 22, -3);
    // In check mode the machine does not move: the tool stays.
    QTest::newRow("check mode") << 0 << 0 << "Check" << Vector3D(1, 2, 0);
}

void TestToolDrawers::followsTheWorkPosition()
{
    QFETCH(int, units);
    QFETCH(int, reportInches);
    QFETCH(QString, state);
    QFETCH(Vector3D, expected);
    m_rig->setConfig(ConfigKeys::REPORT_INCHES, reportInches);
    m_rig->report(QStringLiteral("<Idle|MPos:1.000,2.000,0.000|WCO:0.000,0.000,0.000>"));
    auto tool = mainTool();
    m_rig->settings->units.setValue(units);
    m_rig->report(QStringLiteral("<%1|MPos:12.000,24.000,-3.000|WCO:1.000,2.000,0.000>").arg(state));
    ToolDrawer *current = tool->current();
    QVERIFY_NEAR(translationOf(current->body()), expected);
    // The spokes lie on the work plane under the tool.
    QVERIFY_NEAR(translationOf(current->spokesDrawable()), Vector3D(expected[0], expected[1], 0));
    // A position from the programs drawer (check mode) is taken as it is.
    tool->setToolPosition(Vector6D(5, 6, 7, 0, 0, 0));
    QVERIFY_NEAR(translationOf(current->body()), Vector3D(5, 6, 7));
}

void TestToolDrawers::onStateAndOffset()
{
    CountingTool tool;
    tool.setActive(true);
    tool.setActive(true);
    QCOMPARE(tool.activeChanges, 1);
    tool.setActive(false);
    QCOMPARE(tool.activeChanges, 2);

    auto main = mainTool();
    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|WCO:10.000,20.000,30.000|Ov:100,100,100|A:S>"));
    QVERIFY(main->current()->isActive());
    QCOMPARE(main->current()->workOffset(), Vector6D(10, 20, 30, 0, 0, 0));
    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|WCO:10.000,20.000,30.000|Ov:100,100,100>"));
    QVERIFY(!main->current()->isActive());
    // The new drawer starts with the tool off and the kept offset.
    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|WCO:10.000,20.000,30.000|Ov:100,100,100|A:S>"));
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 1);
    QVERIFY(!main->current()->isActive());
    QCOMPARE(main->current()->workOffset(), Vector6D(10, 20, 30, 0, 0, 0));
}

void TestToolDrawers::spinStep_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("nodeMax");
    QTest::addColumn<int>("tickMs");
    QTest::addColumn<double>("step");
    // 6 degrees a second per rpm, clockwise seen from above.
    QTest::newRow("100 rpm, 16 ms") << 100.0 << 0 << 16 << -9.6;
    QTest::newRow("10 rpm, 100 ms") << 10.0 << 0 << 100 << -6.0;
    // At most 10 degrees a tick.
    QTest::newRow("fast spindle") << 12000.0 << 0 << 16 << -10.0;
    QTest::newRow("long pause") << 10.0 << 0 << 5000 << -10.0;
    // The active node's maximum limits the speed; without a node, 24000.
    QTest::newRow("above the node's maximum") << 1000.0 << 50 << 16 << -4.8;
    QTest::newRow("stopped") << 0.0 << 0 << 16 << 0.0;
}

void TestToolDrawers::spinStep()
{
    QFETCH(double, speed);
    QFETCH(int, nodeMax);
    QFETCH(int, tickMs);
    QFETCH(double, step);
    machinetest::FakeNode node;
    node.maxRpm = nodeMax;
    if (nodeMax > 0)
        m_rig->nodes.active = &node;
    m_rig->report(QStringLiteral("<Run|FS:0,%1>").arg(speed));
    QCOMPARE(m_rig->status()->spindleSpeed(), speed);

    ToolMillDrawer tool(m_rig->settings.get());
    qint64 now = 1000;
    tool.setClock([&now]() { return now; });
    tool.setActive(true);
    QVERIFY(tool.isSpinTimerRunning());
    QCOMPARE(tool.interval(), ToolDrawer::defaultSpinInterval);
    now += tickMs;
    tool.spinTick();
    QVERIFY(near(tool.angle(), step, 1e-6));
    // No time passed: no step.
    tool.spinTick();
    QVERIFY(near(tool.angle(), step, 1e-6));
}

void TestToolDrawers::spinRunsOnlyWhileTheSpindleTurns()
{
    ToolMillDrawer mill(m_rig->settings.get());
    QVERIFY(mill.isSpinning());
    QVERIFY(!mill.isSpinTimerRunning());
    mill.setActive(true);
    QVERIFY(mill.isSpinTimerRunning());
    mill.setActive(false);
    QVERIFY(!mill.isSpinTimerRunning());
    // A kind that does not spin never starts the timer.
    ToolBladeDrawer blade(m_rig->settings.get());
    blade.setActive(true);
    QVERIFY(!blade.isSpinTimerRunning());
    // The angle turns the body and the spokes about the tool axis.
    mill.setAngle(90, true);
    QVERIFY_NEAR(mill.body()->modelMatrix().mapAffine(Vector3D(1, 0, 0)), Vector3D(0, 1, 0));
    QVERIFY_NEAR(mill.spokesDrawable()->modelMatrix().mapAffine(Vector3D(1, 0, 0)), Vector3D(0, 1, 0));
}

void TestToolDrawers::millShape_data()
{
    QTest::addColumn<int>("millType");
    QTest::addColumn<double>("angle");
    QTest::addColumn<double>("tip");
    // A 90-degree V-bit of 3 mm: the tip is as high as the radius.
    QTest::newRow("V-bit 90") << 1 << 90.0 << 1.5;
    QTest::newRow("V-bit 60") << 1 << 60.0 << 1.5 / std::tan(M_PI / 6);
    // Angles without a cone: the edges lie flat.
    QTest::newRow("angle 0") << 1 << 0.0 << 0.0;
    QTest::newRow("angle 180") << 1 << 180.0 << 0.0;
    QTest::newRow("flat end mill") << 0 << 90.0 << 0.0;
}

void TestToolDrawers::millShape()
{
    QFETCH(int, millType);
    QFETCH(double, angle);
    QFETCH(double, tip);
    m_rig->settings->millType.setValue(millType);
    m_rig->settings->toolMIllAngle.setValue(angle);
    ToolMillDrawer mill(m_rig->settings.get());
    QCOMPARE(mill.diameter(), 3.0);
    QCOMPARE(mill.spokeRadius(), 1.5);
    QVERIFY(near(mill.tipHeight(), tip, 1e-5));
    const QVector<VertexData> &body = regeneratedLines(mill.body());
    // The cylinder (4 side lines, 20 segments) and, for a V-bit, 4 cone edges.
    QCOMPARE(body.size(), 4 * 20 + 6 * 4 + (millType == 1 ? 8 : 0));
    QCOMPARE(minZ(body), 0.0f);
    QVERIFY(near(maxZ(body), 17.0, 1e-4));
    QCOMPARE(body.first().color, colorVector(QColor(m_rig->settings->color(QStringLiteral("MillingCutterColor")))));
    QCOMPARE(regeneratedLines(mill.spokesDrawable()).size(), 8);
}

void TestToolDrawers::laserBeam()
{
    ToolLaserDrawer laser(m_rig->settings.get());
    ShaderDrawable *beam = laser.beam();
    QVERIFY(!beam->isVisible());
    laser.setPosition(Vector6D(5, 6, 12, 0, 0, 0));
    QCOMPARE(laser.beamHeight(), 12.0f);
    QVERIFY_NEAR(translationOf(beam), Vector3D(5, 6, 12));
    QVERIFY(regeneratedLines(beam).isEmpty() == false);
    QCOMPARE(beam->lines.first().position, Vector3D(0, 0, -12));
    QCOMPARE(int(beam->lines.first().type), int(DATA_TYPE_DASH_DOT));
    QCOMPARE(beam->lines.first().color, colorVector(laser.beamColor()));
    // Visible exactly while the laser fires.
    laser.setActive(true);
    QVERIFY(beam->isVisible());
    laser.setActive(false);
    QVERIFY(!beam->isVisible());
    // At or below the work plane: no beam.
    laser.setPosition(Vector6D(5, 6, -1, 0, 0, 0));
    QVERIFY(regeneratedLines(beam).isEmpty());
    QVERIFY(!laser.isSpinning());
}

void TestToolDrawers::plasmaColourAndSize()
{
    ToolPlasmaDrawer torch(m_rig->settings.get());
    QCOMPARE(torch.color(), torch.offColor());
    torch.setActive(true);
    QCOMPARE(torch.color(), torch.onColor());
    QCOMPARE(regeneratedLines(torch.body()).first().color, colorVector(torch.onColor()));
    torch.setActive(false);
    QCOMPARE(torch.color(), torch.offColor());
    // Size 10: c = 2, the torch is 20 high.
    QVERIFY(near(maxZ(regeneratedLines(torch.body())), 20.0, 1e-4));
    // Below 5, c is 0: three flat rings.
    m_rig->settings->toolPlasmaSize.setValue(4.0);
    torch.applySettings();
    const QVector<VertexData> &flat = regeneratedLines(torch.body());
    QCOMPARE(minZ(flat), 0.0f);
    QCOMPARE(maxZ(flat), 0.0f);
}

void TestToolDrawers::bladeTurnsByA()
{
    ToolBladeDrawer blade(m_rig->settings.get());
    blade.setPosition(Vector6D(0, 0, 0, 33.5f, 0, 0));
    QCOMPARE(blade.angle(), 33.5);
    blade.setPosition(Vector6D(0, 0, 0, -90, 0, 0));
    QCOMPARE(blade.angle(), -90.0);
    // The blade from the tool point up to the holder.
    const QVector<VertexData> &body = regeneratedLines(blade.body());
    QCOMPARE(minZ(body), 0.0f);
    QVERIFY(near(maxZ(body), 20.0, 1e-4));
}

void TestToolDrawers::latheChuckAndTailstock()
{
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 2);
    auto main = mainTool();
    auto *lathe = qobject_cast<ToolLatheDrawer *>(main->current());
    QVERIFY(lathe);
    // The cutter moves in XZ, the spokes along Z only.
    lathe->setPosition(Vector6D(10, 20, -30, 0, 0, 0));
    QVERIFY_NEAR(translationOf(lathe->body()), Vector3D(10, 0, -30));
    QVERIFY_NEAR(translationOf(lathe->spokesDrawable()), Vector3D(0, 0, -30));
    // Negative Z travel: the chuck at the far end, the tailstock at machine zero.
    main->setMachineBounds(Vector3D(-300, 0, -500));
    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|WCO:0.000,0.000,-100.000>"));
    QVERIFY_NEAR(translationOf(lathe->chuck()), Vector3D(0, 0, -400));
    QVERIFY_NEAR(translationOf(lathe->tailstock()), Vector3D(0, 0, 100));
    // Positive travel: the other way round.
    main->setMachineBounds(Vector3D(-300, 0, 500));
    QVERIFY_NEAR(translationOf(lathe->chuck()), Vector3D(0, 0, 100));
    QVERIFY_NEAR(translationOf(lathe->tailstock()), Vector3D(0, 0, 600));
    // A tailstock on its own axis follows it; an axis the controller lacks
    // leaves it where it is.
    m_rig->settings->latheTailstockAxis.setValue(QStringLiteral("B"));
    lathe->applySettings();
    lathe->setPosition(Vector6D(10, 0, -30, 0, 250, 0));
    QVERIFY_NEAR(translationOf(lathe->tailstock()), Vector3D(0, 0, 250));
    m_rig->settings->latheTailstockAxis.setValue(QStringLiteral("Q"));
    lathe->applySettings();
    lathe->setPosition(Vector6D(10, 0, -31, 0, 260, 0));
    QVERIFY_NEAR(translationOf(lathe->tailstock()), Vector3D(0, 0, 250));

    // The spindle spins by its speed unless it is a rotary axis: then the
    // chuck shows that axis's angle.
    QVERIFY(lathe->isSpinning());
    QCOMPARE(lathe->rotating(), QList<ShaderDrawable *>({lathe->chuck()}));
    m_rig->settings->latheSpindleType.setValue(machine::StepMotor);
    m_rig->settings->latheRotaryAxis.setValue(QStringLiteral("A"));
    lathe->applySettings();
    QVERIFY(!lathe->isSpinning());
    lathe->setPosition(Vector6D(10, 0, -31, 45, 260, 0));
    QCOMPARE(lathe->angle(), 45.0);
    QVERIFY_NEAR(lathe->chuck()->modelMatrix().mapAffine(Vector3D(1, 0, 0)) - translationOf(lathe->chuck()),
                 Vector3D(std::sqrt(0.5f), std::sqrt(0.5f), 0));
}

void TestToolDrawers::emptyToolShowsTheSpokes()
{
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 5);
    auto main = mainTool();
    ToolDrawer *tool = main->current();
    main->applySettings();
    QVERIFY(regeneratedLines(tool->body()).isEmpty());
    const QVector<VertexData> &spokes = regeneratedLines(tool->spokesDrawable());
    QCOMPARE(spokes.size(), 8);
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(spokes.at(2 * k).position.length(), 3.0f);
        QCOMPARE(spokes.at(2 * k + 1).position, Vector3D());
        QCOMPARE(spokes.at(2 * k).color, Vector3D(0, 0, 0));
    }
    m_rig->report(QStringLiteral("<Idle|MPos:4.000,5.000,6.000|WCO:0.000,0.000,0.000>"));
    QVERIFY_NEAR(translationOf(tool->spokesDrawable()), Vector3D(4, 5, 0));
}

QCNC_TEST(TestToolDrawers)
#include "TestToolDrawers.moc"
