/*
 * Converts small DXF drawings built in memory to G-code and compares the text, then gives the
 * converter broken drawings and unusable settings and compares the error. Rows of both large
 * tables carry a Change that edits a fresh set of blade settings, so a row states only what
 * differs from them. program() expects no error and the whole text or a piece of it, while
 * refused() expects a thrown QString that begins with a given cause. Smaller tests call the turn
 * calculation and the file name check directly, change the default locale, and load a drawing
 * through GCodeProgramData.
 */
#include "DxfFixtures.h"
#include "dxf/GcodeGenerator.h"
#include "dxf/GcodeTool.h"
#include "program/GCodeProgramData.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace dxftest;

namespace {

using Change = std::function<void(GcodeToolSettings &)>;

// Shared by the "one line" row and the load test. The blade is lifted before the first move, goes
// down only at X10, and is up again before it turns to A180, the direction from X20 back to the
// origin. A word that is left out still leaves its blank, as between Y0 and F1000, where an A word
// would stand, so the blanks are part of the expected bytes.
const QString oneLineProgram = QStringLiteral(
    "%\n(Converted from part.dxf)\nG17 G21 G90\nG0 Z20 \nG0 A0\nG0 X10 Y0\nG1 Z-2 F100\nG1 X20 Y0  F1000\n"
    "G0 Z20 \nG1 A180 F200 \nG0 X0 Y0\nG0 A0\nM2\n%");

// oneLineProgram has no line feed after its last %, so splitting it gives 14 entries with no empty
// one at the end, and the two lists can be compared directly.
QStringList linesOf(const ProgramData &data)
{
    QStringList lines;
    for (int i = 0; i < data.lineCount(); ++i)
        lines << data.line(i)->toString();
    return lines;
}

} // namespace

// QTest columns and QFETCH find a value by its meta type, so std::function has to be declared as
// one. The macro specializes a Qt template, hence its place outside the anonymous namespace and
// before the first column of this type.
Q_DECLARE_METATYPE(Change)

// The program written for a drawing, byte for byte, the blade's turns and
// lifts, and the drawings and settings that give no valid program.
class TestGcodeGenerator : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this after each test function and data row, also when a failed check has returned
    // early, so the German locale cannot leak into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void program_data();
    void program();
    void angleDelta_data();
    void angleDelta();
    void sameBytesInAGermanLocale();
    void refused_data();
    void refused();
    void canConvert_data();
    void canConvert();
    void loadsThroughTheProgramData();
};

void TestGcodeGenerator::program_data()
{
    QTest::addColumn<QByteArray>("entities");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("whole"); // else: expected is a part of the program

    // Given the type Change explicitly, because a bare lambda has a type of its own that would not
    // match the column.
    const Change none = [](GcodeToolSettings &) {};
    const QString part = QStringLiteral("Converted from part.dxf");
    QTest::newRow("one line") << line(10, 0, 20, 0) << none << part << oneLineProgram << true;
    // Angles are not wrapped at a full turn: the sides are cut at 0, 90, 180 and 270, and the last
    // turn goes on to 360. Each corner of 90 degrees is above the activation angle, so the blade
    // is lifted, turned and lowered there. The final G0 A0 unwinds the axis with the blade up.
    QTest::newRow("closed square")
        << polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1) << none << part
        << "%\n(Converted from part.dxf)\nG17 G21 G90\nG0 Z20 \nG0 A0\n"
           "G0 X0 Y0\nG1 Z-2 F100\nG1 X10 Y0  F1000\n"
           "G0 Z20 \nG1 A90 F200 \nG1 Z-2 F100\nG1 X10 Y10  F1000\n"
           "G0 Z20 \nG1 A180 F200 \nG1 Z-2 F100\nG1 X0 Y10  F1000\n"
           "G0 Z20 \nG1 A270 F200 \nG1 Z-2 F100\nG1 X0 Y0  F1000\n"
           "G0 Z20 \nG1 A360 F200 \nG0 X0 Y0\nG0 A0\nM2\n%"
        << true;
    // The last vertex is 10 * tan(10 degrees) = 1.763 high. A bend this small keeps the blade
    // down, so the A word goes into the cutting move itself, and F1000 is not repeated because it
    // still holds.
    QTest::newRow("10 degree bend turns in the cut")
        << polyline({{0, 0}, {10, 0}, {20, 10 * std::tan(10 * M_PI / 180)}}, 0) << none << part
        << "G1 X10 Y0  F1000\nG1 X20 Y1.763 A10 \nG0 Z20 \n" << false;
    // The way from the origin to the start (30, 20) points at atan(20 / 30) = 33.69 degrees. At
    // tolerance 0.025 mm and radius 10 a chord spans 2 * acos(1 - 0.025 / 10) = 8.105 degrees. The
    // first chord lies half of that past the tangent, at 94.052, and the next one a whole step
    // further, at 102.157.
    QTest::newRow("circle: turn toward its start, rapid")
        << circle(20, 20, 10) << none << part
        << "G0 A0\nG1 A33.69 F200 \nG0 X30 Y20\nG1 A94.052  \nG1 Z-2 F100\nG1 X29.9 Y21.41  F1000\n"
           "G1 X29.602 Y22.791 A102.157 \n"
        << false;
    // 44 full chords cover 356.6 degrees and leave 3.4 for the closing one, whose direction is 90
    // + 356.6 + 1.7 = 448.3. The way home from (30, 20) points at 213.69, which is 573.69 when
    // counted on from there.
    QTest::newRow("circle: closing chord and finish")
        << circle(20, 20, 10) << none << part
        << "G1 X30 Y20 A448.3 \nG0 Z20 \nG1 A573.69 F200 \nG0 X0 Y0\nG0 A0\nM2\n%" << false;
    QTest::newRow("lift by commands, without Z")
        << line(10, 0, 20, 0) << Change([](GcodeToolSettings &s) {
               // The assignment replaces all the values the row started with, so the axis, the
               // feeds and the angle have to be set again. In the expected text the two commands
               // stand where the Z moves would be.
               s = GcodeToolSettings(0, false);
               s.setBladeAxis("A");
               s.setCutFeedRate(1000);
               s.setTurnRate(200);
               s.setActivationAngle(15);
               s.setRaiseCommand("M63 P0");
               s.setLowerCommand("M62 P0");
           })
        << part
        << "%\n(Converted from part.dxf)\nG17 G21 G90\nM63 P0\nG0 A0\nG0 X10 Y0\nM62 P0\nG1 X20 Y0  F1000\n"
           "M63 P0\nG1 A180 F200 \nG0 X0 Y0\nG0 A0\nM2\n%"
        << true;
    // The lowest X of -5 moves the drawing by 5, so the line runs from X0 to X15, while Y3 is not
    // below 0 and stays. The way from the origin to (0, 3) points straight up, so the blade must
    // turn back to A0 before it plunges. That turn has no F word, since the turning feed is still
    // in force.
    QTest::newRow("lowest point (-5, 3) shifts X only")
        << line(-5, 3, 10, 3) << none << part << "G0 X0 Y3\nG1 A0  \nG1 Z-2 F100\nG1 X15 Y3  F1000\n"
        << false;
    QTest::newRow("lowest point (2, 3) is not shifted") << line(2, 3, 10, 3) << none << part << "G0 X2 Y3\n" << false;
    // Rapids and cuts alike: three decimals, never a count of digits.
    QTest::newRow("rapid and cut to three decimals")
        << line(1234.5678, 0, 1300, 0) + line(1300, 0, 1234.5678, 0) << none << part
        << "G0 X1234.568 Y0\nG1 Z-2 F100\nG1 X1300 Y0  F1000\nG0 Z20 \nG1 A180 F200 \nG1 Z-2 F100\n"
           "G1 X1234.568 Y0  F1000\n"
        << false;
    // The limit is exclusive: a turn of 180 against an activation angle of 180 is made with the
    // blade down, and the next row shows the same turn lifting at 179.
    QTest::newRow("a turn of the activation angle does not lift")
        << line(0, 0, 10, 0) + line(10, 0, 0, 0) << Change([](GcodeToolSettings &s) { s.setActivationAngle(180); })
        << part << "G1 X10 Y0  F1000\nG1 A180 F200 \nG1 X0 Y0  F1000\n" << false;
    QTest::newRow("a turn just above it lifts")
        << line(0, 0, 10, 0) + line(10, 0, 0, 0) << Change([](GcodeToolSettings &s) { s.setActivationAngle(179); })
        << part << "G1 X10 Y0  F1000\nG0 Z20 \nG1 A180 F200 \nG1 Z-2 F100\nG1 X0 Y0  F1000\n"
        << false;
    // The second line starts exactly at the end of the first and has the same direction, so there
    // is no lift, no turn and no new feed between the two cuts.
    QTest::newRow("next element where the last ended: no rapid")
        << line(0, 0, 10, 0) + line(10, 0, 20, 0) << none << part
        << "G1 X10 Y0  F1000\nG1 X20 Y0  \nG0 Z20 \n" << false;
    QTest::newRow("next element 0.001 away: lift and rapid")
        << line(0, 0, 10, 0) + line(10.001, 0, 20, 0) << none << part
        << "G1 X10 Y0  F1000\nG0 Z20 \nG0 X10.001 Y0\nG1 Z-2 F100\nG1 X20 Y0  F1000\n" << false;
    // Spans too short to cut alone add up from the polyline's start: a line
    // of 2,500 spans of 0.0004 mm is cut, and so are the first 0.8 mm of
    // such spans before a longer one.
    QVector<QPointF> fine;
    // The bound is inclusive: 2,501 points make 2,500 spans, from X20 to X21.
    for (int k = 0; k <= 2500; ++k)
        fine << QPointF(20 + 0.0004 * k, 0);
    // Two spans make 0.0008 mm and three make 0.0012; either is written as 0.001, which gives
    // X20.001 for the first cut.
    QTest::newRow("short spans add up to a cut")
        << polyline(fine, 0) << none << part << "G0 X20 Y0\nG1 Z-2 F100\nG1 X20.001 Y0  F1000\n" << false;
    QTest::newRow("short spans add up to their end") << polyline(fine, 0) << none << part
                                                     << "G1 X21 Y0  \nG0 Z20 \n" << false;
    QVector<QPointF> lead;
    // These points reach X0.8; the vertex added after the loop makes the one long span, to X10.
    for (int k = 0; k <= 2000; ++k)
        lead << QPointF(0.0004 * k, 0);
    lead << QPointF(10, 0);
    // Were the short spans dropped, the first cut would go straight to X10 instead of X0.001.
    QTest::newRow("short spans before a longer one are cut")
        << polyline(lead, 0) << none << part << "G0 X0 Y0\nG1 Z-2 F100\nG1 X0.001 Y0  F1000\n" << false;
    // An order by distance from the origin would begin at X0, so the rapid to X50 shows that the
    // elements were not sorted.
    QTest::newRow("elements in file order")
        << line(50, 0, 60, 0) + line(0, 0, 10, 0) << none << part << "G0 X50 Y0\n" << false;
    // A span back to exactly 0 degrees turns the blade back too.
    QTest::newRow("turn back to 0 in the cut")
        << polyline({{0, 0}, {10, 1}, {20, 1}}, 0) << none << part
        << "G1 X10 Y1 A5.711 F1000\nG1 X20 Y1 A0 \n" << false;
    // A closing parenthesis ends a G-code comment, and the rest of the name would then be read as
    // words of the program. Brackets keep the name readable inside the comment.
    QTest::newRow("parentheses in the name") << line(10, 0, 20, 0) << none << "Converted from part (v2).dxf"
                                             << "%\n(Converted from part [v2].dxf)\nG17" << false;
    // With its line feed kept, the name would put "G0 Z-50" on a line of its own, a real move into
    // the work. Line feed and carriage return each become a blank.
    QTest::newRow("line feed in the name") << line(10, 0, 20, 0) << none << "Converted from a\nG0 Z-50\r.dxf"
                                           << "%\n(Converted from a G0 Z-50 .dxf)\nG17" << false;
    // The machine may stand anywhere when the program starts: the first cut
    // is reached by a rapid move even when it starts at the origin.
    QTest::newRow("first cut at the origin: rapid there first")
        << line(0, 0, 10, 0) << none << part << "G0 A0\nG0 X0 Y0\nG1 Z-2 F100\nG1 X10 Y0  F1000\n" << false;
    // A board refuses an exponent ("e" is an unknown word): CAD residues,
    // tiny and huge values are written in fixed notation.
    QTest::newRow("residue 2.5e-15 is 0") << line(10, 2.5e-15, 20, 2.5e-15) << none << part
                                          << "G0 X10 Y0\nG1 Z-2 F100\nG1 X20 Y0  F1000\n" << false;
    // At three decimals 0.00001 is written as 0, so the start counts as X0 in the text.
    QTest::newRow("1e-05 in fixed notation") << line(1e-05, 0, 20, 0) << none << part << "G0 A0\nG0 X0 Y0\n" << false;
    // The cut depth is raised as well, so that Z goes through the same check as X. Six significant
    // digits would turn these values into 1e+07.
    QTest::newRow("1e+07 in fixed notation")
        << line(1e7, 5, 1e7 + 10, 5) << Change([](GcodeToolSettings &s) { s.setCutDepth(1e7); }) << part
        << "G0 X10000000 Y5\nG1 Z-10000000 F100\nG1 X10000010 Y5  F1000\n" << false;
    // From (0, 0) to (10, 67) and back: the reversal is a half turn, above
    // any activation angle but 180, so the blade is lifted for it.
    QTest::newRow("a polyline that doubles back lifts for the half turn")
        << polyline({{0, 0}, {10, 67}, {0, 0}}, 0) << none << part
        << "G1 X10 Y67  F1000\nG0 Z20 \nG1 A261.511 F200 \nG1 Z-2 F100\nG1 X0 Y0  F1000\n"
        << false;
    // Spans too short to cut, a zero-radius circle: nothing plunges there.
    QTest::newRow("zero-length spans and circles are left out")
        << line(10, 0, 10, 0) + circle(30, 30, 0) + polyline({{10, 0}, {10, 0}, {20, 0}, {20, 0.0001}, {20, 10}}, 0)
        << none << part
        << "G0 A0\nG0 X10 Y0\nG1 Z-2 F100\nG1 X20 Y0  F1000\nG0 Z20 \nG1 A90 F200 \nG1 Z-2 F100\n"
           "G1 X20 Y10  F1000\nG0 Z20 \n"
        << false;
}

void TestGcodeGenerator::program()
{
    QFETCH(QByteArray, entities);
    QFETCH(Change, change);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(bool, whole);
    // Made anew for each row, so a row's change cannot reach the next one.
    GcodeToolSettings settings = bladeSettings();
    change(settings);
    QString error;
    const QString text = convert(drawing(entities), settings, name, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // A piece is only searched for, wherever it stands in the program. The message is cut to 3,000
    // characters because the rows with thousands of short spans give long programs.
    if (whole)
        QCOMPARE(text, expected);
    else
        QVERIFY2(text.contains(expected), qPrintable(text.left(3000)));
}

// The blade angle may lie many turns away from 0, while the delta is the shortest signed way to
// the direction of the next cut.
void TestGcodeGenerator::angleDelta_data()
{
    QTest::addColumn<double>("blade");
    QTest::addColumn<double>("direction");
    QTest::addColumn<double>("delta");
    // 10 - 350 is -340, and adding a full turn gives the short way, 20.
    QTest::newRow("350 toward 10") << 350.0 << 10.0 << 20.0;
    QTest::newRow("10 toward 350") << 10.0 << -10.0 << -20.0;
    QTest::newRow("a reversal is a half turn") << 0.0 << 180.0 << 180.0;
    // 810 is two turns and 90, and from 90 to -90 is -180. Both ways round are equally long for a
    // half turn, so the sign differs between this row and the one before it.
    QTest::newRow("a reversal after two turns") << 810.0 << -90.0 << -180.0;
    // -350 is the same position as 10, so the way to 0 is -10 and not +350.
    QTest::newRow("below -360") << -350.0 << 0.0 << -10.0;
    QTest::newRow("no turn") << 720.0 << 0.0 << 0.0;
}

void TestGcodeGenerator::angleDelta()
{
    QFETCH(double, blade);
    QFETCH(double, direction);
    QFETCH(double, delta);
    const GcodeToolSettings settings = bladeSettings();
    TanBladeGcodeTool tool(&settings);
    tool.turnBlade(blade);
    // The direction is passed as a vector of length 100, whose sine and cosine are rounded; the
    // comparison therefore allows a difference of 1e-9.
    const double r = direction * M_PI / 180;
    QVERIFY(qAbs(tool.angleDelta(QPointF(100 * std::cos(r), 100 * std::sin(r))) - delta) < 1e-9);
}

void TestGcodeGenerator::sameBytesInAGermanLocale()
{
    const QByteArray bytes = drawing(circle(20, 20, 10.5) + line(1234.5678, 0.25, 1300, 0) + polyline({{0, 0}, {3.5, 1}}, 0));
    // Converted before the locale changes, as the reference. German formatting would write
    // 1234.568 with a decimal comma, and the check below makes sure that the text holds such a
    // number at all.
    const QString plain = convert(bytes, bladeSettings());
    QVERIFY(plain.contains("G0 X1234.568 Y0.25\n"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(convert(bytes, bladeSettings()), plain);
}

// A cause is the beginning of the message after the file name, so a row may stop before the end of
// the full text.
void TestGcodeGenerator::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("cause");

    const Change none = [](GcodeToolSettings &) {};
    const QByteArray oneLine = drawing(line(10, 0, 20, 0));
    QTest::newRow("no blade axis letter (no node)")
        << oneLine << Change([](GcodeToolSettings &s) { s.setBladeAxis(QString()); }) << "there is no blade axis letter";
    QTest::newRow("no lift axis letter")
        << oneLine << Change([](GcodeToolSettings &s) { s.setZAxis(QString()); }) << "there is no letter of the axis";
    // Each feed names what the operator sets (a milling head has no rotary
    // axis: its turning feed stays -1).
    QTest::newRow("cutting feed -1") << oneLine << Change([](GcodeToolSettings &s) { s.setCutFeedRate(-1); })
                                     << "there is no cutting feed for the blade: set the task's \"Feed rate\"";
    QTest::newRow("turning feed -1 (a head without a rotary axis)")
        << oneLine << Change([](GcodeToolSettings &s) { s.setTurnRate(-1); })
        << "there is no turning feed for the blade: choose a head with a rotary axis for the blade for the task";
    // Zero is refused like a negative feed: the axis would never arrive.
    QTest::newRow("turning feed 0") << oneLine << Change([](GcodeToolSettings &s) { s.setTurnRate(0); })
                                    << "there is no turning feed for the blade";
    QTest::newRow("diving feed -5") << oneLine << Change([](GcodeToolSettings &s) { s.setDivingRate(-5); })
                                    << "there is no diving feed for the blade: set the task's \"Diving rate\"";
    // A pneumatic head whose bindings were deleted: the blade would never
    // lift and would rapid through the work.
    const auto byCommands = [](const QString &raise, const QString &lower) {
        // The strings are captured by value, because the function runs later, in refused(), when
        // the arguments of byCommands are gone.
        return Change([raise, lower](GcodeToolSettings &s) {
            GcodeToolSettings c(0, false);
            c.setBladeAxis("A");
            c.setCutFeedRate(1000);
            c.setTurnRate(200);
            c.setActivationAngle(15);
            c.setRaiseCommand(raise);
            c.setLowerCommand(lower);
            s = c;
        });
    };
    QTest::newRow("lift by commands without any")
        << oneLine << byCommands(QString(), QString())
        << "the blade cannot be lifted: the task's head has no raise command";
    // The lower command is a single blank, which counts as no command.
    QTest::newRow("lift by commands without a lower command")
        << oneLine << byCommands("M63 P0", " ") << "the blade cannot be lowered: the task's head has no lower command";
    // An entity that cannot be cut as drawn is named: by its handle, or
    // (without one) by the line of the file it starts on.
    QTest::newRow("a coordinate that is no finite number")
        << drawing(entity("LINE", {{10, "inf"}, {20, "0"}, {11, "5"}, {21, "5"}})) << none
        << "the LINE at line 5 of the file cannot be cut as drawn: the X of its start point (group 10) is no finite "
           "number (\"inf\")";
    // The first line is complete, yet one entity that cannot be cut refuses the whole drawing. The
    // handle comes from group 5 and takes the place of the line number.
    QTest::newRow("a line without its end")
        << drawing(line(0, 0, 10, 0) + entity("LINE", {{5, "2A"}, {10, "1"}, {20, "2"}})) << none
        << "the LINE with handle 2A cannot be cut as drawn: the X of its end point (group 11) is missing";
    QTest::newRow("a coordinate that is text")
        << drawing(entity("CIRCLE", {{10, "abc"}, {20, "5"}, {40, "5"}})) << none
        << "the CIRCLE at line 5 of the file cannot be cut as drawn: the X of its centre (group 10) is no finite "
           "number (\"abc\")";
    QTest::newRow("a negative radius") << drawing(arc(10, 10, -5, 0, 90)) << none
                                       << "the ARC at line 5 of the file cannot be cut as drawn: its radius (group 40) "
                                          "is below 0 (-5)";
    // A second group 10 without a 20 in between starts the next vertex, so the vertex at X5 is the
    // one left without its Y. Vertices are counted from 1.
    QTest::newRow("a vertex without its Y")
        << drawing(entity("LWPOLYLINE", {{90, "3"}, {70, "0"}, {10, "0"}, {20, "0"}, {10, "5"}, {10, "5"}, {20, "5"}}))
        << none << "the LWPOLYLINE at line 5 of the file cannot be cut as drawn: the Y of its vertex 2 (group 20) is "
                   "missing";
    // Here each vertex is an entity of its own, but the message names the polyline that holds it,
    // by its handle 1F and the number of the vertex.
    QTest::newRow("a heavy polyline's vertex without its X")
        << QByteArray("0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n5\n1F\n70\n0\n0\nVERTEX\n10\n1\n20\n1\n"
                      "0\nVERTEX\n20\n5\n0\nSEQEND\n0\nENDSEC\n0\nEOF\n")
        << none << "the POLYLINE with handle 1F cannot be cut as drawn: the X of its vertex 2 (group 10) is missing";
    // A curve of degree n needs at least n + 1 control points, so a cubic needs 4.
    QTest::newRow("a cubic of three control points")
        << drawing(spline(3, {{0, 0}, {5, 5}, {10, 0}})) << none
        << "the SPLINE at line 5 of the file cannot be cut as drawn: its 3 control points are too few for its "
           "degree 3, which needs 4";
    QTest::newRow("a spline of degree 0")
        << drawing(spline(0, {{0, 0}, {5, 5}})) << none
        << "the SPLINE at line 5 of the file cannot be cut as drawn: its degree (group 71) is 0; a curve has a "
           "degree of at least 1";
    QTest::newRow("a spline without points")
        << drawing(entity("SPLINE", {{70, "8"}, {71, "3"}, {72, "0"}, {73, "0"}})) << none
        << "the SPLINE at line 5 of the file cannot be cut as drawn: it has neither control points nor fit points";
    QTest::newRow("an extrusion direction that is no number")
        << drawing(entity("CIRCLE", {{10, "5"}, {20, "5"}, {40, "5"}, {210, "0"}, {220, "0"}, {230, "nan"}})) << none
        << "the CIRCLE at line 5 of the file cannot be cut as drawn: the Z of its extrusion direction (group 230) is "
           "no finite number (\"nan\")";
    // The bad value comes from the settings and not from the drawing, so the message names no
    // entity.
    QTest::newRow("safe Z not a number")
        << oneLine << Change([](GcodeToolSettings &s) { s.setSafeZ(std::numeric_limits<double>::quiet_NaN()); })
        << "a coordinate is not a finite number";
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first of them, after 21 bytes.
    QTest::newRow("binary DXF") << QByteArray("AutoCAD Binary DXF\r\n\x1a\0\0\0SECTION", 31) << none
                                << "binary DXF files are not read";
    // Files that give no drawing are refused instead of a bare program.
    QTest::newRow("an empty file") << QByteArray() << none << "the file is empty";
    QTest::newRow("a G-code file named .dxf") << QByteArray("G21 G90\nG1 X10 Y10 F500\nM2\n") << none
                                              << "the file is not a DXF drawing";
    // Both lines are complete, but without the end marker nobody can tell how many more should
    // follow, so nothing is cut.
    QTest::newRow("a drawing cut off before its end")
        << QByteArray("0\nSECTION\n2\nENTITIES\n") + line(10, 0, 20, 0) + line(20, 0, 30, 0) << none
        << "the drawing is cut off: the file ends before its end marker (EOF)";
    // Cut right after the group code of the unit: what the empty value
    // would say of the unit is not the reason.
    QTest::newRow("a drawing cut after the code of its unit")
        << QByteArray("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n") << none
        << "the drawing is cut off: the file ends before its end marker (EOF)";
    QTest::newRow("a drawing cut after its unit variable")
        << QByteArray("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70") << none
        << "the drawing is cut off: the file ends before its end marker (EOF)";
    // The file is complete here, so the empty value itself is the reason, unlike in the two rows
    // above.
    QTest::newRow("a unit of nothing")
        << QByteArray("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n\n0\nENDSEC\n0\nEOF\n") << none
        << "the drawing's unit (header variable $INSUNITS) has no value: the file is damaged";
    // Angles no drawing holds: no count of segments tells of the arc.
    QTest::newRow("an arc from 1e308 degrees")
        << drawing(entity("ARC", {{10, "5"}, {20, "5"}, {40, "5"}, {50, "1e308"}, {51, "90"}})) << none
        << "the ARC at line 5 of the file cannot be cut as drawn: its start angle (group 50) is 1e308, more than a "
           "million turns, which no drawing holds";
    QTest::newRow("an arc to -1e308 degrees")
        << drawing(entity("ARC", {{10, "5"}, {20, "5"}, {40, "5"}, {50, "0"}, {51, "-1e308"}})) << none
        << "the ARC at line 5 of the file cannot be cut as drawn: its end angle (group 51) is -1e308, more than a "
           "million turns";
    // The ellipse gives its ends as parameters in radians, and the limit in turns holds for them
    // too.
    QTest::newRow("an elliptic arc to 1e308")
        << drawing(entity("ELLIPSE", {{10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "1e308"}}))
        << none
        << "the ELLIPSE at line 5 of the file cannot be cut as drawn: its end parameter (group 42) is 1e308, more "
           "than a million turns";
    QTest::newRow("nothing to cut") << drawing(entity("TEXT", {{1, "hello"}, {10, "5"}, {20, "5"}})) << none
                                    << "the drawing holds nothing to cut";
    QTest::newRow("only a zero-radius circle and lines too short to cut")
        << drawing(circle(5, 5, 0) + line(3, 3, 3, 3) + line(3, 3, 3, 3.0003)) << none
        << "the drawing holds nothing to cut";
    // With no section at all the data is not taken for a drawing, and this is reported rather than
    // the missing end marker.
    QTest::newRow("no sections, no end") << QByteArray("0\nLINE\n10\n1\n20\n1\n11\n2\n21\n2\n") << none
                                         << "the file is not a DXF drawing";
    // A 35-byte circle of radius 4.9e11 would give 9.8 million segments
    // (1.4 GB); several such, each below the limit, pass it together.
    const QString tooMany = QStringLiteral("the drawing needs more than %1 segments at the arc tolerance 0.025 mm")
                                .arg(dxf::maxDrawingSegments);
    QTest::newRow("one huge circle") << drawing(circle(0, 0, 4.9e11)) << none << tooMany;
    // The number of segments grows with the square root of the radius. Five of these circles need
    // some 4.4 million together, so the limit has to count over the whole drawing. If
    // maxDrawingSegments is raised above that, this row needs more circles.
    QByteArray circles;
    for (int i = 0; i < 5; ++i)
        circles += circle(0, 0, 4e9); // each some 880,000 segments
    QTest::newRow("several circles together") << drawing(circles) << none << tooMany;
    // A bulge of 1 is a half circle, here of radius 5e11, which takes about 5 million segments.
    QTest::newRow("a huge arc in a polyline")
        << drawing(polyline({{0, 0}, {1e12, 0}}, 0, {1.0})) << none << tooMany;
    QTest::newRow("a huge ellipse") << drawing(ellipse({0, 0}, {1e12, 0}, 0.5, 0, 2 * M_PI)) << none << tooMany;
    // Neighbouring doubles near 1e300 lie far more than 0.025 mm apart, so the limit on segments
    // has to end the work.
    QTest::newRow("a spline that never lies flat")
        << drawing(spline(3, {{0, 0}, {1e300, 1e300}, {-1e300, 1e300}, {3, 0}})) << none << tooMany;
}

void TestGcodeGenerator::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Change, change);
    QFETCH(QString, cause);
    testsupport::TempDir dir;
    QVERIFY(dir.write("bad.dxf", bytes));
    QFile file(dir.filePath("bad.dxf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    GcodeToolSettings settings = bladeSettings();
    change(settings);
    dxf::FileConverter converter(&file);
    QString error;
    // The converter reports by throwing a QString. If nothing is thrown, error stays empty and the
    // check below fails, so a drawing converted by mistake is noticed.
    try {
        converter.convert(&settings, "Converted from bad.dxf");
    } catch (const QString &e) {
        error = e;
    }
    QVERIFY2(error.startsWith("Can't convert the drawing bad.dxf: " + cause), qPrintable(error));
}

void TestGcodeGenerator::canConvert_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("converts");
    QTest::newRow("drawing.dxf") << "drawing.dxf" << true;
    // The extension is compared without regard to case, and only the last one counts, as the next
    // row shows.
    QTest::newRow("drawing.DXF, as the loader takes it") << "/a/drawing.DXF" << true;
    QTest::newRow("drawing.dxf.txt") << "drawing.dxf.txt" << false;
    QTest::newRow("a G-code file") << "part.nc" << false;
}

void TestGcodeGenerator::canConvert()
{
    QFETCH(QString, name);
    QFETCH(bool, converts);
    QCOMPARE(dxf::FileConverter::canConvert(name), converts);
}

void TestGcodeGenerator::loadsThroughTheProgramData()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write("part (v2).dxf", drawing(line(10, 0, 20, 0))));
    GCodeProgramData data;
    data.setDxfConverterFactory(dxf::fileConverterFactory());
    int asked = 0;
    // Counts its calls, so that the check below can tell that one load asks for the settings once.
    data.setDxfOptionsProvider([&asked]() {
        ++asked;
        return new GcodeToolSettings(bladeSettings());
    });
    // A null string means success; otherwise open() returns the error text.
    QVERIFY(data.open(dir.filePath("part (v2).dxf")).isNull());
    QString expected = oneLineProgram;
    // The header comment carries the name of the opened file, with its parentheses turned into
    // brackets.
    expected.replace("part.dxf", "part [v2].dxf");
    QCOMPARE(linesOf(data), expected.split('\n'));
    QCOMPARE(asked, 1);

    // Without settings the drawing is refused, not streamed.
    data.setDxfOptionsProvider({});
    // Unloaded first, so that load() has to convert the file again, this time with no source of
    // settings.
    data.unload();
    const QString error = data.load();
    QVERIFY2(error.startsWith("Can't convert the drawing part (v2).dxf: "), qPrintable(error));
}

QCNC_TEST(TestGcodeGenerator)
#include "TestGcodeGenerator.moc"
