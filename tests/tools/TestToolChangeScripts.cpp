#include "settings/SettingsBase.h"
#include "settings/ToolChangeParamsSettings.h"
#include "settings/ToolHoldersSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "tests/tools/ScriptRig.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using toolstest::ScriptRig;

namespace {

constexpr int kController = 1;

// A new "config.db" with the library, the tool-change row and holders.
struct Machine
{
    Machine()
    {
        db.reset(SettingsBase::open(dir.filePath("config.db"), QStringLiteral("scripts_%1").arg(++counter), true));
        provider.settingsBaseObject = db.get();
        params = ToolChangeParams(0, kController, 0);
        params.setTcType(1);
        params.setSafeZPos(-5);
        params.setToolCtrlOutputId(5);
        params.setMoveWithToolOffsetY(-100);
        params.setMoveWithoutToolOffsetZ(50);
    }
    // Stores the row (with the magazine size) and n holders at (100 i, 50, -20),
    // holder i holding tool 10 + i.
    void setUp(int holders, int basketSize = -1)
    {
        params.setBasketSize(basketSize < 0 ? holders : basketSize);
        ToolChangeParamsSettings().saveParams(params, db.get());
        for (int i = 1; i <= holders; ++i) {
            const int tool = db->executeInsert(QStringLiteral("INSERT INTO tool_database (tool_db_no, length, radius, "
                                                              "measured_length) VALUES (%1, 50, 3, 1)")
                                                   .arg(10 + i))
                                 .value_or(0);
            ToolHoldersSettings().insertHolder(
                ToolHolderRecord(0, kController, 0, tool, 100 * i, 50, -20, 15 * i, 1, 0, 0, 0, QString(), 0), db.get());
        }
    }
    ScriptRig rig() { return ScriptRig(db.get(), kController); }
    QString scalar(const QString &sql)
    {
        const auto q = db->executeQuery(sql);
        return q->next() ? q->value(0).toString() : QString();
    }

    static inline int counter = 0;
    testsupport::TempDir dir;
    std::unique_ptr<SettingsBase> db;
    testsupport::TestMainProvider provider;
    ToolChangeParams params;
};

QStringList dwells(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("G4P0.1");
    return l;
}

} // namespace

// The tool-change library and macros, line by line against their step
// tables, in a Qt Script engine evaluating them as the macro executor does.
class TestToolChangeScripts : public QObject
{
    Q_OBJECT
private slots:
    void linearOnTheTable();
    void linearOnTheGantry();
    void carouselOnTheTable();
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
    void manualChange();
    void panelMacros();
};

void TestToolChangeScripts::linearOnTheTable()
{
    Machine m;
    m.setUp(2);
    ScriptRig rig = m.rig();
    QVERIFY2(rig.call("drop_current_tool_linear(2);"), qPrintable(rig.error));
    QCOMPARE(rig.sent, (QStringList{"G90G1G53Z-5F2000", "G1G53G90X200Y-50F5000", "G1G53G90Z-20F2000", "G4P0.1",
                                    "G1G91X0Y100F1000", "G1G91Z0F500", "M64P16", "G4P2", "G1G91X0Y0F1000",
                                    "G1G91Z50F500", "T0", "G90G1G53Z-5F2000", "G4P0.5"}));
    ScriptRig install = m.rig();
    QVERIFY2(install.call("install_new_tool_linear(2);"), qPrintable(install.error));
    QCOMPARE(install.sent, (QStringList{"G1G53G90X200Y50F5000", "G1G53G90Z30F2000", "G1G91X0Y0F1000", "G1G91Z-50F500",
                                        "M65P16", "G4P2", "T12", "G1G91X0Y-100F1000", "G1G91Z0F500",
                                        "G90G1G53Z-5F2000", "G4P0.1", "G4P0.5"}));
}

void TestToolChangeScripts::linearOnTheGantry()
{
    Machine m;
    m.params.setLinBasketLocation(1);
    m.params.setLinBasketOrientation(1);
    m.setUp(2);
    ScriptRig rig = m.rig();
    QVERIFY2(rig.call("install_new_tool_linear(1);"), qPrintable(rig.error));
    QCOMPARE(rig.sent, (QStringList{"G90G1G53Z-5F2000", "G1G53G90Y50F5000", "G1G53G90Z30F2000", "G1G91X0Y0F1000",
                                    "G1G91Z-50F500", "M65P16", "G4P2", "T11", "G1G91X0Y-100F1000", "G1G91Z0F500",
                                    "G90G1G53Z-5F2000", "G4P0.5"}));
}

void TestToolChangeScripts::carouselOnTheTable()
{
    Machine m;
    m.params.setBasketType(1);
    m.params.setRotaryAxis("A");
    m.params.setCarouselXMpos(10);
    m.params.setCarouselYMpos(20);
    m.params.setCarouselZMpos(-30);
    m.setUp(2);
    ScriptRig rig = m.rig();
    QVERIFY2(rig.call("install_new_tool_carousel(2);"), qPrintable(rig.error));
    QCOMPARE(rig.sent, (QStringList{"G1G53G90X10Y20F5000", "G4P0.1", "G4P0.1", "G90G0G53A30", "G4P0.1",
                                    "G1G53G90Z20F2000", "G1G91X0Y0F1000", "G1G91Z-50F500", "M65P16", "G4P2", "T12",
                                    "G1G91X0Y-100F1000", "G1G91Z0F500", "G90G1G53Z-5F2000", "G90G0G53A0", "G4P0.1"}));
    ScriptRig drop = m.rig();
    QVERIFY2(drop.call("drop_current_tool_carousel(1);"), qPrintable(drop.error));
    QCOMPARE(drop.sent, (QStringList{"G90G1G53Z-5F2000", "G4P0.1", "G1G53G90X10Y-80F5000", "G4P0.1", "G4P0.1",
                                     "G90G0G53A15", "G4P0.1", "G1G53G90Z-30F2000", "G1G91X0Y100F1000", "G1G91Z0F500",
                                     "M64P16", "G4P2", "G1G91X0Y0F1000", "G1G91Z50F500", "T0", "G90G1G53Z-5F2000",
                                     "G4P0.1"}));
}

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
    Machine m;
    m.params.setToolReleaseIfRlyOn(releaseIfOn);
    m.setUp(0);
    ScriptRig rig = m.rig();
    QVERIFY2(rig.call("release_tool(); catch_tool();"), qPrintable(rig.error));
    QCOMPARE(rig.sent, (QStringList{release, "G4P2", catchLine, "G4P2"}));
}

void TestToolChangeScripts::sensorRules_data()
{
    QTest::addColumn<int>("first");  // input number, -1 none
    QTest::addColumn<int>("second");
    QTest::addColumn<QList<int>>("states"); // of input 7 and 8
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("value");

    const QString basket = "get_basket_sensors_value()";
    const QString tool = "get_tool_sensors_value()";
    QTest::newRow("first active") << 7 << 8 << QList<int>{1, 0} << basket << "1";
    QTest::newRow("second active") << 7 << 8 << QList<int>{0, 1} << basket << "0";
    QTest::newRow("both active") << 7 << 8 << QList<int>{1, 1} << basket << "2";
    QTest::newRow("both inactive") << 7 << 8 << QList<int>{0, 0} << basket << "2";
    QTest::newRow("only the first") << 7 << -1 << QList<int>{1, 0} << basket << "1";
    QTest::newRow("only the second, inverted") << -1 << 8 << QList<int>{0, 1} << basket << "0";
    QTest::newRow("no magazine sensor") << -1 << -1 << QList<int>{1, 1} << basket << "3";
    QTest::newRow("no collet sensor") << -1 << -1 << QList<int>{1, 1} << tool << "0";
    QTest::newRow("collet caught") << 7 << 8 << QList<int>{1, 0} << tool << "1";
    QTest::newRow("a sensor naming no input") << 9 << -1 << QList<int>{1, 0} << basket << "undefined";
}

void TestToolChangeScripts::sensorRules()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QList<int>, states);
    QFETCH(QString, function);
    QFETCH(QString, value);
    Machine m;
    m.params.setBasketOnInputId(first);
    m.params.setBasketOffInputId(second);
    m.params.setToolCatchInputId(first);
    m.params.setToolReleaseInputId(second);
    m.setUp(0);
    ScriptRig rig = m.rig();
    rig.inputs = {{"i7", states.at(0)}, {"i8", states.at(1)}};
    QVERIFY2(rig.call("var result = String(" + function + ");"), qPrintable(rig.error));
    QCOMPARE(rig.global("result").toString(), value);
}

void TestToolChangeScripts::waitingChecks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<int>("openInput");   // the sensor's input: 7 exists, 9 names none
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("ends");

    QTest::newRow("magazine does not open") << "check_tool_basket_on()" << 7 << QList<int>{0, 1} << dwells(20)
                                            << "Магазин инструментов не открылся!" << true;
    QTest::newRow("magazine does not close") << "check_tool_basket_off()" << 7 << QList<int>{1, 0} << dwells(30)
                                             << "Магазин инструментов не закрылся!" << true;
    QTest::newRow("magazine open at once") << "check_tool_basket_on()" << 7 << QList<int>{1, 0} << QStringList()
                                           << QString() << false;
    QTest::newRow("sensor naming no input") << "check_tool_basket_on()" << 9 << QList<int>{1, 0} << dwells(20)
                                            << "Неверное состояние датчиков магазина инструментов, невозможно проверить "
                                               "его открытие!"
                                            << true;
    QTest::newRow("brush not down goes on") << "check_brush_down()" << 7 << QList<int>{1, 0} << dwells(21)
                                            << "Щетка не опустилась!" << false;
    QTest::newRow("brush without sensor") << "check_brush_up()" << -1 << QList<int>{0, 0} << dwells(1) << QString()
                                          << false;
}

void TestToolChangeScripts::waitingChecks()
{
    QFETCH(QString, check);
    QFETCH(int, openInput);
    QFETCH(QList<int>, states);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    QFETCH(bool, ends);
    Machine m;
    m.params.setBasketOnInputId(openInput);
    m.params.setBasketOffInputId(openInput == -1 ? -1 : 8);
    m.params.setBrushUpInputId(openInput);
    m.params.setBrushDownInputId(openInput == -1 ? -1 : 8);
    m.setUp(0);
    ScriptRig rig = m.rig();
    rig.inputs = {{"i7", states.at(0)}, {"i8", states.at(1)}};
    QVERIFY2(rig.call(check + "; var after = 1;"), qPrintable(rig.error));
    QCOMPARE(rig.sent, lines);
    QCOMPARE(rig.messages.join('|'), message);
    QCOMPARE(rig.exited, ends);
    QCOMPARE(rig.stops, ends ? 1 : 0);
}

void TestToolChangeScripts::holderCountMustMatchTheMagazine()
{
    Machine m;
    m.params.setTcType(2);
    m.setUp(5, 6);
    for (const char *name : {"manual_tool_change", "atc_tool_drop", "set_tool_manual"}) {
        ScriptRig rig = m.rig();
        QString script = rig.macro(name);
        script.replace("%USER_SELECTED_TOOL", "0");
        QVERIFY2(rig.run(script), qPrintable(rig.error));
        QVERIFY(rig.exited);
        QCOMPARE(rig.messages, QStringList{"Количество держателей в базе данных не соответствует размеру магазина, "
                                           "необходимо настроить координаты позиций в магазине инструментов!"});
        QVERIFY2(rig.sent.isEmpty() || rig.sent == QStringList{"G4P0.1"}, qPrintable(rig.sent.join(',')));
    }
}

void TestToolChangeScripts::measuringStoresTheLength()
{
    Machine m;
    m.params.setProbeXMpos(5);
    m.params.setProbeYMpos(6);
    m.params.setProbeZMpos(-7);
    m.setUp(2);
    ScriptRig rig = m.rig();
    rig.onSend = [&rig](const QString &line) {
        if (line.startsWith("G38.2Z-3"))
            rig.prbZ = -12.34567;
    };
    QVERIFY2(rig.call("tool_measure(2);"), qPrintable(rig.error));
    QCOMPARE(rig.sent, (QStringList{"G90G1G53Z-5F2000", "G1G53G90X5Y6F5000", "G1G53G90Z-7F2000",
                                    "G21G91G38.2Z-200F200", "G0Z1", "G38.2Z-3F10", "G4P0.1", "G10L1P2Z-12.346T12",
                                    "G4P0.1", "G90G1G53Z-5F2000"}));
    QVERIFY(rig.messages.isEmpty());
    QCOMPARE(m.scalar("SELECT measured_length FROM tool_database WHERE tool_db_no = 12").toDouble(), -12.346);
    QCOMPARE(m.scalar("SELECT measured_length FROM tool_holders WHERE holder_no = 2").toDouble(), -12.346);
}

void TestToolChangeScripts::listsAndOffsets()
{
    Machine m;
    m.setUp(1);
    ScriptRig rig = m.rig();
    rig.wcZ = 5;
    QVERIFY2(rig.call("var list = prepare_list_of_db_tools(); apply_tlo_manually(10, 12.5);"), qPrintable(rig.error));
    QCOMPARE(rig.global("list").property(0).toString(),
             QString("11      (длина, мм: 50.000;  радиус, мм: 3.000;   калибратор, мм:    1.000)"));
    QCOMPARE(rig.sent, (QStringList{"G4P0.1", "G10L20P0Z2.500", "G4P0.1"}));
}

void TestToolChangeScripts::automaticChange_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("next");
    QTest::addColumn<QStringList>("head");   // the first lines
    QTest::addColumn<QString>("last");       // the move back, or empty
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stops");

    const QStringList rise{"G4P0.1", "G1G90G53Z-5F2000", "M5", "G4P5"};
    QTest::newRow("11 to 12") << 11 << 12 << rise << "G1G90X1.500Y2.250F5000" << QString() << 0;
    QTest::newRow("the same tool") << 11 << 11 << rise << QString() << QString() << 0;
    QTest::newRow("empty spindle") << 0 << 12 << rise << "G1G90X0.000Y0.000F5000" << QString() << 0;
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
    Machine m;
    m.setUp(2);
    ScriptRig rig = m.rig();
    rig.tc = current;
    rig.tn = next;
    rig.wcX = 1.5;
    rig.wcY = 2.25;
    QVERIFY2(rig.run(rig.macro("atc_tool_change")), qPrintable(rig.error));
    QCOMPARE(rig.sent.mid(0, head.size()), head);
    QCOMPARE(rig.messages.join('|'), message);
    QCOMPARE(rig.stops, stops);
    if (last.isEmpty()) {
        QCOMPARE(rig.sent.size(), head.size());
        return;
    }
    QCOMPARE(rig.sent.at(rig.sent.size() - 2), last);
    const int drop = rig.sent.indexOf("M64P16");
    const int install = rig.sent.indexOf("M65P16");
    QCOMPARE(drop >= 0, current != 0);
    QVERIFY(install > drop);
    QCOMPARE(rig.sent.indexOf("T0") > drop, current != 0);
    QVERIFY(rig.sent.indexOf("T12") > install);
}

void TestToolChangeScripts::manualChange()
{
    Machine m;
    m.params.setTcType(2);
    m.params.setManualtcXMpos(1);
    m.params.setManualtcYMpos(2);
    m.params.setManualtcZMpos(3);
    m.setUp(0);
    {
        // Without a remembered work Z the program is stopped.
        ScriptRig rig = m.rig();
        rig.tc = 1;
        rig.tn = 2;
        rig.spindle = 2;
        QVERIFY2(rig.run(rig.macro("manual_tool_change")), qPrintable(rig.error));
        QCOMPARE(rig.sent, (QStringList{"G4P0.1", "M5", "G4P5"}));
        QCOMPARE(rig.messages, QStringList{"Необходимо отбиться по калибратору первым инструментом перед запуском УП!"});
        QCOMPARE(rig.stops, 1);
    }
    ScriptRig rig = m.rig();
    rig.tc = 1;
    rig.tn = 2;
    rig.wcX = 4;
    rig.wcY = 5;
    rig.vars.insert("tool_wc_on_fix_probe", QScriptValue(-12.5));
    QVERIFY2(rig.run(rig.macro("manual_tool_change")), qPrintable(rig.error));
    QCOMPARE(rig.messages, QStringList{"Установите инструмент №2 и нажмите ОК для продолжения."});
    QCOMPARE(rig.sent.indexOf("T2") > rig.sent.indexOf("G1G53G90Z3F2000"), true);
    QVERIFY(rig.sent.contains("G10L20P0Z-12.500"));
    QCOMPARE(rig.sent.mid(rig.sent.size() - 2), (QStringList{"G90G1G53Z-5F2000", "G0X4.000Y5.000"}));
    QCOMPARE(rig.stops, 0);
}

void TestToolChangeScripts::panelMacros()
{
    Machine m;
    m.setUp(2);
    {
        ScriptRig rig = m.rig();
        QVERIFY2(rig.run(rig.macro("atc_tool_drop")), qPrintable(rig.error));
        QCOMPARE(rig.messages, QStringList{"Инструмент не установлен!"});
        QCOMPARE(rig.sent, QStringList{"G4P0.1"});
    }
    {
        // A cancelled input ends the macro before anything moves.
        ScriptRig rig = m.rig();
        rig.tc = 11;
        QVERIFY2(rig.run(rig.macro("atc_tool_catch").replace("%USER_SELECTED_TOOL", "-1")), qPrintable(rig.error));
        QVERIFY(rig.exited);
        QCOMPARE(rig.sent, QStringList{"G4P0.1"});
    }
    {
        ScriptRig rig = m.rig();
        rig.tc = 11;
        rig.inputAnswers = {{"11"}};
        QVERIFY2(rig.run(rig.macro("atc_tool_catch").replace("%USER_SELECTED_TOOL", "-1")), qPrintable(rig.error));
        QCOMPARE(rig.messages.last(), QString("Текущий номер инструмента в системе совпадает с номером инструмента для "
                                              "захвата!"));
    }
    for (const QString &number : QStringList{"0", "-3"}) {
        ScriptRig rig = m.rig();
        QVERIFY2(rig.run(rig.macro("set_tool_manual").replace("%USER_SELECTED_TOOL", number)), qPrintable(rig.error));
        if (number == "0")
            QCOMPARE(rig.sent, QStringList{"T0"});
        else
            QCOMPARE(rig.messages, QStringList{"Номер инструмента должен быть больше либо равен 0!"});
    }
    {
        // Measuring all holders with holder 1's tool in the spindle: measured
        // in place first, holder 1's tool installed at the end.
        ScriptRig rig = m.rig();
        rig.tc = 11;
        int probes = 0;
        rig.onSend = [&](const QString &line) {
            if (line.startsWith("G38.2Z-3"))
                rig.prbZ = -10 - (++probes);
        };
        QVERIFY2(rig.run(rig.macro("atc_tool_probe").replace("%USER_SELECTED_TOOL", "0")), qPrintable(rig.error));
        QCOMPARE(probes, 2);
        QCOMPARE(rig.sent.indexOf("G10L1P1Z-11.000T11") < rig.sent.indexOf("M64P16"), true);
        QVERIFY(rig.sent.contains("G10L1P2Z-12.000T12"));
        QCOMPARE(rig.sent.filter(QRegularExpression("^T\\d+$")).last(), QString("T11"));
        QCOMPARE(m.scalar("SELECT measured_length FROM tool_holders WHERE holder_no = 2").toDouble(), -12.0);
    }
}

QCNC_TEST(TestToolChangeScripts)
#include "TestToolChangeScripts.moc"
