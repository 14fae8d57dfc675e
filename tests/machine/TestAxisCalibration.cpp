/*
 * Takes a calibration through whole runs and broken ones, and checks the states a signal spy
 * recorded against the lines the board received. A full run switches calibration mode on with
 * "$M=1", jogs forward, waits for a measurement, jogs back, writes the new steps per unit and
 * switches the mode off with "$M=0"; bit 15 of the board's system flags shows the mode. Everything
 * is driven by the event loop, so the tests wait for a state, then usually send a fence, and only
 * then compare the lines.
 */
#include "machine/AxisCalibration.h"
#include "tests/machine/JogRig.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace machinetest;
using State = AxisCalibration::State;

// Needed for State to be a test data column and to be read back from the variants in the spy. It
// has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(AxisCalibration::State)

namespace {

// The object that starts a test, as the dialog does through its signal.
class Requester : public QObject
{
    Q_OBJECT
signals:
    // Emitting this makes the dialog the sender of the request, which a direct call of testStart()
    // would not. Tests delete the sender to play a dialog being closed.
    void start(const AxisCalibration::CalibrateData &data);
};

// The feed is per minute: a distance of 10 at 6000 takes about 0.1 s, and 100 at 600 about 10 s.
AxisCalibration::CalibrateData test(int axis, double distance, int feed)
{
    AxisCalibration::CalibrateData data;
    data.axis = axis;
    data.distance = distance;
    data.feedRate = feed;
    return data;
}

// Fills in the value in force for the one axis only; the axis has to match that of the test.
AxisCalibration::RecalculateData measured(double distance, float stepsPerUnit, int axis = 0)
{
    AxisCalibration::RecalculateData data;
    data.actualDistance = distance;
    data.stepsPerUnit[axis] = stepsPerUnit;
    return data;
}

} // namespace

// The calibration's state machine against the fake board, which jogs in
// real time: the test and return moves, the new value, calibration mode in
// and out, and the ways out of a test that goes wrong.
class TestAxisCalibration : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaults();
    void completeRun_data();
    void completeRun();
    void zeroMeasurementWaitsForAnother();
    void recalculationInWrongState();
    void secondRequestWhileUnderWay_data();
    void secondRequestWhileUnderWay();
    void refusedTurnSendsNothing_data();
    void refusedTurnSendsNothing();
    void closingTheDialogDuringTheMove();
    void closingTheDialogWhileIdleAndTheGraceTime_data();
    void closingTheDialogWhileIdleAndTheGraceTime();
    void controllerLeftInCalibrationMode();
    void resetReturnsToInit();

private:
    // Waits for the state and checks nothing odd happened on the way.
    bool waitState(State state) { return m_rig->waitFor([&]() { return m_calibration->state() == state; }); }
    QList<State> states() const;

    // Each member uses the one before it: the calibration works with the rig's controllers, and
    // the spy watches the calibration.
    std::unique_ptr<JogRig> m_rig;
    std::unique_ptr<AxisCalibration> m_calibration;
    std::unique_ptr<QSignalSpy> m_changes;
};

void TestAxisCalibration::init()
{
    // The spy can store arguments of this type only once it is registered.
    qRegisterMetaType<AxisCalibration::State>();
    m_rig = std::make_unique<JogRig>();
    QVERIFY(m_rig->open());
    m_calibration = std::make_unique<AxisCalibration>();
    // Both delays are 1000 by default; short ones keep the runs quick.
    m_calibration->setFinishDelay(20);
    m_calibration->setGraceTime(100);
    m_calibration->setController(m_rig->controller());
    m_calibration->setJogController(m_rig->jogController.get());
    // Made last, so the recorded changes begin with those of the test itself.
    m_changes = std::make_unique<QSignalSpy>(m_calibration.get(), &AxisCalibration::stateChanged);
}

void TestAxisCalibration::cleanup()
{
    // Taken down in the reverse order, so the calibration goes while the controllers it was given
    // still exist.
    m_changes.reset();
    m_calibration.reset();
    m_rig.reset();
}

QList<State> TestAxisCalibration::states() const
{
    QList<State> result;
    // A change carries the old state first and the new one second. The list therefore holds the
    // states entered, without the one the calibration started from.
    for (const QList<QVariant> &change : *m_changes)
        result << change.at(1).value<State>();
    return result;
}

void TestAxisCalibration::defaults()
{
    // A fresh object, because init() has already changed the delays of the shared one. It has no
    // controller, which the defaults must not need.
    AxisCalibration calibration;
    QCOMPARE(calibration.finishDelay(), 1000);
    QCOMPARE(calibration.graceTime(), 1000);
    QCOMPARE(calibration.state(), AxisCalibration::INIT);
    QCOMPARE(calibration.stateName(), QStringLiteral("INIT"));
    QCOMPARE(AxisCalibration::stateName(AxisCalibration::CALIBRATION_SYS_STATE), QStringLiteral("CALIBRATION_SYS_STATE"));
}

void TestAxisCalibration::completeRun_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("actual");
    // The steps per unit handed over with the measurement; 0 stands for unknown.
    QTest::addColumn<double>("inForce");
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QString>("setting");

    // 10 x 80 / 9.95; about 0.1 s of motion each way.
    QTest::newRow("X") << 0 << 10.0 << 9.95 << 80.0
                       << QStringList{"$J=G21G91X10Y0Z0F6000", "$J=G21G91X-10Y0Z0F6000"} << "$100=80.402";
    // Only the size of the measurement counts: -9.95 gives the same 80.402 as 9.95.
    QTest::newRow("X, measured with the other sign") << 0 << 10.0 << -9.95 << 80.0
                                                     << QStringList{"$J=G21G91X10Y0Z0F6000", "$J=G21G91X-10Y0Z0F6000"}
                                                     << "$100=80.402";
    // The way back has the opposite sign of the way out. 10 x 400 / 10.1 is 396.0396, which is
    // 396.040 to three decimals and is written without the last zero.
    QTest::newRow("Z backwards") << 2 << -10.0 << -10.1 << 400.0
                                 << QStringList{"$J=G21G91X0Y0Z-10F6000", "$J=G21G91X0Y0Z10F6000"} << "$102=396.04";
    // The copy of the value in force is empty: the board's $101 (250) is taken.
    QTest::newRow("Y, value in force unknown") << 1 << 10.0 << 9.95 << 0.0
                                               << QStringList{"$J=G21G91X0Y10Z0F6000", "$J=G21G91X0Y-10Z0F6000"}
                                               << "$101=251.256";
    // 10 x 100 / 10.05 is 99.5025, written as 99.502. The jog line of this axis has no X, Y or Z
    // words.
    QTest::newRow("A") << 3 << 10.0 << 10.05 << 100.0 << QStringList{"$J=G21G91A10F6000", "$J=G21G91A-10F6000"}
                       << "$103=99.502";
}

void TestAxisCalibration::completeRun()
{
    QFETCH(int, axis);
    QFETCH(double, distance);
    QFETCH(double, actual);
    QFETCH(double, inForce);
    QFETCH(QStringList, moves);
    QFETCH(QString, setting);

    m_calibration->testStart(test(axis, distance, 6000));
    QVERIFY(waitState(AxisCalibration::RECALCULATION_WAITING));
    // Calibration mode goes on before the move, and nothing more is sent until a measurement
    // arrives.
    QCOMPARE(m_rig->lines(), (QStringList{"$M=1", moves.at(0)}));
    QVERIFY(m_rig->status()->sysFlagBit15());

    m_calibration->recalculationStart(measured(actual, float(inForce), axis));
    QVERIFY(waitState(AxisCalibration::INIT));
    // INIT can be reached before the board has read the last line; the fence makes sure "$M=0" is
    // in the record.
    QVERIFY(m_rig->fence());
    // The setting is written after the move back, so both moves run with the old steps per unit
    // and the axis returns to where it began.
    QCOMPARE(m_rig->lines(), (QStringList{"$M=1", moves.at(0), moves.at(1), setting, "$M=0"}));
    // The whole sequence is compared, so a state that is skipped, repeated or added fails the
    // test.
    const QList<State> expected{AxisCalibration::TEST_START,
                                AxisCalibration::TEST_IN_PROGRESS,
                                AxisCalibration::TEST_FINISHED,
                                AxisCalibration::RECALCULATION_WAITING,
                                AxisCalibration::RETURN_TO_ZERO,
                                AxisCalibration::RETURN_TO_ZERO_IN_PROGRESS,
                                AxisCalibration::RECALCULATION,
                                AxisCalibration::CALIBRATION_FINISH_WAITING,
                                AxisCalibration::INIT};
    QCOMPARE(states(), expected);
    // The value written is the recalculated one to three decimals.
    QVERIFY(std::abs(m_calibration->recalculatedValue() - setting.section(QLatin1Char('='), 1).toDouble()) < 0.0005);
    // Out of calibration mode, and the flag's fall does not start anything.
    QVERIFY(m_rig->waitFor([&]() { return !m_rig->status()->sysFlagBit15(); }));
    // Gives a late reaction to the flag time to show; without these turns the check below could
    // pass too early.
    m_rig->drain();
    QCOMPARE(m_calibration->state(), AxisCalibration::INIT);
}

void TestAxisCalibration::zeroMeasurementWaitsForAnother()
{
    m_calibration->testStart(test(0, 10, 6000));
    QVERIFY(waitState(AxisCalibration::RECALCULATION_WAITING));
    // The new value is distance x steps / measurement, so 0 and, further down, NaN give no usable
    // result. The calibration has to stay where it is, with the mode still on.
    m_calibration->recalculationStart(measured(0.0, 80));
    m_rig->drain();
    QCOMPARE(m_calibration->state(), AxisCalibration::RECALCULATION_WAITING);
    m_calibration->recalculationStart(measured(qQNaN(), 80));
    m_rig->drain();
    QCOMPARE(m_calibration->state(), AxisCalibration::RECALCULATION_WAITING);
    QVERIFY(m_rig->fence());
    // Just "$M=1" and the forward move: the bad measurements caused neither a move back nor a
    // setting.
    QCOMPARE(m_rig->lines().size(), 2);
    // A real measurement goes on.
    m_calibration->recalculationStart(measured(9.95, 80));
    QVERIFY(waitState(AxisCalibration::INIT));
    QVERIFY(m_rig->fence());
    QVERIFY(m_rig->lines().contains(QStringLiteral("$100=80.402")));
}

void TestAxisCalibration::recalculationInWrongState()
{
    // With no test made there is nothing to recalculate, and not even a change of state may be
    // signalled.
    m_calibration->recalculationStart(measured(9.95, 80));
    QCOMPARE(m_calibration->state(), AxisCalibration::INIT);
    QVERIFY(m_changes->isEmpty());
    m_calibration->testStart(test(0, 10, 6000));
    // This state is entered once the forward move has been asked for, not when it ends;
    // RECALCULATION_WAITING comes after the motion.
    QVERIFY(waitState(AxisCalibration::TEST_FINISHED));
    // While the forward move runs the request is ignored: dropping the test
    // then would leave calibration mode on and take a new start.
    m_calibration->recalculationStart(measured(9.95, 80));
    QCOMPARE(m_calibration->state(), AxisCalibration::TEST_FINISHED);
    QVERIFY(waitState(AxisCalibration::RECALCULATION_WAITING));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), (QStringList{"$M=1", "$J=G21G91X10Y0Z0F6000"}));
}

void TestAxisCalibration::secondRequestWhileUnderWay_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<State>("at");
    QTest::addColumn<bool>("reported"); // the board reported the move's Jog

    // The reported column matters only for the two states in which a move is under way; the other
    // rows leave it false.
    QTest::newRow("start, forward move not yet reported") << "start" << AxisCalibration::TEST_FINISHED << false;
    QTest::newRow("start, forward move running") << "start" << AxisCalibration::TEST_FINISHED << true;
    QTest::newRow("start, measurement awaited") << "start" << AxisCalibration::RECALCULATION_WAITING << false;
    QTest::newRow("start, move back") << "start" << AxisCalibration::RETURN_TO_ZERO_IN_PROGRESS << false;
    QTest::newRow("recalculation, move back asked") << "recalculate" << AxisCalibration::RETURN_TO_ZERO << false;
    QTest::newRow("recalculation, move back not yet reported")
        << "recalculate" << AxisCalibration::RETURN_TO_ZERO_IN_PROGRESS << false;
    QTest::newRow("recalculation, move back running")
        << "recalculate" << AxisCalibration::RETURN_TO_ZERO_IN_PROGRESS << true;
}

// A second start or recalculation (a double click, a held key) while the
// calibration is under way changes nothing: one move forward, one back,
// and the value of the one test.
void TestAxisCalibration::secondRequestWhileUnderWay()
{
    QFETCH(QString, request);
    QFETCH(State, at);
    QFETCH(bool, reported);

    // The board's clock is driven here: each move lasts until it is let run.
    m_rig->board.fake.setManualClock(true);
    auto again = [&]() {
        if (request == QLatin1String("start"))
            m_calibration->testStart(test(0, 10, 6000));
        else
            m_calibration->recalculationStart(measured(9.95, 80));
    };
    // The clock is moved only after the status shows Jog, so the calibration sees the move begin
    // as well as end.
    auto runMove = [&]() {
        QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isJog(); }));
        m_rig->board.fake.advanceClock(1000);
    };
    m_calibration->testStart(test(0, 10, 6000));
    if (at == AxisCalibration::TEST_FINISHED) {
        QVERIFY(waitState(at));
        if (reported)
            QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isJog(); }));
        again();
        // Compared at once: the state must not have changed within the call itself.
        QCOMPARE(m_calibration->state(), at);
    }
    runMove();
    QVERIFY(waitState(AxisCalibration::RECALCULATION_WAITING));
    if (at == AxisCalibration::RECALCULATION_WAITING) {
        again();
        // Nothing moves while a measurement is awaited, so the event loop can run here without
        // taking the calibration further.
        m_rig->drain();
        QCOMPARE(m_calibration->state(), at);
    }
    m_calibration->recalculationStart(measured(9.95, 80));
    if (at == AxisCalibration::RETURN_TO_ZERO) {
        // The state is set within recalculationStart(). Waiting for it would run the event loop,
        // which could carry the calibration past it before the second request is made.
        QCOMPARE(m_calibration->state(), at);
        again();
        QCOMPARE(m_calibration->state(), at);
    } else if (at == AxisCalibration::RETURN_TO_ZERO_IN_PROGRESS) {
        QVERIFY(waitState(at));
        if (reported)
            QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isJog(); }));
        again();
        QCOMPARE(m_calibration->state(), at);
    }
    runMove();
    QVERIFY(waitState(AxisCalibration::INIT));
    QVERIFY(m_rig->fence());
    // Five lines and no more: a second request that got through would show as another move,
    // setting or mode line.
    QCOMPARE(m_rig->lines(), (QStringList{"$M=1", "$J=G21G91X10Y0Z0F6000", "$J=G21G91X-10Y0Z0F6000",
                                          "$100=80.402", "$M=0"}));
    // The value is kept unrounded, 80.40201 and so on; only the line to the board is cut to three
    // decimals.
    QCOMPARE(m_calibration->recalculatedValue(), 10 * 80 / 9.95);
}

void TestAxisCalibration::refusedTurnSendsNothing_data()
{
    QTest::addColumn<QString>("condition");
    QTest::newRow("program running") << "running";
    QTest::newRow("pendant in control") << "pendant";
    QTest::newRow("alarm") << "alarm";
}

void TestAxisCalibration::refusedTurnSendsNothing()
{
    QFETCH(QString, condition);
    // The executor's flag is simply read when asked for, while the other two conditions come from
    // the board and count only once a status report has brought them.
    if (condition == QLatin1String("running")) {
        m_rig->executor.running = true;
    } else if (condition == QLatin1String("pendant")) {
        m_rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
        QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isMpgControl(); }));
    } else {
        QVERIFY(m_rig->report(QStringLiteral("Alarm")));
    }
    m_calibration->testStart(test(0, 10, 6000));
    m_rig->drain();
    // A refused start is entered and left again, so the spy sees two changes although the board is
    // sent nothing.
    QCOMPARE(states(), (QList<State>{AxisCalibration::TEST_START, AxisCalibration::INIT}));
    // All three conditions are lifted, whichever was set, so that the fence can be sent and
    // answered. The empty record then also shows that no line was merely held back until the board
    // was ready.
    m_rig->executor.running = false;
    m_rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("0"));
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isHostControl(); }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), QStringList());
}

void TestAxisCalibration::closingTheDialogDuringTheMove()
{
    auto *dialog = new Requester;
    connect(dialog, &Requester::start, m_calibration.get(), &AxisCalibration::testStart);
    // A long move: the dialog goes while the machine jogs.
    emit dialog->start(test(0, 100, 600));
    QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isJog(); }));
    delete dialog;
    QVERIFY(waitState(AxisCalibration::INIT));
    QVERIFY(m_rig->fence());
    // A cancelled test leaves calibration mode but makes no move back and writes no setting.
    QCOMPARE(m_rig->lines(), (QStringList{"$M=1", "$J=G21G91X100Y0Z0F600", "$M=0"}));
    // 0x85 is the real-time byte that cancels a jog. It does not travel as a line, so it is looked
    // up in its own record.
    QVERIFY(m_rig->realTimeBytes().contains(char(0x85)));
    QVERIFY(states().contains(AxisCalibration::CALIBRATION_CANCELLED_JOG_IN_PROGRESS));
}

void TestAxisCalibration::closingTheDialogWhileIdleAndTheGraceTime_data()
{
    QTest::addColumn<int>("grace");
    QTest::addColumn<bool>("leavesAgain");

    // 60000 ms cannot run out during the test, and 0 is over at once, so neither row depends on
    // timing.
    QTest::newRow("flag within the grace time") << 60000 << false;
    QTest::newRow("flag after the grace time") << 0 << true;
}

void TestAxisCalibration::closingTheDialogWhileIdleAndTheGraceTime()
{
    QFETCH(int, grace);
    QFETCH(bool, leavesAgain);

    testsupport::FakeController &fake = m_rig->board.fake;
    auto *dialog = new Requester;
    connect(dialog, &Requester::start, m_calibration.get(), &AxisCalibration::testStart);
    emit dialog->start(test(0, 10, 6000));
    QVERIFY(waitState(AxisCalibration::RECALCULATION_WAITING));
    // The board is slow to drop its flag after "$M=0".
    fake.setReply(QStringLiteral("^\\$M=0$"), QStringList{QStringLiteral("ok")});
    // Set before the dialog goes, so that it is in force when calibration mode is left.
    m_calibration->setGraceTime(grace);
    delete dialog;
    QVERIFY(waitState(AxisCalibration::INIT));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines().last(), QStringLiteral("$M=0"));
    // Both records start afresh, so the checks below see only what the change of flags causes.
    m_changes->clear();
    fake.clearRecord();

    // A change of the flags that still has calibration mode.
    fake.setStatusField(QStringLiteral("Sys"), QString::number((1 << 15) | 1));
    QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->sysFlags().test(0); }));
    m_rig->drain();
    if (!leavesAgain) {
        // Within the grace time the flag counts as a leftover of the "$M=0" just sent, and nothing
        // is done.
        QVERIFY(m_changes->isEmpty());
        return;
    }
    // After the grace time the flag means that the board is still in calibration mode, so "$M=0"
    // is sent once more.
    QVERIFY(states().contains(AxisCalibration::CALIBRATION_SYS_STATE));
    QVERIFY(waitState(AxisCalibration::INIT));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), QStringList{"$M=0"});
}

void TestAxisCalibration::controllerLeftInCalibrationMode()
{
    // Jogging when the flag is seen: 0x85 first, "$M=0" once it is Idle. The
    // board's clock stands still, so the jog lasts until it is cancelled.
    m_rig->board.fake.setManualClock(true);
    // Started by the jog controller and not by the calibration, which is in INIT and has only the
    // flag to go by.
    m_rig->jogController->stepJog(controller::X, 100, 600);
    QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isJog(); }));
    m_rig->board.fake.setStatusField(QStringLiteral("Sys"), QString::number(1 << 15));
    QVERIFY(waitState(AxisCalibration::CALIBRATION_CANCELLED_JOG_IN_PROGRESS));
    QVERIFY(waitState(AxisCalibration::INIT));
    QVERIFY(m_rig->fence());
    QVERIFY(m_rig->realTimeBytes().contains(char(0x85)));
    // The filter leaves the jog line out; what remains shows that the mode was switched off once
    // and never on.
    QCOMPARE(m_rig->lines().filter(QStringLiteral("$M")), QStringList{"$M=0"});
    QVERIFY(!m_rig->status()->sysFlagBit15() || m_rig->waitFor([&]() { return !m_rig->status()->sysFlagBit15(); }));
}

void TestAxisCalibration::resetReturnsToInit()
{
    m_calibration->testStart(test(0, 10, 6000));
    QVERIFY(waitState(AxisCalibration::RECALCULATION_WAITING));
    m_rig->controller()->reset();
    // Checked without running the event loop: the reset must bring the calibration back within the
    // call, even with a measurement awaited.
    QCOMPARE(m_calibration->state(), AxisCalibration::INIT);
    QCOMPARE(m_changes->last().at(0).value<State>(), AxisCalibration::RECALCULATION_WAITING);
}

QCNC_TEST(TestAxisCalibration)
#include "TestAxisCalibration.moc"
