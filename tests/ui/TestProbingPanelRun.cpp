#include "macros/MacroManager.h"
#include "probing/ui/ProbeMacroses.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "tests/tasks/TaskRig.h"
#include "widgets/WidgetUtils.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using testsupport::ControllerBoard;
using testsupport::TaskRig;

// The probing panel with the real main executor against the fake board: a
// probe button runs its macro as a temporary macro, and a click on it or on
// a cancel button while it runs sends the real-time stop.
class TestProbingPanelRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void stopWhileRunning_data();
    void stopWhileRunning();
    void stopEndsTheRunThatTheBoardNeverAnswers();

private:
    std::unique_ptr<TaskRig> m_rig;
};

void TestProbingPanelRun::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
}

void TestProbingPanelRun::cleanup()
{
    if (m_rig->board.fake.isHolding())
        m_rig->board.fake.release();
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->executor.isRunning(); }));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.bufferUsed() == 0; }));
    testsupport::drainPostedEvents();
}

void TestProbingPanelRun::stopWhileRunning_data()
{
    QTest::addColumn<QString>("stopButton");
    QTest::newRow("its own button") << "btn_outsideLeft";
    QTest::newRow("a cancel button") << "btn_cancelIn";
}

void TestProbingPanelRun::stopWhileRunning()
{
    QFETCH(QString, stopButton);
    m_rig->board.fake.clearRecord();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->macros.loadMacros(); // no database: none
    // A stand-in of the library macro: the placeholders it is filled with go out.
    m_rig->addMacro(QStringLiteral("xy_edge_outside"), QStringLiteral("G4 P%X_DIRECTION%Y_DIRECTION\nG0 X1"));
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *panel = new ProbeMacroses(&host);
    layout->addWidget(panel);
    panel->init(&m_rig->macros, &m_rig->executor, m_rig->board.controller->cncStatus());
    // The buttons open at the first change of the status.
    QVERIFY(m_rig->board.report(QStringLiteral("Run")));
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([panel]() {
        return panel->findChild<QWidget *>(QStringLiteral("w_outBtns"))->isEnabled();
    }));

    m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
    QSignalSpy done(m_rig->executor.events(), &MainExecutorEvents::macroDone);
    auto *left = panel->findChild<QToolButton *>(QStringLiteral("btn_outsideLeft"));
    QTest::mouseClick(left, Qt::LeftButton);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
    // The board's modes read first, to give them back after the macro.
    QCOMPARE(m_rig->board.fake.receivedCommands(), (QStringList{"$G", "G4 P10"}));
    const QUuid id = left->property("macroId").toUuid();
    QVERIFY(m_rig->macros.contains(id));
    QVERIFY(hasStyleClass(left, QStringLiteral("danger")));
    QVERIFY(!m_rig->board.fake.realTimeBytes().contains(0x19));

    QTest::mouseClick(panel->findChild<QToolButton *>(stopButton), Qt::LeftButton);
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.realTimeBytes().contains(0x19); }));
    // The stop emptied the board's buffer: the held line is never answered.
    QVERIFY(!m_rig->board.fake.isHolding());
    QVERIFY(ControllerBoard::waitFor([&done]() { return done.count() == 1; }));
    QCOMPARE(done.first().first().toString(), id.toString());
    // The run is over: no mark, the temporary macro gone, nothing more sent.
    QVERIFY(!hasStyleClass(left, QStringLiteral("danger")));
    QVERIFY(!m_rig->macros.contains(id));
    QVERIFY(!m_rig->board.fake.receivedCommands().contains(QStringLiteral("G0 X1")));
    QVERIFY(ControllerBoard::waitFor(
        [this]() { return m_rig->board.fake.receivedCommands().last() == QLatin1String("G21G90G0"); }));
}

// The board never answers the long probe a form sent (it stopped on the
// stop byte and forgot the line): the stop ends the run on the program's
// side all the same, the panel is idle again, and a stop while one is on
// its way reaches the board again.
void TestProbingPanelRun::stopEndsTheRunThatTheBoardNeverAnswers()
{
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    fake.clearRecord();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->macros.loadMacros();
    m_rig->addMacro(QStringLiteral("xy_edge_outside"), QStringLiteral("G21G91G38.2Y-150000.5F100\nG0 Y1"));
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *panel = new ProbeMacroses(&host);
    layout->addWidget(panel);
    panel->init(&m_rig->macros, &m_rig->executor, m_rig->board.controller->cncStatus());
    QVERIFY(m_rig->board.report(QStringLiteral("Run")));
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    auto *outside = panel->findChild<QWidget *>(QStringLiteral("w_outBtns"));
    QVERIFY(ControllerBoard::waitFor([outside]() { return outside->isEnabled(); }));

    fake.holdReplies(1, QStringLiteral("G38"));
    QSignalSpy done(m_rig->executor.events(), &MainExecutorEvents::macroDone);
    auto *left = panel->findChild<QToolButton *>(QStringLiteral("btn_outsideLeft"));
    QTest::mouseClick(left, Qt::LeftButton);
    QVERIFY(ControllerBoard::waitFor([&fake]() { return fake.isHolding(); }));
    QVERIFY(m_rig->board.report(QStringLiteral("Run")));
    auto *cancel = panel->findChild<QToolButton *>(QStringLiteral("btn_cancelOut"));
    QVERIFY(cancel && cancel->isEnabled());

    // The stop empties the board's buffer: the line is never answered.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(ControllerBoard::waitFor([&fake]() { return fake.realTimeBytes().contains(char(0x19)); }));
    QVERIFY(ControllerBoard::waitFor([&done]() { return done.count() == 1; }));
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    testsupport::drainPostedEvents();
    QVERIFY(!m_rig->executor.isRunning());
    QVERIFY(!cancel->isEnabled());
    // The board's modes are given back once the macro is over: the forms
    // are offered again when that has been answered.
    QVERIFY(ControllerBoard::waitFor([outside]() { return outside->isEnabled(); }));
    QVERIFY(!hasStyleClass(left, QStringLiteral("danger")));
    QVERIFY(!fake.receivedCommands().contains(QStringLiteral("G0 Y1")));
    QVERIFY(!fake.isHolding());
}

QCNC_TEST(TestProbingPanelRun)
#include "TestProbingPanelRun.moc"
