/*
 * Checks the steps of a resume as plain functions, with no board connected: a ProgramState record,
 * a Config and the text of a "$#" answer go in, and command lines, a plan or a problem text come
 * out to be compared. ResumePlan::make() sets the record against the parsed answer and either
 * refuses or holds what differs; offsetLines() then gives the stored offsets, and shiftLines(),
 * which needs the machine's position, the tool length and the G92 shift. The plan and record tests
 * begin with runInG55() and change a few fields, so that a result can be traced to that change.
 */
#include "controller/CncGrblParams.h"
#include "controller/CoordinateSystem.h"
#include "controller/config/Config.h"
#include "program/ProgramData.h"
#include "settings/MainSettings.h"
#include "tasks/RestoreExecutable.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

#include <memory>

// What a resume puts back before the program goes on: the commands it sends
// and the tool mode it sets.
class TestRestoreExecutable : public QObject
{
    Q_OBJECT
private slots:
    void prepareCommands_data();
    void prepareCommands();
    void plan_data();
    void plan();
    void planIsNamed();
    void recordProblems_data();
    void recordProblems();
    void toolMode_data();
    void toolMode();
};

void TestRestoreExecutable::prepareCommands_data()
{
    QTest::addColumn<QString>("coordSystem");
    QTest::addColumn<int>("homing"); // $22; -1: not read
    QTest::addColumn<QStringList>("expected");
    // Homing before anything else: a board in Alarm refuses even the tool word.
    QTest::newRow("homing on") << QString() << 1 << QStringList{"$H", "T3"};
    // Only a $22 that was read as 0 leads to the unlock; a missing value is treated like homing
    // on.
    QTest::newRow("configuration not read: home") << QString() << -1 << QStringList{"$H", "T3"};
    QTest::newRow("homing off: unlock") << QString() << 0 << QStringList{"$X", "T3"};
    QTest::newRow("the system selected again") << QStringLiteral("G55") << 1 << QStringList{"$H", "T3", "G55"};
    // The case of the letter does not matter here, and what is sent is the upper-case code.
    QTest::newRow("its code, as the board writes it") << QStringLiteral("g56") << 1 << QStringList{"$H", "T3", "G56"};
    // Never the record's text as it stands.
    QTest::newRow("no system of the board: none selected") << QStringLiteral("$RST=*") << 1 << QStringList{"$H", "T3"};
    QTest::newRow("G59.1") << QStringLiteral("G59.1") << 1 << QStringList{"$H", "T3", "G59.1"};
    // Here the system is just left out of the commands; it is ResumePlan::make() that refuses such
    // a record, as a row of plan_data() shows.
    QTest::newRow("G59.3, which no board stores: none selected") << QStringLiteral("G59.3") << 1
                                                                 << QStringList{"$H", "T3"};
}

void TestRestoreExecutable::prepareCommands()
{
    QFETCH(QString, coordSystem);
    QFETCH(int, homing);
    QFETCH(QStringList, expected);
    ProgramState state;
    state.toolNumber = 3;
    state.coordSystem = coordSystem;
    controller::config::Config config;
    // With -1 the key is never set, which is how the test stands for a configuration that was not
    // read.
    if (homing >= 0)
        config.setValue(controller::config::ConfigKeys::HOMING_ENABLE, homing);
    QCOMPARE(RestoreExecutable::prepareCommands(state, &config), expected);
}

namespace {

// A record of a run in G55 (G54 at -100, -50, -20; G55 at -300, -200, -30)
// at its line 10, tool 3.
ProgramState runInG55()
{
    ProgramState state;
    state.lastLine = 10;
    state.toolNumber = 3;
    state.coordSystem = QStringLiteral("G55");
    state.offsetsKnown = true;
    state.storedOffsets = {{QStringLiteral("G54"), Vector4D(-100, -50, -20, 0)},
                           {QStringLiteral("G55"), Vector4D(-300, -200, -30, 0)}};
    return state;
}

// Agrees with runInG55() number for number, so the two must change together: a difference here
// would add lines to the rows that expect none.
const QStringList boardOfTheRun{"[G54:-100.000,-50.000,-20.000,0.000]", "[G55:-300.000,-200.000,-30.000,0.000]",
                                "[G92:0.000,0.000,0.000,0.000]", "[TLO:0.000]"};

} // namespace

// What a resume writes into the board's offsets: only what the board does
// not hold as the run had it, never beyond the machine's travel, in
// millimetres; and when it writes nothing and goes on at all.
void TestRestoreExecutable::plan_data()
{
    // The lines are those of offsetLines() followed by those of shiftLines(). In G10 L2 the P word
    // numbers the system, counted from G54 as 1, so G55 is P2 and G59.1 is P7.
    QTest::addColumn<ProgramState>("record");
    QTest::addColumn<QStringList>("board"); // its "$#" answer now
    QTest::addColumn<int>("reportInches");   // $13; -1: not known
    QTest::addColumn<bool>("axisA");
    QTest::addColumn<QStringList>("lines"); // with the machine at (10, 20, -5)
    QTest::addColumn<QString>("refusal");   // a part of it; empty: none

    const ProgramState g55 = runInG55();
    QTest::newRow("the board holds it all: nothing") << g55 << boardOfTheRun << 0 << false << QStringList() << QString();
    // Its memory lost G55: G55 alone, with the recorded value; G54 stays.
    QTest::newRow("G55 lost: only G55 written")
        << g55
        << QStringList{"[G54:-100.000,-50.000,-20.000,0.000]", "[G55:0.000,0.000,0.000,0.000]",
                       "[G92:0.000,0.000,0.000,0.000]", "[TLO:0.000]"}
        << 0 << false << QStringList{"G10 L2 P2 X-300Y-200Z-30"} << QString();
    // An axis that G10 L2 does not name keeps its value, so X and Y can be left out. Z carries the
    // recorded -30 itself, not the difference of -1 from the board's -29.
    QTest::newRow("only Z differs: only Z")
        << g55
        << QStringList{"[G54:-100.000,-50.000,-20.000,0.000]", "[G55:-300.000,-200.000,-29.000,0.000]",
                       "[G92:0.000,0.000,0.000,0.000]", "[TLO:0.000]"}
        << 0 << false << QStringList{"G10 L2 P2 Z-30"} << QString();
    // The board reports four decimals of an inch: the same offsets, and
    // what is written goes in millimetres (three decimals, none lost).
    QTest::newRow("inch reports of the same offsets: nothing")
        << g55
        << QStringList{"[G54:-3.9370,-1.9685,-0.7874,0.000]", "[G55:-11.8110,-7.8740,-1.1811,0.000]",
                       "[G92:0.0000,0.0000,0.0000,0.000]", "[TLO:0.0000]"}
        << 1 << false << QStringList() << QString();
    ProgramState fine = g55;
    // At three decimals this becomes -300.013. Rounded to four decimals of an inch it would be
    // 11.8115, or 300.0121 mm, and so a little further from the recorded value.
    fine.storedOffsets[QStringLiteral("G55")] = Vector4D(-300.0127f, -200, -30, 0);
    QTest::newRow("inch board lost G55: millimetres written")
        << fine
        << QStringList{"[G54:-3.9370,-1.9685,-0.7874,0.000]", "[G55:0.0000,0.0000,0.0000,0.000]",
                       "[G92:0.0000,0.0000,0.0000,0.000]", "[TLO:0.0000]"}
        << 1 << false << QStringList{"G10 L2 P2 X-300.013Y-200Z-30"} << QString();
    // The recorded A is 0 and the board holds 15, so A0 is written: a zero counts as a value to
    // restore, not as an absent one.
    QTest::newRow("axis A shown: A too")
        << g55
        << QStringList{"[G54:-100.000,-50.000,-20.000,0.000]", "[G55:0.000,0.000,0.000,15.000]",
                       "[G92:0.000,0.000,0.000,0.000]", "[TLO:0.000]"}
        << 0 << true << QStringList{"G10 L2 P2 X-300Y-200Z-30A0"} << QString();
    // The program's own G92 and tool length, lost with the power: set again
    // as the program had them, the system's offset left alone.
    ProgramState shifted = g55;
    shifted.g92 = Vector4D(20, 0, 0, 0);
    shifted.tlo = -5.0f;
    // G92 takes the coordinates the current point shall have, so each is the machine position less
    // the stored offset, the shift and, in Z, the tool length. X is 10 + 300 - 20 = 290, Y is 20 +
    // 200 = 220 and Z is -5 + 30 + 5 = 30. G43.1 goes first because that Z already counts the tool
    // length; the other way round the shift in Z would be 5 mm off.
    QTest::newRow("G92 and tool length lost: set again")
        << shifted << boardOfTheRun << 0 << false << QStringList{"G43.1 Z-5", "G92 X290Y220Z30"} << QString();
    // The run had neither a shift nor a tool length, so both are cancelled by their own commands
    // and no coordinates are needed.
    QTest::newRow("a G92 shift the run did not have: cleared")
        << g55
        << QStringList{"[G54:-100.000,-50.000,-20.000,0.000]", "[G55:-300.000,-200.000,-30.000,0.000]",
                       "[G92:1.000,0.000,0.000,0.000]", "[TLO:2.000]"}
        << 0 << false << QStringList{"G49", "G92.1"} << QString();
    ProgramState inG591 = g55;
    inG591.coordSystem = QStringLiteral("G59.1");
    inG591.storedOffsets.insert(QStringLiteral("G59.1"), Vector4D(-10, -10, -10, 0));
    QTest::newRow("G59.1 lost: P7")
        << inG591 << boardOfTheRun + QStringList{"[G59.1:0.000,0.000,0.000,0.000]"} << 0 << false
        << QStringList{"G10 L2 P7 X-10Y-10Z-10"} << QString();
    // Refused: nothing is written and nothing else goes.
    QTest::newRow("G59.1 the board has not") << inG591 << boardOfTheRun << 0 << false << QStringList()
                                             << "reports no stored offset of G59.1";
    // A Z of -3000 is compared by its size with the 1015 mm that plan() sets for $132. The refusal
    // names the record's field, the value and the setting, so that the user can find each of them.
    ProgramState damaged = g55;
    damaged.storedOffsets[QStringLiteral("G55")] = Vector4D(-300, -200, -3000, 0);
    QTest::newRow("beyond the travel")
        << damaged << boardOfTheRun << 0 << false << QStringList()
        << "gcodeProgramStoredOffsetG55 holds -3000.000 mm in Z, beyond the machine's travel of 1015.000 mm on that "
           "axis ($132)";
    ProgramState shiftedFar = g55;
    shiftedFar.g92 = Vector4D(0, 2000, 0, 0);
    QTest::newRow("a G92 shift beyond the travel") << shiftedFar << boardOfTheRun << 0 << false << QStringList()
                                                   << "gcodeProgramValueG92Y holds 2000.000 mm in Y";
    // A float cannot hold 1e30 exactly. The digits expected here are those of the nearest float,
    // printed in full without an exponent.
    ProgramState far = g55;
    far.storedOffsets[QStringLiteral("G55")] = Vector4D(1e30f, -200, -30, 0);
    QTest::newRow("1e30") << far << boardOfTheRun << 0 << false << QStringList() << "holds 1000000015047466219876688855040.000 mm in X";
    ProgramState longTool = g55;
    longTool.tlo = 1e20f;
    QTest::newRow("tool length of 1e20") << longTool << boardOfTheRun << 0 << false << QStringList()
                                         << "gcodeProgramValueTlo holds";
    ProgramState none = g55;
    none.coordSystem = QStringLiteral("G59.3");
    QTest::newRow("G59.3, which no board stores") << none << boardOfTheRun << 0 << false << QStringList()
                                                  << "(G59.3) is none of G54 to G59.2";
    // The offsets in this record still match the board, yet the cleared flag alone is enough to
    // refuse: they are not used unless the record says they are known.
    ProgramState older = g55;
    older.offsetsKnown = false;
    QTest::newRow("a record of an older version") << older << boardOfTheRun << 0 << false << QStringList()
                                                  << "older version";
    // Copied from the record above, so the flag is still false; with a problem text set, the
    // refusal gives that reason instead of the older version.
    ProgramState unknown = older;
    unknown.offsetsProblem = QStringLiteral("line 7 sets a G92 shift");
    QTest::newRow("offsets the run could not follow") << unknown << boardOfTheRun << 0 << false << QStringList()
                                                      << "not known: line 7 sets a G92 shift";
    // The numbers agree with the record, but without $13 they could be millimetres or inches, so
    // they cannot be compared.
    QTest::newRow("report units not known") << g55 << boardOfTheRun << -1 << false << QStringList() << "$13";
    // An empty answer must not pass for offsets of zero, which would have G54 and G55 written; the
    // first recorded system that is missing is named instead.
    QTest::newRow("no \"$#\" answer") << g55 << QStringList() << 0 << false << QStringList()
                                      << "reports no stored offset of G54";
}

void TestRestoreExecutable::plan()
{
    QFETCH(ProgramState, record);
    QFETCH(QStringList, board);
    QFETCH(int, reportInches);
    QFETCH(bool, axisA);
    QFETCH(QStringList, lines);
    QFETCH(QString, refusal);

    controller::CncGrblParams params;
    params.parseCncGrblParams(board);
    controller::config::Config config;
    // The travel of the issue's emulator, 1015 mm.
    for (int key : {130, 131, 132})
        config.setValue(key, 1015.0);
    // Three states, not two: -1 gives no value, 0 gives false for millimetres and 1 gives true for
    // inches.
    const std::optional<bool> inches =
        reportInches < 0 ? std::nullopt : std::optional<bool>(reportInches == 1);
    const ResumePlan plan = ResumePlan::make(record, &params, inches, &config, axisA ? 4 : 3);
    // Every string contains the empty one, so for rows without a refusal it is the comparison with
    // ok() that catches an unexpected one.
    QVERIFY2(plan.refusal.contains(refusal) && plan.ok() == refusal.isEmpty(), qPrintable(plan.refusal));
    if (!plan.ok())
        return;
    // shiftLines() works out its G92 words from this point; another position changes the lines
    // expected in plan_data().
    const Vector6D machine(10, 20, -5, 0, 0, 0);
    // The stored offsets come first: the G92 coordinates are worked out with the recorded offset
    // of the system, which must be in place by then.
    QCOMPARE(plan.offsetLines() + plan.shiftLines(&machine), lines);
    QCOMPARE(plan.writesAnything(), !lines.isEmpty());
}

// The offer names each value the resume writes: the board's and the run's.
void TestRestoreExecutable::planIsNamed()
{
    ProgramState state = runInG55();
    state.storedOffsets[QStringLiteral("G55")][2] = -300.0f;
    state.g92 = Vector4D(20, 0, 0, 0);
    controller::CncGrblParams params;
    params.parseCncGrblParams(boardOfTheRun);
    controller::config::Config config;
    // Z -300 has to lie within this travel for the plan to be accepted. The test sets no $130 or
    // $131, and the plan must still be made.
    config.setValue(132, 1015.0);
    const ResumePlan plan = ResumePlan::make(state, &params, false, &config, 3);
    QVERIFY2(plan.ok(), qPrintable(plan.refusal));
    // A stored offset lists only the axes that differ, here Z, while the shift lists X, Y and Z
    // even where they agree, just as G92 is sent with all three.
    QCOMPARE(plan.describe(),
             QStringLiteral("The controller does not hold these work offsets of the run (in mm); they are written "
                            "before it goes on:\n"
                            "the stored offset of G55: Z -30.000 \u2192 -300.000\n"
                            "the G92 shift: X 0.000 \u2192 20.000, Y 0.000 \u2192 0.000, Z 0.000 \u2192 0.000"));
    // With the unchanged record there is nothing to write, and the empty text says so.
    QCOMPARE(ResumePlan::make(runInG55(), &params, false, &config, 3).describe(), QString());
}

void TestRestoreExecutable::recordProblems_data()
{
    QTest::addColumn<int>("lastLine");
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("problem");
    // A program of 5 lines.
    QTest::newRow("its last line") << 4 << 3 << QString();
    QTest::newRow("none: from the start") << -1 << 0 << QString();
    QTest::newRow("the line after the end") << 5 << 3 << "gcodeProgramLastLine is 5, beyond the last line of the program (5 lines)";
    QTest::newRow("tool -1") << 2 << -1 << "gcodeProgramToolNumber is -1, none of the tools 0 to 255";
    QTest::newRow("tool 300") << 2 << 300 << "gcodeProgramToolNumber is 300, none of the tools 0 to 255";
}

void TestRestoreExecutable::recordProblems()
{
    QFETCH(int, lastLine);
    QFETCH(int, tool);
    QFETCH(QString, problem);
    ProgramData data;
    // setText() gives back a null string when it accepts the program. The text has four line
    // breaks and none at the end, which makes the five lines the messages speak of.
    QVERIFY(data.setText(QStringLiteral("G0 X1\nG1 X2 F100\nG1 X3\nG1 X4\nM30")).isNull());
    ProgramState state = runInG55();
    state.lastLine = lastLine;
    state.toolNumber = tool;
    QCOMPARE(RestoreExecutable::recordProblem(state, &data), problem);
}

void TestRestoreExecutable::toolMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("switched");
    QTest::addColumn<int>("after");

    using controller::Tool;
    QTest::newRow("laser") << QStringLiteral("laser") << int(Tool::Milling) << true << int(Tool::Laser);
    QTest::newRow("milling") << QStringLiteral("milling") << int(Tool::Plasma) << true << int(Tool::Milling);
    QTest::newRow("tangential blade") << QStringLiteral("tanblade") << int(Tool::Milling) << true
                                      << int(Tool::TangentialBlade);
    // A laser machine must not be switched to milling by a record that
    // does not know the mode.
    QTest::newRow("not set keeps the board's") << QStringLiteral("not set") << int(Tool::Laser) << false
                                               << int(Tool::Laser);
    // Unlike the coordinate system's code, the mode is matched with its case: "laser" is known and
    // "Laser" is not.
    QTest::newRow("unknown keeps the board's") << QStringLiteral("Laser") << int(Tool::Lathe) << false
                                               << int(Tool::Lathe);
    QTest::newRow("empty keeps the board's") << QString() << int(Tool::Laser) << false << int(Tool::Laser);
}

void TestRestoreExecutable::toolMode()
{
    QFETCH(QString, mode);
    QFETCH(int, before);
    QFETCH(bool, switched);
    QFETCH(int, after);

    controller::config::Config config;
    // Set to a known mode first, so that a mode which was kept can be told from one which was set.
    config.setToolMode(controller::Tool::ToolType(before));
    ProgramState state;
    state.mode = mode;
    // This has to stand before the call that warns. It also demands the warning: the test fails if
    // no message matches the pattern.
    if (!switched)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[restore_exec\\] The remembered tool "
                                                                             "mode .* it keeps its tool mode")));
    QCOMPARE(RestoreExecutable::restoreToolMode(state, &config), switched);
    QCOMPARE(int(config.toolMode()), after);
}

QCNC_TEST(TestRestoreExecutable)
#include "TestRestoreExecutable.moc"
