/*
 * Checks that binding a controller gives it a positive record id, writes that id into the
 * controller's info and loads the macros, profiles and executive nodes kept for it. Each test with
 * a board opens its own rig, calls bind directly and then inspects the rig's managers. The repeat
 * case opens two rigs in turn on one folder, so the second finds what the first stored. The two
 * failure cases expect -1.
 */
#include "tests/support/TestRegistry.h"
#include "tests/nodes/NodeRig.h"

#include "tasks/ControllerRecord.h"
#include "nodes/ExecutiveNode.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::NodeRig;

// An identified board's record, bound without a window: made once, found
// again, and what is kept per board loaded for its id.
class TestControllerRecord : public QObject
{
    Q_OBJECT

private slots:
    void newBoardGetsItsRecordAndDefaults_data();
    void newBoardGetsItsRecordAndDefaults();
    void sameBoardAgainKeepsItsRecord();
    void noDatabaseBindsNothing();
    void noBoardBindsNothing();
};

void TestControllerRecord::newBoardGetsItsRecordAndDefaults_data()
{
    QTest::addColumn<bool>("plasma");
    QTest::addColumn<QList<controller::Tool::ToolType>>("heads");
    const QList<controller::Tool::ToolType> common{controller::Tool::Milling, controller::Tool::Laser,
                                                   controller::Tool::Lathe};
    QTest::newRow("board without plasma") << false << common;
    QTest::newRow("board with plasma") << true << (common + QList<controller::Tool::ToolType>{controller::Tool::Plasma});
}

void TestControllerRecord::newBoardGetsItsRecordAndDefaults()
{
    QFETCH(bool, plasma);
    QFETCH(QList<controller::Tool::ToolType>, heads);
    NodeRig rig;
    QVERIFY(rig.open());
    // The plasma flag has to be set before bind, since it decides whether a fourth default head is
    // expected.
    rig.board.controller->cncInfo()->setPlasma(plasma);
    // The spies are attached before bind and read right after it with no wait, so the signals must
    // come during the call itself.
    QSignalSpy macros(&rig.macros, &MacroManager::macrosLoaded);
    QSignalSpy profiles(&rig.profiles, &WorkProfileManager::profilesLoaded);
    QSignalSpy nodes(&rig.nodes, &ExecutiveNodeManager::nodesLoaded);
    const int id = controller_record::bind(rig.board.controller.get());
    QVERIFY(id > 0);
    QCOMPARE(rig.board.controller->cncInfo()->controllerId(), id);
    QCOMPARE(macros.size(), 1);
    QVERIFY(!profiles.isEmpty());
    QVERIFY(rig.profiles.baseProfile());
    QVERIFY(!nodes.isEmpty());
    // A board seen the first time gets the default heads; the first is active.
    QList<controller::Tool::ToolType> types;
    for (const executivenode::ExecutiveNode *node : rig.nodes.nodes())
        types << node->toolType();
    // List comparison includes order, so the heads must come as Milling, Laser, Lathe and then,
    // with plasma, Plasma.
    QCOMPARE(types, heads);
    QCOMPARE(rig.nodes.activeNode(), rig.nodes.nodes().first());
    QVERIFY(rig.framesWritten());
}

void TestControllerRecord::sameBoardAgainKeepsItsRecord()
{
    QTemporaryDir folder;
    // The id outlives the inner block, which destroys the first rig before the second opens the
    // same folder.
    int id = 0;
    {
        NodeRig first(folder.path());
        QVERIFY(first.open());
        id = controller_record::bind(first.board.controller.get());
        QVERIFY(id > 0);
        QVERIFY(first.framesWritten());
    }
    NodeRig again(folder.path());
    QVERIFY(again.open());
    QCOMPARE(controller_record::bind(again.board.controller.get()), id);
    // Binding again within one session must also add nothing: three binds adding three heads each
    // would leave nine.
    QCOMPARE(controller_record::bind(again.board.controller.get()), id);
    // No second set of default heads.
    QCOMPARE(again.nodes.nodes().size(), 3);
    QVERIFY(again.framesWritten());
}

void TestControllerRecord::noDatabaseBindsNothing()
{
    NodeRig rig;
    QVERIFY(rig.open());
    // Cleared only after open, so the rig starts normally and bind alone meets the missing
    // database.
    rig.provider.settingsBaseObject = nullptr;
    QSignalSpy macros(&rig.macros, &MacroManager::macrosLoaded);
    QCOMPARE(controller_record::bind(rig.board.controller.get()), -1);
    // The failure value -1 is only returned; the controller's own id stays 0.
    QCOMPARE(rig.board.controller->cncInfo()->controllerId(), 0);
    QVERIFY(macros.isEmpty());
    QVERIFY(rig.nodes.nodes().isEmpty());
}

void TestControllerRecord::noBoardBindsNothing()
{
    QCOMPARE(controller_record::bind(nullptr), -1);
}

QCNC_TEST(TestControllerRecord)
#include "TestControllerRecord.moc"
