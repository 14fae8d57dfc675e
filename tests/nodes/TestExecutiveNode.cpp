/*
 * Checks an executive node through its public getters and setters, with Qt Test running the
 * private slots. Tests that need axes, work profiles or stored macros build a NodeRig first and
 * the node or driver after it, so the rig is destroyed last; the others run without one. Two slots
 * take their input from _data tables and run once per row. The default QLocale is process-wide, so
 * a test that changes it relies on cleanup() to put it back.
 */
#include "macros/CommandBindingManager.h"
#include "nodes/ExecutiveNode.h"
#include "nodes/WorkProfileManager.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"

#include <QLocale>
#include <QPointer>
#include <QTest>

using executivenode::ExecutiveNode;
using executivenode::ToolDriver;
using executivenode::ZeroOffset;

// The executive node record: its defaults on the connected controller, its
// driver, its zero offset text and the rates it takes from its work profile.
class TestExecutiveNode : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and data row, even when a failed check returned
    // early, so the German locale set in zeroOffsetText() can't leak into later tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void newNodeTakesTheRecordsDefaults();
    void axesFallBackToTheControllersLetters();
    void replacingTheDriverDeletesTheOldOne();
    void driverTypeText_data();
    void driverTypeText();
    void zeroOffsetText_data();
    void zeroOffsetText();
    void ratesComeFromTheWorkProfile();
    void driverFindsItsBindingAndMacroAfterAReload();
};

void TestExecutiveNode::newNodeTakesTheRecordsDefaults()
{
    testsupport::NodeRig rig;
    controller::Axes *axes = rig.board.controller->axes();
    ExecutiveNode node(QStringLiteral("Spindle"), controller::Tool::Milling);
    QCOMPARE(node.id(), 0);
    QCOMPARE(node.name(), QStringLiteral("Spindle"));
    QVERIFY(node.toolDriver());
    QCOMPARE(node.toolDriver()->type(), int(ToolDriver::Stepper));
    // The parent link is what ties the driver's lifetime to the node.
    QCOMPARE(node.toolDriver()->parent(), &node);
    QCOMPARE(node.xAxis(), axes->x());
    QCOMPARE(node.yAxis(), axes->y());
    QCOMPARE(node.verticalAxis(), axes->z());
    QVERIFY(!node.rotaryAxis());
    QCOMPARE(node.zeroOffset().toString(), QStringLiteral("0,0,0,0,0,0"));
    QCOMPARE(node.workProfileId(), 0);
    QVERIFY(!node.bindGcodeToolNumber());
    QCOMPARE(node.gcodeToolNumber(), 1);
    QCOMPARE(node.minSpindleRpm(), 0);
    QCOMPARE(node.maxSpindleRpm(), 24000);
    QCOMPARE(node.minLaserPower(), 0);
    QCOMPARE(node.maxLaserPower(), 1000);

    std::unique_ptr<ExecutiveNode> added(ExecutiveNode::create(nullptr));
    QCOMPARE(added->name(), QString());
    QCOMPARE(added->toolType(), controller::Tool::None);
}

void TestExecutiveNode::axesFallBackToTheControllersLetters()
{
    {
        // The rig lives in this block alone: it has to be gone before the second head is made, or
        // that head would find a controller.
        testsupport::NodeRig rig;
        controller::Axes *axes = rig.board.controller->axes();
        ExecutiveNode node(QStringLiteral("Laser"), controller::Tool::Laser);
        node.setXAxis(axes->a());
        node.setVerticalAxis(axes->c());
        node.setRotaryAxis(axes->b());
        QCOMPARE(node.xAxis(), axes->a());
        QCOMPARE(node.verticalAxis(), axes->c());
        // Null clears the head's own choice: X and the vertical axis go back to the controller's X
        // and Z, while the rotary axis has no fallback and stays null.
        node.setXAxis(nullptr);
        node.setVerticalAxis(nullptr);
        node.setRotaryAxis(nullptr);
        QCOMPARE(node.xAxis(), axes->x());
        QCOMPARE(node.verticalAxis(), axes->z());
        QVERIFY(!node.rotaryAxis());
    }
    // Without a controller there is no axis to fall back to.
    ExecutiveNode alone(QStringLiteral("Laser"), controller::Tool::Laser);
    QVERIFY(!alone.xAxis());
    QVERIFY(!alone.yAxis());
    QVERIFY(!alone.verticalAxis());
}

void TestExecutiveNode::replacingTheDriverDeletesTheOldOne()
{
    ExecutiveNode node(QStringLiteral("Torch"), controller::Tool::Plasma);
    QPointer<ToolDriver> stepper = node.toolDriver();
    // Made without a parent and not deleted here: setToolDriver() takes ownership.
    auto *pneumatic = new executivenode::ToolDriverPneumatic;
    node.setToolDriver(pneumatic);
    // QPointer turns null once its object is destroyed. No event loop runs in between, so the old
    // driver must be deleted within setToolDriver(); a deleteLater() would fail this check.
    QVERIFY(!stepper);
    QCOMPARE(node.toolDriver(), pneumatic);
    QCOMPARE(pneumatic->parent(), &node);
    QVERIFY(pneumatic->isPneumatic());
    QPointer<ToolDriver> kept = pneumatic;
    // Setting the driver already in place must not delete it, or the node would keep a dangling
    // pointer.
    node.setToolDriver(pneumatic);
    QVERIFY(kept);
}

void TestExecutiveNode::driverTypeText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // Qt Test stores a streamed string literal as a QString, which matches the column's type.
    QTest::newRow("not set") << 0 << "Not set";
    QTest::newRow("pneumatic") << 1 << "Pneumatic";
    QTest::newRow("stepper") << 2 << "Stepper";
}

void TestExecutiveNode::driverTypeText()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The last branch yields the base type, which lets both subclass pointers convert to
    // ToolDriver*.
    std::unique_ptr<ToolDriver> driver(kind == 1   ? new executivenode::ToolDriverPneumatic
                                       : kind == 2 ? new executivenode::ToolDriverStepper
                                                   : new ToolDriver);
    QCOMPARE(driver->type(), kind);
    QCOMPARE(driver->typeText(), text);
}

void TestExecutiveNode::zeroOffsetText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("components");
    QTest::addColumn<QString>("written");
    QTest::newRow("zeros") << "0,0,0,0,0,0" << QList<double>{0, 0, 0, 0, 0, 0} << "0,0,0,0,0,0";
    // Parsing keeps full precision and writing rounds: 1.23456789 is read whole but written as
    // 1.235, with no trailing zeros after -0.5 or 100.
    QTest::newRow("three decimals") << "1.23456789,-0.5,100" << QList<double>{1.23456789, -0.5, 100, 0, 0, 0}
                                    << "1.235,-0.5,100,0,0,0";
    // Default number formatting with six significant digits would give 1.23457e+06 here.
    QTest::newRow("beyond six digits") << "1234567.5,0,0" << QList<double>{1234567.5, 0, 0, 0, 0, 0}
                                       << "1234567.5,0,0,0,0,0";
    // Later parts move up: the 2 after the gap lands in Y, and the 6 still fits in C.
    QTest::newRow("an empty part is dropped") << "1,,2,3,4,5,6" << QList<double>{1, 2, 3, 4, 5, 6}
                                              << "1,2,3,4,5,6";
    QTest::newRow("short text") << "7,8" << QList<double>{7, 8, 0, 0, 0, 0} << "7,8,0,0,0,0";
    // Unlike an empty part, an unreadable one keeps its place as 0, so 2 stays in Y. The seventh
    // part, 9, is ignored.
    QTest::newRow("not a number") << "x,2,3,4,5,6,9" << QList<double>{0, 2, 3, 4, 5, 6} << "0,2,3,4,5,6";
    QTest::newRow("empty") << "" << QList<double>{0, 0, 0, 0, 0, 0} << "0,0,0,0,0,0";
}

void TestExecutiveNode::zeroOffsetText()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, components);
    QFETCH(QString, written);
    // German uses a decimal comma, which would clash with the separator: 1.235 must not be written
    // as "1,235".
    QLocale::setDefault(QLocale(QLocale::German));
    // Starting from nines exposes any component that fromString() leaves untouched when the text
    // is short or empty.
    ZeroOffset offset(9, 9, 9, 9, 9, 9);
    offset.fromString(text);
    QCOMPARE((QList<double>{offset.x(), offset.y(), offset.z(), offset.a(), offset.b(), offset.c()}), components);
    QCOMPARE(offset.toString(), written);

    // First minus second: for the row "7,8", X gives 7 - 1 = 6 and Z gives 0 - 1 = -1. The three
    // components not passed are 0, so A is unchanged.
    const ZeroOffset difference = ZeroOffset::difference(offset, ZeroOffset(1, 1, 1));
    QCOMPARE(difference.x(), offset.x() - 1);
    QCOMPARE(difference.z(), offset.z() - 1);
    QCOMPARE(difference.a(), offset.a());
}

void TestExecutiveNode::ratesComeFromTheWorkProfile()
{
    testsupport::NodeRig rig;
    // The rate of 7200 under key 3 is the one expected for the A axis below; 1500 is the XY feed
    // rate, distinct from the per-axis rates.
    auto *profile = new WorkProfile(QStringLiteral("Knife"), 7, {{0, 5000}, {1, 5000}, {2, 3000}, {3, 7200}}, {},
                                    0.01, true, 1500, true);
    rig.profiles.addProfile(profile);
    ExecutiveNode node(QStringLiteral("Knife"), controller::Tool::TangentialBlade);
    // The node refers to its profile by id, which is why the profile can go away without leaving
    // the node a stale pointer.
    node.setWorkProfileId(7);
    QCOMPARE(node.xyFeedRate(), 1500.0);
    // Without a rotary axis there is no turning rate.
    QCOMPARE(node.rotaryMaxRate(), 0.0);
    node.setRotaryAxis(rig.board.controller->axes()->a());
    QCOMPARE(node.rotaryMaxRate(), 7200.0);

    // The profile is deleted after the node was made: no rate at all.
    rig.profiles.removeProfile(profile);
    QCOMPARE(node.xyFeedRate(), 0.0);
    // The rotary axis is still set, so this zero comes from the missing profile.
    QCOMPARE(node.rotaryMaxRate(), 0.0);
}

void TestExecutiveNode::driverFindsItsBindingAndMacroAfterAReload()
{
    testsupport::NodeRig rig;
    auto *macro = new MacroAction(QUuid::createUuid(), 0, 0, QStringLiteral("M100"), QString(), QStringLiteral("M64 P1"));
    rig.macros.addUserMacro(macro);
    // Saved before the reload below, which reads macros and bindings back from storage; unsaved
    // ones would be lost.
    rig.macros.saveMacros();
    auto *binding = new CommandBinding;
    binding->setCommand(QStringLiteral("M100"));
    binding->setMacros({macro->id()});
    rig.bindings.addBinding(binding);
    rig.bindings.saveBindings();

    executivenode::ToolDriverPneumatic driver;
    driver.setActivationBinding(binding);
    driver.setActivationMacro(macro);
    QCOMPARE(driver.activationBinding(), binding);
    QCOMPARE(driver.activationMacro(), macro);
    QVERIFY(!driver.deactivationBinding());

    // Reloads replace the objects: the driver finds the new ones, never the
    // deleted.
    rig.macros.loadMacros();
    rig.bindings.loadBindings();
    QVERIFY(driver.activationBinding());
    // The old binding and macro pointers are dangling after the reload, so the new objects are
    // recognised by command and script, not by address.
    QCOMPARE(driver.activationBinding()->command(), QStringLiteral("M100"));
    QCOMPARE(driver.activationMacro()->script(), QStringLiteral("M64 P1"));
    // The id is taken from the reloaded binding through the driver. Once that binding is deleted,
    // the lookup must give null.
    rig.bindings.deleteBindings({driver.activationBinding()->id().toString()});
    QVERIFY(!driver.activationBinding());
}

QCNC_TEST(TestExecutiveNode)
#include "TestExecutiveNode.moc"
