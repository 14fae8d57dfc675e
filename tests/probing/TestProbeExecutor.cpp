#include "controller/config/Config.h"
#include "core/ExecutableSignals.h"
#include "core/SharedPtrDelayedDelete.h"
#include "probing/ProbeExecutor.h"
#include "probing/ProbeProgram.h"
#include "program/HeightMapData.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/ProbingFixture.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using testsupport::ControllerBoard;
using testsupport::ProbingFixture;

Q_DECLARE_METATYPE(QList<double>)

// Probing runs against the fake board: which answers are read as heights,
// and a probing program that fills its height map from a surface.
class TestProbeExecutor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readsTheProbeLines_data();
    void readsTheProbeLines();
    void runFillsTheMapRelativeToTheReference_data();
    void runFillsTheMapRelativeToTheReference();
    void excludedPointsAreSkipped();
    void runFromALaterLineProbesTheReferenceFirst();
    void missedProbeStoresNoHeight();
    void runGivesTheBoardItsUnitsBack();
    void refusedLineEndsTheRun_data();
    void refusedLineEndsTheRun();
    void gridBeyondTheTravelIsNotProbed_data();
    void gridBeyondTheTravelIsNotProbed();

private:
    // The program's lines on the wire, once the run gave the board its
    // modes back: between the "$G" that read them before the run and the
    // line that gives them back after it.
    QStringList programWire() const;

    std::unique_ptr<ControllerBoard> m_board;
    std::unique_ptr<ProbingFixture> m_fixture;
};

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// A gently curved plate 30 mm below machine zero.
double plate(double x, double y)
{
    return -30.0 + 0.01 * x - 0.02 * y + 0.0004 * x * y;
}

// A 3 x 2 grid over 20 x 10 mm at work (10, 5), reference at work (0, 0).
void defineGrid(ProbeProgram &program, int coordType = 0)
{
    ProbeSettings &s = program.heightMapData()->probeSettings();
    s.feed.setValue(100);
    s.area.setValue(QRectF(10, 5, 20, 10));
    s.gridX.setValue(3);
    s.gridY.setValue(2);
    // Z limits are work heights also for a grid in machine coordinates: the
    // probing moves carry no G53.
    s.zTop.setValue(2);
    s.zBottom.setValue(-8);
    s.coordType.setValue(coordType);
    s.refPointX.setValue(0);
    s.refPointY.setValue(0);
    testsupport::drainPostedEvents();
}

QString heights(const HeightMapData &map)
{
    QStringList rows;
    for (int r = 0; r < map.values().rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < map.values().columnCount(); ++c) {
            const double v = map.values().value(r, c);
            row << (std::isnan(v) ? QStringLiteral("-") : QString::number(v, 'f', 3));
        }
        rows << row.join(' ');
    }
    return rows.join(QLatin1String(" | "));
}

} // namespace

void TestProbeExecutor::initTestCase()
{
    m_board = std::make_unique<ControllerBoard>();
    QVERIFY(m_board->openReady());
}

void TestProbeExecutor::init()
{
    m_board->fake.setState(QStringLiteral("Idle"));
    m_board->fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    m_fixture = std::make_unique<ProbingFixture>(&m_board->fake);
    m_fixture->setSurface(plate);
    m_fixture->setWorkOffset(5, 5, -25);
    m_fixture->setPosition(0, 0, 0);
    QVERIFY(m_board->waitPolls());
    m_board->fake.clearRecord();
}

void TestProbeExecutor::cleanup()
{
    m_board->fake.clearHandlers();
    m_fixture.reset();
}

void TestProbeExecutor::readsTheProbeLines_data()
{
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QList<double>>("heights");
    QTest::newRow("three axes") << QStringList{"[PRB:1.000,2.000,0.500:1]", "[PRB:1.000,2.000,0.750:1]"} << 0.0
                                << QList<double>{0.25};
    QTest::newRow("four axes") << QStringList{"[PRB:0,0,1.000:1]", "[PRB:1.000,2.000,3.000,4.000:1]"} << 0.0
                               << QList<double>{2.0};
    QTest::newRow("two values") << QStringList{"[PRB:0,0,1.000:1]", "[PRB:1.000,2.000:1]"} << 0.0
                                << QList<double>{noValue};
    QTest::newRow("probe met nothing") << QStringList{"[PRB:0,0,1.000:1]", "[PRB:1.000,2.000,-5.000:0]"} << 0.0
                                       << QList<double>{noValue};
    QTest::newRow("reference met nothing") << QStringList{"[PRB:0,0,-5.000:0]", "[PRB:1.000,2.000,3.000:1]"}
                                           << 0.0 << QList<double>{noValue};
    QTest::newRow("inches") << QStringList{"[PRB:0,0,0.000:1]", "[PRB:0,0,0.100:1]"} << 25.4
                            << QList<double>{2.54};
}

void TestProbeExecutor::readsTheProbeLines()
{
    QFETCH(QStringList, reports);
    QFETCH(double, scale);
    QFETCH(QList<double>, heights);
    testsupport::FakeFirmware &fake = m_board->fake;
    // The retracts carry reports too: they must never be read.
    fake.setReply(QStringLiteral("^G0Z1\\.000$"), {QStringLiteral("[PRB:0.000,0.000,50.000:1]"), QStringLiteral("ok")});
    QStringList pending = reports;
    fake.setHandler(QStringLiteral("^G38\\.2"), [&pending](const QString &, const QRegularExpressionMatch &) {
        return QStringList{pending.isEmpty() ? QStringLiteral("[PRB:0,0,0:1]") : pending.takeFirst(), "ok"};
    });
    auto executor = SharedPtrDelayedDelete::create<ProbeExecutor>();
    if (scale != 0.0)
        executor->setLengthConverter([scale](double z) { return z * scale; });
    executor->feedFromList({"G0Z1.000", "g38.2z-1", "G0Z1.000", "G38.2Z-1", "G0Z1.000"});
    QList<double> measured;
    QStringList lines;
    connect(executor.data(), &ProbeExecutor::zMeasured, this,
            [&](const ProbeExecutor::TCommand &command, double z) {
                measured << z;
                lines << command->text();
            });
    // A bare executor ends with its last reference, once its lines are answered.
    bool done = false;
    connect(executor->executableSignals(), &ExecutableSignals::done, this, [&done]() { done = true; });
    executor->start(m_board->newContext());
    executor.reset();
    QVERIFY(ControllerBoard::waitFor([&done]() { return done; }));
    QVERIFY(pending.isEmpty());
    QCOMPARE(fake.receivedCommands().at(1), QStringLiteral("G38.2Z-1"));
    QCOMPARE(lines, QStringList{"G38.2Z-1"});
    QCOMPARE(measured.size(), heights.size());
    for (int i = 0; i < heights.size(); ++i) {
        if (std::isnan(heights.at(i)))
            QVERIFY2(std::isnan(measured.at(i)), qPrintable(QString::number(measured.at(i))));
        else
            QVERIFY2(std::fabs(measured.at(i) - heights.at(i)) < 1e-9, qPrintable(QString::number(measured.at(i))));
    }
}

QStringList TestProbeExecutor::programWire() const
{
    const auto given = [this]() {
        const QStringList wire = m_board->fake.receivedCommands();
        // "G21G90G0", with the feed the board had ("F100" after a run).
        return !wire.isEmpty() && wire.last().startsWith(QLatin1String("G21G90G0"));
    };
    if (!ControllerBoard::waitFor(given))
        return {QStringLiteral("(the modes were not given back)")};
    const QStringList wire = m_board->fake.receivedCommands();
    if (wire.first() != QLatin1String("$G"))
        return {QStringLiteral("(the modes were not read first)")};
    return wire.mid(1, wire.size() - 2);
}

void TestProbeExecutor::runFillsTheMapRelativeToTheReference_data()
{
    QTest::addColumn<int>("coordType");
    QTest::newRow("work coordinates") << 0;
    QTest::newRow("machine coordinates") << 1;
}

void TestProbeExecutor::runFillsTheMapRelativeToTheReference()
{
    QFETCH(int, coordType);
    ProbeProgram program;
    defineGrid(program, coordType);
    QVERIFY(m_board->runToEnd(program));
    QVERIFY(program.isCompleted());

    // Machine coordinates of the area's corner and of the reference point.
    const double shift = coordType == 1 ? 0.0 : 5.0;
    const double reference = plate(shift, shift);
    const HeightMapData &map = *program.heightMapData();
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double expected = plate(10 + 10 * c + shift, 5 + 10 * r + shift) - reference;
            QVERIFY2(std::fabs(map.values().value(r, c) - expected) < 0.001,
                     qPrintable(QStringLiteral("(%1, %2): %3 for %4").arg(r).arg(c).arg(heights(map)).arg(expected)));
        }
    }
    QCOMPARE(m_fixture->probes().size(), 7);
    QCOMPARE(programWire().size(), program.programData()->lineCount());
}

void TestProbeExecutor::excludedPointsAreSkipped()
{
    ProbeProgram program;
    defineGrid(program);
    HeightMapData &map = *program.heightMapData();
    map.excludedPoints().set(0, 1, true);
    map.excludedPoints().set(0, 2, true);
    map.setValue(0, 1, 4.5);
    QVERIFY(m_board->runToEnd(program));

    const QStringList wire = programWire();
    // The start block, point (0, 0), then straight on to point (1, 2).
    QCOMPARE(wire.mid(4), QStringList({"G0X10Y5", "G38.2Z-8", "G0Z2", "G0X30Y15",
                                       "G38.2Z-8", "G0Z2", "G0X20Y15", "G38.2Z-8",
                                       "G0Z2", "G0X10Y15", "G38.2Z-8", "G0Z2"}));
    QCOMPARE(map.values().value(0, 1), 4.5);
    QVERIFY(std::isnan(map.values().value(0, 2)));
    QVERIFY(!std::isnan(map.values().value(1, 2)));
}

void TestProbeExecutor::runFromALaterLineProbesTheReferenceFirst()
{
    ProbeProgram program;
    defineGrid(program);
    // Line 13 is the move to point (1, 2).
    program.setStartIndex(13);
    QVERIFY(m_board->runToEnd(program));

    const QStringList wire = programWire();
    QCOMPARE(wire.mid(0, 5), QStringList({"G21G90F100G0Z2", "G0X0Y0", "G38.2Z-8", "G0Z2",
                                          "G0X30Y15"}));
    QCOMPARE(wire.size(), 4 + 9);
    const HeightMapData &map = *program.heightMapData();
    const double reference = plate(5, 5);
    for (int c = 0; c < 3; ++c) {
        const double expected = plate(15 + 10 * c, 20) - reference;
        QVERIFY2(std::fabs(map.values().value(1, c) - expected) < 0.001, qPrintable(heights(map)));
        QVERIFY(std::isnan(map.values().value(0, c)));
    }
    // The next run is a whole one again.
    m_board->fake.clearRecord();
    QVERIFY(m_board->runToEnd(program));
    QCOMPARE(programWire().size(), program.programData()->lineCount());
}

void TestProbeExecutor::missedProbeStoresNoHeight()
{
    ProbeProgram program;
    defineGrid(program);
    HeightMapData &map = *program.heightMapData();
    map.setValue(0, 2, 3.25);
    // Nothing right of machine X 30: the third point of row 0 finds no plate.
    m_fixture->setSurface([](double x, double y) {
        return x > 30.0 ? -std::numeric_limits<double>::infinity() : plate(x, y);
    });
    // The alarm stops the board; what ends the run (the window's alarm
    // handling) is not part of this test: it waits until the board has
    // answered everything it was sent, then aborts.
    bool done = false;
    QObject receiver;
    connect(program.executableSignals(), &ExecutableSignals::done, &receiver, [&done]() { done = true; });
    program.start(m_board->newContext());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_board->fake.state() == QLatin1String("Alarm"); }));
    QVERIFY(m_board->waitPolls());
    if (!done)
        program.abort(true);
    QVERIFY(ControllerBoard::waitFor([&done]() { return done; }));
    QVERIFY(!program.isCompleted());
    QVERIFY(m_board->fake.receivedCommands().contains(QStringLiteral("G0X30Y5")));
    QVERIFY(!m_fixture->probes().last().touched);
    QVERIFY2(std::isnan(map.values().value(0, 2)), qPrintable(heights(map)));
    QVERIFY(!std::isnan(map.values().value(0, 1)));
    QCOMPARE(m_board->fake.state(), QStringLiteral("Alarm"));
}

// The program probes in millimetres ("G21" first); a board an inch program
// left in G20 and G91 has them again after the run.
void TestProbeExecutor::runGivesTheBoardItsUnitsBack()
{
    ProbeProgram program;
    defineGrid(program);
    m_board->fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G20 G91 G94 M5 M9 T0 F0 S0]"));
    QVERIFY(m_board->runToEnd(program));
    QVERIFY(program.isCompleted());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_board->fake.receivedCommands().last() == QLatin1String("G20G91G0"); }));
    const QStringList wire = m_board->fake.receivedCommands();
    QCOMPARE(wire.first(), QStringLiteral("$G"));
    QCOMPARE(wire.at(1), QStringLiteral("G21G90F100G0Z2"));
    QCOMPARE(wire.size(), program.programData()->lineCount() + 2);
    QVERIFY2(m_board->fake.parserState().contains(QLatin1String(" G20 G91 ")), qPrintable(m_board->fake.parserState()));
}

// Every line waits for the answer to the one before: a refused one ends the
// run there. The points lean on the start block's units, distance mode and
// feed; a probe that did not run leaves its height unmeasured.
void TestProbeExecutor::refusedLineEndsTheRun_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QStringList>("sent"); // after "$G"
    QTest::newRow("the start block") << "^G21G90F" << QStringList{"G21G90F100G0Z2", "G20G91G0"};
    QTest::newRow("a point's move")
        << "^G0X10Y5$" << QStringList{"G21G90F100G0Z2", "G0X0Y0", "G38.2Z-8", "G0Z2", "G0X10Y5", "G20G91G0"};
}

void TestProbeExecutor::refusedLineEndsTheRun()
{
    QFETCH(QString, refused);
    QFETCH(QStringList, sent);
    ProbeProgram program;
    defineGrid(program);
    m_board->fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G20 G91 G94 M5 M9 T0 F0 S0]"));
    m_board->fake.failCommands(20, 1, refused);
    QVERIFY(m_board->runToEnd(program));
    QVERIFY(!program.isCompleted());
    QVERIFY(ControllerBoard::waitFor([this]() { return m_board->fake.receivedCommands().last() == QLatin1String("G20G91G0"); }));
    QVERIFY(m_board->waitPolls());
    QCOMPARE(m_board->fake.receivedCommands(), QStringList{"$G"} + sent);
    QVERIFY(std::isnan(program.heightMapData()->values().value(0, 0)));
}

void TestProbeExecutor::gridBeyondTheTravelIsNotProbed_data()
{
    QTest::addColumn<QList<int>>("keys");     // $130, $131, $22, $23 as the board gives them
    QTest::addColumn<int>("coordType");
    QTest::addColumn<QString>("told");        // empty: the grid is probed
    // The grid of defineGrid: 20 x 10 mm from (10, 5), reference (0, 0).
    QTest::newRow("wider than X's travel") << QList<int>{15, 200, 0, 0} << 0
                                           << "the probe area is 20.000 mm wide, more than the machine's travel on X, "
                                              "15.000 mm ($130).";
    QTest::newRow("deeper than Y's travel") << QList<int>{200, 8, 0, 0} << 0 << "10.000 mm deep";
    // Homed towards +X and +Y, the machine works below its origin.
    QTest::newRow("machine coordinates outside the homed space")
        << QList<int>{200, 200, 1, 0} << 1
        << "the probe area reaches X 10.000 Y 5.000 in machine coordinates, outside the machine's travel (X -200.000 "
           "to 0.000, Y -200.000 to 0.000).";
    QTest::newRow("machine coordinates within the homed space") << QList<int>{200, 200, 1, 3} << 1 << QString();
    QTest::newRow("within the travel") << QList<int>{200, 200, 0, 0} << 0 << QString();
}

// The grid's settings are checked when its run starts, whatever made them:
// the board gets no line of a grid it cannot reach.
void TestProbeExecutor::gridBeyondTheTravelIsNotProbed()
{
    QFETCH(QList<int>, keys);
    QFETCH(int, coordType);
    QFETCH(QString, told);
    controller::config::Config *config = m_board->controller->config();
    const QList<int> numbers{130, 131, 22, 23};
    const controller::config::ConfigValues before{{130, config->value(130)}, {131, config->value(131)}, {22, config->value(22)},
                              {23, config->value(23)}};
    for (int i = 0; i < numbers.size(); ++i)
        config->setValue(numbers.at(i), keys.at(i));
    QVERIFY(m_board->waitPolls());
    m_board->fake.clearRecord();
    testsupport::TestMainProvider provider;
    testsupport::RecordingUserInterface ui;
    provider.userInterfaceObject = &ui;

    ProbeProgram program;
    defineGrid(program, coordType);
    QVERIFY(m_board->runToEnd(program));
    QCOMPARE(program.isCompleted(), told.isEmpty());
    QVERIFY2(ui.toldOnly(told, ADialog::Critical), qPrintable(ui.texts()));
    if (!told.isEmpty()) {
        QVERIFY2(m_board->fake.receivedCommands().filter(QStringLiteral("G0")).isEmpty(),
                 qPrintable(m_board->fake.receivedCommands().join(' ')));
        QCOMPARE(m_fixture->probes().size(), 0);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        config->setValue(it.key(), it.value().toDouble());
    QVERIFY(m_board->waitPolls());
}

QCNC_TEST(TestProbeExecutor)
#include "TestProbeExecutor.moc"
