/*
 * Checks how CncParserState reads the parser state answer and which signals it sends. The tests
 * feed text to parseParserState() or call reset(), while a SignalRecorder hooked up by watchAll()
 * lists the signals as short labels in the order they arrive. What is parsed before the recorder
 * is attached stays out of its list, and some tests use this to set a starting state.
 */
#include "controller/CncParserState.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using controller::CncParserState;
using controller::RadiusCorrectionMode;

namespace {

// T0, F0 and S0 equal the values a new CncParserState holds, so of this answer only G54 is news.
const QString idleAnswer = QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]; ok");
const QString runAnswer = QStringLiteral("[GC:G1 G55 G17 G21 G90 G94 M3 M8 T2 F1500 S12000.5]; ok");

void watchAll(testsupport::SignalRecorder &recorder, CncParserState &state)
{
    recorder.watch(&state, &CncParserState::toolChanged, "tool");
    recorder.watch(&state, &CncParserState::feedChanged, "feed");
    recorder.watch(&state, &CncParserState::spindleSpeedChanged, "speed");
    recorder.watch(&state, &CncParserState::coordSystemChanged, "coord");
    recorder.watch(&state, &CncParserState::radiusCorrectionChanged, "radius");
}

} // namespace

class TestCncParserState : public QObject
{
    Q_OBJECT
private slots:
    void idleAnswerChangesOnlyTheCoordinateSystem();
    void runAnswerChangesEveryValueInOrder();
    void sameAnswerAgainEmitsNothing();
    void singleWords_data();
    void singleWords();
    void resetEmitsForChangedValuesOnly();
};

void TestCncParserState::idleAnswerChangesOnlyTheCoordinateSystem()
{
    CncParserState state;
    testsupport::SignalRecorder recorder;
    watchAll(recorder, state);
    state.parseParserState(idleAnswer);
    QCOMPARE(recorder.events(), QStringList({"coord"}));
    QCOMPARE(state.coordSystem(), QString("G54"));
    QCOMPARE(state.tool(), 0);
    QCOMPARE(state.radiusCorrection(), RadiusCorrectionMode::G40);
}

void TestCncParserState::runAnswerChangesEveryValueInOrder()
{
    CncParserState state;
    testsupport::SignalRecorder recorder;
    watchAll(recorder, state);
    state.parseParserState(runAnswer);
    // No radius event here: the answer has no G41 or G42, so the mode stays G40.
    QCOMPARE(recorder.events(), QStringList({"tool", "feed", "speed", "coord"}));
    QCOMPARE(state.tool(), 2);
    QCOMPARE(state.feed(), 1500);
    QCOMPARE(state.spindleSpeed(), 12000.5);
    QCOMPARE(state.coordSystem(), QString("G55"));
}

void TestCncParserState::sameAnswerAgainEmitsNothing()
{
    CncParserState state;
    state.parseParserState(runAnswer);
    testsupport::SignalRecorder recorder;
    watchAll(recorder, state);
    state.parseParserState(runAnswer);
    state.parseParserState(QString(runAnswer).remove("; ok")); // with or without the completing line
    // 12000.50000001 differs from 12000.5 by 1e-8, which must count as the same speed; an exact
    // comparison would send the speed signal again.
    state.parseParserState("[GC:G1 G55 G17 G21 G90 G94 M3 M8 T2 F1500 S12000.50000001]");
    QVERIFY(recorder.events().isEmpty());
}

void TestCncParserState::singleWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("emitted");
    QTest::addColumn<int>("feed");
    QTest::addColumn<int>("radius");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QString>("coord");
    // The radius column holds the enum as int: 1 is the starting mode G40, 2 is G41 and 3 is G42.
    // A lone word has no blank before it, so the coordinate system stays empty.
    QTest::newRow("G41") << "[GC:G41]" << "radius" << 0 << 2 << 0.0 << "";
    // The coordinate system is taken by place, as the second word between blanks, so G42 here sets
    // both values.
    QTest::newRow("G42") << "x G42" << "coord,radius" << 0 << 3 << 0.0 << "G42";
    QTest::newRow("G43.1 and G49 are no radius words") << "[GC:G43.1 G49 M5]" << "coord" << 0 << 1 << 0.0 << "G49";
    QTest::newRow("feed fraction is cut") << "[GC:F1500.7]" << "feed" << 1500 << 1 << 0.0 << "";
    QTest::newRow("ok alone has no blank") << "ok" << "" << 0 << 1 << 0.0 << "";
    QTest::newRow("error reply") << "error:20" << "" << 0 << 1 << 0.0 << "";
    QTest::newRow("last spindle word") << "[GC:S10 M3 S250]" << "speed,coord" << 0 << 1 << 250.0 << "M3";
    QTest::newRow("spindle of points only") << "[GC:S1.2.3]" << "" << 0 << 1 << 0.0 << "";
}

void TestCncParserState::singleWords()
{
    QFETCH(QString, text);
    QFETCH(QString, emitted);
    QFETCH(int, feed);
    QFETCH(int, radius);
    QFETCH(double, speed);
    QFETCH(QString, coord);
    CncParserState state;
    testsupport::SignalRecorder recorder;
    watchAll(recorder, state);
    state.parseParserState(text);
    QCOMPARE(recorder.events().join(QLatin1Char(',')), emitted);
    QCOMPARE(state.feed(), feed);
    QCOMPARE(int(state.radiusCorrection()), radius);
    QCOMPARE(state.spindleSpeed(), speed);
    QCOMPARE(state.coordSystem(), coord);
}

void TestCncParserState::resetEmitsForChangedValuesOnly()
{
    CncParserState state;
    state.parseParserState(runAnswer);
    testsupport::SignalRecorder recorder;
    watchAll(recorder, state);
    state.reset();
    QCOMPARE(recorder.events(), QStringList({"tool", "feed", "speed", "coord"}));
    QVERIFY(state.coordSystem().isEmpty());

    // After the reset, tool, feed and speed are back at their starting values and this text names
    // none of them, so the next reset has only two values to report. clear() drops the events of
    // this parse.
    state.parseParserState("[GC:G54 G42]");
    recorder.clear();
    state.reset();
    QCOMPARE(recorder.events(), QStringList({"coord", "radius"}));
    QCOMPARE(state.radiusCorrection(), RadiusCorrectionMode::G40);
}

// Q_OBJECT in a .cpp needs its moc output included below the class, or the meta-object code would
// be missing at link time.
QCNC_TEST(TestCncParserState)
#include "TestCncParserState.moc"
