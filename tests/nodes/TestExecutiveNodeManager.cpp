#include "controller/WorkPosition.h"
#include "controller/config/Config.h"
#include "nodes/ExecutiveNodeManager.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using executivenode::ExecutiveNode;
using testsupport::NodeRig;

namespace {

// The lines the board received since its record was cleared, but the polls.
QStringList wire(const NodeRig &rig)
{
    return rig.board.fake.receivedCommands();
}

// A new head of the type in the manager's list.
ExecutiveNode *addedNode(NodeRig &rig, const QString &name, controller::Tool::ToolType type)
{
    auto *node = new ExecutiveNode(name, type);
    node->setId(100 + int(type));
    rig.nodes.addNode(node);
    return node;
}

// The "$30=" and "$31=" lines the board received since its record was cleared.
QStringList rangeLines(const NodeRig &rig)
{
    QStringList lines;
    for (const QString &line : wire(rig)) {
        if (line.startsWith(QLatin1String("$30=")) || line.startsWith(QLatin1String("$31=")))
            lines << line;
    }
    return lines;
}

// The board drops the link; the controller opens it again, identifies the
// board and reads its configuration, and the session steps run.
bool reconnect(NodeRig &rig)
{
    rig.board.link()->setReopenDelay(1);
    QSignalSpy sessions(rig.board.controller.get(), &controller::Controller::newSession);
    rig.board.fake.clearRecord();
    rig.board.fake.closeLink();
    if (!testsupport::waitFor([&sessions]() { return !sessions.isEmpty(); }))
        return false;
    if (!testsupport::waitFor([&rig]() { return !rig.board.controller->isReadingConfig(); }))
        return false;
    return rig.board.report(QStringLiteral("Idle")) && rig.session() && rig.board.waitPolls();
}

} // namespace

// The heads of the connected controller against the fake board: the default
// heads of a new board, what making a head active sends, and the head that
// a new session brings back.
class TestExecutiveNodeManager : public QObject
{
    Q_OBJECT
private slots:
    void newBoardGetsItsDefaultHeads_data();
    void newBoardGetsItsDefaultHeads();
    void noBaseProfileNoHeads();
    void activationOnTheWire_data();
    void activationOnTheWire();
    void activatingTheActiveHeadDoesNothing();
    void rangeWrittenOnlyWhereItDiffers();
    void rangeWrittenWhereTheBoardsValueIsNotKnown();
    void toolModeTheMachineDoesNotOfferIsKept();
    void sessionRestoresTheHeadActiveLastTime_data();
    void sessionRestoresTheHeadActiveLastTime();
    void noAvailableHeadLeavesNoneActive();
    void offsetWaitsForTheSessionsFirstReport();
    void configurationWithoutRangeOrMode();
    void damagedRowReachesNoBoard_data();
    void damagedRowReachesNoBoard();
    void offsetBeyondTheTravelIsNotSent();
};

void TestExecutiveNodeManager::newBoardGetsItsDefaultHeads_data()
{
    QTest::addColumn<bool>("plasma");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("without the plasma option") << false << QStringList{"Milling", "Laser", "Lathe"};
    QTest::newRow("with the plasma option") << true << QStringList{"Milling", "Laser", "Lathe", "Plasma"};
}

void TestExecutiveNodeManager::newBoardGetsItsDefaultHeads()
{
    QFETCH(bool, plasma);
    QFETCH(QStringList, names);
    NodeRig rig;
    if (plasma)
        rig.board.fake.setBuildInfo(rig.board.fake.buildInfo() << QStringLiteral("[PLASMA, THC]"));
    // The board's tool mode is milling, its range $31 0 to $30 1000.
    QVERIFY(rig.open());
    QSignalSpy loaded(&rig.nodes, &ExecutiveNodeManager::nodesLoaded);
    bool isNew = false;
    QVERIFY(rig.session(&isNew));
    QVERIFY(isNew);
    QCOMPARE(loaded.count(), 1);

    const QList<QVariantMap> rows = rig.rows(QStringLiteral("executive_node"));
    QStringList stored;
    for (const QVariantMap &row : rows) {
        stored << row.value("name").toString();
        QCOMPARE(row.value("tool_type").toInt(), int(controller::Tool::typeFromText(row.value("name").toString())));
        QCOMPARE(row.value("work_profile_id").toInt(), rig.profiles.baseProfile()->id());
        QCOMPARE(row.value("rotary_axis").toString(), QStringLiteral("A"));
        QCOMPARE(row.value("driver_type").toInt(), 2);
        const bool ofTheMode = row.value("tool_type").toInt() == 0;
        QCOMPARE(row.value("max_spindle_rpm").toInt(), ofTheMode ? 1000 : 24000);
        QCOMPARE(row.value("min_spindle_rpm").toInt(), 0);
        QCOMPARE(row.value("max_laser_pwr").toInt(), 1000);
    }
    QCOMPARE(stored, names);

    // The gantry offers milling and laser: the first of them is active.
    QCOMPARE(rig.nodes.nodes().size(), names.size());
    QCOMPARE(rig.nodes.availableExecutiveNodes().size(), 2);
    QVERIFY(rig.nodes.activeNode());
    QCOMPARE(rig.nodes.activeNode()->name(), QStringLiteral("Milling"));
    QCOMPARE(rig.settings->executorActiveOffset.value(), rig.nodes.activeNode()->id());
    QVERIFY(rig.nodes.nodesByToolType(controller::Tool::Lathe).isEmpty());

    // A second session of the same board stores nothing more.
    QVERIFY(rig.session(&isNew));
    QVERIFY(!isNew);
    QCOMPARE(rig.rows(QStringLiteral("executive_node")).size(), names.size());
}

void TestExecutiveNodeManager::noBaseProfileNoHeads()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(!rig.profiles.baseProfile());
    QVERIFY(rig.nodes.createDefaultNodes({controller::Tool::Plasma}));
    QCOMPARE(rig.rows(QStringLiteral("executive_node")).size(), 0);
}

void TestExecutiveNodeManager::activationOnTheWire_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("milling 2000 to 18000") << int(controller::Tool::Milling) << QStringList{"$30=18000", "$31=2000"};
    // The board holds $30=1000 and $31=0 already.
    QTest::newRow("laser 0 to 1000, as the board holds: its tool mode alone")
        << int(controller::Tool::Laser) << QStringList{"$32=1"};
    QTest::newRow("tangential blade: no range") << int(controller::Tool::TangentialBlade) << QStringList{"$32=3"};
    // Withheld by the gantry: the tool mode stays.
    QTest::newRow("plasma: nothing") << int(controller::Tool::Plasma) << QStringList{};
}

void TestExecutiveNodeManager::activationOnTheWire()
{
    QFETCH(int, type);
    QFETCH(QStringList, lines);
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    ExecutiveNode *node = addedNode(rig, QStringLiteral("Head"), controller::Tool::ToolType(type));
    node->setMinSpindleRpm(2000);
    node->setMaxSpindleRpm(18000);
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();
    QSignalSpy changed(&rig.nodes, &ExecutiveNodeManager::activeNodeChanged);
    rig.nodes.changeActiveNode(node, false);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rig.nodes.activeNode(), node);
    QVERIFY(rig.framesWritten());
    QVERIFY(rig.board.waitPolls());
    QVERIFY2(wire(rig) == lines, qPrintable(wire(rig).join('|')));
    QCOMPARE(rig.settings->executorActiveOffset.value(), node->id());
}

void TestExecutiveNodeManager::activatingTheActiveHeadDoesNothing()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    ExecutiveNode *active = rig.nodes.activeNode();
    QVERIFY(active);
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();
    QSignalSpy changed(&rig.nodes, &ExecutiveNodeManager::activeNodeChanged);
    testsupport::MessageCapture messages;
    rig.nodes.setActiveNode(active);
    rig.nodes.setActiveNode(active->id());
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(wire(rig), QStringList());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(messages.startingWith(QStringLiteral("[e_node]")), QStringList());
    // An id no available node has changes nothing either.
    rig.nodes.setActiveNode(active->id() + 100);
    QCOMPARE(rig.nodes.activeNode(), active);
}

void TestExecutiveNodeManager::rangeWrittenOnlyWhereItDiffers()
{
    NodeRig rig;
    // The new board's default heads take its range: the active milling head
    // writes nothing.
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rangeLines(rig), QStringList());
    ExecutiveNode *milling = rig.nodes.activeNode();
    QVERIFY(milling);
    QCOMPARE(milling->toolType(), controller::Tool::Milling);
    milling->setMaxSpindleRpm(18000);
    rig.nodes.saveNode(milling);

    // The next connection writes the upper speed alone; the one after it
    // finds the board holding the head's range.
    QVERIFY(reconnect(rig));
    QCOMPARE(rangeLines(rig), QStringList{"$30=18000"});
    QCOMPARE(rig.board.fake.setting(30), QStringLiteral("18000"));
    QCOMPARE(rig.config()->values().value(30), QStringLiteral("18000"));
    QVERIFY(reconnect(rig));
    QCOMPARE(rangeLines(rig), QStringList());

    // A board whose "$$" fails: nothing says what it holds, both are written.
    rig.board.fake.failCommands(9, 1, QStringLiteral("^\\$\\$$"));
    QVERIFY(reconnect(rig));
    QVERIFY(!rig.board.controller->hasBoardConfig());
    QCOMPARE(rangeLines(rig), (QStringList{"$30=18000", "$31=0"}));
}

void TestExecutiveNodeManager::rangeWrittenWhereTheBoardsValueIsNotKnown()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    // A laser head of 0 to 1000, the range the model holds ($31=0, $30=1000).
    ExecutiveNode *laser = addedNode(rig, QStringLiteral("Head"), controller::Tool::Laser);
    QCOMPARE(rig.config()->value(30), QStringLiteral("1000"));
    QCOMPARE(rig.config()->value(31), QStringLiteral("0"));
    // A read of the board fails: the model's values may be stale.
    ConfigReadTimings timings;
    timings.commandTimeoutMs = 1;
    timings.retryDelayMs = 1;
    rig.board.controller->setConfigReadTimings(timings);
    rig.board.fake.dropReplies(timings.maxRetries + 1, QStringLiteral("^\\$\\$$"));
    bool ended = false;
    QObject guard;
    rig.board.controller->readConfig([&ended](controller::config::Config *) { ended = true; }, &guard);
    QVERIFY(testsupport::waitFor([&ended]() { return ended; }));
    QVERIFY(rig.board.controller->hasBoardConfig());
    QVERIFY(!rig.config()->isKnown(30));
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();
    // Equal texts tell nothing: the range goes to the board.
    rig.nodes.changeActiveNode(laser, false);
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rangeLines(rig), (QStringList{"$30=1000", "$31=0"}));
    QVERIFY(rig.config()->areKnown({30, 31}));
}

void TestExecutiveNodeManager::toolModeTheMachineDoesNotOfferIsKept()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    // The lathe head is stored, but a gantry does not offer lathes.
    ExecutiveNode *lathe = rig.nodes.nodes().value(2);
    QCOMPARE(lathe->toolType(), controller::Tool::Lathe);
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();
    testsupport::MessageCapture messages;
    rig.nodes.changeActiveNode(lathe, false);
    QVERIFY(rig.board.waitPolls());
    // $31=0 is what the board holds.
    QCOMPARE(wire(rig), QStringList{"$30=24000"});
    QCOMPARE(rig.config()->toolMode(), controller::Tool::Milling);
    const QStringList log = messages.startingWith(QStringLiteral("[tool_cor]"));
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().startsWith(QStringLiteral("[tool_cor] Can't correct controller tool mode")),
             qPrintable(log.first()));
}

void TestExecutiveNodeManager::sessionRestoresTheHeadActiveLastTime_data()
{
    QTest::addColumn<bool>("savedFound");
    QTest::addColumn<QStringList>("offsetLines");
    QTest::newRow("saved head found: no offset") << true << QStringList{};
    // Work position X 5, the first head's offset X 10, no previous head.
    QTest::newRow("saved head gone: the first head with its offset")
        << false << QStringList{"G92X15Y0Z0"};
}

void TestExecutiveNodeManager::sessionRestoresTheHeadActiveLastTime()
{
    QFETCH(bool, savedFound);
    QFETCH(QStringList, offsetLines);
    NodeRig rig;
    rig.board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("5.000,0.000,0.000,0.000"));
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    ExecutiveNode *milling = rig.nodes.nodes().value(0);
    ExecutiveNode *laser = rig.nodes.nodes().value(1);
    milling->zeroOffset().setX(10);
    rig.nodes.saveNode(milling);
    laser->zeroOffset().setX(-3);
    rig.nodes.saveNode(laser);
    rig.settings->executorActiveOffset.setValue(savedFound ? laser->id() : 999);
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(rig.board.controller->workPosition()->position()[0], 5.0f);
    rig.board.fake.clearRecord();

    QSignalSpy changed(&rig.nodes, &ExecutiveNodeManager::activeNodeChanged);
    rig.nodes.loadNodes();
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rig.nodes.activeNode()->name(), savedFound ? QStringLiteral("Laser") : QStringLiteral("Milling"));
    QStringList offsets;
    for (const QString &line : wire(rig)) {
        if (line.startsWith(QLatin1String("G92")))
            offsets << line;
    }
    QCOMPARE(offsets, offsetLines);
}

void TestExecutiveNodeManager::noAvailableHeadLeavesNoneActive()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    // Only the lathe head is left, which a gantry does not offer.
    for (ExecutiveNode *node : rig.nodes.availableExecutiveNodes())
        rig.database->execute(QStringLiteral("DELETE FROM executive_node WHERE id = :id"),
                              {{QStringLiteral(":id"), node->id()}});
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();
    QSignalSpy changed(&rig.nodes, &ExecutiveNodeManager::activeNodeChanged);
    QSignalSpy loaded(&rig.nodes, &ExecutiveNodeManager::nodesLoaded);
    rig.nodes.loadNodes();
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(rig.nodes.nodes().size(), 1);
    QVERIFY(!rig.nodes.activeNode());
    QCOMPARE(changed.count(), 0);
    QVERIFY(rig.board.waitPolls());
    QCOMPARE(wire(rig), QStringList());
}

void TestExecutiveNodeManager::offsetWaitsForTheSessionsFirstReport()
{
    NodeRig rig;
    rig.board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("40.000,0.000,0.000,0.000"));
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    ExecutiveNode *laser = rig.nodes.nodes().value(1);
    laser->zeroOffset().setY(2.5);
    QVERIFY(rig.board.waitPolls());
    // A new session begins: the status is not this session's yet, and the
    // position the last one left (X 40) must not count.
    rig.board.fake.setStatusSilent(true);
    QVERIFY(rig.board.waitPolls());
    rig.board.controller->cncStatus()->reset();
    QVERIFY(!rig.board.controller->cncStatus()->isValid());
    rig.board.fake.clearRecord();
    rig.nodes.setActiveNode(laser);
    QVERIFY(rig.board.waitPolls());
    QVERIFY(!wire(rig).join(' ').contains(QLatin1String("G92")));

    rig.board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("7.000,1.000,0.000,0.000"));
    rig.board.fake.setStatusSilent(false);
    QVERIFY(rig.board.waitPolls());
    QVERIFY(rig.board.waitPolls());
    QStringList offsets;
    for (const QString &line : wire(rig)) {
        if (line.startsWith(QLatin1String("G92")))
            offsets << line;
    }
    QCOMPARE(offsets, QStringList{"G92X7Y3.5Z0"});
}

void TestExecutiveNodeManager::configurationWithoutRangeOrMode()
{
    NodeRig rig;
    QVERIFY(rig.open());
    // No board yet, or a board that lacks them.
    for (int key : {30, 31, 32})
        rig.config()->remove(key);
    testsupport::MessageCapture messages;
    QVERIFY(rig.session());
    QCOMPARE(rig.rows(QStringLiteral("executive_node")).size(), 3);
    // Every head keeps the record's limits.
    for (const QVariantMap &row : rig.rows(QStringLiteral("executive_node"))) {
        QCOMPARE(row.value("max_spindle_rpm").toInt(), 24000);
        QCOMPARE(row.value("max_laser_pwr").toInt(), 1000);
    }
    QVERIFY(rig.nodes.activeNode());
    QVERIFY(!rig.config()->contains(32));
    QVERIFY(!messages.startingWith(QStringLiteral("[tool_cor] No tool mode")).isEmpty());
}

void TestExecutiveNodeManager::damagedRowReachesNoBoard_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("savedFound"); // the head active last time is still there
    QTest::addColumn<QStringList>("sent"); // the G92 and $30 lines at connection
    QTest::addColumn<QString>("told");

    // The first head is made active with its offset: from X 5 it would have
    // aimed every move in work coordinates at -1e30.
    QTest::newRow("offset of 1e30") << "zero_offset" << QVariant("1e30,0,0,0,0,0") << false
                                    << QStringList{"G92X5Y0Z0"}
                                    << "head \"Milling\": zero_offset holds \"1e30,0,0,0,0,0\"";
    QTest::newRow("offset infinite in C") << "zero_offset" << QVariant("0,0,0,0,0,inf") << false
                                          << QStringList{"G92X5Y0Z0"} << "zero_offset holds \"0,0,0,0,0,inf\"";
    QTest::newRow("offset within reach") << "zero_offset" << QVariant("12.5,0,0,0,0,0") << false
                                         << QStringList{"G92X17.5Y0Z0"} << QString();
    // Wrapped into 1, the upper speed went to the board as "$30=1"; the
    // head's default goes instead (the board the session met holds another).
    QTest::newRow("upper speed of 64 bits") << "max_spindle_rpm" << QVariant(qint64(4294967297LL)) << true
                                            << QStringList{"$30=24000"} << "max_spindle_rpm holds \"4294967297\"";
    QTest::newRow("upper speed beyond its field") << "max_spindle_rpm" << QVariant(500000) << true
                                                  << QStringList{"$30=24000"}
                                                  << "max_spindle_rpm holds \"500000\" (allowed: 1 to 100000)";
}

// A head's row of "config.db" damaged by hand, as the operator's next
// connection meets it: nothing of the damage reaches the board, and the
// operator is told which head and which value.
void TestExecutiveNodeManager::damagedRowReachesNoBoard()
{
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(bool, savedFound);
    QFETCH(QStringList, sent);
    QFETCH(QString, told);
    NodeRig rig;
    testsupport::RecordingUserInterface ui;
    rig.provider.userInterfaceObject = &ui;
    rig.board.fake.setStatusField(QStringLiteral("MPos"), QStringLiteral("5.000,0.000,0.000,0.000"));
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    ExecutiveNode *milling = rig.nodes.nodes().value(0);
    QCOMPARE(milling->name(), QStringLiteral("Milling"));
    // The session to come loads the heads anew.
    const int id = milling->id();
    rig.settings->executorActiveOffset.setValue(savedFound ? id : 999);
    QVERIFY(rig.database->execute(QStringLiteral("UPDATE executive_node SET %1 = :value WHERE id = :id").arg(column),
                                  {{QStringLiteral(":value"), stored}, {QStringLiteral(":id"), id}}));
    QVERIFY(reconnect(rig));
    QVERIFY(rig.framesWritten());
    QStringList lines;
    for (const QString &line : wire(rig)) {
        if (line.startsWith(QLatin1String("G92")) || line.startsWith(QLatin1String("$30=")))
            lines << line;
    }
    QVERIFY2(lines == sent, qPrintable(lines.join(' ')));
    QVERIFY2(ui.toldOnly(told, ADialog::Warning), qPrintable(ui.texts()));
    if (told.isEmpty())
        return;
    // The row keeps what it holds until the head is saved again.
    QCOMPARE(rig.rows(QStringLiteral("executive_node"), QStringLiteral("id = %1").arg(id))
                 .value(0)
                 .value(column)
                 .toString(),
             stored.toString());
}

// Two heads farther apart than the machine can go: the work zero is not
// moved by them, and the operator is told.
void TestExecutiveNodeManager::offsetBeyondTheTravelIsNotSent()
{
    NodeRig rig;
    testsupport::RecordingUserInterface ui;
    rig.provider.userInterfaceObject = &ui;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    rig.config()->setValue(130, 1015);
    QVERIFY(rig.framesWritten());
    ExecutiveNode *milling = rig.nodes.nodes().value(0);
    ExecutiveNode *laser = rig.nodes.nodes().value(1);
    rig.nodes.changeActiveNode(milling, false);
    laser->zeroOffset().setX(2000);
    QVERIFY(rig.board.waitPolls());
    rig.board.fake.clearRecord();
    rig.nodes.setActiveNode(laser);
    QVERIFY(rig.board.waitPolls());
    QVERIFY(rig.framesWritten());
    QVERIFY(!wire(rig).join(' ').contains(QLatin1String("G92")));
    QCOMPARE(ui.dialogs.size(), 1);
    QVERIFY2(ui.dialogs.first().text.contains(QStringLiteral("by 2000 mm on X, more than the machine's travel on that "
                                                             "axis (1015 mm, $130)")),
             qPrintable(ui.texts()));
    // Within the travel it goes as before.
    laser->zeroOffset().setX(1000);
    rig.nodes.setActiveNode(milling);
    QVERIFY(rig.board.waitPolls());
    QVERIFY(rig.framesWritten());
    QVERIFY2(wire(rig).join(' ').contains(QLatin1String("G92X-1000Y0Z0")), qPrintable(wire(rig).join(' ')));
}

QCNC_TEST(TestExecutiveNodeManager)
#include "TestExecutiveNodeManager.moc"
