/*
 * Parses short programs through the visualizer fixture and checks the commands that start_line
 * makes for starting at a selected line. A Job holds the parsed program and the settings; a test
 * picks a line, counted from 0, and the functions look up the first segment at or after it and
 * write commands from its start point and attributes. Three functions give the full preparation,
 * the start point part and the first move. Some tests overwrite the stored segment before the call
 * to reach values that the parser does not produce. Others cover failures, where an error comes
 * back and the command list stays empty.
 */
#include "program/GCodeGeometry.h"
#include "program/LineSegment.h"
#include "program/StartLineCommands.h"
#include "tests/program/VisualizerFixture.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

#include <limits>

using controller::Tool;

namespace {

// NaN marks a number that is not there: a coordinate without a value, or in the tables a laser
// height that is not set.
constexpr double none = std::numeric_limits<double>::quiet_NaN();

// The example job: the start line is a metric, absolute G1 at feed 600 from
// (10, 20, 5), spindle M3 at 12000, flood coolant, plane G17.
const char *const exampleJob = "G17 G21 G90\n"
                               "M3 S12000\n"
                               "M8\n"
                               "G0 X10 Y20 Z5\n"
                               "G1 X30 F600\n"
                               "M30";

// A parsed program and the settings its commands are computed with.
struct Job
{
    // `kind` selects the geometry the program is parsed for: the tests use 0 for a gantry, 1 for a
    // rotary axis and 2 for a lathe.
    Job(const QString &text, int kind = 0)
        : fixture(true, kind)
    {
        loaded = fixture.data.setText(text).isNull();
        // One known command, so that the expected lists show whether the move to the safe position
        // was put in front.
        settings.safePositionCommands = QStringList{"G53 G0 Z0"};
    }

    // The segment the commands start from, for tests that need values the
    // parser never produces.
    LineSegment *startSegment(int line)
    {
        // The pointer leads into the geometry itself, so a change made through it is seen by the
        // commands computed afterwards. It is null when no segment follows the line.
        const LineSegmentsInfo info = start_line::findLineSegments(&fixture.data, line);
        return info.valid ? fixture.vis->geometry()->lines().at(info.firstSegment) : nullptr;
    }

    visfixture::Fixture fixture;
    bool loaded = false;
    StartLineSettings settings;
};

} // namespace

// The commands that prepare a start from a selected line.
class TestStartLineCommands : public QObject
{
    Q_OBJECT
private slots:
    void commands_data();
    void commands();
    void startSegmentLookup();
    void rotaryStartPointTurnedByA();
    void radiusCorrectionOfTheFirstMove();
    void moveToLineWithoutFirstMove();
    void unknownNumbersAreNeverSent_data();
    void unknownNumbersAreNeverSent();
    void unknownToolMode();
    void startAboveTheFirstLineNeedsTheToolpath_data();
    void startAboveTheFirstLineNeedsTheToolpath();
    void arcWordGoesOnTheLine_data();
    void arcWordGoesOnTheLine();
    void motionWordPutIn_data();
    void motionWordPutIn();
};

void TestStartLineCommands::commands_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("toolMode");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<double>("taskFeed");
    QTest::addColumn<double>("laserHeight"); // NaN: no task
    QTest::addColumn<QString>("which");      // before, start or move
    QTest::addColumn<QStringList>("commands");

    // In order: the safe position, coolant, the rapid in X and Y, the spindle, the approach in Z
    // at feed, and last the modal line that restores the program's state. The Z move comes after
    // the spindle command, so the tool goes down with the spindle already commanded.
    const QStringList example{"G53 G0 Z0",  "M8", "G21 G90 G0 X10 Y20", "M3 S12000",
                              "G1 Z5 F600", "G17 G21 G90 G1 F600"};
    QTest::newRow("example") << exampleJob << 0 << int(Tool::Milling) << 4 << false << 0.0 << none << "before" << example;
    QTest::newRow("example, plasma") << exampleJob << 0 << int(Tool::Plasma) << 4 << false << 0.0 << none << "before"
                                     << example;
    // The start point part is entries 2 to 4 of the full list: rapid, spindle and approach,
    // without coolant and modal line.
    QTest::newRow("example, start point") << exampleJob << 0 << int(Tool::Milling) << 4 << false << 0.0 << none
                                          << "start" << QStringList(example.mid(2, 3));
    QTest::newRow("example, move") << exampleJob << 0 << int(Tool::Milling) << 4 << false << 0.0 << none << "move"
                                   << QStringList(example.mid(2, 1));
    QTest::newRow("start on a modal line") << exampleJob << 0 << int(Tool::Milling) << 2 << false << 0.0 << none
                                           << "start" << QStringList{"G21 G90 G0 X0 Y0", "M3 S12000", "G1 Z0 F1000"};
    // Only M30 is left here. With nothing to start from, the list is empty and this is not an
    // error.
    QTest::newRow("after the last segment") << exampleJob << 0 << int(Tool::Milling) << 5 << false << 0.0 << none
                                            << "before" << QStringList();
    QTest::newRow("beyond the program") << exampleJob << 0 << int(Tool::Milling) << 50 << false << 0.0 << none
                                        << "before" << QStringList();
    QTest::newRow("laser: no safe position")
        << exampleJob << 0 << int(Tool::Laser) << 4 << false << 0.0 << none << "before"
        << QStringList{"M8", "G21 G90 G0 X10 Y20", "M3 S12000", "G1 Z5 F600", "G17 G21 G90 G1 F600"};
    // The program has no Z word, so there is no approach move, and no plane word either, so the
    // modal line leaves out G17.
    QTest::newRow("tangential blade: no safe position")
        << "G0 X1 Y2\nG1 X3 F50" << 0 << int(Tool::TangentialBlade) << 1 << false << 0.0 << none << "before"
        << QStringList{"G21 G90 G0 X1 Y2", "G21 G90 G1 F50"};
    // Without a Z word no approach move, and no spindle command at all.
    QTest::newRow("no Z, no spindle") << "G0 X1 Y2\nG1 X5 F300" << 0 << int(Tool::Milling) << 1 << false << 0.0 << none
                                      << "start" << QStringList{"G21 G90 G0 X1 Y2"};
    // The height of the task takes the place of the segment's Z, and gives an approach even though
    // the program has no Z word.
    QTest::newRow("laser height of the task")
        << "G0 X1 Y2\nG1 X5 F300" << 0 << int(Tool::Laser) << 1 << false << 0.0 << 2.5 << "start"
        << QStringList{"G21 G90 G0 X1 Y2", "G1 Z2.5 F300"};
    QTest::newRow("laser without task: segment Z")
        << "G0 X1 Y2 Z4\nG1 X5 F300" << 0 << int(Tool::Laser) << 1 << false << 0.0 << none << "start"
        << QStringList{"G21 G90 G0 X1 Y2", "G1 Z4 F300"};
    // The approach follows the first move's G21: its feed in mm/min (1 in/min
    // is 25.4); the modal line gives the program its inches back.
    QTest::newRow("inch feed") << "G20\nG0 X1 Z0.5\nG1 X2 F1" << 0 << int(Tool::Milling) << 2 << false << 0.0 << none
                               << "before"
                               << QStringList{"G53 G0 Z0", "G21 G90 G0 X25.4 Y0", "G1 Z12.7 F25.4",
                                              "G20 G90 G1 F1"};
    // The task feed of 1500.7 is given but does not count outside the advanced mode, so the
    // default of 1000 is used.
    QTest::newRow("no feed") << "G0 X1 Z1\nG1 X2" << 0 << int(Tool::Milling) << 1 << false << 1500.7 << none << "start"
                             << QStringList{"G21 G90 G0 X1 Y0", "G1 Z1 F1000"};
    // The modal line is in inches, so the same default is written there as 1000 / 25.4 = 39.3701.
    QTest::newRow("no feed in inches: 1000 mm/min in the program's units")
        << "G20\nG0 X1 Z1\nG1 X2" << 0 << int(Tool::Milling) << 2 << false << 0.0 << none << "before"
        << QStringList{"G53 G0 Z0", "G21 G90 G0 X25.4 Y0", "G1 Z25.4 F1000", "G20 G90 G1 F39.3701"};
    // In the advanced mode the task feed replaces the default, cut to a whole number: 1500.7
    // becomes F1500, not F1501.
    QTest::newRow("no feed, advanced task feed")
        << "G0 X1 Z1\nG1 X2" << 0 << int(Tool::Milling) << 1 << true << 1500.7 << none << "start"
        << QStringList{"G21 G90 G0 X1 Y0", "G1 Z1 F1500"};
    // The approach is written in absolute coordinates whatever the program uses; G91 comes back in
    // the modal line. That line has no G2, because an arc word without its end point cannot stand
    // alone. The stopped spindle still gets its speed, as M5 S800.
    QTest::newRow("arc, relative, spindle off")
        << "G18 M5\nG0 X1 Y1 Z1\nG91\nG2 X2 Z0 I1 K0 F200 S800" << 0 << int(Tool::Milling) << 3 << false << 0.0 << none
        << "before"
        << QStringList{"G53 G0 Z0", "G21 G90 G0 X1 Y1", "M5 S800", "G1 Z1 F200", "G18 G21 G91 F200"};
    // On a lathe X takes the part of Z: the rapid goes along Z first, and X closes in on the
    // workpiece at feed.
    QTest::newRow("lathe") << "G0 X10 Z5\nG1 X8 F100" << 2 << int(Tool::Lathe) << 1 << false << 0.0 << none << "before"
                           << QStringList{"G53 G0 Z0", "G21 G90 G0 Z5", "G1 X10 F100", "G21 G90 G1 F100"};

    // The approach goes down at the feed the program plunges with, the
    // modal line keeps the line's cutting feed.
    const QString plunged = QStringLiteral("G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F127\nG1 X10 F1016\nG1 X20\nG0 Z5\n"
                                           "G0 X30\nG1 Z-2 F300\nG1 X40 F1016\nM30");
    QTest::newRow("plunge before the line")
        << plunged << 0 << int(Tool::Milling) << 4 << false << 0.0 << none << "start"
        << QStringList{"G21 G90 G0 X10 Y0", "G1 Z-1 F127"};
    QTest::newRow("the last plunge before the line")
        << plunged << 0 << int(Tool::Milling) << 8 << false << 0.0 << none << "before"
        << QStringList{"G53 G0 Z0", "G21 G90 G0 X30 Y0", "G1 Z-2 F300", "G21 G90 G1 F1016"};
    // The line cuts at 1016 and the next plunge runs at 127, so 127 is taken. In the row after
    // this one it is 200 against 900, and the line's own 200 wins.
    QTest::newRow("no plunge before: the slower of the line and the next plunge")
        << "G0 X0 Y0 Z-1\nG1 X10 F1016\nG0 Z5\nG1 Z-2 F127\nM30" << 0 << int(Tool::Milling) << 1 << false << 0.0
        << none << "start" << QStringList{"G21 G90 G0 X0 Y0", "G1 Z-1 F127"};
    QTest::newRow("no plunge before, a faster one later")
        << "G0 X0 Y0 Z-1\nG1 X10 F200\nG0 Z5\nG1 Z-2 F900\nM30" << 0 << int(Tool::Milling) << 1 << false << 0.0
        << none << "start" << QStringList{"G21 G90 G0 X0 Y0", "G1 Z-1 F200"};
    // "G0 Z-1" goes down as a rapid and says nothing about a plunging feed, so the feed of the
    // line is used.
    QTest::newRow("a rapid down is no plunge")
        << "G0 X0 Y0 Z5\nG0 Z-1\nG1 X10 F700\nM30" << 0 << int(Tool::Milling) << 2 << false << 0.0 << none
        << "start" << QStringList{"G21 G90 G0 X0 Y0", "G1 Z-1 F700"};
    // F5 in inches is 5 x 25.4 = 127 mm/min, and Z-0.1 is -2.54 mm.
    QTest::newRow("inch plunge") << "G20\nG0 X1 Z0.5\nG1 Z-0.1 F5\nG1 X2 F20" << 0 << int(Tool::Milling) << 3 << false
                                 << 0.0 << none << "start"
                                 << QStringList{"G21 G90 G0 X25.4 Y0", "G1 Z-2.54 F127"};
}

void TestStartLineCommands::commands()
{
    QFETCH(QString, program);
    QFETCH(int, kind);
    QFETCH(int, toolMode);
    QFETCH(int, line);
    QFETCH(bool, advanced);
    QFETCH(double, taskFeed);
    QFETCH(double, laserHeight);
    QFETCH(QString, which);
    QFETCH(QStringList, commands);
    Job job(program, kind);
    QVERIFY(job.loaded);
    job.settings.toolMode = Tool::ToolType(toolMode);
    job.settings.advancedMode = advanced;
    job.settings.taskFeedRate = taskFeed;
    // A height is passed on as part of a task; a NaN in the column leaves the settings without
    // one.
    if (!std::isnan(laserHeight)) {
        job.settings.hasTask = true;
        job.settings.setLaserHeight = true;
        job.settings.laserHeight = laserHeight;
    }
    const ProgramData *data = &job.fixture.data;
    // Any text other than "before" and "start" selects the move alone.
    const StartLineCommands result = which == "before" ? start_line::commandsBeforeStartLine(data, line, job.settings)
        : which == "start"                             ? start_line::startPointCommands(data, line, job.settings)
                                                       : start_line::moveToLineCommands(data, line, job.settings);
    // Checked before the lists are compared, so a failure prints the reason and not just an
    // unexpected empty list.
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.commands, commands);
}

void TestStartLineCommands::startSegmentLookup()
{
    Job job(QStringLiteral("G21\n(comment)\nG0 X1\nG1 X2 F10\nM30"));
    QVERIFY(job.loaded);
    const LineSegmentsInfo comment = start_line::findLineSegments(&job.fixture.data, 1);
    QVERIFY(comment.valid);
    QCOMPARE(comment.line, 2);
    QCOMPARE(comment.firstSegment, 0);
    QCOMPARE(comment.segment->end(), Vector3D(1, 0, 0));
    const LineSegmentsInfo next = start_line::findLineSegments(&job.fixture.data, 3);
    QCOMPARE(next.line, 3);
    QCOMPARE(next.firstSegment, 1);
    QCOMPARE(next.lastSegment, 1);
    for (int line : {4, 5, -1}) {
        const LineSegmentsInfo after = start_line::findLineSegments(&job.fixture.data, line);
        QVERIFY(!after.valid);
        QCOMPARE(after.segment, nullptr);
        QCOMPARE(after.line, 0);
    }
    // A program without parsed toolpath has no start segment.
    ProgramData plain;
    QVERIFY(plain.setText(QStringLiteral("G0 X1")).isNull());
    QVERIFY(!start_line::findLineSegments(&plain, 0).valid);
    QVERIFY(start_line::commandsBeforeStartLine(&plain, 0, job.settings).commands.isEmpty());
    QVERIFY(!start_line::findLineSegments(nullptr, 0).valid);
}

void TestStartLineCommands::rotaryStartPointTurnedByA()
{
    Job job(QStringLiteral("G0 A45\nG1 X1 Y2 Z3 A90 F100\nG1 X5 F100"), 1);
    QVERIFY(job.loaded);
    // The rotation is applied for this geometry, so the test first makes sure that kind 1 really
    // produced it.
    QVERIFY(qobject_cast<RotaryGeometry *>(job.fixture.vis->geometry()));
    // The point the formula is checked with: (1, 2, 3) at A 90 about X.
    LineSegment *start = job.startSegment(2);
    QVERIFY(start);
    // The stored start is overwritten with round numbers. B and C are NaN, so no words for them
    // may appear in the commands.
    start->setStart(Vector3D(1, 2, 3));
    start->setStartABC(Vector3D(90, none, none));
    const StartLineCommands result = start_line::startPointCommands(&job.fixture.data, 2, job.settings);
    QVERIFY2(result.ok(), qPrintable(result.error));
    // Turning by 90 degrees about X takes (y, z) to (-z, y): 2 and 3 become Y-3 and Z2. X stays,
    // and the A word is sent along with the rapid.
    QCOMPARE(result.commands, QStringList({"G21 G90 G0 X1 Y-3 A90", "G1 Z2 F100"}));

    // About Z instead: (1, 2, 3) becomes (-2, 1, 3).
    job.settings.rotaryAxisADirection = Vector3D(0, 0, 1);
    QCOMPARE(start_line::startPointCommands(&job.fixture.data, 2, job.settings).commands,
             QStringList({"G21 G90 G0 X-2 Y1 A90", "G1 Z3 F100"}));

    // The same numbers in a program parsed for a gantry are not turned.
    Job gantry(QStringLiteral("G0 A45\nG1 X1 Y2 Z3 A90 F100\nG1 X5 F100"), 0);
    LineSegment *flat = gantry.startSegment(2);
    flat->setStart(Vector3D(1, 2, 3));
    flat->setStartABC(Vector3D(90, none, none));
    QCOMPARE(start_line::startPointCommands(&gantry.fixture.data, 2, gantry.settings).commands,
             QStringList({"G21 G90 G0 X1 Y2 A90", "G1 Z3 F100"}));
}

void TestStartLineCommands::radiusCorrectionOfTheFirstMove()
{
    Job job(QString::fromLatin1(exampleJob));
    QVERIFY(job.loaded);
    QList<int> lines;
    job.settings.correctRadius = [&lines](const QString &text, int line) {
        lines << line;
        return StartLineSettings::Corrected{text + QStringLiteral(" X10.5"), QString()};
    };
    // With radiusCompensation still off the correction is not asked, although it is set, and the
    // move comes out unchanged.
    QCOMPARE(start_line::moveToLineCommands(&job.fixture.data, 4, job.settings).commands,
             QStringList{"G21 G90 G0 X10 Y20"});
    job.settings.radiusCompensation = true;
    QCOMPARE(start_line::moveToLineCommands(&job.fixture.data, 3, job.settings).commands,
             QStringList{"G21 G90 G0 X0 Y0 X10.5"});
    // One call so far, with the line counted from 0.
    QCOMPARE(lines, QList<int>{3});

    // Never on a lathe.
    job.settings.toolMode = Tool::Lathe;
    // The first move of a lathe is along Z, and the list of calls has not grown.
    QCOMPARE(start_line::moveToLineCommands(&job.fixture.data, 4, job.settings).commands,
             QStringList{"G21 G90 G0 Z5"});
    QCOMPARE(lines, QList<int>{3});

    // A start the correction cannot reach: no commands at all, its reason.
    job.settings.toolMode = Tool::Milling;
    // An empty text with a message means that the corrected move cannot be made. The message
    // becomes the error of the whole result, and the commands that would have come before the move
    // are dropped as well.
    job.settings.correctRadius = [](const QString &, int) {
        return StartLineSettings::Corrected{QString(), QStringLiteral("Tool 3 is not in the tool table")};
    };
    const StartLineCommands failed = start_line::commandsBeforeStartLine(&job.fixture.data, 4, job.settings);
    QCOMPARE(failed.error, QStringLiteral("Tool 3 is not in the tool table"));
    QVERIFY(failed.commands.isEmpty());
}

void TestStartLineCommands::moveToLineWithoutFirstMove()
{
    Job job(QString::fromLatin1(exampleJob));
    QVERIFY(job.loaded);
    LineSegment *start = job.startSegment(4);
    // Without X and Y there is no rapid to make. moveToLineCommands returns the first command of
    // the start point part, which is now the spindle command.
    start->setStart(Vector3D(none, none, 5));
    QCOMPARE(start_line::moveToLineCommands(&job.fixture.data, 4, job.settings).commands, QStringList{"M3 S12000"});
    // With the spindle command gone too, the approach in Z moves up to first place.
    start->attrs().setSpindleState(0);
    start->attrs().setHasSpindleSpeed(false);
    QCOMPARE(start_line::moveToLineCommands(&job.fixture.data, 4, job.settings).commands,
             QStringList{"G1 Z5 F600"});
}

void TestStartLineCommands::unknownNumbersAreNeverSent_data()
{
    // Names the value that is replaced by NaN: the start's Z or X, the spindle speed, or the laser
    // height of the task.
    QTest::addColumn<QString>("broken");
    QTest::addColumn<int>("toolMode");
    QTest::addColumn<QString>("message");
    QTest::newRow("start Z") << "z" << int(Tool::Milling) << "line 5 is not known (Z is not a number)";
    // X is tested on a lathe because there it is the axis of the approach, as Z is in milling.
    QTest::newRow("lathe start X") << "x" << int(Tool::Lathe) << "line 5 is not known (X is not a number)";
    QTest::newRow("spindle speed") << "speed" << int(Tool::Milling) << "spindle speed at line 5 is not a number";
    QTest::newRow("laser height") << "laser" << int(Tool::Laser) << "laser height of the task is not a number";
}

void TestStartLineCommands::unknownNumbersAreNeverSent()
{
    QFETCH(QString, broken);
    QFETCH(int, toolMode);
    QFETCH(QString, message);
    Job job(QString::fromLatin1(exampleJob));
    QVERIFY(job.loaded);
    job.settings.toolMode = Tool::ToolType(toolMode);
    LineSegment *start = job.startSegment(4);
    if (broken == "z")
        start->setStart(Vector3D(10, 20, none));
    else if (broken == "x")
        start->setStart(Vector3D(none, 20, 5));
    else if (broken == "speed")
        start->attrs().setSpindleSpeed(float(none));
    else {
        // The height is looked at when a task is present and asks for it, so both flags are set
        // along with the NaN.
        job.settings.hasTask = true;
        job.settings.setLaserHeight = true;
        job.settings.laserHeight = none;
    }
    const ProgramData *data = &job.fixture.data;
    // All three functions must refuse, even when the broken value is not part of their own output:
    // the move alone is just X and Y in milling, yet a NaN in Z makes it fail too.
    for (const StartLineCommands &result :
         {start_line::commandsBeforeStartLine(data, 4, job.settings), start_line::startPointCommands(data, 4, job.settings),
          start_line::moveToLineCommands(data, 4, job.settings)}) {
        QVERIFY(!result.ok());
        QVERIFY2(result.error.contains(message), qPrintable(result.error));
        // No partial list may be left next to an error, since a caller could send it.
        QVERIFY(result.commands.isEmpty());
    }
}

void TestStartLineCommands::unknownToolMode()
{
    // The provider has to exist before the settings are read and stay alive while they are, as
    // fromApplication() takes them from the application's current state.
    testsupport::TestMainProvider provider; // no controller, so no configuration
    const StartLineSettings settings = StartLineSettings::fromApplication();
    QVERIFY(!settings.toolModeError.isEmpty());

    Job job(QString::fromLatin1(exampleJob));
    QVERIFY(job.loaded);
    // The real message is carried over into settings that are otherwise complete, so the tool mode
    // is the one thing that can make the commands fail.
    job.settings.toolModeError = settings.toolModeError;
    const StartLineCommands result = start_line::commandsBeforeStartLine(&job.fixture.data, 4, job.settings);
    QCOMPARE(result.error, settings.toolModeError);
    QVERIFY(result.commands.isEmpty());
    // Nothing to start from: no commands and nothing wrong.
    QVERIFY(start_line::commandsBeforeStartLine(&job.fixture.data, 5, job.settings).ok());
}

void TestStartLineCommands::startAboveTheFirstLineNeedsTheToolpath_data()
{
    QTest::addColumn<QString>("toolpath"); // built, cancelled, none or stopped
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");    // empty: commands are made
    const QString notBuilt = QStringLiteral("The toolpath of the program was not built");
    QTest::newRow("built") << "built" << 4 << QString();
    QTest::newRow("build cancelled") << "cancelled" << 4 << notBuilt;
    QTest::newRow("no toolpath at all") << "none" << 4 << notBuilt;
    // From the first line the program sets up everything itself.
    QTest::newRow("build cancelled, from the first line") << "cancelled" << 0 << QString();
    // The build stopped on a subprogram that calls itself (line 5): the
    // lines after it have no toolpath, the lines before it have.
    QTest::newRow("build stopped before the line") << "stopped" << 5 << QStringLiteral("ends before line 6");
    QTest::newRow("build stopped after the line") << "stopped" << 3 << QString();
}

// A start from a line whose toolpath is missing would send the program's
// lines without its units, modes, feed, spindle, coolant and the move to
// the start point: it fails instead, for every caller.
void TestStartLineCommands::startAboveTheFirstLineNeedsTheToolpath()
{
    QFETCH(QString, toolpath);
    QFETCH(int, line);
    QFETCH(QString, error);
    // The text for the stopped build has O100 calling itself. The call is at index 4, so "G1 X10"
    // at index 5 is the first line without a toolpath.
    const QString text = toolpath == QLatin1String("stopped")
        ? QStringLiteral("G21 G90\nG0 X1 Y1 Z5\nG1 Z-1 F100\nG1 X5\nM98 P100\nG1 X10\nM30\nO100\nM98 P100\nM99\n")
        : QString::fromLatin1(exampleJob);
    Job job(text);
    QVERIFY(job.loaded);
    // Holds the same text without a toolpath, for the "none" case; the job's own data serves the
    // other three.
    ProgramData plain;
    QVERIFY(plain.setText(text).isNull());
    const ProgramData *data = toolpath == QLatin1String("none") ? &plain : &job.fixture.data;
    if (toolpath == QLatin1String("cancelled")) {
        // What a cancelled or failed build leaves: the data unloaded.
        job.fixture.vis->unload();
        QVERIFY(!job.fixture.vis->isLoaded());
    }
    // Makes sure that the build really stopped early; otherwise the rows would pass or fail for
    // another reason.
    if (toolpath == QLatin1String("stopped"))
        QVERIFY(!job.fixture.vis->parseError().isEmpty());
    // The separate query has to agree with the three command functions below about when a start is
    // possible.
    QCOMPARE(start_line::toolpathProblem(data, line).isEmpty(), error.isEmpty());
    for (const StartLineCommands &result :
         {start_line::commandsBeforeStartLine(data, line, job.settings),
          start_line::startPointCommands(data, line, job.settings), start_line::moveToLineCommands(data, line, job.settings)}) {
        QCOMPARE(!result.ok(), !error.isEmpty());
        if (!error.isEmpty()) {
            QVERIFY(result.commands.isEmpty());
            QVERIFY2(result.error.contains(error), qPrintable(result.error));
            QVERIFY2(result.error.contains(QStringLiteral("line %1").arg(line + 1)), qPrintable(result.error));
        }
    }
}

void TestStartLineCommands::arcWordGoesOnTheLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("carriedLine");
    QTest::addColumn<QString>("word");
    // By index: 2 is the G2 line, 3 and 5 go on with the arc without a G word, 4 is a comment and
    // 6 is M30.
    const QString cw = QStringLiteral("G0 X0 Y0 Z1\nG1 Z0 F100\nG2 X2 Y0 I1 J0\nX4 Y0 I1 J0\n(next)\nX6 Y0 I1 J0\nM30");
    QTest::newRow("a line relying on G2") << cw << 3 << 3 << "G2";
    QTest::newRow("a comment before it: the line that moves") << cw << 4 << 5 << "G2";
    // A line with its own arc word is reported as well, so carriedMotion does not tell whether the
    // word is already there; withMotionWord leaves such a line alone.
    QTest::newRow("a line with its own G2") << cw << 2 << 2 << "G2";
    QTest::newRow("G3") << QStringLiteral("G0 X0 Y0\nG3 X2 Y0 I1 J0 F100\nX4 Y0 I1 J0\nM30") << 2 << 2 << "G3";
    // No arc to carry on: the line is -1 and the word is empty.
    QTest::newRow("a straight line") << cw << 1 << -1 << QString();
    // A start from the first line runs the whole program, which sets its own modes, so nothing is
    // carried even though the line is an arc.
    QTest::newRow("the first line") << QStringLiteral("G2 X2 Y0 I1 J0 F100\nM30") << 0 << -1 << QString();
    QTest::newRow("after the last move") << cw << 6 << -1 << QString();
}

// A start at a line that goes on along an arc: the modal line sets no arc
// mode (a stock board refuses "G2" on a line of its own with error:26), and
// the first line that moves is the one that carries it.
void TestStartLineCommands::arcWordGoesOnTheLine()
{
    QFETCH(QString, program);
    QFETCH(int, line);
    QFETCH(int, carriedLine);
    QFETCH(QString, word);
    Job job(program);
    QVERIFY(job.loaded);
    const start_line::CarriedMotion carried = start_line::carriedMotion(&job.fixture.data, line);
    QCOMPARE(carried.line, carriedLine);
    QCOMPARE(carried.word, word);
    const StartLineCommands before = start_line::commandsBeforeStartLine(&job.fixture.data, line, job.settings);
    QVERIFY2(before.ok(), qPrintable(before.error));
    for (const QString &command : before.commands) {
        // Finds G2, G3, G02 and G03 but not G21 or G20: the lookahead rejects a digit or a point
        // after the 2 or 3. Without it the unit word in the modal line would count as an arc.
        static const QRegularExpression arc(QStringLiteral("\\bG0*[23](?![0-9.])"));
        QVERIFY2(!arc.match(command).hasMatch(), qPrintable(before.commands.join('|')));
    }
    // The modal line ends up without any motion word. The check is limited to rows that carry an
    // arc, because the list is empty after the last move and last() needs an entry.
    if (carriedLine >= 0)
        QCOMPARE(before.commands.last(), QStringLiteral("G21 G90 F100"));
}

void TestStartLineCommands::motionWordPutIn_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sent");
    QTest::newRow("axis words alone") << "X4 Y0 I1 J0" << "G2 X4 Y0 I1 J0";
    QTest::newRow("lower case") << "x4 y0 i1 j0" << "G2 x4 y0 i1 j0";
    // The word goes in behind the line number, which has to stay in front, and before everything
    // else, even another G word as in the next row.
    QTest::newRow("after the N word") << "N105 X4 Y0 I1 J0" << "N105 G2 X4 Y0 I1 J0";
    QTest::newRow("another G word") << "G17 X4 Y0 I1 J0" << "G2 G17 X4 Y0 I1 J0";
    // G02 with its leading zero is recognised as the same motion, so no second word is put in.
    QTest::newRow("its own arc word") << "G02 X4 Y0 I1 J0" << "G02 X4 Y0 I1 J0";
    QTest::newRow("a straight move") << "G1 X4" << "G1 X4";
    // A probe is a motion of its own kind: adding G2 would put two motion words on one line.
    QTest::newRow("a probe") << "G38.2 Z-5 F50" << "G38.2 Z-5 F50";
    QTest::newRow("no axis word: nothing moves") << "F200" << "F200";
    // The axis words of G92 and G10 set offsets and make no move. An arc word in front of them
    // would claim the same X and Y for a motion.
    QTest::newRow("axis words of G92") << "G92 X0 Y0" << "G92 X0 Y0";
    QTest::newRow("axis words of G10") << "G10 L2 P1 X0" << "G10 L2 P1 X0";
}

void TestStartLineCommands::motionWordPutIn()
{
    QFETCH(QString, line);
    QFETCH(QString, sent);
    QCOMPARE(start_line::withMotionWord(line, QStringLiteral("G2")), sent);
}

QCNC_TEST(TestStartLineCommands)
#include "TestStartLineCommands.moc"
