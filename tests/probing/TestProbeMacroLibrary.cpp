/*
 * Runs the shipped probing macros in the script engine against a fake board whose fixture works
 * out where the probe meets a box. place() puts the box and the probe, runProbe() fills a macro
 * through the parameter form and returns the lines the board received. The tests then compare
 * those lines, the result variable the macro saved, the messages it showed and the work offset it
 * left. The rig with its database and board is shared by all tests, so init() resets what a test
 * could leave behind. place() has to come before runProbe(), because a macro starts from the
 * reported position.
 */
#include "controller/ISendQueue.h"
#include "controller/command/Command.h"
#include "macros/MacroSettings.h"
#include "probing/ui/ProbeMacroParamsWidget.h"
#include "tests/macros/MacroRig.h"
#include "tests/support/ProbingFixture.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <memory>

using macrotest::MacroRig;
using testsupport::ControllerBoard;
using testsupport::ProbingFixture;

namespace {

// The workpiece of the tests: a box standing with its top at machine Z -20;
// the probe (6 mm) starts at machine Z -25, below the top and above a
// pocket's floor. Machine Z 0, the default safe height, is above it all.
constexpr double boxTop = -20.0;
constexpr double startZ = -25.0;
constexpr double pocketFloor = -30.0;

// A square workpiece seen from above, in machine coordinates. The pocket is given in the same
// coordinates and not relative to the box, and it is not turned with the angle.
struct Box
{
    QPointF center;
    // The full side length, so a corner lies half of it from the centre on each axis before
    // turning.
    double size;
    // Degrees, counterclockwise when positive.
    double angle;
    QRectF pocket; // empty: none
};

// A corner of the turned box: signs (-1 left/near, +1 right/far).
QPointF boxCorner(const Box &box, int sx, int sy)
{
    // The corner is turned about the centre of the box. For the centre (150, 150), size 200 and
    // angle 5, the corner -1, -1 starts at (-100, -100) from the centre, turns to (-90.90,
    // -108.33) and ends at (59.10, 41.67).
    const double a = box.angle * M_PI / 180.0;
    const double x = sx * box.size / 2;
    const double y = sy * box.size / 2;
    return box.center + QPointF(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
}

// Picks out numbers with a decimal point only, with their sign. "machine coordinate X of the
// workpiece face: 13.000." gives 13, as the closing full stop has no digit after it. Whole numbers
// are passed over, and a text without decimals gives an empty list.
QList<double> numbersOf(const QString &line)
{
    QList<double> numbers;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("-?\\d+\\.\\d+")).globalMatch(line);
    while (it.hasNext())
        numbers << it.next().captured(0).toDouble();
    return numbers;
}

} // namespace

// Lets a Box travel through the QVariant of a test table. It has to stand outside the namespace
// and before the first addColumn<Box>().
Q_DECLARE_METATYPE(Box)

// The shipped probing macros in the script engine against the fake board
// and its probe fixture: the configuration database made by the schema
// set-up holds them; the parameter form fills them as the panel does; the
// board's fixture answers the probing moves where the probe meets the box.
class TestProbeMacroLibrary : public QObject
{
    Q_OBJECT
private slots:
    // The pair with TestCase in its name runs once for the whole class, init() and cleanup()
    // around each test and each data row.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void schemaHoldsTheLibrary();
    void edgeOutsideOnTheWire_data();
    void edgeOutsideOnTheWire();
    void macrosFindTheGeometry_data();
    void macrosFindTheGeometry();
    void cornerTestModeOnlyShowsThePoints();
    void nonFiniteResultStopsBeforeTheMove_data();
    void nonFiniteResultStopsBeforeTheMove();
    void workZeroNamesTheSystem_data();
    void workZeroNamesTheSystem();
    void sumsGoOutAsTheProgramWritesNumbers();

private:
    // Fills the macro from the form of its set (stored row plus overrides)
    // and runs it; the lines the board received.
    QStringList runProbe(const QString &name, int set, const QVariantMap &overrides, int x, int y, bool *ok);
    void place(const Box &box, const QPointF &start);

    std::unique_ptr<MacroRig> m_rig;
    // The fixture works on the rig's fake board, so it is declared after the rig and destroyed
    // before it.
    std::unique_ptr<ProbingFixture> m_fixture;
};

// Opens the rig once for all tests and connects the answers of the board to the script variables.
// The macros can read a contact only through this connection.
void TestProbeMacroLibrary::initTestCase()
{
    m_rig = std::make_unique<MacroRig>();
    QVERIFY(m_rig->open());
    m_rig->macros.loadMacros();
    QVERIFY(m_rig->macros.macroByName(QStringLiteral("probe_lib")));
    // The main window keeps the contact of a macro's probing move for $.prb.
    ScriptVars *vars = &m_rig->vars;
    // The outer connection sees each command as it is sent and hangs a second one on that
    // command's own response, so an answer is matched with the command that caused it.
    connect(m_rig->board.queue()->events(), &controller::QueueEvents::commandSent, this,
            [vars](const controller::command::TCommand &command) {
                connect(command.data(), &controller::command::Command::receivedResponse, vars,
                        [vars](const controller::command::TCommand &answered) {
                            // Takes the text between "PRB:" and the next colon, which leaves out
                            // the success flag: "PRB:10.000,0.000,-25.000:1" gives
                            // "10.000,0.000,-25.000".
                            static const QRegularExpression probe(QStringLiteral(".*PRB:([^:]*)"));
                            const QRegularExpressionMatch match = probe.match(answered->responsesText());
                            if (answered->text().contains(QLatin1String("G38.2")) && match.hasMatch())
                                vars->setProbeCoordinates(controller::parseVector6(match.captured(1)));
                        });
            });
}

void TestProbeMacroLibrary::init()
{
    // The board has to report Idle, whatever state the test before left it in.
    m_rig->board.fake.setState(QStringLiteral("Idle"));
    // A new fixture starts without the box, the position and the work offset of the test before.
    m_fixture = std::make_unique<ProbingFixture>(&m_rig->board.fake);
    m_fixture->setProbeDiameter(6);
    m_fixture->setWorkOffset(0, 0, 0);
    // Without this an old result could pass for the one of the current test.
    m_rig->vars.savevar(QStringLiteral("probe_outside_res"), QVariant());
    // The system the board reports, as the main window keeps it for $.gc.
    m_rig->vars.parserState()->setCoordinateSystem(QStringLiteral("G54"));
    // Several tests count the messages exactly, so the list has to start empty.
    m_rig->ui.messages.clear();
}

void TestProbeMacroLibrary::cleanup()
{
    m_fixture.reset();
}

void TestProbeMacroLibrary::cleanupTestCase()
{
    m_rig.reset();
}

// Sets up the workpiece and the probe for one run. A failed check here marks the test as failed
// but returns only from this helper.
void TestProbeMacroLibrary::place(const Box &box, const QPointF &start)
{
    ProbingFixture::Box fixtureBox;
    fixtureBox.center = box.center;
    fixtureBox.size = QSizeF(box.size, box.size);
    fixtureBox.angle = box.angle;
    fixtureBox.top = boxTop;
    // A default QRectF is empty and means a solid box; the pocket fields of the fixture are then
    // left as they were made.
    if (!box.pocket.isEmpty()) {
        fixtureBox.pocketCenter = box.pocket.center();
        fixtureBox.pocketSize = box.pocket.size();
        fixtureBox.pocketFloor = pocketFloor;
    }
    m_fixture->setBox(fixtureBox);
    m_fixture->setPosition(start.x(), start.y(), startZ);
    // The status the macro starts from shows the start position.
    QVERIFY(m_rig->board.waitPolls());
    QVERIFY(ControllerBoard::waitFor([this, start]() {
        const QList<double> p = m_fixture->position();
        // qFuzzyCompare() compares relative to the size of its arguments and is of no use near
        // zero. Adding 1000 to both sides keeps a coordinate of 0 comparable.
        return qFuzzyCompare(p.at(0) + 1000, start.x() + 1000) && qFuzzyCompare(p.at(1) + 1000, start.y() + 1000);
    }));
}

// Joins the stored set, the overrides and the macro text in the same form the panel uses, so
// clamping and number format are part of what is tested. The directions x and y are 1, -1 or 0,
// where 0 leaves the axis out.
QStringList TestProbeMacroLibrary::runProbe(const QString &name, int set, const QVariantMap &overrides, int x, int y,
                                            bool *ok)
{
    // The stored row is read anew for each run, so overrides never carry over to the next one.
    MacroSettings::ParamSet values = MacroSettings().readProbeParams().value(set);
    // The keys are column names; an override replaces the stored value, and the columns not named
    // keep theirs.
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it)
        values.insert(it.key(), it.value().toDouble());
    ProbeMacroParamsWidget form;
    form.setParams(set, values);
    Macro *macro = m_rig->macros.macroByName(name);
    // The text takes the place of the board's lines and shows up in the failure message. *ok is
    // not touched, so the caller has to set it to false beforehand.
    if (!macro)
        return {QStringLiteral("no macro ") + name};
    return m_rig->run(form.buildScript(macro->script(), x, y), ok);
}

// Pins the ids, names and parameter sets of the shipped macros and the default values of the sets.
// In the second query the percent signs are wildcards of LIKE and not part of the script. The
// count 11 is the library and the ten procedures.
void TestProbeMacroLibrary::schemaHoldsTheLibrary()
{
    QCOMPARE(m_rig->db.sql(QStringLiteral("SELECT uuid || ' ' || name || ' ' || params_id FROM probe_macros ORDER BY id")),
             QStringList({"{88ac7b75-af11-4956-a068-5e883402aec6} probe_lib 0",
                          "{39ccbdbf-03d9-466f-a413-65bfbc07672c} xy_edge_outside 1",
                          "{198275a5-639f-4e28-8f76-74c9a6ae0ad7} corner_outside 1",
                          "{b0dd8c7f-bf71-4e99-8714-d69b3a947398} cylinder_center_outside 1",
                          "{33556739-24eb-4e8e-becb-6985eda20c3a} xy_edge_inside 2",
                          "{1396dc62-0ec7-4082-a72d-e65a908d209c} corner_inside 2",
                          "{c6a10e36-b87a-40c0-a330-60e198df0473} hole_center_inside 2",
                          "{d8c04bc0-b8b5-4817-8deb-fc44939ab57c} cs_rotation 3",
                          "{56fbc563-614b-4365-8dc0-64008bb7afa3} search_wpiece_corner 4",
                          "{7b05705c-b7a6-40d3-9a9d-dc48e7f551b7} measure_inside_length 5",
                          "{177e2975-2ce0-40f7-87d5-2d2fde7dd8ca} measure_outside_length 5"})
                 .join(QLatin1String(" ; ")));
    // Every macro has a script; each procedure includes the library.
    QCOMPARE(m_rig->db.sql(QStringLiteral("SELECT count(*) FROM probe_macros WHERE length(script) > 200 "
                                          "AND (name = 'probe_lib' OR script LIKE '%include \"probe_lib\"%')")),
             QStringLiteral("11"));
    // An empty field between two bars is a column the set does not use. Row 1 starts
    // "1|100.0|||6.0": size_x is 100, the search distance and the first edge's start are empty,
    // and the tool diameter is 6.
    QCOMPARE(m_rig->db.sql(QStringLiteral(
                 "SELECT id, size_x, search_dist, first_edge_start_point_dx, tool_diam, xy_fast_rate, z_fast_rate, "
                 "search_rate, slow_rate, offset, safe_z, is_machine_safe_z, pause, zero_xy_after, zero_z_after, "
                 "edge_offset, cs_rotate_enable, test_mode, select_rotation_edge FROM probe_params ORDER BY id")),
             QStringList({"1|100.0|||6.0|8000|2000|500|10|1.0|0.0|1|0.0|1|0|0|||",
                          "2|100.0|||6.0|8000|2000|500|10|1.0|0.0|1|0.0|1|0|5|||",
                          "3||100.0||6.0|8000|2000|500|10|1.0|0.0|1|0.0||||1.0||",
                          "4||100.0|-30.0|6.0|8000|2000|500|10|1.0|0.0|1|0.0|1|0|20|0.0|0|1",
                          "5|100.0|||6.0|8000|2000|500|10|1.0|0.0|1|0.0||||||"})
                 .join(QLatin1String(" ; ")));
}

// The work offset is 0, so both rows retract to the same height. They differ in G53, which makes
// the block count in machine coordinates, and thereby show which safe height was chosen.
void TestProbeMacroLibrary::edgeOutsideOnTheWire_data()
{
    QTest::addColumn<bool>("machineSafeZ");
    QTest::addColumn<QString>("retract");
    QTest::newRow("machine safe Z") << true << "G90G1G53Z0F2000";
    QTest::newRow("work safe Z") << false << "G90G1Z0F2000";
}

// Compares the whole conversation for one outer face, line by line and in order, so a line added
// to the macro or to the library shows up here.
void TestProbeMacroLibrary::edgeOutsideOnTheWire()
{
    QFETCH(bool, machineSafeZ);
    QFETCH(QString, retract);
    // The left face at X 13: the probe's centre touches at X 10.
    place(Box{QPointF(63, 50), 100, 0, QRectF()}, QPointF(-30, 50));
    bool ok = false;
    const QStringList wire = runProbe(QStringLiteral("xy_edge_outside"), 1,
                                      {{QStringLiteral("is_machine_safe_z"), machineSafeZ ? 1 : 0}}, 1, 0, &ok);
    QVERIFY(ok);
    QVERIFY(!m_rig->failed);
    // The stored set gives the numbers: a fast search over 100 mm at F500, 1 mm back, and a slow
    // search at F10. The probe touches with its centre at X 10, and its radius of 3 puts the face
    // at X 13. The macro raises the probe before it moves there, since the way leads over the box.
    // G10 L20 P1 X0 then makes this place the zero of G54.
    QCOMPARE(wire, (QStringList{"G17 G21", "G4P0", "G90", "G69", "G91", "G38.2X100 F500", "G0X-1", "G38.2X2 F10",
                                "G0X-1", retract, "G1G53X13F8000", "G4P0.1", "G10 L20 P1 X0"}));
    QCOMPARE(m_rig->vars.readvar(QStringLiteral("probe_outside_res")).toString(),
             QStringLiteral("work zero of axis X set on the workpiece face\n"
                            "machine coordinate X of the workpiece face: 13.000."));
    // Read from the fixture, so it shows what the board did with the G10 line and not only that
    // the line was sent.
    QCOMPARE(m_fixture->workOffset().at(0), 13.0);
}

// Each row names a macro with its set and overrides, the search directions, the workpiece, the
// start point and the numbers expected in the result and in the work offset. The start Z is the
// same for all rows and lets a sideways search meet the box or the pocket's wall.
void TestProbeMacroLibrary::macrosFindTheGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("set");
    QTest::addColumn<QVariantMap>("overrides");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<Box>("box");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QString>("variable");
    // The numbers of the result's line that holds them, and the work offset
    // the macro leaves (X, Y, Z; NaN: not checked).
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<QList<double>>("offset");

    const double no = std::nan("");
    // Outer faces at X 13 .. 113 and Y 0 .. 100.
    const Box box{QPointF(63, 50), 100, 0, QRectF()};
    // A pocket X 33 .. 93, Y 30 .. 70 in it.
    const Box pocket{QPointF(63, 50), 100, 0, QRectF(33, 30, 60, 40)};
    const QVariantMap zeroZ{{QStringLiteral("zero_z_after"), 1}};
    const QString outside = QStringLiteral("probe_outside_res");
    const QString inside = QStringLiteral("probe_inside_res");

    // The probe comes from X 150 in the negative direction and touches with its centre at X 116;
    // less the radius of 3 the face is at 113.
    QTest::newRow("edge outside, right face") << "xy_edge_outside" << 1 << QVariantMap() << -1 << 0 << box
                                              << QPointF(150, 50) << outside << QList<double>{113}
                                              << QList<double>{113, 0, 0};
    QTest::newRow("edge outside, near face, Z zero")
        << "xy_edge_outside" << 1 << zeroZ << 0 << 1 << box << QPointF(63, -30) << outside << QList<double>{0}
        << QList<double>{0, 0, boxTop};
    // With zero Z checked the macro also touches the top of the box, so the Z offset becomes -20;
    // without it Z stays 0.
    QTest::newRow("corner outside, near left, Z zero")
        << "corner_outside" << 1 << zeroZ << 1 << 1 << box << QPointF(-10, 20) << outside << QList<double>{13, 0}
        << QList<double>{13, 0, boxTop};
    QTest::newRow("corner outside, far right") << "corner_outside" << 1 << QVariantMap() << -1 << -1 << box
                                               << QPointF(130, 80) << outside << QList<double>{113, 100}
                                               << QList<double>{113, 100, 0};
    // The centre is the middle of the two faces on each axis: (13 + 113) / 2 is 63 and (0 + 100) /
    // 2 is 50.
    QTest::newRow("centre outside") << "cylinder_center_outside" << 1 << zeroZ << 1 << 1 << box << QPointF(-10, 50)
                                    << outside << QList<double>{63, 50} << QList<double>{63, 50, boxTop};
    // With the Y direction 0 the Y offset has to stay at 0, and the result is checked for X alone.
    QTest::newRow("centre outside, X only") << "cylinder_center_outside" << 1 << QVariantMap() << 1 << 0 << box
                                            << QPointF(-10, 50) << outside << QList<double>{63}
                                            << QList<double>{63, 0, 0};
    // Inside a pocket the radius counts outwards: moving left, the probe's centre stops at X 36
    // and the wall is at 33.
    QTest::newRow("edge inside, left face") << "xy_edge_inside" << 2 << zeroZ << -1 << 0 << pocket << QPointF(63, 50)
                                            << inside << QList<double>{33} << QList<double>{33, 0, boxTop};
    QTest::newRow("corner inside, far left") << "corner_inside" << 2 << zeroZ << -1 << 1 << pocket
                                             << QPointF(50, 45) << inside << QList<double>{33, 70}
                                             << QList<double>{33, 70, boxTop};
    // The start is off the centre of the pocket on both axes, so a macro that merely kept its
    // start position would fail.
    QTest::newRow("hole centre, Z zero") << "hole_center_inside" << 2 << zeroZ << 1 << 1 << pocket
                                         << QPointF(50, 45) << inside << QList<double>{63, 50}
                                         << QList<double>{63, 50, boxTop};
    QTest::newRow("hole centre, Y only") << "hole_center_inside" << 2 << QVariantMap() << 0 << 1 << pocket
                                         << QPointF(50, 45) << inside << QList<double>{50}
                                         << QList<double>{0, 50, 0};
    // The pocket reaches from X 33 to 93, which makes 60. Measuring leaves the work offset alone,
    // hence the zeros.
    QTest::newRow("measure inside X") << "measure_inside_length" << 5 << QVariantMap() << 1 << 0 << pocket
                                      << QPointF(50, 45) << "probe_measure_res" << QList<double>{60}
                                      << QList<double>{0, 0, 0};
    QTest::newRow("measure outside Y") << "measure_outside_length" << 5 << QVariantMap() << 0 << 1 << box
                                       << QPointF(63, -10) << "probe_measure_res" << QList<double>{100}
                                       << QList<double>{0, 0, 0};

    // Turned workpieces, 200 mm wide so that the two contacts of a face lie
    // 100 mm apart.
    const Box turned{QPointF(150, 150), 200, 5, QRectF()};
    const Box turnedBack{QPointF(150, 150), 200, -3.5, QRectF()};
    // Over 100 mm the near face rises by 100 * tan(5°), about 8.75 mm, and the angle follows from
    // that rise.
    QTest::newRow("rotation, near face") << "cs_rotation" << 3 << QVariantMap() << 0 << 1 << turned
                                         << QPointF(80, 20) << "probe_cs_rotation_res" << QList<double>{5}
                                         << QList<double>{0, 0, 0};
    // The same search on a face along Y. The box is turned the other way, which checks the sign of
    // the angle: over 100 mm of Y the left face moves by about 6.12 mm in X.
    QTest::newRow("rotation, left face") << "cs_rotation" << 3 << QVariantMap() << 1 << 0 << turnedBack
                                         << QPointF(20, 80) << "probe_cs_rotation_res" << QList<double>{-3.5}
                                         << QList<double>{0, 0, 0};

    // The vertex: the probe starts 20 mm off the corner on both axes, the
    // faces' start points lie 20 mm along them from the corner; the Z zero
    // is touched 20 mm inside the corner.
    const QVariantMap vertex{{QStringLiteral("zero_z_after"), 1},
                             {QStringLiteral("first_edge_start_point_dx"), 40},
                             {QStringLiteral("first_edge_start_point_dy"), 0},
                             {QStringLiteral("second_edge_start_point_dx"), 0},
                             {QStringLiteral("second_edge_start_point_dy"), 40}};
    // The expected corner is worked out from the box itself and not from any number of the macro.
    const auto corner = [](const Box &b, int sx, int sy) {
        const QPointF p = boxCorner(b, sx, sy);
        return QList<double>{p.x(), p.y()};
    };
    // The corner is at about (59.10, 41.67), so the probe starts at about (39.10, 21.67). An
    // offset of 40 in X brings it to X 79.10, which is 20 mm along the near face.
    const QPointF nearLeftStart = boxCorner(turned, -1, -1) - QPointF(20, 20);
    QList<double> expected = corner(turned, -1, -1);
    QTest::newRow("vertex, turned, near left")
        << "search_wpiece_corner" << 4 << vertex << 1 << 1 << turned << nearLeftStart << "probe_search_corner_res"
        << expected << QList<double>{expected.at(0), expected.at(1), boxTop};
    // At the far right corner the box lies in the negative direction from the start, so both
    // distances along the faces change their sign.
    QVariantMap farRight = vertex;
    farRight.insert(QStringLiteral("first_edge_start_point_dx"), -40);
    farRight.insert(QStringLiteral("second_edge_start_point_dy"), -40);
    expected = corner(turnedBack, 1, 1);
    QTest::newRow("vertex, turned back, far right")
        << "search_wpiece_corner" << 4 << farRight << -1 << -1 << turnedBack
        << boxCorner(turnedBack, 1, 1) + QPointF(20, 20) << "probe_search_corner_res" << expected
        << QList<double>{expected.at(0), expected.at(1), boxTop};
    // Faces along the axes: the second face's slope would divide by zero.
    const Box square{QPointF(150, 150), 200, 0, QRectF()};
    // The corner is (50, 250) and the start (40, 260). The first search begins at X 80 and the
    // second at Y 220, and only the second distance is negative.
    QVariantMap farLeft = vertex;
    farLeft.insert(QStringLiteral("second_edge_start_point_dy"), -40);
    QTest::newRow("vertex, along the axes, far left")
        << "search_wpiece_corner" << 4 << farLeft << 1 << -1 << square << QPointF(40, 260)
        << "probe_search_corner_res" << QList<double>{50, 250} << QList<double>{50, 250, boxTop};
    Q_UNUSED(no)
}

// Runs one row and checks it from two sides: the numbers the macro wrote into its result variable
// and the work offset the board ended up with.
void TestProbeMacroLibrary::macrosFindTheGeometry()
{
    QFETCH(QString, name);
    QFETCH(int, set);
    QFETCH(QVariantMap, overrides);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(Box, box);
    QFETCH(QPointF, start);
    QFETCH(QString, variable);
    QFETCH(QList<double>, expected);
    QFETCH(QList<double>, offset);

    place(box, start);
    // init() clears only the result of the outside search; the variable differs from row to row,
    // so it is cleared here.
    m_rig->vars.savevar(variable, QVariant());
    bool ok = false;
    const QStringList wire = runProbe(name, set, overrides, x, y, &ok);
    QVERIFY2(ok, qPrintable(wire.join(QLatin1String(" | "))));
    QVERIFY2(!m_rig->failed, qPrintable(wire.join(QLatin1String(" | "))));
    // A macro that stops early explains itself in a message, so a full run has to leave none.
    QVERIFY2(m_rig->ui.messages.isEmpty(), qPrintable(m_rig->ui.messages.join(QLatin1String(" | "))));
    // A calculation without a result would reach the board as the text NaN inside a line.
    QVERIFY(wire.filter(QStringLiteral("NAN"), Qt::CaseInsensitive).isEmpty());

    const QString result = m_rig->vars.readvar(variable).toString();
    QString line;
    // The result may begin with a line of plain words, as the one for an outer face does, so the
    // first line that holds decimals is taken.
    for (const QString &candidate : result.split(QLatin1Char('\n'))) {
        if (!numbersOf(candidate).isEmpty()) {
            line = candidate;
            break;
        }
    }
    const QList<double> found = numbersOf(line);
    // Checked before the loop reads by index. Further numbers in the line are allowed.
    QVERIFY2(found.size() >= expected.size(), qPrintable(result));
    // Results are written with three decimals, so one unit of the last place is allowed; the 1e-9
    // covers the rounding of the subtraction itself.
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(std::abs(found.at(i) - expected.at(i)) <= 0.001 + 1e-9,
                 qPrintable(QStringLiteral("%1: %2 instead of %3").arg(result).arg(found.at(i)).arg(expected.at(i))));
    const QList<double> workOffset = m_fixture->workOffset();
    for (int i = 0; i < offset.size(); ++i)
        QVERIFY2(std::abs(workOffset.at(i) - offset.at(i)) <= 0.001 + 1e-9,
                 qPrintable(QStringLiteral("work offset %1: %2 instead of %3 (%4)")
                                .arg(i)
                                .arg(workOffset.at(i))
                                .arg(offset.at(i))
                                .arg(wire.join(QLatin1String(" | ")))));
}

// In test mode the macro travels to the search points and shows a message at each of them, but
// sends no probing move.
void TestProbeMacroLibrary::cornerTestModeOnlyShowsThePoints()
{
    const QPointF start(40, 40);
    place(Box{QPointF(150, 150), 200, 0, QRectF()}, start);
    bool ok = false;
    const QStringList wire =
        runProbe(QStringLiteral("search_wpiece_corner"), 4, {{QStringLiteral("test_mode"), 1}}, 1, 1, &ok);
    QVERIFY(ok);
    QVERIFY(!m_rig->failed);
    QVERIFY2(wire.filter(QStringLiteral("G38")).isEmpty(), qPrintable(wire.join(QLatin1String(" | "))));
    // Two points on each of the two faces make four messages. They have to come in order, from the
    // first face's start point to the second face's.
    QCOMPARE(m_rig->ui.messages.size(), 4);
    for (int point = 1; point <= 4; ++point)
        QVERIFY2(m_rig->ui.messages.at(point - 1).contains(QStringLiteral("point %1").arg(point)),
                 qPrintable(m_rig->ui.messages.at(point - 1)));
    QVERIFY(m_rig->ui.messages.at(0).contains(QStringLiteral("dx1 and dy1")));
    QVERIFY(m_rig->ui.messages.at(3).contains(QStringLiteral("dx2 and dy2")));
    // The macro ends where it began. It moves in X and Y first and goes down to the start height
    // only after that.
    QCOMPARE(wire.mid(wire.size() - 2), (QStringList{"G1G90X40Y40F8000", "G1G90Z-25F2000"}));
    QCOMPARE(m_fixture->position(), (QList<double>{40, 40, startZ}));
    QCOMPARE(m_rig->vars.readvar(QStringLiteral("probe_search_corner_res")).toString(),
             QStringLiteral("run in test mode done."));
}

// The last column is a piece of the line that must not be sent once the calculation has failed:
// the rotation itself, or the move to the corner in machine coordinates.
void TestProbeMacroLibrary::nonFiniteResultStopsBeforeTheMove_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("set");
    QTest::addColumn<QVariantMap>("overrides");
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QString>("never");
    // Both contacts of the face at one point: no slope, no angle.
    QTest::newRow("rotation") << "cs_rotation" << 3 << QVariantMap{{QStringLiteral("second_point_offset"), 0}}
                              << QPointF(20, 80) << "G68";
    QTest::newRow("vertex") << "search_wpiece_corner" << 4
                            << QVariantMap{{QStringLiteral("second_point_offset"), 0},
                                           {QStringLiteral("first_edge_start_point_dx"), 30},
                                           {QStringLiteral("first_edge_start_point_dy"), 0},
                                           {QStringLiteral("second_edge_start_point_dx"), 0},
                                           {QStringLiteral("second_edge_start_point_dy"), 30}}
                            << QPointF(40, 40) << "G1G90G53";
}

// With an offset of 0 the two contacts coincide, so the slope is 0 / 0, which JavaScript evaluates
// to NaN without an error. The macro has to notice this itself, end with one message and send
// nothing made from the value.
void TestProbeMacroLibrary::nonFiniteResultStopsBeforeTheMove()
{
    QFETCH(QString, name);
    QFETCH(int, set);
    QFETCH(QVariantMap, overrides);
    QFETCH(QPointF, start);
    QFETCH(QString, never);
    place(Box{QPointF(150, 150), 200, 0, QRectF()}, start);
    bool ok = false;
    const QStringList wire = runProbe(name, set, overrides, 1, 1, &ok);
    // The run still counts as completed; the message is what tells the operator that probing
    // stopped.
    QVERIFY(ok);
    QVERIFY2(wire.filter(never).isEmpty(), qPrintable(wire.join(QLatin1String(" | "))));
    QVERIFY(wire.filter(QStringLiteral("NAN"), Qt::CaseInsensitive).isEmpty());
    QCOMPARE(m_rig->ui.messages.size(), 1);
    QVERIFY2(m_rig->ui.messages.first().contains(QStringLiteral("Probing stopped")), qPrintable(m_rig->ui.messages.first()));
}

// G54 is P1 in G10 L20, so G55 is P2 and G59 is P6. The last two rows have no such number, and the
// macro has to stop.
void TestProbeMacroLibrary::workZeroNamesTheSystem_data()
{
    QTest::addColumn<QString>("system"); // as the board reports it ($.gc.cs)
    QTest::addColumn<QString>("zero");   // empty: the macro stops before it moves
    QTest::newRow("G55") << "G55" << "G10 L20 P2 X0";
    QTest::newRow("G59") << "G59" << "G10 L20 P6 X0";
    // P0 would set the zero of whatever system the board has active.
    QTest::newRow("none reported") << "" << "";
    QTest::newRow("G59.1, which no P names") << "G59.1" << "";
}

void TestProbeMacroLibrary::workZeroNamesTheSystem()
{
    QFETCH(QString, system);
    QFETCH(QString, zero);
    // Replaces the G54 set by init(); the next test gets G54 back the same way.
    m_rig->vars.parserState()->setCoordinateSystem(system);
    place(Box{QPointF(63, 50), 100, 0, QRectF()}, QPointF(-30, 50));
    bool ok = false;
    const QStringList wire = runProbe(QStringLiteral("xy_edge_outside"), 1, {}, 1, 0, &ok);
    QVERIFY(ok);
    if (zero.isEmpty()) {
        // Not one line may have gone out, which shows that the system is checked before the first
        // move and not only when the zero is set.
        QCOMPARE(wire, QStringList());
        QCOMPARE(m_rig->ui.messages.size(), 1);
        QVERIFY2(m_rig->ui.messages.first().contains(QStringLiteral("Probing stopped: the work coordinate system")),
                 qPrintable(m_rig->ui.messages.first()));
        return;
    }
    QVERIFY(!m_rig->failed);
    // Exactly one G10 line, and the check below wants it at the very end, after the last move.
    QCOMPARE(wire.filter(QStringLiteral("G10")), QStringList{zero});
    QCOMPARE(wire.last(), zero);
}

// A size of 54.01 and the 10 mm clearance add up to 64.00999999999999 in
// JavaScript: every line writes it as the program writes its numbers.
void TestProbeMacroLibrary::sumsGoOutAsTheProgramWritesNumbers()
{
    // The box is 54 mm wide, from X 36 to 90 and Y 23 to 77, while the macro is told 54.01.
    place(Box{QPointF(63, 50), 54, 0, QRectF()}, QPointF(20, 50));
    m_rig->vars.savevar(QStringLiteral("probe_outside_res"), QVariant());
    bool ok = false;
    const QStringList wire = runProbe(QStringLiteral("cylinder_center_outside"), 1,
                                      {{QStringLiteral("size_x"), 54.01}, {QStringLiteral("size_y"), 54.01}}, 1, 1, &ok);
    QVERIFY(ok);
    QVERIFY2(!m_rig->failed, qPrintable(wire.join(QLatin1String(" | "))));
    for (const QString &line : {"G38.2X-64.01 F500", "G38.2Y64.01 F500", "G38.2Y-64.01 F500"})
        QVERIFY2(wire.contains(line), qPrintable(line + " not in " + wire.join(QLatin1String(" | "))));
    // The move across the box carries both axes in one line. Its X part depends on the contacts
    // found and may have up to three decimals, while the Y part is the same sum again.
    QVERIFY2(wire.filter(QRegularExpression(QStringLiteral("^G1G91X-?\\d+(\\.\\d{1,3})?Y-64.01F8000$"))).size() == 1,
             qPrintable(wire.join(QLatin1String(" | "))));
    // No line may hold a fourth decimal or an exponent, whichever sum it came from.
    QVERIFY2(wire.filter(QRegularExpression(QStringLiteral("\\d\\.\\d{4}|e[-+]?\\d"))).isEmpty(),
             qPrintable(wire.join(QLatin1String(" | "))));
    // The wrong size given to the macro must not shift the centre, which comes from the contacts:
    // (36 + 90) / 2 is 63 and (23 + 77) / 2 is 50.
    const QList<double> centre = numbersOf(m_rig->vars.readvar(QStringLiteral("probe_outside_res")).toString());
    QVERIFY(centre.size() >= 2);
    QVERIFY(std::abs(centre.at(0) - 63) <= 0.001 + 1e-9 && std::abs(centre.at(1) - 50) <= 0.001 + 1e-9);
}

QCNC_TEST(TestProbeMacroLibrary)
#include "TestProbeMacroLibrary.moc"
