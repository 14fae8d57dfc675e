/*
 * Checks how a toolpath parse is configured from the settings, the controller's A axis and the
 * view octant. A small helper fills a provider with these objects, attaches an initializer to new
 * program data and lets it configure a parse, whose settings the tests read back. Two tests run
 * over data rows for the machine kind and the arc step; the last loads program text and looks at
 * the geometry that results. The provider must be filled before the initializer runs, because the
 * initializer is handed none of these objects directly.
 */
#include "controller/Axes.h"
#include "controller/Controller.h"
#include "program/GCodeGeometry.h"
#include "program/GcodeViewParse.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "visualizer/OctantView.h"
#include "visualizer/VisDataInitializer.h"

#include <QTest>

#include <memory>

namespace {

// The parse set up by the initializer of fresh program data, with the
// application's settings, controller and view octant.
struct Configured
{
    // The pointers go into the provider first, since configure() gets nothing but the parse. The
    // controller and the octant may be null; arcStep() relies on that.
    Configured(MainSettings *settings, controller::Controller *controller, OctantView *octant)
    {
        provider.mainSettingsObject = settings;
        provider.controllerObject = controller;
        provider.octantViewObject = octant;
        VisDataInitializer::attach(&data, nullptr);
        VisDataInitializer::of(&data)->configure(&parse);
    }
    const GcodeViewParse::Settings &settings() const { return parse.settings(); }

    // Declared first, so it is built before the program data and the parse and destroyed after
    // them. What it points to belongs to the test and has to outlive this struct.
    testsupport::TestMainProvider provider;
    ProgramData data{nullptr};
    GcodeViewParse parse;
};

} // namespace

// How every program's toolpath is set up for the machine before it is parsed.
class TestVisDataInitializer : public QObject
{
    Q_OBJECT
private slots:
    void parseFollowsTheMachine_data();
    void parseFollowsTheMachine();
    void arcStep_data();
    void arcStep();
    void parsedWithTheViewOnOrOff();
};

void TestVisDataInitializer::parseFollowsTheMachine_data()
{
    // Expected kinds: 0 for a plain toolpath, 1 for a gantry with a turning A axis, 2 for a lathe
    // that shows its rotary path. The angle axis is an index counted from X = 0, or -1 for none.
    QTest::addColumn<int>("machineType");
    QTest::addColumn<bool>("latheRotaryPath");
    QTest::addColumn<bool>("axisA");
    QTest::addColumn<int>("aAxisType");
    QTest::addColumn<int>("spindleType");
    QTest::addColumn<QString>("rotaryAxisName");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("latheAngleAxis");
    // The columns hold plain ints, so the enum values are turned into ints here and cast back in
    // the test.
    const int gantry = machine::Gantry;
    const int lathe = machine::Lathe;
    const int vfd = machine::VariableFrequencyDriver;
    const int stepper = machine::StepMotor;
    const int byX = MainSettings::RotaryByX;
    const int blade = MainSettings::RotaryTanBlade;
    QTest::newRow("gantry") << gantry << false << false << byX << vfd << "A" << 0 << -1;
    QTest::newRow("gantry with axis A: rotary") << gantry << false << true << byX << vfd << "A" << 1 << -1;
    QTest::newRow("axis A turns a tangential blade") << gantry << false << true << blade << vfd << "A" << 0 << -1;
    // An enabled A axis makes no rotary kind on a lathe; that depends on the rotary path setting
    // alone.
    QTest::newRow("lathe without its rotary path") << lathe << false << true << byX << vfd << "A" << 0 << -1;
    QTest::newRow("lathe with its rotary path") << lathe << true << false << byX << vfd << "A" << 2 << -1;
    // The name gives the index: A is 3 and C is 5. X names a linear axis and Q no axis, so both
    // give -1. Axis A stays disabled in these rows, so the name counts without it.
    QTest::newRow("lathe spindle on a stepper, axis A") << lathe << true << false << byX << stepper << "A" << 2 << 3;
    QTest::newRow("stepper named C") << lathe << true << false << byX << stepper << "C" << 2 << 5;
    QTest::newRow("stepper named X: none") << lathe << true << false << byX << stepper << "X" << 2 << -1;
    QTest::newRow("stepper with an unknown name") << lathe << true << false << byX << stepper << "Q" << 2 << -1;
}

void TestVisDataInitializer::parseFollowsTheMachine()
{
    QFETCH(int, machineType);
    QFETCH(bool, latheRotaryPath);
    QFETCH(bool, axisA);
    QFETCH(int, aAxisType);
    QFETCH(int, spindleType);
    QFETCH(QString, rotaryAxisName);
    QFETCH(int, kind);
    QFETCH(int, latheAngleAxis);
    std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    settings->machineType.setValue(machine::MachineType(machineType));
    settings->showLatheRotaryPath.setValue(latheRotaryPath);
    settings->aAxisType.setValue(MainSettings::RotaryAxisType(aAxisType));
    settings->latheSpindleType.setValue(machine::LatheSpindleType(spindleType));
    settings->latheRotaryAxis.setValue(rotaryAxisName);
    controller::Controller controller;
    controller.axes()->a()->setEnabled(axisA);
    // The vector is compared in all rows, so the parse takes it over even while the axis is
    // disabled.
    controller.axes()->a()->setRotationVector(0.0, 1.0, 0.0);
    OctantView octant;
    // Has to be set before Configured is built, as the plane normals are taken from the octant's
    // factors while the parse is configured.
    octant.setOctant(2);

    const Configured c(settings.get(), &controller, &octant);
    const GcodeViewParse::Settings &s = c.settings();
    QCOMPARE(s.kind, kind);
    QCOMPARE(s.latheAngleAxis, latheAngleAxis);
    QCOMPARE(s.rotaryAxis, Vector3D(0.0f, 1.0f, 0.0f));
    QCOMPARE(s.planeNormals, octant.axisFactors());
}

void TestVisDataInitializer::arcStep_data()
{
    QTest::addColumn<bool>("degreeMode");
    QTest::addColumn<double>("step");
    QTest::newRow("by angle") << true << 7.5;
    QTest::newRow("by length") << false << 0.25;
}

void TestVisDataInitializer::arcStep()
{
    QFETCH(bool, degreeMode);
    QFETCH(double, step);
    std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    settings->arcDegreeMode.setValue(degreeMode);
    (degreeMode ? settings->arcDegree : settings->arcLength).setValue(step);
    // Without a controller, an octant or a tool control the parse keeps
    // their neutral values.
    const Configured c(settings.get(), nullptr, nullptr);
    QCOMPARE(c.settings().arcStep, step);
    QCOMPARE(c.settings().arcDegreeMode, degreeMode);
    QCOMPARE(c.settings().kind, 0);
    QCOMPARE(c.settings().initialSpindleSpeed, 0.0);
}

void TestVisDataInitializer::parsedWithTheViewOnOrOff()
{
    // Both passes share one settings object and one ProgramData, so the second shows that a reload
    // takes up the changed setting.
    std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    testsupport::TestMainProvider provider;
    provider.mainSettingsObject = settings.get();
    ProgramData data(nullptr);
    VisDataInitializer::attach(&data, nullptr);
    // Fetched once and read in both passes, so this child has to survive unload().
    VisualizerProgramData *vis = data.ensureChild<VisualizerProgramData>();
    // The toolpath is parsed with the view on or off (the start-line
    // commands and the limits read it); only its display flags differ.
    for (bool shown : {true, false}) {
        settings->visualization.setValue(shown);
        // Drops the earlier program, so that setText() parses again under the new setting. On the
        // first pass nothing is loaded yet.
        data.unload();
        // A null result means the text was accepted. The two moves give two line segments, whether
        // the view is on or off.
        QVERIFY(data.setText(QStringLiteral("G0 X1\nG1 X2 F100\n")).isNull());
        QVERIFY(vis->isLoaded());
        QCOMPARE(vis->isShown(), shown);
        QCOMPARE(vis->geometry()->lines().count(), 2);
    }
}

QCNC_TEST(TestVisDataInitializer)
#include "TestVisDataInitializer.moc"
