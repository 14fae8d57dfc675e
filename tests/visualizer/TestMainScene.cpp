/*
 * Drives a whole MainScene through its inputs and reads the outcome from its children. Each test
 * builds its own scene on the stack and hands the services down to it, which is the step that
 * creates the children. Input then comes as status reports, configuration values and settings set
 * on the shared rig, or as signals emitted straight from the programs' drawer, so no G-code has to
 * be loaded. The rig has to exist before the hand-down, since the scene takes the controller's
 * state from it.
 */
#include "controller/config/ConfigKeys.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/SceneRig.h"
#include "visualizer/AxisDrawer.h"
#include "visualizer/MachineBoundsDrawer.h"
#include "visualizer/MainScene.h"
#include "visualizer/MainToolDrawer.h"
#include "visualizer/OriginDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/RepeatGridDrawer.h"
#include "visualizer/ToolDrawer.h"

#include <QSignalSpy>
#include <QTest>

using controller::config::ConfigKeys;
using scenetest::SceneRig;
using scenetest::translationOf;

// The root of the 3D scene: its children and their order, and what it
// passes between the controller, the programs' drawings, the tool and the
// origin.
class TestMainScene : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void childrenOnceTheServicesAreSet();
    void travelBoxFollowsTheConfigurationAndTheOffset();
    void activeProgramDrawingReachesToolAndOrigin();
    void toolPositionFromTheProgramsPassesUnchanged();
    void fitsEmitEveryTime();
    void settingsReachOriginBoxAndTool();

private:
    // Qt Test runs init() and cleanup() around each test function, so a change such as tool mode 2
    // does not leak into the next one.
    std::unique_ptr<SceneRig> m_rig;
};

void TestMainScene::init()
{
    m_rig = std::make_unique<SceneRig>();
    // A board's travel: X 300 and Z 100 toward negative, Y 200 positive.
    m_rig->setConfig(ConfigKeys::HOMING_DIRECTION_INVERT, 2);
    // Travel is given without a sign; the direction mask supplies it. Mask 2 has only bit 1 set,
    // the Y bit, so the box comes out as (-300, 200, -100).
    m_rig->setConfig(ConfigKeys::MAX_TRAVEL_VALUE_X, 300.0);
    m_rig->setConfig(ConfigKeys::MAX_TRAVEL_VALUE_Y, 200.0);
    m_rig->setConfig(ConfigKeys::MAX_TRAVEL_VALUE_Z, 100.0);
    // Mode 0 keeps the Y travel and selects the mill cutter, which the tests of the tool's class
    // and diameter rely on.
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 0);
}

void TestMainScene::cleanup()
{
    // The scene is a local of the test function, so it is already gone when the rig goes.
    m_rig.reset();
}

void TestMainScene::childrenOnceTheServicesAreSet()
{
    MainScene scene;
    QVERIFY(scene.drawables().isEmpty());
    QVERIFY(!scene.origin() && !scene.machineBounds());
    // Before the services the fit has nothing to focus.
    QSignalSpy focus(&scene, &MainScene::focusChanged);
    scene.fit();
    QCOMPARE(focus.count(), 1);
    QCOMPARE(focus.last().first().value<ADrawable *>(), nullptr);

    MainProviderInheritable().handDownTo(&scene);
    // Comparing lists checks the order too: a child added or moved fails here.
    QCOMPARE(scene.drawables(),
             QList<ADrawable *>({scene.tool(), scene.machineBounds(), scene.origin(), scene.programs(),
                                 scene.repeatGrid()}));
    QCOMPARE(scene.programs()->parent(), &scene);
    // The tool is there at once: the cutter of tool mode 0.
    QCOMPARE(QString::fromLatin1(scene.tool()->current()->metaObject()->className()),
             QStringLiteral("ToolMillDrawer"));
}

void TestMainScene::travelBoxFollowsTheConfigurationAndTheOffset()
{
    // Reported before the scene exists, so the scene has to pick up the current offset at the
    // hand-down, not only on a later change.
    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|WCO:-150.000,100.000,-50.000>"));
    MainScene scene;
    MainProviderInheritable().handDownTo(&scene);
    MachineBoundsDrawer *box = scene.machineBounds();
    QCOMPARE(box->machineBounds(), Vector3D(-300, 200, -100));
    QCOMPARE(scene.tool()->current()->machineBounds(), Vector3D(-300, 200, -100));
    // The box is the travel less the work offset. In X, -300..0 less -150 gives -150..150; in Y,
    // 0..200 less 100 gives -100..100.
    QVERIFY_NEAR(box->bounds().min(), Vector3D(-150, -100, -50));
    QVERIFY_NEAR(box->bounds().max(), Vector3D(150, 100, 50));
    // A new work offset shifts the box at once.
    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|WCO:0.000,0.000,0.000>"));
    QVERIFY_NEAR(box->bounds().min(), Vector3D(-300, 0, -100));
    // A new travel reaches the box and the tool; a lathe has no Y travel.
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 2);
    // Y drops to 0 although the configured Y travel is still 200.
    QCOMPARE(box->machineBounds(), Vector3D(-300, 0, -100));
    QCOMPARE(scene.tool()->current()->machineBounds(), Vector3D(-300, 0, -100));
}

void TestMainScene::activeProgramDrawingReachesToolAndOrigin()
{
    m_rig->controller.axes()->a()->setEnabled(true);
    MainScene scene;
    MainProviderInheritable().handDownTo(&scene);
    scene.applySettings();
    // Attached after the set-up, so the counts cover only the two emissions below.
    QSignalSpy active(&scene, &MainScene::activeProgramDrawableChanged);
    ProgramsDrawer *programs = scene.programs();
    CompositeDrawable drawing;
    emit programs->activeDrawableChanged(&drawing);
    QCOMPARE(scene.tool()->current()->activeProgramDrawable(), &drawing);
    QCOMPARE(active.count(), 1);
    // None is passed on as well.
    emit programs->activeDrawableChanged(nullptr);
    QCOMPARE(scene.tool()->current()->activeProgramDrawable(), nullptr);
    QCOMPARE(active.count(), 2);
    QCOMPARE(active.last().first().value<ADrawable *>(), nullptr);
}

void TestMainScene::toolPositionFromTheProgramsPassesUnchanged()
{
    MainScene scene;
    MainProviderInheritable().handDownTo(&scene);
    // Inches and check mode change nothing for a position the programs report.
    m_rig->settings->units.setValue(1);
    m_rig->report(QStringLiteral("<Check|MPos:0.000,0.000,0.000|WCO:0.000,0.000,0.000>"));
    // A conversion between inches and millimetres would show in X as 254 or about 0.39 instead of
    // 10.
    emit scene.programs()->toolPosChanged(Vector6D(10, 20, -1, 0, 0, 0));
    QCOMPARE(scene.tool()->current()->position(), Vector6D(10, 20, -1, 0, 0, 0));
    QVERIFY_NEAR(translationOf(scene.tool()->current()->body()), Vector3D(10, 20, -1));
}

void TestMainScene::fitsEmitEveryTime()
{
    MainScene scene;
    MainProviderInheritable().handDownTo(&scene);
    QSignalSpy focus(&scene, &MainScene::focusChanged);
    scene.fit();
    scene.fit();
    scene.fitModel();
    scene.fitModel();
    // Entries 1 and 3 are the second call of each pair. Skipping an unchanged target would leave
    // only 2 signals.
    QCOMPARE(focus.count(), 4);
    QCOMPARE(focus.at(1).first().value<ADrawable *>(), static_cast<ADrawable *>(scene.machineBounds()));
    QCOMPARE(focus.at(3).first().value<ADrawable *>(), static_cast<ADrawable *>(scene.programs()));
    QCOMPARE(scene.focused(), static_cast<ADrawable *>(scene.programs()));
}

void TestMainScene::settingsReachOriginBoxAndTool()
{
    MainScene scene;
    MainProviderInheritable().handDownTo(&scene);
    // The origin has no axes until applySettings() runs, even with the services set.
    QVERIFY(scene.origin()->axisDrawers().isEmpty());
    m_rig->setColor("Bounds", QStringLiteral("#336699"));
    m_rig->settings->toolMillDiameter.setValue(6.0);
    scene.applySettings();
    QCOMPARE(scene.origin()->axisDrawers().size(), 4);
    QCOMPARE(scene.machineBounds()->color(), QColor("#336699"));
    // The radius is half the diameter set above: 6 / 2 = 3.
    QCOMPARE(scene.tool()->current()->spokeRadius(), 3.0);
}

QCNC_TEST(TestMainScene)
#include "TestMainScene.moc"
