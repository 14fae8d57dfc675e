/*
 * Runs the tool-change script library and its macros in a BoardScriptRig and checks what comes
 * out: the lines sent to the fake board, the messages, the program stops, and in some tests the
 * database and tool variables. Parameters go into the rig before setUp(), and setUp() comes before
 * open(); inputs, position and tool numbers follow, and then call() runs a library snippet or
 * run() a whole macro. The lines, messages and stops read afterwards belong to the latest run, so
 * one test can run several macros in a row. Expected coordinates follow from the holders that
 * setUp() creates: holder 1 holds tool 11 and holder 2 holds tool 12.
 */
#include "tests/support/TestRegistry.h"
#include "tests/tools/BoardScriptRig.h"

#include <QTest>

using toolstest::BoardScriptRig;

namespace {

// A check that waits for a sensor sends one short dwell per poll, so dwells(20) is a check that
// polled twenty times, and dwells(0) is an empty list.
QStringList dwells(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("G4P0.1");
    return l;
}

// The machine stands at this machine position (the work offset is zero).
bool standAt(BoardScriptRig &m, double x, double y, double z = 0)
{
    m.board.fake.setMachinePosition({x, y, z});
    // The script reads the position that the controller learned from status reports, so the new
    // one must have been polled before a macro starts; otherwise the macro would calculate from
    // the old position.
    return m.board.waitPolls();
}

} // namespace

// The tool-change library and macros, line by line against their step
// tables: run by the macro executor against the fake board on a
// pseudo-terminal, the sensors being the board's input pins.
class TestToolChangeScripts : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row.
    // Each test body builds its own rig, so neither rows nor tests depend on the order they run
    // in.
    void magazineSequences_data();
    void magazineSequences();
    void outputPolarity_data();
    void outputPolarity();
    void sensorRules_data();
    void sensorRules();
    void waitingChecks_data();
    void waitingChecks();
    void holderCountMustMatchTheMagazine();
    void measuringStoresTheLength();
    void listsAndOffsets();
    void automaticChange_data();
    void automaticChange();
    void manualChange_data();
    void manualChange();
    void manualToolNumberShiftsWithBothLengths_data();
    void manualToolNumberShiftsWithBothLengths();
    void panelMacros();
    void numbersAsTheProgramWritesThem_data();
    void numbersAsTheProgramWritesThem();
};

// The lists hold every line in order, including relative moves of zero, which the library sends as
// well. Linear holder n stands at X = 100 * n, Y50, Z-20; carousel holder n stands at A = 15 * n.
// A spindle with a tool meets the holder 100 short of it in Y, and an empty spindle meets it 50
// above.
void TestToolChangeScripts::magazineSequences_data()
{
    QTest::addColumn<int>("basketType");  // 0 linear, 1 carousel on A
    QTest::addColumn<int>("location");    // 0 table, 1 gantry
    QTest::addColumn<int>("orientation"); // 0 along X, 1 along Y
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("lines");

    // Holder 2 is at X200 Y50 Z-20. The tool arrives at Y50 - 100 = -50, already at holder height,
    // slides in by Y100, is released by M64P16, and the spindle rises by 50 to Z30. T0 goes out
    // after the release, once the spindle is empty.
    QTest::newRow("linear, table, drop")
        << 0 << 0 << 0 << "drop_current_tool_linear(2);"
        << QStringList{"G90G1G53Z-5F2000", "G1G53G90X200Y-50F5000", "G1G53G90Z-20F2000", "G4P0.1", "G1G91X0Y100F1000",
                       "G1G91Z0F500",      "M64P16",                "G4P2",              "G1G91X0Y0F1000", "G1G91Z50F500",
                       "T0",               "G90G1G53Z-5F2000",      "G4P0.5"};
    // The reverse of the drop: the empty spindle comes down from Z-20 + 50 = 30 by 50, M65P16
    // grips the tool, and Y-100 pulls it out of the holder. T12 follows the grip, so the board
    // learns of the tool after the spindle has it.
    QTest::newRow("linear, table, install")
        << 0 << 0 << 0 << "install_new_tool_linear(2);"
        << QStringList{"G1G53G90X200Y50F5000", "G1G53G90Z30F2000", "G1G91X0Y0F1000", "G1G91Z-50F500",
                       "M65P16",               "G4P2",             "T12",            "G1G91X0Y-100F1000",
                       "G1G91Z0F500",          "G90G1G53Z-5F2000", "G4P0.1",         "G4P0.5"};
    // With the magazine on the gantry, the absolute approach names just the axis the magazine lies
    // along, here X100 for holder 1. The relative moves in and out of the holder keep both X and
    // Y.
    QTest::newRow("linear, gantry along X, install")
        << 0 << 1 << 0 << "install_new_tool_linear(1);"
        << QStringList{"G90G1G53Z-5F2000", "G1G53G90X100F5000", "G1G53G90Z30F2000",  "G1G91X0Y0F1000",
                       "G1G91Z-50F500",    "M65P16",            "G4P2",              "T11",
                       "G1G91X0Y-100F1000", "G1G91Z0F500",      "G90G1G53Z-5F2000", "G4P0.5"};
    // The same holder with the magazine along Y: the approach is Y50 alone, and no absolute X is
    // sent.
    QTest::newRow("linear, gantry along Y, install")
        << 0 << 1 << 1 << "install_new_tool_linear(1);"
        << QStringList{"G90G1G53Z-5F2000", "G1G53G90Y50F5000", "G1G53G90Z30F2000",  "G1G91X0Y0F1000",
                       "G1G91Z-50F500",    "M65P16",           "G4P2",              "T11",
                       "G1G91X0Y-100F1000", "G1G91Z0F500",     "G90G1G53Z-5F2000", "G4P0.5"};
    // The offset for a spindle carrying a tool applies along Y here too: 50 - 100 = -50, then Y100
    // into the holder.
    QTest::newRow("linear, gantry along Y, drop")
        << 0 << 1 << 1 << "drop_current_tool_linear(1);"
        << QStringList{"G90G1G53Z-5F2000", "G1G53G90Y-50F5000", "G1G53G90Z-20F2000", "G1G91X0Y100F1000",
                       "G1G91Z0F500",      "M64P16",            "G4P2",              "G1G91X0Y0F1000",
                       "G1G91Z50F500",     "T0",                "G90G1G53Z-5F2000",  "G4P0.5"};
    // X10 and Y20 come from the carousel parameters, and Z20 is the carousel's -30 plus 50; the
    // holder gives the angle, A30 for holder 2. The turn happens after the XY move and before the
    // descent, and the carousel goes back to A0 once the spindle has risen.
    QTest::newRow("carousel, table, install")
        << 1 << 0 << 0 << "install_new_tool_carousel(2);"
        << QStringList{"G1G53G90X10Y20F5000", "G4P0.1",         "G4P0.1",           "G90G0G53A30",
                       "G4P0.1",              "G1G53G90Z20F2000", "G1G91X0Y0F1000", "G1G91Z-50F500",
                       "M65P16",              "G4P2",           "T12",              "G1G91X0Y-100F1000",
                       "G1G91Z0F500",         "G90G1G53Z-5F2000", "G90G0G53A0",     "G4P0.1"};
    // The approach is Y20 - 100 = -80, and the carousel turns to A15 before the spindle goes down
    // to Z-30. Unlike the install on the table, this sequence ends without a turn back to A0.
    QTest::newRow("carousel, table, drop")
        << 1 << 0 << 0 << "drop_current_tool_carousel(1);"
        << QStringList{"G90G1G53Z-5F2000", "G4P0.1",           "G1G53G90X10Y-80F5000", "G4P0.1",
                       "G4P0.1",           "G90G0G53A15",      "G4P0.1",               "G1G53G90Z-30F2000",
                       "G1G91X0Y100F1000", "G1G91Z0F500",      "M64P16",               "G4P2",
                       "G1G91X0Y0F1000",   "G1G91Z50F500",     "T0",                   "G90G1G53Z-5F2000",
                       "G4P0.1"};
    // On the gantry the carousel turns to the holder before the X move and the descent, while on
    // the table the XY move comes first.
    QTest::newRow("carousel, gantry along X, install")
        << 1 << 1 << 0 << "install_new_tool_carousel(2);"
        << QStringList{"G90G1G53Z-5F2000",  "G4P0.1",      "G90G0G53A30",      "G4P0.1",
                       "G1G53G90X10F5000",  "G1G53G90Z20F2000", "G1G91X0Y0F1000", "G1G91Z-50F500",
                       "M65P16",            "G4P2",        "T12",              "G1G91X0Y-100F1000",
                       "G1G91Z0F500",       "G90G1G53Z-5F2000", "G4P0.1"};
    // Here the spindle is already at Y-80 and Z-30 when the carousel turns to A15; the slide of
    // Y100 into the holder must come after the turn.
    QTest::newRow("carousel, gantry along Y, drop")
        << 1 << 1 << 1 << "drop_current_tool_carousel(1);"
        << QStringList{"G90G1G53Z-5F2000", "G1G53G90Y-80F5000", "G1G53G90Z-30F2000", "G4P0.1",
                       "G90G0G53A15",      "G4P0.1",            "G1G91X0Y100F1000",  "G1G91Z0F500",
                       "M64P16",           "G4P2",              "G1G91X0Y0F1000",    "G1G91Z50F500",
                       "T0",               "G90G1G53Z-5F2000",  "G4P0.1"};
}

void TestToolChangeScripts::magazineSequences()
{
    QFETCH(int, basketType);
    QFETCH(int, location);
    QFETCH(int, orientation);
    QFETCH(QString, call);
    QFETCH(QStringList, lines);
    BoardScriptRig m;
    m.params.setBasketType(basketType);
    m.params.setRotaryAxis("A");
    m.params.setCarouselXMpos(10);
    m.params.setCarouselYMpos(20);
    m.params.setCarouselZMpos(-30);
    m.params.setLinBasketLocation(location);
    m.params.setLinBasketOrientation(orientation);
    // Two holders are enough for all rows, which use holder 1 or 2. The parameters above must be
    // set by now, and a row ignores those of the other magazine type.
    m.setUp(2);
    QVERIFY(m.open());
    QVERIFY(m.call(call));
    // The whole list is compared, so an added, missing or reordered line fails the row.
    QCOMPARE(m.sent(), lines);
    QVERIFY2(m.messages().isEmpty(), qPrintable(m.messages().join('|')));
    // The board followed the lines: the collet output, the tool it reports.
    QCOMPARE(m.board.fake.outputMask(), call.startsWith("drop") ? 16u : 0u);
    // After a drop the board reports tool 0. After an install the expected number is taken from
    // the row's own tool line, "T12" giving "12"; section() keeps the part of the reported field
    // before the first comma.
    QCOMPARE(m.board.fake.fieldValue("T").section(',', 0, 0), call.startsWith("drop") ? QString("0") : lines.at(lines.indexOf(QRegularExpression("^T\\d+$"))).mid(1));
}

// M64 switches an output on and M65 switches it off, so the setting decides which of the two
// releases the tool and which one catches it.
void TestToolChangeScripts::outputPolarity_data()
{
    QTest::addColumn<int>("releaseIfOn");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("catchLine");
    QTest::newRow("released by switching on") << 1 << "M64P16" << "M65P16";
    QTest::newRow("released by switching off") << 0 << "M65P16" << "M64P16";
}

void TestToolChangeScripts::outputPolarity()
{
    QFETCH(int, releaseIfOn);
    QFETCH(QString, release);
    QFETCH(QString, catchLine);
    BoardScriptRig m;
    m.params.setToolReleaseIfRlyOn(releaseIfOn);
    m.setUp(0);
    QVERIFY(m.open());
    QVERIFY(m.call("release_tool(); catch_tool();"));
    QCOMPARE(m.sent(), (QStringList{release, "G4P2", catchLine, "G4P2"}));
    // The catch comes last and decides the final state: with release by switching on it ends with
    // M65P16 and mask 0, with release by switching off it ends with M64P16 and mask 16.
    QCOMPARE(m.board.fake.outputMask(), releaseIfOn ? 0u : 16u);
}

// A pair of sensors gives 1 when just the first is active, 0 when just the second is, and 2 when
// both agree and so contradict each other. Having no sensors and naming an input the board lacks
// give results of their own.
void TestToolChangeScripts::sensorRules_data()
{
    QTest::addColumn<int>("first");  // input number, -1 none
    QTest::addColumn<int>("second");
    QTest::addColumn<QList<int>>("active"); // of inputs 7 and 8
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("value");

    const QString basket = "get_basket_sensors_value()";
    const QString tool = "get_tool_sensors_value()";
    QTest::newRow("first active") << 7 << 8 << QList<int>{7} << basket << "1";
    QTest::newRow("second active") << 7 << 8 << QList<int>{8} << basket << "0";
    QTest::newRow("both active") << 7 << 8 << QList<int>{7, 8} << basket << "2";
    QTest::newRow("both inactive") << 7 << 8 << QList<int>() << basket << "2";
    QTest::newRow("only the first") << 7 << -1 << QList<int>{7} << basket << "1";
    // With only the second sensor present its reading is turned round: input 8 active gives 0, the
    // same answer as the full pair.
    QTest::newRow("only the second, inverted") << -1 << 8 << QList<int>{8} << basket << "0";
    QTest::newRow("no magazine sensor") << -1 << -1 << QList<int>{7, 8} << basket << "3";
    // Having no sensors means something different for each function: 3 for the magazine, 0 for the
    // collet. Code that handles one result can't be reused for the other unchanged.
    QTest::newRow("no collet sensor") << -1 << -1 << QList<int>{7, 8} << tool << "0";
    QTest::newRow("collet caught") << 7 << 8 << QList<int>{7} << tool << "1";
    QTest::newRow("a sensor naming no input") << 99 << -1 << QList<int>{7} << basket << "undefined";
}

void TestToolChangeScripts::sensorRules()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QList<int>, active);
    QFETCH(QString, function);
    QFETCH(QString, value);
    BoardScriptRig m;
    // Both the magazine pair and the collet pair get the row's inputs, so the row can pick either
    // function by name.
    m.params.setBasketOnInputId(first);
    m.params.setBasketOffInputId(second);
    m.params.setToolCatchInputId(first);
    m.params.setToolReleaseInputId(second);
    m.setUp(0);
    QVERIFY(m.open());
    QVERIFY(m.setInputs(active));
    // String() turns a result of undefined into text, so that the row with the unknown input can
    // be compared like the others.
    QVERIFY(m.call("$.message(String(" + function + "));"));
    QCOMPARE(m.messages(), QStringList{value});
}

// "ends" tells whether the check stops the run. The magazine checks here stop it on failure, while
// the brush check reports and lets the script go on.
void TestToolChangeScripts::waitingChecks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<int>("openInput"); // the sensor's input: 7 is the board's, 99 names none
    QTest::addColumn<QList<int>>("active");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ends");

    // Only input 8, the "off" sensor, is active, so the magazine reads as closed. The check polls
    // twenty times, then gives its message and ends the run.
    QTest::newRow("magazine does not open") << "check_tool_basket_on()" << 7 << QList<int>{8} << dwells(20)
                                            << "Магазин инструментов не открылся!" << true;
    // The opposite state, with the "on" sensor still active. Closing is given thirty polls,
    // against twenty for opening.
    QTest::newRow("magazine does not close") << "check_tool_basket_off()" << 7 << QList<int>{7} << dwells(30)
                                             << "Магазин инструментов не закрылся!" << true;
    QTest::newRow("magazine open at once") << "check_tool_basket_on()" << 7 << QList<int>{7} << QStringList()
                                           << QString() << false;
    // Input 99 doesn't exist, so the magazine's state is undefined. The check still waits its full
    // twenty polls, then reports a wrong sensor state rather than a magazine that didn't open.
    QTest::newRow("sensor naming no input") << "check_tool_basket_on()" << 99 << QList<int>{7} << dwells(20)
                                            << "Неверное состояние датчиков магазина инструментов, невозможно проверить "
                                               "его открытие!"
                                            << true;
    QTest::newRow("brush not down goes on") << "check_brush_down()" << 7 << QList<int>{7} << dwells(21)
                                            << "Щетка не опустилась!" << false;
    // Without any sensor there is nothing to wait for, but one dwell is sent all the same and no
    // message is given.
    QTest::newRow("brush without sensor") << "check_brush_up()" << -1 << QList<int>() << dwells(1) << QString()
                                          << false;
}

void TestToolChangeScripts::waitingChecks()
{
    QFETCH(QString, check);
    QFETCH(int, openInput);
    QFETCH(QList<int>, active);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(bool, ends);
    BoardScriptRig m;
    m.params.setBasketOnInputId(openInput);
    // A row with -1 removes both sensors of the pair; otherwise the second sensor stays on input
    // 8, even when the first names an input that doesn't exist.
    m.params.setBasketOffInputId(openInput == -1 ? -1 : 8);
    m.params.setBrushUpInputId(openInput);
    m.params.setBrushDownInputId(openInput == -1 ? -1 : 8);
    m.setUp(0);
    QVERIFY(m.open());
    QVERIFY(m.setInputs(active));
    // The extra message shows whether control came back from the check: it must be missing when
    // the check ends the run and present when the script goes on.
    QVERIFY(m.call(check + "; $.message(\"after\");"));
    QCOMPARE(m.sent(), lines);
    QStringList messages;
    if (!message.isEmpty())
        messages << message;
    if (!ends)
        messages << "after";
    QCOMPARE(m.messages(), messages);
    QCOMPARE(m.stops(), ends ? 1 : 0);
}

void TestToolChangeScripts::holderCountMustMatchTheMagazine()
{
    BoardScriptRig m;
    m.params.setTcType(2);
    // The two numbers differ, which makes the number of holders in the database disagree with the
    // size of the magazine.
    m.setUp(5, 6);
    QVERIFY(m.open());
    for (const char *name : {"manual_tool_change", "atc_tool_drop", "set_tool_manual"}) {
        QString script = m.macro(name);
        // The placeholder must become a number before the script runs, just as the panel does it;
        // 0 will do here, since the refusal comes before the macro uses it.
        script.replace("%USER_SELECTED_TOOL", "0");
        QVERIFY2(m.run(script), name);
        QCOMPARE(m.messages(), QStringList{"Количество держателей в базе данных не соответствует размеру магазина, "
                                           "необходимо настроить координаты позиций в магазине инструментов!"});
        // The library's refusal ends the run before the macro's own lines,
        // and a program it runs in stops there.
        QVERIFY2(m.sent().isEmpty(), qPrintable(m.sent().join(',')));
        // The count is 1 on every pass of the loop and not 1, 2, 3, because it covers one run.
        QCOMPARE(m.stops(), 1);
    }
}

void TestToolChangeScripts::measuringStoresTheLength()
{
    BoardScriptRig m;
    m.params.setProbeXMpos(5);
    m.params.setProbeYMpos(6);
    m.params.setProbeZMpos(-7);
    m.setUp(2);
    QVERIFY(m.open());
    // The board reports the contact of the slow probing only.
    m.follow([](const QString &line) {
        // Only the slow probing gets a contact report of its own; an empty list leaves the line
        // without one, the fast probing G38.2Z-200 among them. A length taken from the wrong
        // probing would therefore not match.
        return line.startsWith("G38.2Z-3") ? QStringList{"[PRB:5.000,6.000,-12.34567:1]", "ok"} : QStringList();
    });
    QVERIFY(m.call("tool_measure(2);"));
    // The fast probing looks for contact over up to 200 mm at F200, the spindle backs off by 1 mm,
    // and the slow one goes down at most 3 mm at F10. The reported -12.34567 is rounded to -12.346
    // in the G10 line, where P2 is the holder's number and T12 its tool.
    QCOMPARE(m.sent(), (QStringList{"G90G1G53Z-5F2000", "G1G53G90X5Y6F5000", "G1G53G90Z-7F2000",
                                    "G21G91G38.2Z-200F200", "G0Z1", "G38.2Z-3F10", "G4P0.1", "G10L1P2Z-12.346T12",
                                    "G4P0.1", "G90G1G53Z-5F2000"}));
    QVERIFY(m.messages().isEmpty());
    // The rounded length must end up in three places that agree: the tool database, the holder's
    // row and the board's tool table, whose entry 2 has index 1.
    QCOMPARE(m.scalar("SELECT measured_length FROM tool_database WHERE tool_db_no = 12").toDouble(), -12.346);
    QCOMPARE(m.scalar("SELECT measured_length FROM tool_holders WHERE holder_no = 2").toDouble(), -12.346);
    QCOMPARE(m.board.fake.toolTable().at(1).z, -12.346);
}

void TestToolChangeScripts::listsAndOffsets()
{
    BoardScriptRig m;
    m.setUp(1);
    QVERIFY(m.open());
    QVERIFY(standAt(m, 0, 0, 5));
    QVERIFY(m.call("var list = prepare_list_of_db_tools(); $.message(list[0]); apply_tlo_manually(10, 12.5);"));
    QCOMPARE(m.messages(), QStringList{"11      (длина, мм: 50.000;  радиус, мм: 3.000;   калибратор, мм:    1.000)"});
    // G10L20 makes the current position read as the given value. The work Z of 5, plus the first
    // length 10, less the second 12.5, gives 2.5.
    QCOMPARE(m.sent(), (QStringList{"G4P0.1", "G10L20P1Z2.5", "G4P0.1"}));
}

void TestToolChangeScripts::automaticChange_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("next");
    QTest::addColumn<QStringList>("head");   // the first lines
    QTest::addColumn<QString>("last");       // the move back, or empty
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stops");

    // The change opens by raising the spindle to a machine Z, then stops it and waits, before
    // anything else moves.
    const QStringList rise{"G4P0.1", "G1G90G53Z-5F2000", "M5", "G4P5"};
    QTest::newRow("11 to 12") << 11 << 12 << rise << "G1G90X1.5Y2.25F5000" << QString() << 0;
    // Choosing the tool already in the spindle still raises and stops the spindle, but nothing is
    // dropped, installed or moved back.
    QTest::newRow("the same tool") << 11 << 11 << rise << QString() << QString() << 0;
    QTest::newRow("empty spindle") << 0 << 12 << rise << "G1G90X0Y0F5000" << QString() << 0;
    // T0 is refused before the first line, so the empty head means that nothing at all is sent.
    QTest::newRow("T0 stops the program") << 11 << 0 << QStringList() << QString()
                                          << "Неверный номер следующего инструмента: ячейка в магазине с инструментом №0 "
                                             "не найдена!"
                                          << 1;
}

void TestToolChangeScripts::automaticChange()
{
    QFETCH(int, current);
    QFETCH(int, next);
    QFETCH(QStringList, head);
    QFETCH(QString, last);
    QFETCH(QString, message);
    QFETCH(int, stops);
    BoardScriptRig m;
    m.setUp(2);
    QVERIFY(m.open());
    // The empty-spindle row starts at the origin and the others at X1.5 Y2.25, which is why the
    // expected move back differs between rows.
    QVERIFY(standAt(m, current == 0 ? 0 : 1.5, current == 0 ? 0 : 2.25));
    m.vars.setCurrentTool(current);
    m.vars.setNewTool(next);
    QVERIFY(m.run(m.macro("atc_tool_change")));
    const QStringList sent = m.sent();
    QCOMPARE(sent.mid(0, head.size()), head);
    QCOMPARE(m.messages().join('|'), message);
    QCOMPARE(m.stops(), stops);
    // Without a move back the head must be the entire output, which covers both the same tool and
    // the refused T0.
    if (last.isEmpty()) {
        QCOMPARE(sent.size(), head.size());
        return;
    }
    QCOMPARE(sent.at(sent.size() - 2), last);
    const int drop = sent.indexOf("M64P16");
    const int install = sent.indexOf("M65P16");
    // indexOf() gives -1 for a missing line. With an empty spindle there is no release, so drop is
    // -1, and the next check then just requires the install to be there.
    QCOMPARE(drop >= 0, current != 0);
    QVERIFY(install > drop);
    // With a tool in the spindle T0 must come after the release. With an empty one both indexes
    // are -1, and the comparison is false as expected.
    QCOMPARE(sent.indexOf("T0") > drop, current != 0);
    QVERIFY(sent.indexOf("T12") > install);
    QCOMPARE(m.vars.currentTool(), 12);
    QCOMPARE(m.board.fake.fieldValue("T"), QString("12"));
}

void TestToolChangeScripts::manualChange_data()
{
    QTest::addColumn<QString>("spindle"); // the board's "A:" field
    QTest::newRow("turning clockwise") << "S";
    QTest::newRow("turning counter-clockwise") << "C";
}

// One rig goes through the manual change in turn: no remembered work Z, a full change, a cancelled
// one, and changes that use lengths from the database. The tool variables are set again before
// each change, because a finished change alters them.
void TestToolChangeScripts::manualChange()
{
    QFETCH(QString, spindle);
    BoardScriptRig m;
    m.params.setTcType(2);
    m.params.setManualtcXMpos(1);
    m.params.setManualtcYMpos(2);
    m.params.setManualtcZMpos(3);
    m.setUp(0);
    QVERIFY(m.open());
    m.vars.setCurrentTool(1);
    m.vars.setNewTool(2);
    m.board.fake.setStatusField("A", spindle);
    QVERIFY(m.board.waitPolls());
    // Without a remembered work Z the program is stopped.
    QVERIFY(m.run(m.macro("manual_tool_change")));
    QCOMPARE(m.sent(), (QStringList{"G4P0.1", "M5", "G4P5"}));
    QCOMPARE(m.messages(), QStringList{"Необходимо отбиться по калибратору первым инструментом перед запуском УП!"});
    QCOMPARE(m.stops(), 1);

    QVERIFY(standAt(m, 4, 5));
    m.vars.setCurrentTool(1);
    m.vars.setNewTool(2);
    // This is the work Z remembered from the first tool at the fixed probe. After probing the new
    // tool, the macro writes the same value back with G10L20, so the work zero stays on the part
    // although the tool length differs.
    m.vars.savevar("tool_wc_on_fix_probe", -12.5);
    QVERIFY(m.run(m.macro("manual_tool_change")));
    const QStringList sent = m.sent();
    QVERIFY(m.messages().isEmpty());
    QCOMPARE(m.ui.questions, QStringList{"Установите инструмент №2 и нажмите Continue для продолжения. Cancel "
                                         "остановит программу."});
    QVERIFY2(sent.indexOf("T2") > sent.indexOf("G1G53G90Z3F2000"), qPrintable(sent.join(',')));
    QVERIFY2(sent.contains("G10L20P1Z-12.5"), qPrintable(sent.join(',')));
    // The way back raises Z before it moves in X and Y, and ends at X4 Y5, where the machine stood
    // when the change began.
    QCOMPARE(sent.mid(sent.size() - 2), (QStringList{"G90G1G53Z-5F2000", "G0X4Y5"}));
    QCOMPARE(m.stops(), 0);

    // Cancel stops the program at the change position: no tool number, no
    // probing, no move.
    m.vars.setCurrentTool(1);
    m.vars.setNewTool(2);
    m.ui.continueAnswer = false;
    QVERIFY(m.run(m.macro("manual_tool_change")));
    QCOMPARE(m.ui.questions.size(), 1);
    QCOMPARE(m.sent().mid(m.sent().size() - 2), (QStringList{"G1G53G90Z3F2000", "G4P0.1"}));
    QCOMPARE(m.stops(), 1);
    m.ui.continueAnswer = true;

    // Measuring by hand needs tools in the database.
    QVERIFY(m.run(m.macro("manual_tool_probe").replace("%USER_SELECTED_TOOL", "0")));
    // setUp(0) created no holders and no tools, so the database is empty at this point; the rows
    // inserted further down would make this check fail if they came first.
    QCOMPARE(m.messages().size(), 1);
    QVERIFY(m.messages().first().startsWith("В базе данных не найдено ни одного инструмента!"));
    QVERIFY(m.sent().isEmpty());

    // The length compensation from the database: no probing, the work Z
    // moved by the difference of the two measured lengths.
    QVERIFY(m.db->execute("UPDATE tc_params SET manualtc_tlo_from_tool_db = 1"));
    // Both tools have the same length and radius and differ only in the measured length, 20 and
    // 17.5, so the shift checked below can come from that column alone.
    QVERIFY(m.db->execute("INSERT INTO tool_database (tool_db_no, length, radius, measured_length) VALUES (1, 50, 3, 20)"));
    QVERIFY(m.db->execute("INSERT INTO tool_database (tool_db_no, length, radius, measured_length) VALUES (2, 50, 3, 17.5)"));
    QVERIFY(standAt(m, 4, 5, 10));
    m.vars.setCurrentTool(1);
    m.vars.setNewTool(2);
    QVERIFY(m.run(m.macro("manual_tool_change")));
    // The new tool is 2.5 shorter, so its tip stands 2.5 higher: work Z 10 + 20 - 17.5 = 12.5.
    QVERIFY2(m.sent().contains("G10L20P1Z12.5"), qPrintable(m.sent().join(',')));
    QVERIFY(m.sent().filter("G38.2").isEmpty());
    QCOMPARE(m.stops(), 0);

    // A tool never measured has no length to correct by: the change stops
    // before anything moves.
    QVERIFY(m.db->execute("UPDATE tool_database SET measured_length = 0 WHERE tool_db_no = 2"));
    m.vars.setCurrentTool(1);
    m.vars.setNewTool(2);
    QVERIFY(m.run(m.macro("manual_tool_change")));
    QCOMPARE(m.messages(), QStringList{"Длина инструмента №2 в базе инструментов не измерена: рабочую координату Z "
                                       "нельзя скорректировать!"});
    QCOMPARE(m.sent(), QStringList{"G4P0.1"});
    QCOMPARE(m.stops(), 1);
}

// Setting the tool number by hand with the lengths of the database shifts
// the work Z only when both lengths are known.
void TestToolChangeScripts::manualToolNumberShiftsWithBothLengths_data()
{
    QTest::addColumn<int>("current");
    // 0 and -1 lead to the same message, but by different ways: a row with no measurement, and no
    // row at all.
    QTest::addColumn<double>("currentLength"); // 0: not measured; -1: not in the database
    QTest::addColumn<double>("newLength");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");

    const QString notCorrected = QStringLiteral(
        " в базе инструментов не измерена: рабочая координата Z не скорректирована, установите ноль Z заново.");
    // 10 + 20 - 17.5 = 12.5, the same shift that the manual change makes with these lengths.
    QTest::newRow("both measured") << 1 << 20.0 << 17.5 << QStringList{"T2", "G4P0.1", "G10L20P1Z12.5", "G4P0.1"}
                                   << QString();
    // Without a shift the number is still set: T2 goes out and a message asks for a new Z zero.
    // The manual change macro, by contrast, stops when the new tool has no measured length.
    QTest::newRow("no tool in the spindle") << 0 << 20.0 << 17.5 << QStringList{"T2"}
                                            << "Длина инструмента №0" + notCorrected;
    QTest::newRow("current tool not measured") << 1 << 0.0 << 17.5 << QStringList{"T2"}
                                               << "Длина инструмента №1" + notCorrected;
    QTest::newRow("current tool not in the database") << 1 << -1.0 << 17.5 << QStringList{"T2"}
                                                      << "Длина инструмента №1" + notCorrected;
    QTest::newRow("new tool not measured") << 1 << 20.0 << 0.0 << QStringList{"T2"}
                                           << "Длина инструмента №2" + notCorrected;
}

void TestToolChangeScripts::manualToolNumberShiftsWithBothLengths()
{
    QFETCH(int, current);
    QFETCH(double, currentLength);
    QFETCH(double, newLength);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    BoardScriptRig m;
    m.params.setTcType(2);
    m.params.setManualtcTloFromToolDb(true);
    m.setUp(0);
    // A negative length means that tool 1 gets no row; zero still inserts one, with an unmeasured
    // length.
    if (currentLength >= 0)
        QVERIFY(m.db->execute(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, measured_length) "
                                             "VALUES (1, 50, 3, %1)")
                                  .arg(currentLength)));
    QVERIFY(m.db->execute(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, measured_length) "
                                         "VALUES (2, 50, 3, %1)")
                              .arg(newLength)));
    QVERIFY(m.open());
    QVERIFY(standAt(m, 0, 0, 10));
    m.vars.setTool(current);
    QVERIFY(m.run(m.macro("set_tool_manual").replace("%USER_SELECTED_TOOL", "2")));
    QCOMPARE(m.sent(), lines);
    QCOMPARE(m.messages().join('|'), message);
    // Holds for every row: the tool number is taken over whether or not the work Z could be
    // corrected.
    QCOMPARE(m.vars.currentTool(), 2);
}

void TestToolChangeScripts::panelMacros()
{
    BoardScriptRig m;
    m.setUp(2);
    QVERIFY(m.open());
    QVERIFY(m.run(m.macro("atc_tool_drop")));
    QCOMPARE(m.messages(), QStringList{"Инструмент не установлен!"});
    QCOMPARE(m.sent(), QStringList{"G4P0.1"});

    // A cancelled input ends the macro before anything moves.
    m.vars.setTool(11);
    // An empty answer stands for a cancelled form. The macro shows the form because -1 names no
    // tool, which is also what a plain click on the panel's button passes.
    m.ui.parameterAnswer = [](const QStringList &, const QStringList &) { return QStringList(); };
    QVERIFY(m.run(m.macro("atc_tool_catch").replace("%USER_SELECTED_TOOL", "-1")));
    QVERIFY(m.messages().isEmpty());
    QCOMPARE(m.sent(), QStringList{"G4P0.1"});
    QCOMPARE(m.board.fake.outputMask(), 0u);

    // The tool entered is the one in the spindle.
    m.ui.parameterAnswer = [](const QStringList &, const QStringList &) { return QStringList{"11"}; };
    QVERIFY(m.run(m.macro("atc_tool_catch").replace("%USER_SELECTED_TOOL", "-1")));
    QCOMPARE(m.ui.forms.size(), 2);
    QCOMPARE(m.messages().value(0),
             QString("Текущий номер инструмента в системе совпадает с номером инструмента для захвата!"));

    QVERIFY(m.run(m.macro("set_tool_manual").replace("%USER_SELECTED_TOOL", "0")));
    QCOMPARE(m.sent(), QStringList{"T0"});
    // Tool 0 is a valid entry and means an empty spindle. The catch of tool 12 further down relies
    // on this state, which the refused -3 leaves unchanged.
    QCOMPARE(m.vars.currentTool(), 0);
    QVERIFY(m.run(m.macro("set_tool_manual").replace("%USER_SELECTED_TOOL", "-3")));
    QCOMPARE(m.messages(), QStringList{"Номер инструмента должен быть больше либо равен 0!"});
    QVERIFY(m.sent().isEmpty());

    // Catching tool 12 from its holder with an empty spindle.
    QVERIFY(m.run(m.macro("atc_tool_catch").replace("%USER_SELECTED_TOOL", "12")));
    // Tool 12 is in holder 2, so the approach goes to X200 Y50, as in the install sequence for
    // that holder.
    QVERIFY2(m.sent().contains("G1G53G90X200Y50F5000") && m.sent().contains("T12"), qPrintable(m.sent().join(',')));
    QCOMPARE(m.vars.currentTool(), 12);

    // Measuring all holders with holder 1's tool in the spindle: measured
    // in place first, holder 1's tool installed at the end.
    m.vars.setTool(11);
    int probes = 0;
    // Each slow probing gets a contact of its own: the first reports -10 - 1 = -11, the second
    // -12. The values show which tool was measured first.
    m.follow([&probes](const QString &line) {
        if (!line.startsWith("G38.2Z-3"))
            return QStringList();
        return QStringList{QString("[PRB:0.000,0.000,%1:1]").arg(-10 - (++probes)), "ok"};
    });
    // -2 selects all holders instead of a single tool.
    QVERIFY(m.run(m.macro("atc_tool_probe").replace("%USER_SELECTED_TOOL", "-2")));
    const QStringList sent = m.sent();
    QCOMPARE(probes, 2);
    // Tool 11 must be measured before the first release, while it is still in the spindle; that is
    // why it has the first contact, -11.
    QVERIFY2(sent.indexOf("G10L1P1Z-11T11") >= 0 && sent.indexOf("G10L1P1Z-11T11") < sent.indexOf("M64P16"),
             qPrintable(sent.join(',')));
    QVERIFY(sent.contains("G10L1P2Z-12T12"));
    // The last tool line shows that the spindle finishes with the tool it started with, after tool
    // 12 was fetched and measured.
    QCOMPARE(sent.filter(QRegularExpression("^T\\d+$")).last(), QString("T11"));
    QCOMPARE(m.vars.currentTool(), 11);
    QCOMPARE(m.scalar("SELECT measured_length FROM tool_holders WHERE holder_no = 2").toDouble(), -12.0);
    QCOMPARE(m.scalar("SELECT measured_length FROM tool_database WHERE tool_db_no = 12").toDouble(), -12.0);
}

// Positions and offsets that JavaScript adds up to a binary residue
// (200.7 + 0.1 is 200.79999999999998) go out as the program writes every
// number; a position the tables do not hold stops the macro before its line.
void TestToolChangeScripts::numbersAsTheProgramWritesThem_data()
{
    QTest::addColumn<int>("basketType"); // 0 linear, 1 carousel on A
    QTest::addColumn<int>("location");   // 0 table, 1 gantry
    QTest::addColumn<int>("orientation"); // 0 along X, 1 along Y
    QTest::addColumn<QString>("call");   // a library call, or "macro:" and a macro's name
    QTest::addColumn<QStringList>("lines"); // sent, in this order among the others
    QTest::addColumn<bool>("runs");

    // The approach is 200.7 + 0.1 = 200.8, and the relative move takes the offset of 0.1 back
    // again, so the spindle ends exactly over the holder.
    QTest::newRow("catch from a holder at Y 200.7, offset 0.1")
        << 0 << 0 << 0 << "macro:atc_tool_catch"
        << QStringList{"G1G53G90X100Y200.8F5000", "G1G53G90Z30F2000", "G1G91X0Y-0.1F1000", "T11"} << true;
    QTest::newRow("install on the table") << 0 << 0 << 0 << "install_new_tool_linear(1);"
                                          << QStringList{"G1G53G90X100Y200.8F5000", "G1G91X0Y-0.1F1000"} << true;
    QTest::newRow("drop on the table") << 0 << 0 << 0 << "drop_current_tool_linear(1);"
                                       << QStringList{"G1G53G90X100Y200.8F5000", "G1G91X0Y-0.1F1000"} << true;
    QTest::newRow("install from the gantry") << 0 << 1 << 1 << "install_new_tool_linear(1);"
                                             << QStringList{"G1G53G90Y200.8F5000"} << true;
    QTest::newRow("drop into the gantry") << 0 << 1 << 1 << "drop_current_tool_linear(1);"
                                          << QStringList{"G1G53G90Y200.8F5000"} << true;
    // Y comes from the carousel parameter, 200.7 + 0.1, and the angle from the holder's row, where
    // 0.1 + 0.2 must go out as 0.3.
    QTest::newRow("carousel on the table") << 1 << 0 << 0 << "install_new_tool_carousel(1);"
                                           << QStringList{"G1G53G90X10Y200.8F5000", "G90G0G53A0.3"} << true;
    // The Z part gets a line of its own at the slower feed, after X and Y; -0.3 must keep its sign
    // and 0.1 + 0.2 must lose its residue.
    QTest::newRow("relative moves") << 0 << 0 << 0 << "move_relative(0.1 + 0.2, -0.3, 0.7 + 0.1);"
                                    << QStringList{"G1G91X0.3Y-0.3F1000", "G1G91Z0.8F500"} << true;
    // setUp(1) makes a single holder, so holder 5 has no angle. The call must fail instead of
    // sending a turn with an undefined number.
    QTest::newRow("carousel turned to a holder that is not there")
        << 1 << 0 << 0 << "turn_carousel(5);" << QStringList() << false;
}

void TestToolChangeScripts::numbersAsTheProgramWritesThem()
{
    QFETCH(int, basketType);
    QFETCH(int, location);
    QFETCH(int, orientation);
    QFETCH(QString, call);
    QFETCH(QStringList, lines);
    QFETCH(bool, runs);
    BoardScriptRig m;
    m.params.setBasketType(basketType);
    m.params.setRotaryAxis("A");
    m.params.setCarouselXMpos(10);
    m.params.setCarouselYMpos(200.7);
    m.params.setLinBasketLocation(location);
    m.params.setLinBasketOrientation(orientation);
    m.params.setMoveWithoutToolOffsetY(0.1);
    m.params.setMoveWithToolOffsetY(0.1);
    m.setUp(1);
    // All holders get the same Y and angle, which replace the ones from setUp(); this has to
    // happen before the call reads them.
    QVERIFY(m.db->execute("UPDATE tool_holders SET position_y = 200.7, position_rotary = 0.1 + 0.2"));
    QVERIFY(m.open());
    bool ran = false;
    // The prefix "macro:" has six characters, and what follows is the macro's name. Such a row
    // runs with tool 11, the one in holder 1.
    if (call.startsWith("macro:"))
        ran = m.run(m.macro(call.mid(6)).replace("%USER_SELECTED_TOOL", "11"));
    else
        ran = m.call(call);
    QCOMPARE(ran, runs);
    const QStringList sent = m.sent();
    int from = 0;
    // Each search starts behind the previous hit, so the lines must appear in this order, though
    // others may stand between them. With an empty list nothing is searched.
    for (const QString &line : lines) {
        const int at = sent.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(line + " not in " + sent.join(',')));
        from = at + 1;
    }
    // No number went out as JavaScript wrote it.
    QVERIFY2(sent.filter(QRegularExpression("\\d\\.\\d{4}|e[-+]?\\d|NaN|undefined")).isEmpty(), qPrintable(sent.join(',')));
    // A refused call must not have sent any move in machine coordinates, since the missing
    // position would have been part of it.
    if (!runs)
        QVERIFY2(sent.filter("G53").isEmpty(), qPrintable(sent.join(',')));
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included after
// it; without that the slots would have no meta-object and the test wouldn't link.
QCNC_TEST(TestToolChangeScripts)
#include "TestToolChangeScripts.moc"
