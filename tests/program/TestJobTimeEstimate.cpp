#include "ParseHelpers.h"
#include "controller/CncDataProvider.h"
#include "controller/CncStatus.h"
#include "controller/config/Config.h"
#include "core/OverridingValue.h"
#include "program/EstimatedTimeUpdater.h"
#include "program/PlannerParser.h"
#include "tests/support/TestRegistry.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>

Q_DECLARE_METATYPE(TimePlannerSettings)

namespace {

using controller::config::Config;
using controller::config::ConfigValues;

// One G1 move of 100 mm at F1000 with 400 mm/s² and a max rate of 5000:
// accelerating and braking take 1000/1440000 min each, the cruise
// (100 - 0.6944) mm at 1000 mm/min.
constexpr double kHundredMillimetresSeconds = (2 * 1000.0 / 1440000.0 + (100.0 - 1000.0 * 1000.0 / 1440000.0) / 1000.0) * 60.0;

TimePlannerSettings machineSettings()
{
    TimePlannerSettings s;
    for (float &rate : s.maxRate)
        rate = 5000.0f;
    return s;
}

double plannedSeconds(const QString &program, const TimePlannerSettings &settings)
{
    ProgramData data;
    const QString error = data.setText(program);
    Q_ASSERT(error.isNull());
    parsetest::IdleTask task;
    ParserLineSource source(&data, &task);
    PlannerParser parser;
    parser.setLineSource(&source);
    TimePlanner planner(settings);
    return estimateJobMinutes(parser, planner) * 60.0;
}

// The controller's configuration as a board reports it.
ConfigValues boardConfig()
{
    ConfigValues v;
    for (int i = 0; i < 6; ++i) {
        v.insert(100 + i, QStringLiteral("200.000"));
        v.insert(110 + i, QStringLiteral("5000.000"));
        v.insert(120 + i, QStringLiteral("400.000"));
    }
    v.insert(11, QStringLiteral("0.010"));
    v.insert(32, QStringLiteral("0"));
    v.insert(450, QStringLiteral("3.0"));
    return v;
}

// A value that takes what it is given at once, without a controller.
class TestOverride : public AOverridingValue
{
public:
    void setValue(int value) override { set(value, m_enabled); }
    void increase() override { set(m_value + 10, m_enabled); }
    void decrease() override { set(m_value - 10, m_enabled); }
    int value() const override { return m_value; }
    int cncValue() const override { return m_value; }
    void setEnabled(bool enabled) override { set(m_value, enabled); }
    bool isEnabled() const override { return m_enabled; }
    void setDefaultValue(int) override {}
    int nextCommand() const override { return 0; }
    void set(int value, bool enabled)
    {
        const bool valueChanged = value != m_value;
        const bool enabledChanged = enabled != m_enabled;
        m_value = value;
        m_enabled = enabled;
        if (valueChanged)
            emit events.valueChanged();
        if (enabledChanged)
            emit events.enabledChanged();
    }

private:
    int m_value = 100;
    bool m_enabled = false;
};

struct UpdaterFixture
{
    explicit UpdaterFixture(const ConfigValues &values = boardConfig())
        : config(false, nullptr, values)
        , updater(&provider, &feed, &rapid)
        , spy(&updater, &EstimatedTimeUpdater::timeUpdated)
    {
        provider.set(provider.configSlot, &config);
    }

    // Waits for the next estimate and returns it.
    qlonglong next()
    {
        if (spy.isEmpty() && !spy.wait(10000))
            return -1;
        return spy.takeFirst().at(0).toLongLong();
    }

    controller::CncDataProvider provider;
    Config config;
    TestOverride feed;
    TestOverride rapid;
    EstimatedTimeUpdater updater;
    QSignalSpy spy;
};

} // namespace

class TestJobTimeEstimate : public QObject
{
    Q_OBJECT
private slots:
    void plannedTimes_data();
    void plannedTimes();
    void dwellsBeyondAnyJobSumWithoutOverflow();
    void spindleDelayPerSpeedChange_data();
    void spindleDelayPerSpeedChange();
    void arcPiecesKeepSpeedThroughSmoothJunctions();
    void smallBufferStillTimesEveryBlock();
    void longProgramPlansAsLineByLine_data();
    void longProgramPlansAsLineByLine();
    void timeSumsAreExactInAnyOrder();

    void noDataOrEmptyProgramGivesZero();
    void estimatesLoadedProgramWithBoardSettings();
    void settingsFromConfiguration();
    void missingKeysTakeDefaults_data();
    void missingKeysTakeDefaults();
    void followsLoadsAndEdits();
    void followsOverridesOncePerBurst();
    void initializerSetsUpArcs();
    void stoppedParseShowsNoTime_data();
    void stoppedParseShowsNoTime();
    void boardPlannerSizeIsClamped();
};

void TestJobTimeEstimate::longProgramPlansAsLineByLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<TimePlannerSettings>("settings");
    QTest::addColumn<qint64>("programPieces");
    QString mixed = QStringLiteral("G21 G90 G17\nM3 S1000\n");
    for (int i = 0; i < 6000; ++i) {
        mixed += QStringLiteral("G0 X%1 Y0 Z5\nG1 Z-1 F300 S%2\nG1 X%3 Y10 A%4 F800\n")
                     .arg(i % 40)
                     .arg(1000 + (i % 3) * 500)
                     .arg(i % 40 + 10)
                     .arg(i % 90);
        mixed += i % 7 ? QStringLiteral("G2 X%1 Y20 I-5 J5\n").arg(i % 40) : QStringLiteral("G4 P0.5\n");
    }
    // Tiny moves in one direction on a slow machine: the speed builds up
    // over thousands of moves, so a part planned from a guessed entry speed
    // never meets the real timing within the part.
    QString ramp = QStringLiteral("G21 G90 G1 F5000\n");
    for (int i = 1; i <= 30000; ++i)
        ramp += QStringLiteral("X%1\n").arg(i * 0.01, 0, 'f', 2);
    TimePlannerSettings delays = machineSettings();
    delays.spindleDelay = 2.0f;
    delays.bufferSize = 3;
    TimePlannerSettings overrides = machineSettings();
    overrides.feedOverride = 0.7f;
    overrides.feedOverrideEnabled = true;
    overrides.rapidOverride = 0.5f;
    overrides.rapidOverrideEnabled = true;
    TimePlannerSettings bigPlanner = machineSettings();
    bigPlanner.bufferSize = TimePlannerSettings::maxBufferSize;
    TimePlannerSettings slow = machineSettings();
    for (float &acceleration : slow.acceleration)
        acceleration = 100.0f;
    QTest::newRow("machine") << mixed << machineSettings() << ParseLimits().programPieces;
    QTest::newRow("spindle delays, small planner") << mixed << delays << ParseLimits().programPieces;
    QTest::newRow("overrides") << mixed << overrides << ParseLimits().programPieces;
    QTest::newRow("largest planner") << mixed << bigPlanner << ParseLimits().programPieces;
    QTest::newRow("stopped at the piece limit") << mixed << machineSettings() << qint64(50000);
    TimePlannerSettings noDelays = machineSettings();
    noDelays.spindleDelayEnabled = 0;
    QTest::newRow("no spindle delays") << mixed << noDelays << ParseLimits().programPieces;
    QTest::newRow("slow ramp") << ramp << slow << ParseLimits().programPieces;
    // The spindle speed -0 is the same speed as the 0 in force at the
    // start, so it never becomes the one in force: no part's guess meets
    // the real timing, each is timed again whole.
    QTest::newRow("spindle at -0") << QString(ramp).replace(QStringLiteral("F5000"), QStringLiteral("F5000 S-0"))
                                   << slow << ParseLimits().programPieces;
    QTest::newRow("slow ramp, largest planner") << ramp << [&]() {
        TimePlannerSettings s = slow;
        s.bufferSize = TimePlannerSettings::maxBufferSize;
        return s;
    }() << ParseLimits().programPieces;
    // One arc of 3,142 pieces past a move limit of 1,000 at line 12,002 of
    // 24,006: the parse has gone on by the time its pieces are counted, but
    // stops with the error of that line.
    QString bigArc = mixed;
    int at = -1;
    for (int line = 0; line < 12000; ++line)
        at = bigArc.indexOf(QLatin1Char('\n'), at + 1);
    bigArc.insert(at + 1, QStringLiteral("G0 X0 Y0\nG2 X0 Y0 I-500 J0 G4 P3\n"));
    QTest::newRow("stopped at the move limit") << bigArc << machineSettings() << qint64(-1000);
}

// A long program is parsed on one thread and planned in parts on others:
// the total is the one of planning it line by line, to the last bit, also
// when the parse stops at a limit.
void TestJobTimeEstimate::longProgramPlansAsLineByLine()
{
    QFETCH(QString, program);
    QFETCH(TimePlannerSettings, settings);
    QFETCH(qint64, programPieces);
    ProgramData data;
    QVERIFY(data.setText(program).isNull());
    QVERIFY(data.lineCount() > 20000);
    ParseLimits limits;
    // A negative number is a move limit instead.
    if (programPieces < 0)
        limits.movePieces = qint32(-programPieces);
    else
        limits.programPieces = programPieces;
    parsetest::IdleTask task;

    const auto parserFor = [&](ParserLineSource &source, PlannerParser &parser) {
        parser.setLimits(limits);
        parser.arcInterpolator().setStep(1.0);
        parser.setLineSource(&source);
    };
    ParserLineSource lineSource(&data, &task);
    PlannerParser lineParser;
    parserFor(lineSource, lineParser);
    TimePlanner linePlanner(settings);
    while (const PlannerLine *line = lineParser.nextLineBlocks())
        linePlanner.addLine(*line);
    const double lineByLine = linePlanner.finish();

    ParserLineSource source(&data, &task);
    PlannerParser parser;
    parserFor(source, parser);
    TimePlanner planner(settings);
    const double pipelined = estimateJobMinutes(parser, planner);
    QVERIFY(lineByLine > 0.0);
    QVERIFY2(pipelined == lineByLine, qPrintable(QStringLiteral("%1 against %2").arg(pipelined, 0, 'g', 17).arg(lineByLine, 0, 'g', 17)));
    QCOMPARE(parser.errorText(), lineParser.errorText());
    QCOMPARE(parser.errorText().isEmpty(), programPieces == ParseLimits().programPieces);
    if (programPieces < 0)
        QVERIFY2(parser.errorText().contains(QStringLiteral("12002")), qPrintable(parser.errorText()));
}

// The sum of a planner's times does not depend on the order of the
// additions, nor on adding parts' sums: what lets parts of a program be
// timed side by side.
void TestJobTimeEstimate::timeSumsAreExactInAnyOrder()
{
    std::vector<double> times;
    quint32 seed = 12345;
    for (int i = 0; i < 100000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        times.push_back(std::ldexp(double(seed % 1000003u) + 1.0, -int(seed % 40u)) * 1e-3);
    }
    times.push_back(-1e-300); // rounds to a whole minute below 0 and back
    PlannerTimeSum forward;
    for (double t : times)
        forward.add(t);
    PlannerTimeSum backward;
    for (auto it = times.rbegin(); it != times.rend(); ++it)
        backward.add(*it);
    PlannerTimeSum inParts;
    PlannerTimeSum part;
    for (std::size_t i = 0; i < times.size(); ++i) {
        part.add(times[i]);
        if (i % 997 == 0) {
            inParts.add(part);
            part = PlannerTimeSum();
        }
    }
    inParts.add(part);
    QCOMPARE(backward.minutes(), forward.minutes());
    QCOMPARE(inParts.minutes(), forward.minutes());
    double plain = 0.0;
    for (double t : times)
        plain += t;
    QVERIFY(std::fabs(forward.minutes() - plain) < 1e-9 * plain);

    PlannerTimeSum rest = forward;
    PlannerTimeSum head;
    for (std::size_t i = 0; i < 5000; ++i)
        head.add(times[i]);
    rest.subtract(head);
    PlannerTimeSum tail;
    for (std::size_t i = 5000; i < times.size(); ++i)
        tail.add(times[i]);
    QCOMPARE(rest.minutes(), tail.minutes());

    PlannerTimeSum notFinite;
    notFinite.add(1.0);
    notFinite.add(std::nan(""));
    QVERIFY(std::isnan(notFinite.minutes()));
}

void TestJobTimeEstimate::plannedTimes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<TimePlannerSettings>("settings");
    QTest::addColumn<double>("seconds");

    const TimePlannerSettings machine = machineSettings();
    TimePlannerSettings feedHalf = machine;
    feedHalf.feedOverride = 0.5f;
    feedHalf.feedOverrideEnabled = true;
    TimePlannerSettings rapidQuarter = machine;
    rapidQuarter.rapidOverride = 0.25f;
    rapidQuarter.rapidOverrideEnabled = true;

    // Accelerate, cruise and brake at nominal v over L: 2v/a + (L - v²/a)/v.
    auto trapezoid = [](double length, double v, double a) { return (2 * v / a + (length - v * v / a) / v) * 60.0; };

    QTest::newRow("100 mm at F1000") << "G1 X100 F1000" << machine << kHundredMillimetresSeconds;
    QTest::newRow("F0 plans at the minimum feed") << "G1 X1" << machine << trapezoid(1, 1, 1440000);
    QTest::newRow("collinear moves keep speed") << "G1 X50 F1000\nG1 X100" << machine << kHundredMillimetresSeconds;
    QTest::newRow("reversal stops at the junction") << "G1 X50 F1000\nG1 X0" << machine
                                                    << 2 * trapezoid(50, 1000, 1440000);
    QTest::newRow("dwell adds its seconds") << "G4 P2" << machine << 2.0;
    // A board refuses a negative dwell: it takes no time, and the job no
    // less than its moves.
    QTest::newRow("negative dwell takes no time") << "G4 P-1" << machine << 0.0;
    QTest::newRow("negative dwell beside a dwell") << "G4 P2\nG4 P-1" << machine << 2.0;
    QTest::newRow("empty and comment lines add nothing") << "G4 P2\n\n(comment)\n;note" << machine << 2.0;
    QTest::newRow("move below one step takes no time") << "G1 X0.001 F1000" << machine << 0.0;
    QTest::newRow("feed override halves the feed") << "G1 X100 F1000" << feedHalf << trapezoid(100, 500, 1440000);
    QTest::newRow("feed override leaves rapids") << "G0 X100" << feedHalf << trapezoid(100, 5000, 1440000);
    QTest::newRow("rapid override") << "G0 X100" << rapidQuarter << trapezoid(100, 1250, 1440000);
    QTest::newRow("rapid override leaves feeds") << "G1 X100 F1000" << rapidQuarter << kHundredMillimetresSeconds;
    QTest::newRow("feed above max rate is capped") << "G1 X100 F9000" << machine << trapezoid(100, 5000, 1440000);
    // A triangle: 1 mm at F5000 never reaches 5000 mm/min with 1440000 mm/min².
    QTest::newRow("short move peaks below nominal")
        << "G1 X1 F5000" << machine << 2 * std::sqrt(1.0 / 1440000.0) * 60.0;
}

void TestJobTimeEstimate::dwellsBeyondAnyJobSumWithoutOverflow()
{
    // Each (3.8e18 minutes) within the exact sum's range, three of them are
    // not: the whole minutes of a signed 64-bit sum overflowed.
    const QString dwell = QStringLiteral("G4 P230000000000000000000\n");
    const double seconds = plannedSeconds(dwell + dwell + dwell, machineSettings());
    QVERIFY2(std::isfinite(seconds) && std::fabs(seconds - 6.9e20) < 1e17, qPrintable(QString::number(seconds)));
    PlannerTimeSum parts[3];
    PlannerTimeSum total;
    for (PlannerTimeSum &part : parts) {
        part.add(3.9e18);
        total.add(part);
    }
    QVERIFY2(total.minutes() > 1.1e19, qPrintable(QString::number(total.minutes())));
}

void TestJobTimeEstimate::plannedTimes()
{
    QFETCH(QString, program);
    QFETCH(TimePlannerSettings, settings);
    QFETCH(double, seconds);
    const double planned = plannedSeconds(program, settings);
    QVERIFY2(std::fabs(planned - seconds) < 1e-3, qPrintable(QStringLiteral("%1 s").arg(planned, 0, 'f', 6)));
}

void TestJobTimeEstimate::spindleDelayPerSpeedChange_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("milling");
    QTest::addColumn<double>("delays");
    const QString changes = QStringLiteral("M3 S1000\nG1 X50 F1000\nG1 X0\nS2000\nG1 X50\nG0 S2000 X0");
    QTest::newRow("two speeds in milling mode") << changes << true << 6.0;
    QTest::newRow("other tool modes wait for nothing") << changes << false << 0.0;
    // A move of no length still carries the change of speed.
    QTest::newRow("speed change on a still move") << "G1 X50 F1000\nG1 X50 S500" << true << 3.0;
}

void TestJobTimeEstimate::spindleDelayPerSpeedChange()
{
    QFETCH(QString, program);
    QFETCH(bool, milling);
    QFETCH(double, delays);
    TimePlannerSettings without = machineSettings();
    without.spindleDelayEnabled = 0;
    TimePlannerSettings with = machineSettings();
    with.spindleDelayEnabled = milling ? 1 : 0;
    with.spindleDelay = 3.0f;
    const double difference = plannedSeconds(program, with) - plannedSeconds(program, without);
    QVERIFY2(std::fabs(difference - delays) < 1e-3, qPrintable(QString::number(difference)));
}

void TestJobTimeEstimate::arcPiecesKeepSpeedThroughSmoothJunctions()
{
    // A full circle of radius 50 in 1-degree pieces at F1000: the junctions
    // allow far more than the feed, so the circle takes about its length at
    // the feed.
    auto seconds = [](double step) {
        ProgramData data;
        const QString error = data.setText(QStringLiteral("G2 X0 Y0 I50 J0 F1000"));
        Q_ASSERT(error.isNull());
        ParserLineSource source(&data, nullptr);
        PlannerParser parser;
        parser.arcInterpolator().setStep(step);
        parser.arcInterpolator().setDegreeMode(true);
        parser.setLineSource(&source);
        TimePlanner planner(machineSettings());
        return estimateJobMinutes(parser, planner) * 60.0;
    };
    const double circle = 2 * 3.14159265 * 50 / 1000 * 60;
    const double planned = seconds(1.0);
    QVERIFY2(planned > circle && planned < circle + 0.2, qPrintable(QString::number(planned)));
}

void TestJobTimeEstimate::smallBufferStillTimesEveryBlock()
{
    TimePlannerSettings one = machineSettings();
    one.bufferSize = 1;
    // Without look-ahead every block starts and ends at rest.
    const double planned = plannedSeconds(QStringLiteral("G1 X50 F1000\nG1 X100"), one);
    const double expected = 2 * (2 * 1000.0 / 1440000.0 + (50.0 - 1000.0 * 1000.0 / 1440000.0) / 1000.0) * 60.0;
    QVERIFY(std::fabs(planned - expected) < 1e-3);
}

void TestJobTimeEstimate::noDataOrEmptyProgramGivesZero()
{
    UpdaterFixture f;
    f.updater.setData(nullptr);
    QCOMPARE(f.next(), qlonglong(0));

    ProgramData empty;
    QVERIFY(empty.setText(QString()).isNull());
    f.updater.setData(&empty);
    QCOMPARE(f.next(), qlonglong(0));
}

void TestJobTimeEstimate::estimatesLoadedProgramWithBoardSettings()
{
    UpdaterFixture f;
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G1 X100 F1000")).isNull());
    f.updater.setData(&data);
    // 6.0417 s, reported in whole seconds.
    QCOMPARE(f.next(), qlonglong(6000));
    QVERIFY(data.tasks().isEmpty());
}

void TestJobTimeEstimate::settingsFromConfiguration()
{
    ConfigValues values = boardConfig();
    values.insert(121, QStringLiteral("0")); // 0 takes the default
    values.insert(32, QStringLiteral("2"));  // lathe: no spindle delay
    UpdaterFixture f(values);
    f.feed.set(80, true);
    const TimePlannerSettings s = f.updater.plannerSettings();
    QCOMPARE(s.acceleration[0], 1440000.0f);
    QCOMPARE(s.acceleration[1], 1440000.0f);
    QCOMPARE(s.maxRate[2], 5000.0f);
    QCOMPARE(s.stepsPerMm[5], 200.0f);
    QCOMPARE(s.junctionDeviation, 0.01f);
    QCOMPARE(s.spindleDelay, 3.0f);
    QCOMPARE(int(s.spindleDelayEnabled), 0);
    QCOMPARE(s.bufferSize, 15); // no status yet
    QVERIFY(s.feedOverrideEnabled);
    QCOMPARE(s.feedOverride, 0.8f);
    QVERIFY(!s.rapidOverrideEnabled);

    // The planner holds as many blocks as the controller ever reported free.
    controller::CncStatus status;
    f.provider.set(f.provider.cncStatusSlot, &status);
    status.handleResponseLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|Bf:35,254|FS:0,0>"));
    status.handleResponseLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|Bf:20,254|FS:0,0>"));
    QCOMPARE(f.updater.plannerSettings().bufferSize, 35);
}

void TestJobTimeEstimate::missingKeysTakeDefaults_data()
{
    QTest::addColumn<ConfigValues>("values");
    QTest::addColumn<qlonglong>("estimate");
    // Defaults: 1440000 mm/min², 1000 mm/min, 200 steps/mm: the 100 mm move at
    // F1000 takes the same 6 s.
    QTest::newRow("nothing read yet") << ConfigValues() << qlonglong(6000);
    ConfigValues partial;
    partial.insert(110, QStringLiteral("500.000"));
    QTest::newRow("only X max rate") << partial << qlonglong(12000);
}

void TestJobTimeEstimate::missingKeysTakeDefaults()
{
    QFETCH(ConfigValues, values);
    QFETCH(qlonglong, estimate);
    UpdaterFixture f(values);
    const TimePlannerSettings s = f.updater.plannerSettings();
    QCOMPARE(s.junctionDeviation, 0.01f);
    QCOMPARE(s.spindleDelay, 0.0f);
    QCOMPARE(int(s.spindleDelayEnabled), 1);
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G1 X100 F1000")).isNull());
    f.updater.setData(&data);
    QCOMPARE(f.next(), estimate);

    // Without any configuration object the defaults hold as well.
    controller::CncDataProvider empty;
    EstimatedTimeUpdater bare(&empty, nullptr, nullptr);
    QSignalSpy spy(&bare, &EstimatedTimeUpdater::timeUpdated);
    bare.setData(&data);
    QVERIFY(spy.wait(10000));
    QCOMPARE(spy.at(0).at(0).toLongLong(), qlonglong(6000));
}

void TestJobTimeEstimate::followsLoadsAndEdits()
{
    UpdaterFixture f;
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G1 X100 F1000")).isNull());
    f.updater.setData(&data);
    QCOMPARE(f.next(), qlonglong(6000));

    data.unload();
    QCOMPARE(f.next(), qlonglong(0));
    QVERIFY(data.setText(QStringLiteral("G1 X100 F1000\nG4 P5")).isNull());
    QCOMPARE(f.next(), qlonglong(11000));

    data.setLineText(1, QStringLiteral("G4 P10"));
    QCOMPARE(f.next(), qlonglong(16000));
    data.insertLines(2, 1);
    data.setLineText(2, QStringLiteral("G4 P1"));
    QCOMPARE(f.next(), qlonglong(17000));
    data.removeLines(1, 1);
    QCOMPARE(f.next(), qlonglong(7000));

    // Data no longer followed starts nothing.
    ProgramData other;
    QVERIFY(other.setText(QStringLiteral("G4 P3")).isNull());
    f.updater.setData(&other);
    QCOMPARE(f.next(), qlonglong(3000));
    data.setLineText(0, QStringLiteral("G4 P100"));
    QVERIFY(!f.spy.wait(300));
}

void TestJobTimeEstimate::followsOverridesOncePerBurst()
{
    UpdaterFixture f;
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G1 X100 F1000\nG0 X0")).isNull());
    f.updater.setData(&data);
    const qlonglong plain = f.next();
    QCOMPARE(plain, qlonglong(7000)); // 6.04 s + 1.41 s

    f.feed.set(50, true);
    QCOMPARE(f.next(), qlonglong(13000)); // 12.02 s + 1.41 s

    for (int v = 10; v <= 100; v += 10)
        f.feed.set(v, true);
    QCOMPARE(f.next(), plain);
    QVERIFY(!f.spy.wait(300));

    f.rapid.set(25, true);
    QCOMPARE(f.next(), qlonglong(10000)); // 6.04 s + 4.85 s
    f.rapid.set(25, false);
    QCOMPARE(f.next(), plain);
}

void TestJobTimeEstimate::initializerSetsUpArcs()
{
    UpdaterFixture f;
    int calls = 0;
    f.updater.setParserInitializer([&](PlannerParser *parser) {
        ++calls;
        parser->arcInterpolator().setStep(90.0);
        parser->arcInterpolator().setDegreeMode(true);
    });
    ProgramData data;
    // A full circle of radius 50 in 4 chords: 282.8 mm with three 90-degree
    // corners (17.09 s) instead of the 314.2 mm of the circle (18.85 s).
    QVERIFY(data.setText(QStringLiteral("G2 X0 Y0 I50 J0 F1000")).isNull());
    f.updater.setData(&data);
    QCOMPARE(f.next(), qlonglong(17000));
    QCOMPARE(calls, 1);
}

void TestJobTimeEstimate::stoppedParseShowsNoTime_data()
{
    // A parse that stops on an error timed only the lines before it: a job of
    // 600 s showed 6 s. Neither may it take gigabytes or crash on its way.
    QTest::addColumn<QString>("program");
    QTest::addColumn<qint64>("programPieces"); // 0: the default
    QTest::addColumn<QString>("error");
    QTest::newRow("nesting beyond 64") << "G4 P6\nM98 P1\nG4 P594\nM30\nO1\nM98 P1\nM17" << qint64(0)
                                       << "nested more than 64";
    // No initializer: the arc step falls back to 0.1 mm.
    QTest::newRow("arc of 2^31 - 1 pieces") << "G4 P6\nG3 I100000000" << qint64(0) << "move at line 2";
    QTest::newRow("arc of a kilometre radius") << "G3 X0 Y0 I1000000 J0 F100" << qint64(0) << "move at line 1";
    QTest::newRow("repeated helix") << "M98 P1 L1000000\nM30\nO1\nG2 X0 Y0 Z-1 I5 J0 F500\nM17" << qint64(10000)
                                    << "more than 10000 pieces at line 4";
}

void TestJobTimeEstimate::stoppedParseShowsNoTime()
{
    QFETCH(QString, program);
    QFETCH(qint64, programPieces);
    QFETCH(QString, error);
    UpdaterFixture f;
    if (programPieces > 0) {
        f.updater.setParserInitializer([programPieces](PlannerParser *parser) {
            ParseLimits limits;
            limits.programPieces = programPieces;
            parser->setLimits(limits);
        });
    }
    QSignalSpy failures(&f.updater, &EstimatedTimeUpdater::estimateFailed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[estimate\\].*") + error));
    ProgramData data;
    QVERIFY(data.setText(program).isNull());
    f.updater.setData(&data);
    QCOMPARE(f.next(), qlonglong(0));
    QCOMPARE(failures.count(), 1);
    QVERIFY2(failures.at(0).at(0).toString().contains(error), qPrintable(failures.at(0).at(0).toString()));
    QCOMPARE(f.updater.errorText(), failures.at(0).at(0).toString());

    // A program the parse reads to its end is timed again.
    data.setLineText(0, QStringLiteral("G1 X100 F1000"));
    data.removeLines(1, data.lineCount() - 1);
    QCOMPARE(f.next(), qlonglong(6000));
    QVERIFY(f.updater.errorText().isEmpty());
    QCOMPARE(failures.count(), 1);
}

void TestJobTimeEstimate::boardPlannerSizeIsClamped()
{
    UpdaterFixture f;
    controller::CncStatus status;
    f.provider.set(f.provider.cncStatusSlot, &status);
    // Kept as the largest free-block count for good: a ring of 7.3 GB.
    status.handleResponseLine(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|Bf:50000000,0|FS:0,0>"));
    QCOMPARE(f.updater.plannerSettings().bufferSize, 50000000);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("50000000 planner blocks.* 1024")));
    TimePlanner planner(f.updater.plannerSettings());
    QCOMPARE(planner.settings().bufferSize, TimePlannerSettings::maxBufferSize);
    QCOMPARE(TimePlannerSettings::maxBufferSize, 1024);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("50000000 planner blocks")));
    ProgramData data;
    QVERIFY(data.setText(QStringLiteral("G1 X100 F1000")).isNull());
    f.updater.setData(&data);
    QCOMPARE(f.next(), qlonglong(6000));
}

QCNC_TEST(TestJobTimeEstimate)
#include "TestJobTimeEstimate.moc"
