#include "controller/CncGrblParams.h"
#include "controller/CoordinateSystem.h"
#include "controller/config/Config.h"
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
    void commands_data();
    void commands();
    void offsetsApart_data();
    void offsetsApart();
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
    QTest::newRow("configuration not read: home") << QString() << -1 << QStringList{"$H", "T3"};
    QTest::newRow("homing off: unlock") << QString() << 0 << QStringList{"$X", "T3"};
    QTest::newRow("the system selected again") << QStringLiteral("G55") << 1 << QStringList{"$H", "T3", "G55"};
    QTest::newRow("its code, as the board writes it") << QStringLiteral("g56") << 1 << QStringList{"$H", "T3", "G56"};
    // Never the record's text as it stands.
    QTest::newRow("no system of the board: none selected") << QStringLiteral("$RST=*") << 1 << QStringList{"$H", "T3"};
    QTest::newRow("G59.1, which the board has not: none selected") << QStringLiteral("G59.1") << 1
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
    if (homing >= 0)
        config.setValue(controller::config::ConfigKeys::HOMING_ENABLE, homing);
    QCOMPARE(RestoreExecutable::prepareCommands(state, &config), expected);
}

// Records without the shifts apart (every record of an older version):
// wco as a whole into the record's system, never into the active one.
void TestRestoreExecutable::commands_data()
{
    QTest::addColumn<QString>("coordSystem");
    QTest::addColumn<Vector4D>("wco");
    QTest::addColumn<bool>("axisA");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("expected");

    const Vector4D wco(-120.5, -80.25, -35, 0);
    // Without a system the board can name (P0 would write whatever system
    // the board has active; G59.1 has no P on it) no offset is written.
    QTest::newRow("no system known: no offset") << QString() << wco << false << QString() << QStringList();
    // After a power loss the board is in G54: the run's G55 is not its.
    QTest::newRow("no system recorded, the board's G54 is not written") << QString() << wco << false
                                                                        << QStringLiteral("G54") << QStringList();
    QTest::newRow("remembered G59.1: no offset") << QStringLiteral("G59.1") << wco << false << QStringLiteral("G54")
                                                 << QStringList();
    QTest::newRow("remembered G59") << QStringLiteral("G59") << wco << false << QStringLiteral("G54")
                                    << QStringList{"G10 L2 P6 X-120.5Y-80.25Z-35"};
    QTest::newRow("lower case code") << QStringLiteral("g56") << wco << false << QString()
                                     << QStringList{"G10 L2 P3 X-120.5Y-80.25Z-35"};
    QTest::newRow("unknown code: no offset")
        << QStringLiteral("G60") << wco << false << QStringLiteral("G57") << QStringList();
    QTest::newRow("axis A shown carries A even at 0") << QStringLiteral("G54") << wco << true << QStringLiteral("G55")
                                                      << QStringList{"G10 L2 P1 X-120.5Y-80.25Z-35A0"};
    QTest::newRow("three decimals, never six significant digits")
        << QStringLiteral("G54") << Vector4D(1234.5678f, -0.000125f, 1234567.5f, 12.5f) << true << QString()
        << QStringList{"G10 L2 P1 X1234.568Y0Z1234567.5A12.5"};
}

void TestRestoreExecutable::commands()
{
    QFETCH(QString, coordSystem);
    QFETCH(Vector4D, wco);
    QFETCH(bool, axisA);
    QFETCH(QString, current);
    QFETCH(QStringList, expected);

    ProgramState state;
    state.toolNumber = 3;
    state.coordSystem = coordSystem;
    state.wco = wco;
    controller::CoordinateSystem system;
    if (!current.isEmpty())
        QVERIFY(system.setCurrentFromCode(current));
    std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    settings->setShownAxes(axisA ? 0x0f : 0x07);
    // The board's offsets do not matter to a record of this kind.
    controller::CncGrblParams params;
    params.parseCncGrblParams({"[G55:-120.500,-80.250,-35.000]", "[G92:0.000,0.000,0.000]", "[TLO:0.000]"});
    QCOMPARE(RestoreExecutable::offsetCommands(state, &system, &params, settings.get()), expected);
}

// A record that keeps the system, the G92 shift and the tool length offset
// apart writes only what the board does not hold any more.
void TestRestoreExecutable::offsetsApart_data()
{
    QTest::addColumn<QString>("coordSystem");
    QTest::addColumn<Vector4D>("g92");
    QTest::addColumn<double>("tlo");
    QTest::addColumn<QStringList>("board"); // the "$#" answer now
    QTest::addColumn<bool>("needsPosition");
    QTest::addColumn<QStringList>("expected");

    // The run in G55 at (-120.5, -80.25, -35); the machine stands at (-10, -20, -3).
    const QStringList unchanged{"[G54:0.000,0.000,0.000]", "[G55:-120.500,-80.250,-35.000]",
                                "[G92:0.000,0.000,0.000]", "[TLO:0.000]"};
    QTest::newRow("the board holds it all: nothing written")
        << QStringLiteral("G55") << Vector4D() << 0.0 << unchanged << false << QStringList();
    QTest::newRow("only Z differs: only Z written")
        << QStringLiteral("G55") << Vector4D() << 0.0
        << QStringList{"[G55:-120.500,-80.250,-34.000]", "[G92:0.000,0.000,0.000]", "[TLO:0.000]"} << false
        << QStringList{"G10 L2 P2 Z-35"};
    QTest::newRow("system unknown to the board: written whole")
        << QStringLiteral("G55") << Vector4D() << 0.0 << QStringList{"[G92:0.000,0.000,0.000]", "[TLO:0.000]"}
        << false << QStringList{"G10 L2 P2 X-120.5Y-80.25Z-35"};
    // wco = G55 + G92 + TLO: the shifts are not the operator's zero.
    QTest::newRow("G92 shift lost with the power: set again from the position")
        << QStringLiteral("G55") << Vector4D(5, 0, 1, 0) << 0.0
        << QStringList{"[G55:-125.500,-80.250,-36.000]", "[G92:0.000,0.000,0.000]", "[TLO:0.000]"} << true
        << QStringList{"G92 X110.5Y60.25Z32"};
    QTest::newRow("G92 shift still set: nothing")
        << QStringLiteral("G55") << Vector4D(5, 0, 1, 0) << 0.0
        << QStringList{"[G55:-125.500,-80.250,-36.000]", "[G92:5.000,0.000,1.000]", "[TLO:0.000]"} << false
        << QStringList();
    QTest::newRow("a G92 shift the run did not have is taken away")
        << QStringLiteral("G55") << Vector4D() << 0.0
        << QStringList{"[G55:-120.500,-80.250,-35.000]", "[G92:1.000,0.000,0.000]", "[TLO:0.000]"} << false
        << QStringList{"G92.1"};
    QTest::newRow("tool length offset lost: set again")
        << QStringLiteral("G55") << Vector4D() << 2.5
        << QStringList{"[G55:-120.500,-80.250,-37.500]", "[G92:0.000,0.000,0.000]", "[TLO:0.000]"} << false
        << QStringList{"G43.1 Z2.5"};
    // The board is in G54 (as after a power loss): its offset is the
    // operator's, not the run's.
    QTest::newRow("system not recorded: none written, G54 least of all")
        << QString() << Vector4D() << 0.0 << unchanged << false << QStringList();
    QTest::newRow("the run in G55 while the board's G54 differs: G54 untouched")
        << QStringLiteral("G55") << Vector4D() << 0.0
        << QStringList{"[G54:-100.000,-50.000,-20.000]", "[G55:-120.500,-80.250,-35.000]", "[G92:0.000,0.000,0.000]",
                       "[TLO:0.000]"}
        << false << QStringList();
}

void TestRestoreExecutable::offsetsApart()
{
    QFETCH(QString, coordSystem);
    QFETCH(Vector4D, g92);
    QFETCH(double, tlo);
    QFETCH(QStringList, board);
    QFETCH(bool, needsPosition);
    QFETCH(QStringList, expected);

    ProgramState state;
    state.coordSystem = coordSystem;
    state.wco = Vector4D(-120.5, -80.25, -35, 0);
    state.shiftsKnown = true;
    state.g92 = g92;
    state.tlo = float(tlo);
    controller::CoordinateSystem system;
    QVERIFY(system.setCurrentFromCode(QStringLiteral("G54")));
    controller::CncGrblParams params;
    params.parseCncGrblParams(board);
    std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    settings->setShownAxes(0x07);
    QCOMPARE(RestoreExecutable::needsMachinePosition(state, &params, settings.get()), needsPosition);
    const Vector6D position(-10, -20, -3, 0, 0, 0);
    QCOMPARE(RestoreExecutable::offsetCommands(state, &system, &params, settings.get(), &position), expected);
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
    config.setToolMode(controller::Tool::ToolType(before));
    ProgramState state;
    state.mode = mode;
    if (!switched)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[restore_exec\\] The remembered tool "
                                                                             "mode .* it keeps its tool mode")));
    QCOMPARE(RestoreExecutable::restoreToolMode(state, &config), switched);
    QCOMPARE(int(config.toolMode()), after);
}

QCNC_TEST(TestRestoreExecutable)
#include "TestRestoreExecutable.moc"
