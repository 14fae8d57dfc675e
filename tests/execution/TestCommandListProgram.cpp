/*
 * Runs fixed command lists on a fake board and compares what the board received with what the list
 * should give. One board is opened before the first test and stays open for the whole class, so
 * every test and data row starts by emptying its record and reporting Idle. The tests build a step
 * with makeCommandListExecutable() and either run it to the end or start it and abort it halfway.
 */
#include "core/CompositeExecutable.h"
#include "execution/CommandListProgram.h"
#include "settings/MainSettings.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::ControllerBoard;

// Fixed lists of commands run as a step of a larger sequence.
class TestCommandListProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void sendsItsList_data();
    void sendsItsList();
    void listCopiedAtCreation();
    void gracefulAbortSendsSafePositionWhenAsked_data();
    void gracefulAbortSendsSafePositionWhenAsked();

private:
    std::unique_ptr<ControllerBoard> m_rig;
};

void TestCommandListProgram::initTestCase()
{
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestCommandListProgram::init()
{
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
}

void TestCommandListProgram::sendsItsList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("commands in order") << QStringList{"g0 x1", "G0 Y2", "M5"} << QStringList{"G0 X1", "G0 Y2", "M5"};
    QTest::newRow("empty elements skipped") << QStringList{"G0 X1", "", "   ", "G0 X2"} << QStringList{"G0 X1", "G0 X2"};
    // Nothing to send is still a success: the step has to end and emit doneSuccessfully once.
    QTest::newRow("empty list") << QStringList() << QStringList();
}

void TestCommandListProgram::sendsItsList()
{
    QFETCH(QStringList, list);
    QFETCH(QStringList, sent);
    MainSettings settings;
    std::unique_ptr<CompositeExecutable> step(makeCommandListExecutable(list, &settings));
    QSignalSpy succeeded(step->executableSignals(), &ExecutableSignals::doneSuccessfully);
    QVERIFY(m_rig->runToEnd(*step));
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(m_rig->fake.receivedCommands(), sent);
}

void TestCommandListProgram::listCopiedAtCreation()
{
    MainSettings settings;
    QStringList list = {"G0 X1"};
    std::unique_ptr<CompositeExecutable> step(makeCommandListExecutable(list, &settings));
    list << QStringLiteral("G0 X2");
    // Every run builds its executor afresh over the list as it was.
    QVERIFY(m_rig->runToEnd(*step));
    QVERIFY(m_rig->runToEnd(*step));
    // The record is not cleared between the runs, so one G0 X1 from each is expected and no G0 X2.
    QCOMPARE(m_rig->fake.receivedCommands(), QStringList({"G0 X1", "G0 X1"}));
}

void TestCommandListProgram::gracefulAbortSendsSafePositionWhenAsked_data()
{
    QTest::addColumn<bool>("onAbort");
    QTest::addColumn<QStringList>("restored");
    QTest::newRow("safe position on abort") << true << QStringList{"G21G90", "G53G0Z0"};
    QTest::newRow("nothing extra") << false << QStringList();
}

void TestCommandListProgram::gracefulAbortSendsSafePositionWhenAsked()
{
    QFETCH(bool, onAbort);
    QFETCH(QStringList, restored);
    MainSettings settings;
    settings.safePositionOnGcodeAbort.setValue(onAbort);
    // The first move is never answered: the list is still running.
    m_rig->fake.dropReplies(1, QStringLiteral("X1"));
    std::unique_ptr<CompositeExecutable> step(makeCommandListExecutable({"G1 X1", "G1 X2"}, &settings));
    QSignalSpy done(step->executableSignals(), &ExecutableSignals::done);
    step->start(m_rig->newContext());
    // Aborting before the first move arrives would test a list that has not begun.
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->fake.receivedCommands().isEmpty(); }));
    // The machine is at rest already: no stop delay to wait.
    QVERIFY(m_rig->report(QStringLiteral("Hold:0")));
    // Drops G1 X1 from the record, leaving just what arrives from here on.
    m_rig->fake.clearRecord();

    step->abort(false);
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    // Checks the count and not a fresh signal, because done may already have come while Idle was
    // being reported.
    QVERIFY(ControllerBoard::waitFor([&done]() { return done.count() > 0; }));
    QVERIFY(step->isAborted());
    QStringList after = m_rig->fake.receivedCommands();
    // Whether G1 X2 went out before or after the record was cleared depends on timing. Removing it
    // leaves the restore commands alone: G1 X2, G21G90, G53G0Z0 becomes G21G90, G53G0Z0.
    after.removeAll(QStringLiteral("G1 X2"));
    QCOMPARE(after, restored);
}

QCNC_TEST(TestCommandListProgram)
#include "TestCommandListProgram.moc"
