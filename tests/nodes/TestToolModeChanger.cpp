/*
 * Checks ToolModeChanger by the lines that reach the fake board. A test stores a head with its
 * macros, reloads the nodes, empties the record, then activates or deactivates the head and
 * compares what arrived. The changer's list of activated nodes decides whether an activation sends
 * anything, so the tests watch both the list and the lines.
 */
#include "nodes/ToolModeChanger.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using executivenode::ExecutiveNode;
using testsupport::NodeRig;

namespace {

// The two macros differ only in their middle line, M64 against M65, which shows in the record
// which of them ran.
const QString kOn = QStringLiteral("G4 P0.5\nM64 P1\nG4 P0.5");
const QString kOff = QStringLiteral("G4 P0.5\nM65 P1\nG4 P0.5");

} // namespace

// Switching heads into and out of work by their macros, against the fake board.
class TestToolModeChanger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void activationSendsOnceDeactivationEveryTime();
    void emptyLinesAreSkipped();
    void reloadedNodeActivatesAgain();
    void driverWithoutMacrosSendsNothing();

private:
    // The node's lines as the board received them since the last call.
    QStringList received();

    // Made anew for each test; the changers are locals of the tests, so they are gone before
    // cleanup() drops the rig.
    std::unique_ptr<NodeRig> m_rig;
};

// The record is cleared last, so that lines sent while the session started do not count in a test.
void TestToolModeChanger::init()
{
    m_rig = std::make_unique<NodeRig>();
    QVERIFY(m_rig->open());
    QVERIFY(m_rig->session());
    QVERIFY(m_rig->board.waitPolls());
    m_rig->board.fake.clearRecord();
}

void TestToolModeChanger::cleanup()
{
    m_rig.reset();
}

// Waits for polls before reading, so that lines still on their way are counted. The marker
// returned on failure matches no expected list, so a test that expects silence fails too.
QStringList TestToolModeChanger::received()
{
    if (!m_rig->board.waitPolls())
        return {QStringLiteral("no poll")};
    const QStringList lines = m_rig->board.fake.receivedCommands();
    m_rig->board.fake.clearRecord();
    return lines;
}

void TestToolModeChanger::activationSendsOnceDeactivationEveryTime()
{
    const int id = m_rig->storeNode(QStringLiteral("Drill"), controller::Tool::Milling, kOn, kOff);
    m_rig->nodes.loadNodes();
    ExecutiveNode *node = m_rig->nodes.nodeById(id);
    QVERIFY(node);
    received();

    ToolModeChanger changer;
    changer.activate(node);
    changer.activate(node);
    QCOMPARE(received(), (QStringList{"G4 P0.5", "M64 P1", "G4 P0.5"}));
    QCOMPARE(changer.activatedNodes(), QList<ExecutiveNode *>{node});
    changer.deactivate(node);
    changer.deactivate(node);
    // Deactivation does not consult the list: two calls send the three lines twice, six in all.
    QCOMPARE(received(), (QStringList{"G4 P0.5", "M65 P1", "G4 P0.5", "G4 P0.5", "M65 P1", "G4 P0.5"}));
    QVERIFY(changer.activatedNodes().isEmpty());
    // Deactivated, it may be activated again.
    changer.activate(node);
    QCOMPARE(received(), (QStringList{"G4 P0.5", "M64 P1", "G4 P0.5"}));
    // Null is accepted by both calls and sends nothing.
    changer.activate(nullptr);
    changer.deactivate(nullptr);
    QCOMPARE(received(), QStringList());
}

void TestToolModeChanger::emptyLinesAreSkipped()
{
    // Split at its line breaks this macro gives five pieces, two of them empty; three lines are
    // sent.
    const int id = m_rig->storeNode(QStringLiteral("Drill"), controller::Tool::Milling,
                                    QStringLiteral("G4 P0.5\nM64 P2\n\nG4 P1\n"), kOff);
    m_rig->nodes.loadNodes();
    received();
    ToolModeChanger changer;
    changer.activate(m_rig->nodes.nodeById(id));
    QCOMPARE(received(), (QStringList{"G4 P0.5", "M64 P2", "G4 P1"}));
}

void TestToolModeChanger::reloadedNodeActivatesAgain()
{
    const int id = m_rig->storeNode(QStringLiteral("Drill"), controller::Tool::Milling, kOn, kOff);
    m_rig->nodes.loadNodes();
    received();
    ToolModeChanger changer;
    changer.activate(m_rig->nodes.nodeById(id));
    QCOMPARE(received().size(), 3);
    // The reload makes new node objects; the old one leaves the list when
    // it is deleted.
    m_rig->nodes.loadNodes();
    testsupport::drainPostedEvents();
    QVERIFY(changer.activatedNodes().isEmpty());
    received();
    // The id outlasts the reload but the object does not, so the node is looked up again and
    // counts as not yet activated.
    changer.activate(m_rig->nodes.nodeById(id));
    QCOMPARE(received(), (QStringList{"G4 P0.5", "M64 P1", "G4 P0.5"}));
}

void TestToolModeChanger::driverWithoutMacrosSendsNothing()
{
    ExecutiveNode *stepper = m_rig->nodes.activeNode();
    QVERIFY(stepper);
    // Makes sure that the silence below comes from a driver that is not pneumatic.
    QVERIFY(!stepper->toolDriver()->isPneumatic());
    ToolModeChanger changer;
    changer.activate(stepper);
    changer.deactivate(stepper);
    QCOMPARE(received(), QStringList());
}

QCNC_TEST(TestToolModeChanger)
#include "TestToolModeChanger.moc"
