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
    void commands_data();
    void commands();
    void toolMode_data();
    void toolMode();
};

void TestRestoreExecutable::commands_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("coordSystem");
    QTest::addColumn<Vector4D>("wco");
    QTest::addColumn<bool>("axisA");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("expected");

    const Vector4D wco(-120.5, -80.25, -35, 0);
    QTest::newRow("offsets to the active system") << 3 << QString() << wco << false << QString()
                                                  << QStringList{"T3", "$H", "G10 L2 P0 X-120.5Y-80.25Z-35"};
    QTest::newRow("active system is G55") << 3 << QString() << wco << false << QStringLiteral("G55")
                                          << QStringList{"T3", "$H", "G10 L2 P2 X-120.5Y-80.25Z-35"};
    QTest::newRow("remembered G59.1 is selected, then P7")
        << 1 << QStringLiteral("G59.1") << wco << false << QStringLiteral("G54")
        << QStringList{"T1", "$H", "G59.1", "G10 L2 P7 X-120.5Y-80.25Z-35"};
    QTest::newRow("lower case code") << 1 << QStringLiteral("g56") << wco << false << QString()
                                     << QStringList{"T1", "$H", "g56", "G10 L2 P3 X-120.5Y-80.25Z-35"};
    QTest::newRow("unknown code: the active system")
        << 1 << QStringLiteral("G60") << wco << false << QStringLiteral("G57")
        << QStringList{"T1", "$H", "G60", "G10 L2 P4 X-120.5Y-80.25Z-35"};
    QTest::newRow("axis A shown carries A even at 0") << 5 << QString() << wco << true << QString()
                                                      << QStringList{"T5", "$H", "G10 L2 P0 X-120.5Y-80.25Z-35A0"};
    QTest::newRow("six significant digits") << -1 << QString() << Vector4D(1234.5678f, -0.000125f, 100000, 12.5f)
                                            << true << QString()
                                            << QStringList{"T-1", "$H", "G10 L2 P0 X1234.57Y-0.000125Z100000A12.5"};
}

void TestRestoreExecutable::commands()
{
    QFETCH(int, tool);
    QFETCH(QString, coordSystem);
    QFETCH(Vector4D, wco);
    QFETCH(bool, axisA);
    QFETCH(QString, current);
    QFETCH(QStringList, expected);

    ProgramState state;
    state.toolNumber = tool;
    state.coordSystem = coordSystem;
    state.wco = wco;
    controller::CoordinateSystem system;
    if (!current.isEmpty())
        QVERIFY(system.setCurrentFromCode(current));
    std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    settings->setShownAxes(axisA ? 0x0f : 0x07);
    QCOMPARE(RestoreExecutable::restoreCommands(state, &system, settings.get()), expected);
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
