/*
 * Checks the motion rule at two levels: first the classifier canMoveMachine on single lines, then
 * whole runs against a fake board that records what it receives. The runs put a gate on their
 * context, a callback that returns an empty string to let a motion line go and a reason to refuse
 * it. All tests share one opened board, so each test or data row starts by bringing it back to a
 * quiet state with an empty record. The runs are judged by that record, taken after the done
 * signal and some further polls.
 */
#include "controller/CommandCategory.h"
#include "controller/command/MotionLine.h"
#include "controller/run/ControllerExecutionContext.h"
#include "controller/run/StringExecutor.h"
#include "core/Error.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::ControllerBoard;

// Which lines can move the machine, and a run whose context has a motion
// gate: such a line goes only while the gate lets it, asked when it would go.
class TestMotionGate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void linesThatCanMoveTheMachine_data();
    void linesThatCanMoveTheMachine();
    void gatedRunSendsMotionOnlyWhileFree_data();
    void gatedRunSendsMotionOnlyWhileFree();
    void gateIsAskedWhenTheLineGoes();

private:
    // Lives across all tests of the class; built in initTestCase, where a failed open is reported
    // and stops the tests.
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestMotionGate::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

// Qt Test calls this before each test function and again before each data row, so "free" and "not
// free" both start with an empty record.
void TestMotionGate::init()
{
    // A test that failed midway may have left a reply held. It is let go first, as its line stays
    // unanswered until then and the wait below could run out.
    if (m_rig->fake.isHolding())
        m_rig->fake.release();
    // The record is cleared only once nothing sent is outstanding; otherwise a late line of the
    // previous test could show up in the next one's record.
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->queue()->sentCount() == 0; }));
    m_rig->fake.clearRecord();
}

void TestMotionGate::linesThatCanMoveTheMachine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("moves");
    // Motion codes, as the board reads them.
    QTest::newRow("rapid") << "G0 X10" << true;
    QTest::newRow("rapid, leading zero, no space") << "G00X10" << true;
    QTest::newRow("lower case") << "g1 x1 f100" << true;
    QTest::newRow("arc") << "G2 X1 Y1 I0.5" << true;
    QTest::newRow("motion code alone") << "G1" << true;
    QTest::newRow("probe") << "G38.2 Z-50 F100" << true;
    // The code has to be compared as a number, not as text: "G038.3" is G38.3, and the next word
    // follows without a space.
    QTest::newRow("probe, leading zero") << "G038.3Z-5F10" << true;
    QTest::newRow("stored position") << "G28" << true;
    QTest::newRow("stored position 2 through a point") << "G30 Z5" << true;
    QTest::newRow("canned cycle") << "G81 X1 Y1 Z-1 R1" << true;
    QTest::newRow("peck cycle") << "G73 Z-1 R1 Q1" << true;
    // An axis word moves in whatever motion mode the board is in.
    QTest::newRow("axis word alone") << "X10" << true;
    QTest::newRow("machine coordinates") << "G53 Z0" << true;
    QTest::newRow("relative with an axis") << "G91 Z5" << true;
    QTest::newRow("rotary axis") << "A90" << true;
    QTest::newRow("axis after a comment") << "(park) Z5" << true;
    QTest::newRow("jog") << "$J=G91 X1 F100" << true;
    QTest::newRow("home all") << "$H" << true;
    QTest::newRow("home one axis") << "$HZ" << true;
    // Counts as motion though no axis moves; the stop, M5 below, does not, so a closed gate still
    // lets a spindle be stopped.
    QTest::newRow("spindle start") << "M3 S1000" << true;
    QTest::newRow("spindle start counter-clockwise") << "M04" << true;
    // Nothing moves.
    QTest::newRow("parser state") << "$G" << false;
    QTest::newRow("offsets query") << "$#" << false;
    QTest::newRow("settings") << "$$" << false;
    QTest::newRow("setting write") << "$110=500" << false;
    QTest::newRow("unlock") << "$X" << false;
    // Axis letters alone do not decide: here, and with G92 and G43.1, they carry offset values, so
    // the code on the line overrides the axis word rule.
    QTest::newRow("work offset") << "G10 L20 P1 X0 Y0" << false;
    QTest::newRow("offset by G92") << "G92 X0" << false;
    QTest::newRow("tool length offset") << "G43.1 Z1.5" << false;
    // The decimal matters: G28 travels to the stored position, G28.1 only stores it.
    QTest::newRow("store a position") << "G28.1" << false;
    QTest::newRow("modes") << "G21 G90 G54" << false;
    QTest::newRow("dwell") << "G4 P1" << false;
    QTest::newRow("feed and speed") << "F100 S2000" << false;
    QTest::newRow("spindle stop") << "M5" << false;
    QTest::newRow("coolant") << "M8" << false;
    QTest::newRow("program end") << "M30" << false;
    QTest::newRow("axis only in a comment") << "G90 (X10) ; Z5" << false;
    QTest::newRow("empty") << "" << false;
}

void TestMotionGate::linesThatCanMoveTheMachine()
{
    QFETCH(QString, line);
    QFETCH(bool, moves);
    QCOMPARE(controller::command::canMoveMachine(line.toLatin1()), moves);
}

void TestMotionGate::gatedRunSendsMotionOnlyWhileFree_data()
{
    QTest::addColumn<bool>("free");
    QTest::addColumn<QStringList>("received");
    QTest::newRow("free") << true << QStringList{"$G", "G4 P0", "G0 X10", "$#"};
    // The queries before the move go; the move and everything after it not.
    QTest::newRow("not free") << false << QStringList{"$G", "G4 P0"};
}

void TestMotionGate::gatedRunSendsMotionOnlyWhileFree()
{
    QFETCH(bool, free);
    QFETCH(QStringList, received);
    auto executor = m_rig->stringExecutor({"$G", "G4 P0", "G0 X10", "$#"});
    executor->setWaitForCompletion(true);
    auto *context = new ControllerExecutionContext(m_rig->controller.get());
    context->setMotionGate([free]() { return free ? QString() : QStringLiteral("a run is active"); });
    QSignalSpy errors(executor->executableSignals(), &ExecutableSignals::errorOccurred);
    QSignalSpy done(executor->executableSignals(), &ExecutableSignals::done);
    // Announced before the start, since the warning may come at any time after it; Qt Test also
    // fails the row if the warning never comes.
    if (!free)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
    executor->start(context);
    // Drops the test's own reference while the run is under way; the run has to finish without it.
    executor.reset();
    QVERIFY(ControllerBoard::waitFor([&]() { return done.count() == 1; }));
    // Leaves time for a line wrongly sent after the end of the run to reach the record.
    QVERIFY(m_rig->waitPolls());
    QCOMPARE(m_rig->fake.receivedCommands(), received);
    QCOMPARE(errors.count(), free ? 0 : 1);
    if (!free) {
        const auto error = errors.at(0).at(0).value<error::Error>();
        // The refusal has its own code, and its message names both the line and the reason the
        // gate gave.
        QCOMPARE(error.code(), error::CommandCheckCategory::refusedLineCode);
        QVERIFY2(error.message().contains(QStringLiteral("\"G0 X10\"")), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("a run is active")), qPrintable(error.message()));
    }
}

void TestMotionGate::gateIsAskedWhenTheLineGoes()
{
    // Free when the run starts, taken while the board dwells on the first
    // line: the move after it does not go.
    bool free = true;
    auto executor = m_rig->stringExecutor({"G4 P1", "G0 X10"});
    executor->setWaitForCompletion(true);
    auto *context = new ControllerExecutionContext(m_rig->controller.get());
    // Captured by reference, unlike in the test above, so that the change of the flag during the
    // run is seen by the gate.
    context->setMotionGate([&free]() { return free ? QString() : QStringLiteral("a jog is active"); });
    QSignalSpy done(executor->executableSignals(), &ExecutableSignals::done);
    m_rig->fake.holdReplies(1, QStringLiteral("^G4"));
    executor->start(context);
    executor.reset();
    // A held reply proves that the first line has arrived and the run is waiting; only then is the
    // flag turned, while "G0 X10" is still to go.
    QVERIFY(ControllerBoard::waitFor([&]() { return m_rig->fake.isHolding(); }));
    free = false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused"));
    m_rig->fake.release();
    QVERIFY(ControllerBoard::waitFor([&]() { return done.count() == 1; }));
    QVERIFY(m_rig->waitPolls());
    // A gate asked once at the start would have answered free, and "G0 X10" would be in this list
    // too.
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList{"G4 P1"});
}

QCNC_TEST(TestMotionGate)
#include "TestMotionGate.moc"
