#include "controller/ISendQueue.h"
#include "machine/ControlledTool.h"
#include "machine/ToolControl.h"
#include "tests/machine/MachineRig.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace machinetest;
using Keys = controller::config::ConfigKeys;

namespace {

QStringList speedLines(const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('S')))
            result << line;
    }
    return result;
}

} // namespace

// The tool control: the speed map of each tool kind, the speed sync and the
// switching, against the fake board.
class TestToolControl : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void speedMap_data();
    void speedMap();
    void oneSpeedLineInFlight();
    void syncOnEverySecondTick();
    void syncWaits_data();
    void syncWaits();
    void followsSpeedWords_data();
    void followsSpeedWords();
    void withoutNodeTheSpeedStays();
    void configurationWithoutToolKeys();
    void toggle_data();
    void toggle();
    void laserLeavesTheBoardsModes();
    void unknownSettingsSwitchNothingOn_data();
    void unknownSettingsSwitchNothingOn();
    void controllerSpeed();
    void ticksWithoutLink();

private:
    // The board with the tool mode, the node of that type active, the sync
    // ticked by the test alone; the board has answered everything sent.
    void openWith(int toolMode, controller::Tool::ToolType nodeType);
    ToolControl *tool() const { return static_cast<ToolControl *>(m_rig->functions->toolControl()); }
    // Ticks the sync by hand, letting the board answer after each tick.
    bool tick(int ticks);

    std::unique_ptr<MachineRig> m_rig;
    FakeNode m_node;
};

void TestToolControl::init()
{
    m_rig = std::make_unique<MachineRig>();
    m_node = FakeNode();
}

void TestToolControl::cleanup()
{
    m_rig.reset();
}

void TestToolControl::openWith(int toolMode, controller::Tool::ToolType nodeType)
{
    m_rig->board.fake.setSetting(Keys::TOOL_MODE, QString::number(toolMode));
    m_rig->createFunctions();
    tool()->setSyncInterval(0);
    QVERIFY(m_rig->open());
    QCOMPARE(m_rig->config()->intValue(Keys::TOOL_MODE), toolMode);
    // The kind follows the mode when another node becomes active.
    m_node.type = nodeType;
    m_rig->nodes.setActive(&m_node);
    QVERIFY(m_rig->fence());
}

bool TestToolControl::tick(int ticks)
{
    for (int i = 0; i < ticks; ++i) {
        tool()->tickSync();
        if (!m_rig->fence())
            return false;
        MachineRig::drain();
    }
    return true;
}

void TestToolControl::speedMap_data()
{
    QTest::addColumn<int>("mode");                              // $32
    QTest::addColumn<int>("nodeType");                          // -1: no node
    QTest::addColumn<QList<int>>("nodeRange");                  // rpm low, high, power low, high
    QTest::addColumn<QList<int>>("configRange");                // $31, $30
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("device");
    QTest::addColumn<double>("back");

    using R = QList<int>;
    const R defaults{0, 24000, 0, 1000};
    const R board{0, 1000};
    QTest::newRow("spindle, no node") << 0 << -1 << defaults << board << 12000.0 << 500 << 12000.0;
    QTest::newRow("lathe spindle, no node") << 2 << -1 << defaults << board << 6000.0 << 250 << 6000.0;
    QTest::newRow("spindle, its own node") << 0 << int(controller::Tool::Milling) << R{1000, 20000, 0, 1000} << board
                                           << 5000.0 << 5000 << 5000.0;
    QTest::newRow("laser, its own node") << 1 << int(controller::Tool::Laser) << defaults << board << 500.0 << 500
                                         << 500.0;
    // A node of no spindle or laser kind leaves the board's range in force.
    QTest::newRow("laser, plasma node, $30 255") << 1 << int(controller::Tool::Plasma) << defaults << R{0, 255}
                                                 << 500.0 << 128 << 128 * 1000 / 255.0;
    QTest::newRow("spindle, laser node") << 0 << int(controller::Tool::Laser) << defaults << board << 12000.0 << 500
                                         << 12000.0;
    QTest::newRow("zero stays zero") << 0 << -1 << defaults << R{100, 1000} << 0.0 << 0 << 0.0;
    QTest::newRow("plasma has no speed") << 4 << -1 << defaults << board << 0.0 << 0 << 0.0;
    // Ranges of one value: the map gives that value, never NaN or infinity.
    QTest::newRow("$30 equals $31") << 0 << -1 << defaults << R{1000, 1000} << 12000.0 << 1000 << 24000.0;
    QTest::newRow("node minimum equals maximum") << 0 << int(controller::Tool::Milling) << R{12000, 12000, 0, 1000}
                                                 << board << 12000.0 << 12000 << 12000.0;
    QTest::newRow("laser node minimum equals maximum") << 1 << int(controller::Tool::Plasma) << R{0, 24000, 300, 300}
                                                       << R{0, 255} << 300.0 << 255 << 300.0;
}

void TestToolControl::speedMap()
{
    QFETCH(int, mode);
    QFETCH(int, nodeType);
    QFETCH(QList<int>, nodeRange);
    QFETCH(QList<int>, configRange);
    QFETCH(double, speed);
    QFETCH(int, device);
    QFETCH(double, back);

    controller::config::ConfigValues values;
    values.insert(Keys::MINIMUM_SPINDLE_SPEED, QString::number(configRange.at(0)));
    values.insert(Keys::MAXIMUM_SPINDLE_SPEED, QString::number(configRange.at(1)));
    controller::config::Config config(false, nullptr, values);
    if (nodeType >= 0) {
        m_node.type = controller::Tool::ToolType(nodeType);
        m_node.minRpm = nodeRange.at(0);
        m_node.maxRpm = nodeRange.at(1);
        m_node.minPower = nodeRange.at(2);
        m_node.maxPower = nodeRange.at(3);
        m_rig->nodes.active = &m_node;
    }
    std::unique_ptr<ControlledTool> kind(
        ControlledTool::create(controller::Tool::ToolType(mode), m_rig->settings.get(), &config));
    kind->setSpeed(speed);
    QCOMPARE(kind->deviceSpeed(), device);
    const double fromDevice = kind->fromDevice(device);
    QVERIFY(std::isfinite(fromDevice));
    QVERIFY2(std::fabs(fromDevice - back) < 1e-6, qPrintable(QString::number(fromDevice, 'g', 12)));
}

void TestToolControl::oneSpeedLineInFlight()
{
    // The board never answers the first "S": no second one follows, however
    // many ticks pass.
    m_rig->board.fake.dropReplies(1, QStringLiteral("^S\\d+$"));
    openWith(0, controller::Tool::Milling);
    QVERIFY(tick(2));
    QCOMPARE(speedLines(m_rig->lines()), QStringList{"S100"});
    QVERIFY(tick(20));
    QCOMPARE(speedLines(m_rig->lines()), QStringList{"S100"});
    QVERIFY(!tool()->isSpeedSynced());
}

void TestToolControl::syncOnEverySecondTick()
{
    QCOMPARE(ToolControl().syncInterval(), 500);

    openWith(0, controller::Tool::Milling);
    // The board's speed is never read back here, so the sync goes on sending;
    // each line goes out on the tick after a "true" one.
    QList<bool> flags;
    QObject context;
    connect(tool(), &IToolControl::speedSyncTick, &context, [&flags](bool second) { flags << second; });
    for (int i = 0; i < 6; ++i) {
        const int before = speedLines(m_rig->lines()).size();
        QVERIFY(tick(1));
        QCOMPARE(flags.size(), i + 1);
        QCOMPARE(flags.last(), i % 2 == 0);
        QCOMPARE(speedLines(m_rig->lines()).size() - before, i % 2);
    }
}

void TestToolControl::syncWaits_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("toolChange");
    QTest::addColumn<bool>("sends");

    QTest::newRow("idle") << "Idle" << false << false << true;
    QTest::newRow("jogging") << "Jog" << false << false << false;
    QTest::newRow("alarm") << "Alarm" << false << false << false;
    QTest::newRow("a program runs") << "Run" << true << false << false;
    // A tool change syncs the new tool's speed even under a running program.
    QTest::newRow("a program runs, the tool changes") << "Run" << true << true << true;
}

void TestToolControl::syncWaits()
{
    QFETCH(QString, state);
    QFETCH(bool, running);
    QFETCH(bool, toolChange);
    QFETCH(bool, sends);

    openWith(0, controller::Tool::Milling);
    QVERIFY(m_rig->report(state));
    m_rig->executor.running = running;
    QVERIFY(m_rig->fence());
    m_rig->board.fake.clearRecord();
    if (toolChange)
        m_rig->nodes.setActive(&m_node);
    QVERIFY(tick(10));
    QCOMPARE(!speedLines(m_rig->lines()).isEmpty(), sends);
}

void TestToolControl::followsSpeedWords_data()
{
    QTest::addColumn<int>("nodeType"); // -1: no node
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("speed");

    const int milling = int(controller::Tool::Milling);
    QTest::newRow("M3 S12000") << milling << "M3 S12000" << 12000;
    QTest::newRow("leading zeros") << milling << "G1 X1 S000500" << 500;
    QTest::newRow("decimals are cut") << milling << "S1200.5" << 1200;
    QTest::newRow("clamped to the node") << milling << "M3 S30000" << 24000;
    QTest::newRow("in a comment") << milling << "(S5) G0 X1" << 100;
    QTest::newRow("after a semicolon") << milling << "G0 X1 ; S7" << 100;
    // The board's S scale ($31..$30: 0..1000) spread over the node's 0..24000 rpm.
    QTest::newRow("plasma node: the board's scale") << int(controller::Tool::Plasma) << "M3 S500" << 12000;
}

void TestToolControl::followsSpeedWords()
{
    QFETCH(int, nodeType);
    QFETCH(QString, line);
    QFETCH(int, speed);

    openWith(0, controller::Tool::ToolType(nodeType));
    QCOMPARE(tool()->speed(), 100);
    QSignalSpy changed(tool(), &IToolControl::speedChanged);
    m_rig->controller()->send(line, controller::command::TCommandContext());
    QVERIFY(m_rig->fence());
    MachineRig::drain();
    QCOMPARE(tool()->speed(), speed);
    QCOMPARE(m_rig->settings->spindleSpeed.value(), speed);
    QCOMPARE(changed.count(), speed == 100 ? 0 : 1);
}

void TestToolControl::withoutNodeTheSpeedStays()
{
    m_rig->createFunctions();
    QVERIFY(m_rig->open());
    m_rig->settings->spindleSpeed.setValue(3000);
    m_rig->nodes.setActive(nullptr);
    tool()->setSpeed(5000);
    tool()->increaseSpeed();
    m_rig->controller()->send(QStringLiteral("M3 S700"), controller::command::TCommandContext());
    QVERIFY(m_rig->fence());
    MachineRig::drain();
    QCOMPARE(tool()->speed(), 0);
    QCOMPARE(m_rig->settings->spindleSpeed.value(), 3000);
}

void TestToolControl::configurationWithoutToolKeys()
{
    // No $30, $31 or $32: a spindle over the factory range 0..24000.
    m_rig->useConfig(controller::config::ConfigValues());
    m_rig->createFunctions();
    m_node.type = controller::Tool::Plasma;
    m_rig->nodes.setActive(&m_node);
    QVERIFY(dynamic_cast<Spindle *>(tool()->controlledTool()));
    tool()->onCncToolSpeedChanged(12000);
    QCOMPARE(tool()->cncSpeed(), 12000);
    QCOMPARE(tool()->deviceSpeed(), 100);
}

void TestToolControl::toggle_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("working");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("busy"); // "paused", "running", "jogging" or empty
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("bytes");

    const QStringList none;
    QTest::newRow("spindle on") << 0 << false << "Idle" << "" << QStringList{"M3 S100"} << "";
    QTest::newRow("spindle off") << 0 << true << "Idle" << "" << QStringList{"M5"} << "";
    QTest::newRow("lathe spindle on") << 2 << false << "Idle" << "" << QStringList{"M3 S100"} << "";
    // The laser's lines set the motion mode and feed: the board's own are
    // read first and given back after the off command.
    QTest::newRow("laser on") << 1 << false << "Idle" << "" << QStringList{"$G", "G1 F500 M3 S100"} << "";
    QTest::newRow("laser off") << 1 << true << "Idle" << "" << QStringList{"$G", "M5 G0", "G21G90G0"} << "";
    QTest::newRow("torch on") << 4 << false << "Idle" << "" << QStringList{"M3"} << "";
    QTest::newRow("torch off by the stop byte") << 4 << true << "Idle" << "" << none << "19";
    QTest::newRow("blade: nothing to switch") << 3 << false << "Idle" << "" << none << "";
    QTest::newRow("no tool") << 5 << true << "Idle" << "" << none << "";
    // A feed hold keeps the program; the spindle-stop byte whatever the tool.
    QTest::newRow("paused program, spindle") << 0 << true << "Hold:0" << "paused" << none << "9E";
    QTest::newRow("paused program, torch") << 4 << false << "Hold:0" << "paused" << none << "9E";
    QTest::newRow("running program") << 0 << false << "Run" << "running" << none << "";
    QTest::newRow("check mode") << 0 << false << "Check" << "paused" << none << "";
    QTest::newRow("jogging") << 0 << false << "Jog" << "jogging" << none << "";
}

void TestToolControl::toggle()
{
    QFETCH(int, mode);
    QFETCH(bool, working);
    QFETCH(QString, state);
    QFETCH(QString, busy);
    QFETCH(QStringList, lines);
    QFETCH(QString, bytes);

    const controller::Tool::ToolType type = controller::Tool::toToolType(mode);
    openWith(mode, type == controller::Tool::Laser ? type : controller::Tool::Milling);
    // In step with the board, so that no sync line mixes in.
    tool()->onCncToolSpeedChanged(100);
    if (working)
        m_rig->board.fake.setStatusField(QStringLiteral("A"), QStringLiteral("S"));
    QVERIFY(m_rig->report(state));
    QVERIFY(MachineRig::waitFor([this, working]() { return tool()->isWorking() == working; }));
    m_rig->executor.running = busy == QLatin1String("paused") || busy == QLatin1String("running");
    m_rig->executor.programRunning = m_rig->executor.running;
    m_rig->executor.paused = busy == QLatin1String("paused");
    m_rig->jog.jogging = busy == QLatin1String("jogging");
    QVERIFY(m_rig->fence());
    m_rig->board.fake.clearRecord();

    tool()->toolToggle();
    QVERIFY(MachineRig::waitFor([this, &lines]() { return m_rig->lines().size() >= lines.size(); }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), lines);
    QCOMPARE(hexBytes(m_rig->realTimeBytes()), bytes);
    // The working flag follows the board's report.
    const bool boardWorking = !m_rig->board.fake.fieldValue(QStringLiteral("A")).isEmpty();
    QVERIFY(MachineRig::waitFor([this, boardWorking]() { return tool()->isWorking() == boardWorking; }));
}

// "Test laser" on a board left in G20 with "G1 F20" (F508 mm/min as it
// reports it): the laser's "G1 F500" would leave F500 in inches per minute
// (12700 mm/min) and its off command G0 for the operator's next line. Both
// come back as they were.
void TestToolControl::laserLeavesTheBoardsModes()
{
    openWith(1, controller::Tool::Laser);
    tool()->onCncToolSpeedChanged(100);
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    fake.setParserState(QStringLiteral("[GC:G1 G54 G17 G20 G90 G94 M5 M9 T0 F508 S0]"));
    QVERIFY(m_rig->fence());
    fake.clearRecord();

    tool()->toolToggle();
    QVERIFY(MachineRig::waitFor([&fake]() { return fake.receivedCommands().contains("G1 F500 M3 S100"); }));
    fake.setStatusField(QStringLiteral("A"), QStringLiteral("S"));
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(MachineRig::waitFor([this]() { return tool()->isWorking(); }));
    tool()->toolToggle();
    QVERIFY(MachineRig::waitFor([this]() { return m_rig->lines().size() >= 4; }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), (QStringList{"$G", "G1 F500 M3 S100", "M5 G0", "G21G1F508", "G20G90"}));
    QVERIFY2(fake.parserState().startsWith(QStringLiteral("[GC:G1 G54 G17 G20 G90 G94")), qPrintable(fake.parserState()));
    QVERIFY2(fake.parserState().contains(QLatin1String(" F508")), qPrintable(fake.parserState()));
}

// While the board's tool mode or speed range is not known (after a reset,
// a lost link, a failed read), the older values are not used: nothing is
// switched on, no speed is sent; switching off still stops the tool.
void TestToolControl::unknownSettingsSwitchNothingOn_data()
{
    QTest::addColumn<int>("unknownKey");
    QTest::addColumn<bool>("working");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("tool mode, on") << int(Keys::TOOL_MODE) << false << QStringList();
    QTest::newRow("tool mode, off") << int(Keys::TOOL_MODE) << true << QStringList{"M5"};
    QTest::newRow("spindle range, on") << int(Keys::MAXIMUM_SPINDLE_SPEED) << false << QStringList();
    QTest::newRow("spindle range, off") << int(Keys::MAXIMUM_SPINDLE_SPEED) << true << QStringList{"M5"};
}

void TestToolControl::unknownSettingsSwitchNothingOn()
{
    QFETCH(int, unknownKey);
    QFETCH(bool, working);
    QFETCH(QStringList, lines);
    // A spindle over the board's range: no node of its kind.
    openWith(0, controller::Tool::Plasma);
    tool()->setSpeed(12000);
    if (working)
        m_rig->board.fake.setStatusField(QStringLiteral("A"), QStringLiteral("S"));
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(MachineRig::waitFor([this, working]() { return tool()->isWorking() == working; }));
    m_rig->config()->markUnknown({unknownKey});
    QVERIFY(m_rig->fence());
    m_rig->board.fake.clearRecord();
    tool()->toolToggle();
    QVERIFY(tick(4));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), lines);
}

void TestToolControl::controllerSpeed()
{
    // A spindle without node: the board's 0..1000 is 0..24000 rpm.
    m_rig->setConfig(Keys::TOOL_MODE, 0);
    m_rig->setConfig(Keys::MAXIMUM_SPINDLE_SPEED, 1000);
    m_rig->setConfig(Keys::MINIMUM_SPINDLE_SPEED, 0);
    m_rig->createFunctions();
    QSignalSpy changed(tool(), &IToolControl::cncSpeedChanged);
    tool()->onCncToolSpeedChanged(500);
    tool()->onCncToolSpeedChanged(500);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(tool()->cncSpeed(), 12000);
    QCOMPARE(tool()->cncSpeedRatio(), 0.5);
    // The macros see it as "$.gc.s".
    QCOMPARE(m_rig->vars.parserState()->spindleSpeed(), 12000);

    // A new tool takes the last speed the board reported.
    m_node.type = controller::Tool::Milling;
    m_rig->nodes.setActive(&m_node);
    QCOMPARE(tool()->cncSpeed(), 500);
    QCOMPARE(m_rig->vars.parserState()->spindleSpeed(), 500);
}

void TestToolControl::ticksWithoutLink()
{
    m_rig->createFunctions();
    // The timer itself ticks here, but only the order of the ticks is checked.
    tool()->setSyncInterval(1);
    QSignalSpy ticks(tool(), &IToolControl::speedSyncTick);
    QVERIFY(MachineRig::waitFor([&ticks]() { return ticks.count() >= 6; }));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(ticks.at(i).at(0).toBool(), i % 2 == 0);
    // Stopped, the sync ticks only when told to.
    tool()->setSyncInterval(0);
    QCOMPARE(tool()->syncInterval(), 0);
    MachineRig::drain();
    ticks.clear();
    MachineRig::drain();
    QCOMPARE(ticks.count(), 0);
    tool()->tickSync();
    QCOMPARE(ticks.count(), 1);
}

QCNC_TEST(TestToolControl)
#include "TestToolControl.moc"
