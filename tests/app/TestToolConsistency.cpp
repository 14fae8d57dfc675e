/*
 * Checks that the controller's tool mode stays within the tools the machine offers, and that the
 * active node follows the tool mode. ToolConsistency replaces a mode the machine does not offer;
 * an AppCncSession then activates a node of the new mode. The tests create these watchers over a
 * common set of descriptor, controller and node manager, change the mode or the available tools,
 * and compare the mode, the active node and the logged lines. A mode change acts at once, while a
 * change of the available tools waits for the event loop.
 */
#include "app/CncSession.h"
#include "app/ToolConsistency.h"
#include "controller/Controller.h"
#include "controller/Tool.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "core/machine/MachineDescriptor.h"
#include "nodes/ExecutiveNodeManager.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

using controller::Tool;

namespace {
// The "[tool_cor]" lines logged while it exists.
struct ToolCorrectionLog : testsupport::MessageCapture
{
    // Other messages captured meanwhile are left out, so a test can compare the whole list.
    QStringList lines() const { return startingWith(QStringLiteral("[tool_cor]")); }
};
} // namespace

// The watchers are created in the tests and not in init(), because the order matters: a mode set
// before ToolConsistency exists exercises its check at construction, a mode set afterwards its
// reaction to changes.
class TestToolConsistency : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startCorrectsModeTheMachineDoesNotOffer_data();
    void startCorrectsModeTheMachineDoesNotOffer();
    void modeSetLaterIsCorrectedAtOnce();
    void onlyToolModeChangesTriggerWatchers();
    void deferredAvailableToolsTriggersCheck();
    void machineWithoutToolsLogsAndKeepsMode();
    void sessionActivatesFirstNodeOfNewMode();
    void sessionWithoutNodeOfModeKeepsActive();
    void withoutSessionOnlyModeIsCorrected();
    void sessionEndsWithItsController();

private:
    controller::config::Config *config() const { return m_controller->config(); }
    // The order of calls matters: of two nodes with the same type, the session picks the one added
    // first. Tests that need a particular node active at the start set it themselves.
    executivenode::ExecutiveNode *addNode(Tool::ToolType type, const QString &name)
    {
        auto *node = new executivenode::ExecutiveNode(name, type);
        m_nodes->addNode(node);
        return node;
    }

    std::unique_ptr<testsupport::TestMainProvider> m_provider;
    std::unique_ptr<machine::MachineDescriptor> m_descriptor;
    std::unique_ptr<controller::Controller> m_controller;
    std::unique_ptr<ExecutiveNodeManager> m_nodes;
};

void TestToolConsistency::init()
{
    m_descriptor = std::make_unique<machine::MachineDescriptor>();
    // The tests rely on what the gantry offers by default: milling first, laser too, but not
    // plasma.
    m_descriptor->setMachineType(machine::Gantry);
    m_controller = std::make_unique<controller::Controller>();
    m_nodes = std::make_unique<ExecutiveNodeManager>();
    m_provider = std::make_unique<testsupport::TestMainProvider>();
    m_provider->executiveNodeManagerObject = m_nodes.get();
    m_provider->controllerObject = m_controller.get();
    m_provider->machineDescriptorObject = m_descriptor.get();
    // Delivers what the setup has queued before a test creates its watchers, so that a later turn
    // of the event loop carries only the test's own changes.
    QCoreApplication::processEvents();
}

void TestToolConsistency::cleanup()
{
    // The provider was given raw pointers to the other three objects, so it goes before them. The
    // controller follows, taking its session along while the nodes and the descriptor still exist.
    m_provider.reset();
    m_controller.reset();
    m_nodes.reset();
    m_descriptor.reset();
}

void TestToolConsistency::startCorrectsModeTheMachineDoesNotOffer_data()
{
    QTest::addColumn<int>("machineType");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("lathe with milling") << int(machine::Lathe) << int(Tool::Milling) << int(Tool::Lathe)
                                        << QStringList({"[tool_cor] Correcting config tool from machine "
                                                        "firstAvailableTool controller::Tool::Lathe"});
    // Plasma is not on offer, so the mode falls back to the gantry's first tool, milling.
    QTest::newRow("gantry with withheld plasma")
        << int(machine::Gantry) << int(Tool::Plasma) << int(Tool::Milling)
        << QStringList({"[tool_cor] Correcting config tool from machine firstAvailableTool controller::Tool::Milling"});
    // Laser is offered without being the first tool: the mode stays, and the empty list expects no
    // log line.
    QTest::newRow("gantry with laser") << int(machine::Gantry) << int(Tool::Laser) << int(Tool::Laser)
                                       << QStringList();
    QTest::newRow("lathe with lathe") << int(machine::Lathe) << int(Tool::Lathe) << int(Tool::Lathe) << QStringList();
}

void TestToolConsistency::startCorrectsModeTheMachineDoesNotOffer()
{
    QFETCH(int, machineType);
    QFETCH(int, mode);
    QFETCH(int, expected);
    QFETCH(QStringList, log);

    m_descriptor->setMachineType(machine::MachineType(machineType));
    config()->setToolMode(Tool::ToolType(mode));
    // Capturing starts before the watcher is created, because the correction is made and logged
    // during construction.
    ToolCorrectionLog lines;
    new ToolConsistency(m_controller.get(), m_descriptor.get());
    QCOMPARE(int(config()->toolMode()), expected);
    QCOMPARE(lines.lines(), log);
}

void TestToolConsistency::modeSetLaterIsCorrectedAtOnce()
{
    new ToolConsistency(m_controller.get(), m_descriptor.get());
    QCOMPARE(config()->toolMode(), Tool::Milling);
    ToolCorrectionLog lines;
    // The correction runs inside this call, so the mode already reads Milling when it returns. The
    // single log line shows that writing the mode back does not start another correction.
    config()->setToolMode(Tool::Lathe);
    QCOMPARE(config()->toolMode(), Tool::Milling);
    QCOMPARE(lines.lines().size(), 1);
}

void TestToolConsistency::onlyToolModeChangesTriggerWatchers()
{
    using controller::config::ConfigKeys;
    auto *milling = addNode(Tool::Milling, QStringLiteral("spindle"));
    addNode(Tool::Laser, QStringLiteral("laser"));
    m_nodes->setActiveNode(milling);
    new ToolConsistency(m_controller.get(), m_descriptor.get());
    new AppCncSession(m_controller.get(), nullptr);

    // The gantry stops offering milling; the forward of that waits for the event loop.
    m_descriptor->gantry()->setAvailableTools({machine::tool::Laser});
    ToolCorrectionLog lines;
    // Milling is no longer offered at this point, so a check would move the mode to Laser and log
    // it. Unchanged mode and node with an empty log show that this key starts none.
    QVERIFY(config()->setValue(int(ConfigKeys::STEP_PULSE_TIME), 12));
    QCOMPARE(config()->toolMode(), Tool::Milling);
    QCOMPARE(m_nodes->activeNode(), milling);
    QVERIFY(lines.lines().isEmpty());
}

void TestToolConsistency::deferredAvailableToolsTriggersCheck()
{
    auto *milling = addNode(Tool::Milling, QStringLiteral("spindle"));
    auto *laser = addNode(Tool::Laser, QStringLiteral("laser"));
    m_nodes->setActiveNode(milling);
    new ToolConsistency(m_controller.get(), m_descriptor.get());
    new AppCncSession(m_controller.get(), nullptr);

    ToolCorrectionLog lines;
    m_descriptor->gantry()->setAvailableTools({machine::tool::Laser});
    // Still the old mode: the descriptor has changed, but the watcher has not been told yet.
    QCOMPARE(config()->toolMode(), Tool::Milling);
    QCoreApplication::processEvents();
    // The tool mode follows the machine, and the session's node follows the mode.
    QCOMPARE(config()->toolMode(), Tool::Laser);
    QCOMPARE(m_nodes->activeNode(), laser);
    QCOMPARE(lines.lines(),
             QStringList({"[tool_cor] Correcting config tool from machine firstAvailableTool controller::Tool::Laser",
                          "[tool_cor] Correcting active executive node from controller tool mode ( "
                          "controller::Tool::Laser )"}));
}

void TestToolConsistency::machineWithoutToolsLogsAndKeepsMode()
{
    new ToolConsistency(m_controller.get(), m_descriptor.get());
    ToolCorrectionLog lines;
    // With an empty list the first available tool is None. The watcher logs that and keeps the old
    // mode instead of writing None to the config.
    m_descriptor->gantry()->setAvailableTools({});
    QCoreApplication::processEvents();
    QCOMPARE(config()->toolMode(), Tool::Milling);
    QCOMPARE(lines.lines(), QStringList({"[tool_cor] Can't correct config tool from machine firstAvailableTool "
                                         "controller::Tool::None"}));
}

void TestToolConsistency::sessionActivatesFirstNodeOfNewMode()
{
    auto *milling = addNode(Tool::Milling, QStringLiteral("spindle"));
    auto *laser1 = addNode(Tool::Laser, QStringLiteral("laser 1"));
    addNode(Tool::Laser, QStringLiteral("laser 2"));
    m_nodes->setActiveNode(milling);
    new ToolConsistency(m_controller.get(), m_descriptor.get());
    new AppCncSession(m_controller.get(), nullptr);

    ToolCorrectionLog lines;
    // The gantry offers laser, so ToolConsistency leaves the mode alone and the one log line comes
    // from the session.
    config()->setToolMode(Tool::Laser);
    QCOMPARE(m_nodes->activeNode(), laser1);
    QCOMPARE(lines.lines(), QStringList({"[tool_cor] Correcting active executive node from controller tool mode ( "
                                         "controller::Tool::Laser )"}));

    // Already on a node of the mode: nothing to do.
    lines.clear();
    // The first call moves from "laser 1" back to the spindle and logs one line; the second finds
    // mode and node in agreement and adds none.
    config()->setToolMode(Tool::Milling);
    config()->setToolMode(Tool::Milling);
    QCOMPARE(m_nodes->activeNode(), milling);
    QCOMPARE(lines.lines().size(), 1);
}

void TestToolConsistency::sessionWithoutNodeOfModeKeepsActive()
{
    auto *milling = addNode(Tool::Milling, QStringLiteral("spindle"));
    m_nodes->setActiveNode(milling);
    new AppCncSession(m_controller.get(), nullptr);

    ToolCorrectionLog lines;
    // No laser node exists, so the mode becomes Laser while the spindle stays active, and the
    // session only logs the mismatch.
    config()->setToolMode(Tool::Laser);
    QCOMPARE(m_nodes->activeNode(), milling);
    QCOMPARE(lines.lines(),
             QStringList({"[tool_cor] Can't find any executive node for tool mode controller::Tool::Laser"}));
}

void TestToolConsistency::withoutSessionOnlyModeIsCorrected()
{
    auto *laser = addNode(Tool::Laser, QStringLiteral("laser"));
    // A milling node is there to switch to, so the laser node staying active below shows that
    // ToolConsistency corrects the mode and leaves nodes to the session.
    addNode(Tool::Milling, QStringLiteral("spindle"));
    m_nodes->setActiveNode(laser);
    config()->setToolMode(Tool::Laser);
    new ToolConsistency(m_controller.get(), m_descriptor.get());

    // Plasma is corrected to Milling and not back to the previous mode, Laser: the replacement is
    // the machine's first tool.
    config()->setToolMode(Tool::Plasma);
    QCOMPARE(config()->toolMode(), Tool::Milling);
    QCOMPARE(m_nodes->activeNode(), laser);
}

void TestToolConsistency::sessionEndsWithItsController()
{
    auto *milling = addNode(Tool::Milling, QStringLiteral("spindle"));
    addNode(Tool::Laser, QStringLiteral("laser"));
    m_nodes->setActiveNode(milling);
    auto *session = new AppCncSession(m_controller.get(), nullptr);
    QVERIFY(session->findChild<SessionToolConsistency *>());
    QCOMPARE(session->parent(), static_cast<QObject *>(m_controller.get()));
    // Deleting a child also removes it from its parent, so the controller will not delete the
    // session again in cleanup().
    delete session; // a reset deletes the session
    // A laser node exists, so a session watcher still alive would activate it; the spindle staying
    // active shows that the watcher ended with its session.
    config()->setToolMode(Tool::Laser);
    QCOMPARE(m_nodes->activeNode(), milling);
}

QCNC_TEST(TestToolConsistency)
#include "TestToolConsistency.moc"
