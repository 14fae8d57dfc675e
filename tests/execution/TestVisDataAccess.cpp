/*
 * Checks what VisDataAccess answers about a program's parsed toolpath: geometry, bounds, machine
 * kind and whether the path leaves the machine's travel. The tests build a program, put an access
 * on its address and compare the answers with a table row or fixed values. The access follows the
 * program rather than one set of data, so the data can change under a living access. Travel,
 * homing direction, tool mode and work offset come from a Controller that the provider hands out,
 * so it is filled and linked before the bounds are asked for.
 */
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "execution/VisDataAccess.h"
#include "program/GCodeGeometry.h"
#include "tests/execution/ProgramFixture.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using controller::config::ConfigKeys;
using testsupport::ProgramFixture;

namespace {

// A program parsed for the machine kind (0 gantry, 1 rotary, 2 lathe).
struct KindProgram : ProgramFixture
{
    KindProgram(int kind, const QString &text)
    {
        // Set before load(), so that the parse of the text already runs with this kind.
        vis->setParserConfigurator([kind](GcodeViewParse *parse) {
            parse->setKind(kind);
            parse->setArcStep(0.5, false);
            parse->setRotaryAxis(Vector3D(1.0f, 0.0f, 0.0f));
        });
        // Kept for the test to check with QVERIFY, since a constructor has no result to return.
        loaded = load(text);
    }
    bool loaded = false;
};

// Compares with an absolute tolerance per axis, because float coordinates such as 50.8 from an
// inch conversion need not match to the last bit.
bool sameVector(const Vector3D &a, const Vector3D &b)
{
    return qAbs(a[0] - b[0]) < 1e-4f && qAbs(a[1] - b[1]) < 1e-4f && qAbs(a[2] - b[2]) < 1e-4f;
}

} // namespace

// What the rest of the program reads of a program's parsed toolpath.
class TestVisDataAccess : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data twin by name and runs it once per row;
    // followsTheDataAfresh() has no table and runs once.
    void withoutDataEveryAnswerIsEmpty_data();
    void withoutDataEveryAnswerIsEmpty();
    void geometryBoundsAndKind_data();
    void geometryBoundsAndKind();
    void followsTheDataAfresh();
    void exceedsMachineBounds_data();
    void exceedsMachineBounds();
};

void TestVisDataAccess::withoutDataEveryAnswerIsEmpty_data()
{
    // Each value gets one step further: 0 hands the access a null program, 1 a program with no
    // data set, 2 a program whose text was set but never parsed for display.
    QTest::addColumn<int>("what");
    QTest::newRow("no program") << 0;
    QTest::newRow("program without data") << 1;
    QTest::newRow("data without visualizer data") << 2;
}

void TestVisDataAccess::withoutDataEveryAnswerIsEmpty()
{
    QFETCH(int, what);
    GCodeProgram program;
    ProgramData data(nullptr, &program);
    if (what == 2) {
        QVERIFY(data.setText(QStringLiteral("G0 X10\n")).isNull());
        program.setData(&data);
    }
    // Present in all three rows, so that the bounds question is asked with a controller at hand
    // and the missing toolpath alone decides the answer.
    controller::Controller controller;
    testsupport::TestMainProvider provider;
    provider.controllerObject = &controller;

    const VisDataAccess access(what == 0 ? nullptr : &program);
    QVERIFY(!access.visualizerData());
    QVERIFY(!access.geometry());
    // With no toolpath both corners are the origin, so callers get a usable box of zero size.
    const BoundingBox box = access.bounds();
    QVERIFY(sameVector(box.min(), Vector3D(0.0f, 0.0f, 0.0f)));
    QVERIFY(sameVector(box.max(), Vector3D(0.0f, 0.0f, 0.0f)));
    QVERIFY(!access.isRotary());
    QVERIFY(!access.isLathe());
    QVERIFY(!access.exceedsMachineBounds());
}

void TestVisDataAccess::geometryBoundsAndKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // The origin is not added to the box. In the gantry row the moves reach (10,20,0), (10,20,-5)
    // and (-4,20,-5), so the smallest Y is 20, not 0.
    QTest::addColumn<Vector3D>("min");
    QTest::addColumn<Vector3D>("max");
    QTest::addColumn<bool>("rotary");
    QTest::addColumn<bool>("lathe");
    // The bounds span the points the moves reach.
    QTest::newRow("gantry") << 0 << "G0 X10 Y20\nG1 Z-5 F100\nG1 X-4\n" << Vector3D(-4, 20, -5)
                            << Vector3D(10, 20, 0) << false << false;
    QTest::newRow("inch program in millimetres")
        << 0 << "G20\nG0 X1 Y2\nG0 X2\n" << Vector3D(25.4f, 50.8f, 0) << Vector3D(50.8f, 50.8f, 0) << false << false;
    // The empty vectors in the rotary and lathe rows are fillers: the test compares bounds for
    // kind 0 alone.
    QTest::newRow("rotary, axis A moves") << 1 << "G0 X10\nG0 A90\n" << Vector3D() << Vector3D() << true << false;
    // The rotary kind is not enough for isRotary(): the program must also move axis A.
    QTest::newRow("rotary kind, axis A idle") << 1 << "G0 X10\nG0 Y5\n" << Vector3D() << Vector3D() << false << false;
    QTest::newRow("lathe") << 2 << "G0 X10 Z-5\nG1 Z-20 F100\n" << Vector3D() << Vector3D() << false << true;
}

void TestVisDataAccess::geometryBoundsAndKind()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(Vector3D, min);
    QFETCH(Vector3D, max);
    QFETCH(bool, rotary);
    QFETCH(bool, lathe);
    KindProgram f(kind, text);
    QVERIFY(f.loaded);

    const VisDataAccess access(&f.program);
    // Pointers are compared: the access hands out the fixture's own objects, not copies.
    QCOMPARE(access.visualizerData(), f.vis);
    QCOMPARE(access.geometry(), f.vis->geometry());
    QCOMPARE(access.isRotary(), rotary);
    QCOMPARE(access.isLathe(), lathe);
    if (kind == 0) {
        const BoundingBox box = access.bounds();
        QVERIFY2(sameVector(box.min(), min), box.min().toString().c_str());
        QVERIFY2(sameVector(box.max(), max), box.max().toString().c_str());
    }
}

void TestVisDataAccess::followsTheDataAfresh()
{
    ProgramFixture f(QStringLiteral("G0 X10\n"));
    // Made once and kept through both changes below, so an access that remembered its first answer
    // would still say 10 after the reload.
    const VisDataAccess access(&f.program);
    QCOMPARE(access.bounds().max()[0], 10.0f);
    // A new text: the access reads the new toolpath.
    f.data.unload();
    QVERIFY(f.load(QStringLiteral("G0 X30\n")));
    QCOMPARE(access.bounds().max()[0], 30.0f);
    // The data gone: empty answers, no dangling read.
    f.program.setData(nullptr);
    QVERIFY(!access.geometry());
}

void TestVisDataAccess::exceedsMachineBounds_data()
{
    // The machine travels 200 mm on each axis from its zero toward the
    // negative side (homing direction mask 0).
    QTest::addColumn<QString>("text");
    // Added to the program's coordinates before the test against -200 to 0. With -100, X5 becomes
    // -95 and is inside; with -195, X-10 becomes -205 and is outside.
    QTest::addColumn<QString>("workOffset");
    QTest::addColumn<double>("travelZ");
    QTest::addColumn<int>("toolMode");
    QTest::addColumn<bool>("exceeds");
    // Number of the setting to mark as unknown, or -1 when all are known.
    QTest::addColumn<int>("unknownKey");
    QTest::newRow("inside") << "G0 X-10 Y-10\nG1 Z-10 F100\n" << "0,0,0" << 200.0 << 0 << false << -1;
    QTest::newRow("past X") << "G0 X-250\n" << "0,0,0" << 200.0 << 0 << true << -1;
    QTest::newRow("positive side of zero") << "G0 X5 Y-5\n" << "0,0,0" << 200.0 << 0 << true << -1;
    QTest::newRow("moved inside by the work offset") << "G0 X5 Y-5\n" << "-100,0,0" << 200.0 << 0 << false << -1;
    QTest::newRow("moved out by the work offset") << "G0 X-10\n" << "-195,0,0" << 200.0 << 0 << true << -1;
    // The same Z50 passes here and fails in the next row: a travel of 0 switches the Z test off
    // rather than allowing no movement.
    QTest::newRow("Z without travel is not tested") << "G0 X-10\nG1 Z50 F100\n" << "0,0,0" << 0.0 << 0 << false << -1;
    QTest::newRow("Z with travel is") << "G0 X-10\nG1 Z50 F100\n" << "0,0,0" << 200.0 << 0 << true << -1;
    QTest::newRow("lathe: Y has no travel") << "G0 X-10 Y30\n" << "0,0,0" << 200.0 << 2 << false << -1;
    // The old travel would have let the program pass, or stopped it: neither counts.
    QTest::newRow("X travel unknown, inside the old one") << "G0 X-10\n" << "0,0,0" << 200.0 << 0 << false << 130;
    QTest::newRow("homing direction unknown") << "G0 X-250\n" << "0,0,0" << 200.0 << 0 << false << 23;
}

void TestVisDataAccess::exceedsMachineBounds()
{
    QFETCH(QString, text);
    QFETCH(QString, workOffset);
    QFETCH(double, travelZ);
    QFETCH(int, toolMode);
    QFETCH(bool, exceeds);
    QFETCH(int, unknownKey);
    controller::Controller controller;
    controller::config::Config *config = controller.config();
    // As a read of the board brings them.
    using controller::config::formatValue;
    config->merge(controller::config::Config(
                      true, nullptr,
                      {{ConfigKeys::HOMING_DIRECTION_INVERT, QStringLiteral("0")},
                       {ConfigKeys::TOOL_MODE, QString::number(toolMode)},
                       {ConfigKeys::MAX_TRAVEL_VALUE_X, formatValue(ConfigKeys::MAX_TRAVEL_VALUE_X, 200.0)},
                       {ConfigKeys::MAX_TRAVEL_VALUE_Y, formatValue(ConfigKeys::MAX_TRAVEL_VALUE_Y, 200.0)},
                       {ConfigKeys::MAX_TRAVEL_VALUE_Z, formatValue(ConfigKeys::MAX_TRAVEL_VALUE_Z, travelZ)}}),
                  false);
    // Done after the merge, so the old value has already been stored and the check must ignore it
    // because of the mark.
    if (unknownKey >= 0)
        config->markUnknown({unknownKey});
    // The work offset reaches the controller as it would from a board, in the WCO field of a
    // status line.
    controller.cncStatus()->handleResponseLine(QStringLiteral("<Idle|MPos:0,0,0|WCO:%1>").arg(workOffset));
    ProgramFixture f(text);
    f.provider.controllerObject = &controller;

    const VisDataAccess access(&f.program);
    // The yes-or-no answer is false for an unknown travel too; checkMachineBounds() below tells
    // that case from a path that is inside.
    QCOMPARE(access.exceedsMachineBounds(), exceeds);
    // A travel setting whose read failed tells nothing, inside or out.
    QCOMPARE(access.checkMachineBounds(), unknownKey >= 0 ? VisDataAccess::BoundsCheck::Unknown
                                          : exceeds       ? VisDataAccess::BoundsCheck::Outside
                                                          : VisDataAccess::BoundsCheck::Inside);
}

QCNC_TEST(TestVisDataAccess)
#include "TestVisDataAccess.moc"
