/*
 * Builds a jog controller with createJogController over a rig made anew for each test, and checks
 * what it draws from the settings and from the node table. Feeds and safe-position lines are
 * compared before and after a setting changes; axis letters are read both from activeNodeAxisNames
 * and from the jog lines that reach the fake board.
 */
#include "controller/Axes.h"
#include "machine/MachineSetup.h"
#include "tests/machine/JogRig.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using namespace machinetest;

// The jog controller as the main window makes it: the feeds it offers, the
// safe-position lines that follow their setting, and the axis letters of the
// active executive node.
class TestMachineSetup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void feedsAndSafePosition();
    void axisLettersFollowTheActiveNode();

private:
    std::unique_ptr<JogRig> m_rig;
    std::unique_ptr<JogController> m_jog;
};

void TestMachineSetup::init()
{
    m_rig = std::make_unique<JogRig>();
    // Stored before the controller is made, because the feeds are taken at creation.
    m_rig->settings->jogFeeds.setValue(QStringList{"250", "800"});
    m_jog.reset(createJogController(m_rig->controller(), &m_rig->executor, m_rig->settings.get(), &m_rig->nodes));
}

void TestMachineSetup::cleanup()
{
    // The jog controller was given pointers into the rig, so it must go before the rig does.
    m_jog.reset();
    m_rig.reset();
}

void TestMachineSetup::feedsAndSafePosition()
{
    QCOMPARE(m_jog->feedList(controller::X), (QList<int>{250, 800}));
    QCOMPARE(m_jog->feedList(controller::A), (QList<int>{360, 720, 1440, 2880, 5760}));
    // Read at start-up only.
    m_rig->settings->jogFeeds.setValue(QStringList{"1"});
    QCOMPARE(m_jog->feedList(controller::X), (QList<int>{250, 800}));

    QCOMPARE(m_jog->safePositionCommands(), (QStringList{"G21G90", "G53G0Z0"}));
    // One setting text holds several lines: it is split at the semicolon and the blank after it is
    // dropped, giving "G90" and "G53G0Z-1".
    m_rig->settings->setSafePositionCommand(QStringLiteral("G90; G53G0Z-1"));
    QCOMPARE(m_jog->safePositionCommands(), (QStringList{"G90", "G53G0Z-1"}));
    // The lathe's command is not the one in force at start-up.
    m_rig->settings->safePositionLatheCommand.setValue(QStringLiteral("G53G0X5"));
    QCOMPARE(m_jog->safePositionCommands(), (QStringList{"G90", "G53G0Z-1"}));
}

void TestMachineSetup::axisLettersFollowTheActiveNode()
{
    QVERIFY(m_rig->open());
    controller::Axes *axes = m_rig->controller()->axes();
    QCOMPARE(activeNodeAxisNames(&m_rig->nodes), (QStringList{"X", "Y", "Z"}));
    FakeNode node;
    // The node swaps in A as vertical and B as Y, and leaves X alone. A press along Y must
    // therefore jog B1, and a press down along Z must jog A-1.
    node.vertical = axes->a();
    node.y = axes->b();
    m_rig->nodes.setActive(&node);
    QCOMPARE(activeNodeAxisNames(&m_rig->nodes), (QStringList{"X", "B", "A"}));
    m_jog->setSteps(Vector6D(1, 1, 1, 1, 1, 1));
    m_jog->setFeeds(Vector6D(100, 100, 100, 100, 100, 100));
    m_jog->pressDirection(true, Vector3D(0, 1, 0));
    m_jog->releaseDirection(true, Vector3D(0, 1, 0));
    m_jog->pressDirection(true, Vector3D(0, 0, -1));
    m_jog->releaseDirection(true, Vector3D(0, 0, -1));
    QVERIFY(m_rig->waitJogLines(2));
    QCOMPARE(m_rig->jogLines(), (QStringList{"$J=G21G91B1F100", "$J=G21G91A-1F100"}));
    m_rig->nodes.setActive(nullptr);
    QCOMPARE(activeNodeAxisNames(&m_rig->nodes), (QStringList{"X", "Y", "Z"}));
}

QCNC_TEST(TestMachineSetup)
#include "TestMachineSetup.moc"
