#include "controller/Axes.h"
#include "controller/config/ConfigKeys.h"
#include "execution/GCodeProgram.h"
#include "program/GCodeGeometry.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/Near.h"
#include "tests/visualizer/SceneRig.h"
#include "visualizer/GcodeDrawer.h"
#include "visualizer/LatheProgramDrawer.h"
#include "visualizer/ProgramToolpathDrawer.h"
#include "visualizer/ProgramsDrawer.h"
#include "visualizer/RotaryProgramDrawer.h"
#include "visualizer/ToolLatheDrawer.h"

#include <QTest>

#include <cmath>

using controller::config::ConfigKeys;
using scenetest::OpenProgram;
using scenetest::SceneRig;

namespace {

// Where the drawing's rotation takes the point.
Vector3D turned(ProgramDrawer *drawer, const Vector3D &p)
{
    auto *toolpath = qobject_cast<GCodeProgramDrawer *>(drawer)->toolpathDrawer();
    return toolpath->gcodeDrawer()->rotationMatrix().map(p);
}

} // namespace

// Programs of a machine with a rotary axis A and of a lathe: the drawing
// turns with the machine so that the path under the tool is the one being
// cut, and the tool marker of check mode lands on the turned drawing.
class TestLatheAndRotaryViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rotaryDrawingTurnsWithA_data();
    void rotaryDrawingTurnsWithA();
    void rotaryToolPositionInCheckMode();
    void latheDrawingTurnsByTheRunsAngle();
    void latheToolHoldsNoGeometryWhileNothingRuns();

private:
    ProgramDrawer *show(OpenProgram &p);

    std::unique_ptr<SceneRig> m_rig;
    std::unique_ptr<testsupport::RecordingUserInterface> m_ui;
    std::unique_ptr<ProgramsDrawer> m_programs;
};

void TestLatheAndRotaryViews::init()
{
    m_rig = std::make_unique<SceneRig>();
    m_ui = std::make_unique<testsupport::RecordingUserInterface>();
    m_rig->provider.userInterfaceObject = m_ui.get();
    m_rig->setConfig(ConfigKeys::TOOL_MODE, 0);
    m_programs = std::make_unique<ProgramsDrawer>();
    MainProviderInheritable().handDownTo(m_programs.get());
}

void TestLatheAndRotaryViews::cleanup()
{
    m_programs.reset();
    m_rig.reset();
    m_ui.reset();
}

ProgramDrawer *TestLatheAndRotaryViews::show(OpenProgram &p)
{
    m_programs->onProgram(&p.program);
    return ProgramDrawer::findDrawer(&p.program);
}

void TestLatheAndRotaryViews::rotaryDrawingTurnsWithA_data()
{
    QTest::addColumn<int>("aType");
    QTest::addColumn<Vector3D>("axis");
    QTest::newRow("about X") << int(MainSettings::RotaryByX) << Vector3D(1, 0, 0);
    QTest::newRow("about Y") << int(MainSettings::RotaryByY) << Vector3D(0, 1, 0);
}

void TestLatheAndRotaryViews::rotaryDrawingTurnsWithA()
{
    QFETCH(int, aType);
    QFETCH(Vector3D, axis);
    m_rig->controller.axes()->a()->setEnabled(true);
    m_rig->settings->aAxisType.setValue(MainSettings::RotaryAxisType(aType));
    OpenProgram p(QStringLiteral("G0 X0 Y0 Z5 A0\nG1 X10 A90 F100\nM30\n"));
    ProgramDrawer *drawer = show(p);
    QVERIFY(qobject_cast<RotaryProgramDrawer *>(drawer));
    QCOMPARE(RotaryProgramDrawer::axisA(), axis);

    m_rig->report(QStringLiteral("<Idle|MPos:0.000,0.000,0.000,30.000|WCO:0.000,0.000,0.000,0.000>"));
    const Vector3D probe(0.3f, 0.5f, 0.7f);
    QVERIFY_NEAR(turned(drawer, probe), axisAngleMatrix(30, axis).map(probe));
    // In check mode the machine does not turn: the drawing stays.
    m_rig->report(QStringLiteral("<Check|MPos:0.000,0.000,0.000,75.000|WCO:0.000,0.000,0.000,0.000>"));
    QVERIFY_NEAR(turned(drawer, probe), axisAngleMatrix(30, axis).map(probe));
}

void TestLatheAndRotaryViews::rotaryToolPositionInCheckMode()
{
    m_rig->controller.axes()->a()->setEnabled(true);
    OpenProgram p(QStringLiteral("G0 X0 Y0 Z5 A0\nG1 X10 A90 F100\nM30\n"));
    auto *drawer = qobject_cast<RotaryProgramDrawer *>(show(p));
    QVERIFY(drawer);
    const int last = p.geometry()->lines().count() - 1;
    const LineSegment *segment = p.geometry()->lines().at(last);
    const float a = segment->endABC()[0];
    QCOMPARE(a, 90.0f);
    // The tool marker lands on the drawing turned by the segment's A.
    const Vector6D position = drawer->toolPosition(last);
    QVERIFY_NEAR(Vector3D(position[0], position[1], position[2]),
                 axisAngleMatrix(a, Vector3D(1, 0, 0)).map(segment->end()));
    QCOMPARE(position[3], a);
    QVERIFY_NEAR(turned(drawer, Vector3D(0, 1, 0)), Vector3D(0, 0, 1));
}

void TestLatheAndRotaryViews::latheDrawingTurnsByTheRunsAngle()
{
    m_rig->settings->machineType.setValue(machine::Lathe);
    m_rig->settings->showLatheRotaryPath.setValue(true);
    OpenProgram p(QStringLiteral("G0 X10 Z2\nG1 Z-20 F100\nM30\n"));
    auto *drawer = qobject_cast<LatheProgramDrawer *>(show(p));
    QVERIFY(drawer);
    LatheGeometry *g = drawer->latheGeometry();
    QVERIFY(g);
    QCOMPARE(drawer->rotationAxis(), Vector3D(0, 0, 1));
    // The running program's angle, as the lathe checker sets it.
    g->setCurrentAngle(0, 40.0f);
    const float current = g->currentAngle();
    m_rig->report(QStringLiteral("<Idle|MPos:1.000,0.000,0.000|WCO:0.000,0.000,0.000>"));
    QVERIFY_NEAR(turned(drawer, Vector3D(1, 0, 0)),
                 axisAngleMatrix(current, Vector3D(0, 0, 1)).map(Vector3D(1, 0, 0)));

    // Check mode: the marker at the end of a segment of the turned drawing.
    const int last = g->lines().count() - 1;
    const float angle = g->angleRange(last).second;
    const Vector6D position = drawer->toolPosition(last);
    QVERIFY_NEAR(Vector3D(position[0], position[1], position[2]),
                 axisAngleMatrix(angle, Vector3D(0, 0, 1)).map(g->lines().at(last)->end()));
    QVERIFY_NEAR(turned(drawer, Vector3D(1, 0, 0)), axisAngleMatrix(angle, Vector3D(0, 0, 1)).map(Vector3D(1, 0, 0)));
}

void TestLatheAndRotaryViews::latheToolHoldsNoGeometryWhileNothingRuns()
{
    m_rig->settings->machineType.setValue(machine::Lathe);
    m_rig->settings->showLatheRotaryPath.setValue(true);
    OpenProgram p(QStringLiteral("G0 X10 Z2\nG1 Z-20 F100\nM30\n"));
    auto *drawer = qobject_cast<LatheProgramDrawer *>(show(p));
    ToolLatheDrawer tool(m_rig->settings.get());
    tool.setActiveProgramDrawable(drawer);
    // The program does not run: the chuck spins by the spindle's speed.
    QVERIFY(tool.isSpinning());
    QVERIFY(!tool.heldGeometry());
    // Another kind of drawing changes nothing of the spin.
    CompositeDrawable other;
    tool.setActiveProgramDrawable(&other);
    QVERIFY(tool.isSpinning());
}

QCNC_TEST(TestLatheAndRotaryViews)
#include "TestLatheAndRotaryViews.moc"
