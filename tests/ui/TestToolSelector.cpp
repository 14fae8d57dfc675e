/*
 * Checks how the head selector fills its combo and rows from a list of nodes, and when it
 * announces a change of kind, without a main window or a board. Rig supplies the node manager and
 * the machine description through a provider, and Selector lets a test choose the default kind and
 * read the rows. Each test sets the available tools and adds its nodes before it calls init(). The
 * selector is given no reference to the rig, so the rig is declared first and thus outlives it.
 */
#include "core/machine/MachineDescriptor.h"
#include "nodes/ExecutiveNode.h"
#include "nodes/ExecutiveNodeManager.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "ui/ToolBar.h"
#include "ui/ToolSelector.h"
#include "ui_ToolBar.h"
#include "ui_ToolSelector.h"
#include "widgets/ComboBox.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A selector with the hooks a subclass would give it.
class Selector : public ToolSelector
{
public:
    using ToolSelector::ToolSelector;
    // Set it before init(), as the selector may ask for it while filling. An empty value means no
    // default kind.
    std::optional<controller::Tool::ToolType> defaultType;
    QList<ToolBar *> rows() const
    {
        QList<ToolBar *> list;
        // Returning false lets the walk go on to the next row; the tables below expect two rows
        // from it.
        forEachNode([&list](ToolBar *row) {
            list << row;
            return false;
        });
        return list;
    }

protected:
    std::optional<controller::Tool::ToolType> defaultToolType() override { return defaultType; }
};

// The provider is given the addresses of the rig's own members, so the rig has to stay in place
// for as long as a selector uses it.
struct Rig
{
    Rig()
    {
        provider.executiveNodeManagerObject = &nodes;
        provider.machineDescriptorObject = &descriptor;
        descriptor.setMachineType(machine::Gantry);
    }
    // Adds one head named after its kind. The driver is set before addNode(), so the manager
    // receives a finished node. The driver type matters to the tests: a single stepper head gets a
    // hidden row, a single pneumatic one a visible row.
    executivenode::ExecutiveNode *node(controller::Tool::ToolType type, int driver = executivenode::ToolDriver::Stepper)
    {
        auto *n = new executivenode::ExecutiveNode(type, controller::Tool::typeText(type));
        executivenode::ToolDriver d;
        d.type = driver;
        n->setToolDriver(d);
        nodes.addNode(n);
        return n;
    }
    testsupport::TestMainProvider provider;
    ExecutiveNodeManager nodes;
    machine::MachineDescriptor descriptor;
};

} // namespace

// The working-head selector's combo and rows, over a small node list.
class TestToolSelector : public QObject
{
    Q_OBJECT
private slots:
    void rowsFollowTheNodes_data();
    void rowsFollowTheNodes();
    void onlyChangesOutsideARefillAreAnnounced();
    void newToolKindsOfTheMachine();
};

// The test makes milling and laser available each time, so the items column shows that the combo
// lists just the kinds that have a node.
void TestToolSelector::rowsFollowTheNodes_data()
{
    QTest::addColumn<QList<int>>("nodes");    // kinds; +10 for a pneumatic head
    QTest::addColumn<bool>("checkMode");
    QTest::addColumn<int>("defaultType");     // -1 for none
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("visibleRows");
    QTest::addColumn<bool>("pickShown");

    const int milling = controller::Tool::Milling;
    const int laser = controller::Tool::Laser;
    QTest::newRow("no node") << QList<int>() << false << milling << QStringList() << 0 << 0 << false;
    QTest::newRow("one stepper node") << QList<int>{milling} << false << milling << QStringList{"Milling"} << 1 << 0
                                      << false;
    QTest::newRow("one pneumatic node") << QList<int>{milling + 10} << false << milling << QStringList{"Milling"} << 1
                                        << 1 << false;
    // Check mode hides a single row even for a pneumatic head, which shows its row otherwise.
    QTest::newRow("one row in check mode") << QList<int>{milling + 10} << true << milling << QStringList{"Milling"}
                                           << 1 << 0 << false;
    // Two milling heads give one combo item but two rows, and the laser head adds an item but no
    // row, as rows belong to the current kind. With two rows to choose from, the pick button
    // appears.
    QTest::newRow("several rows") << QList<int>{laser, milling, milling} << false << milling
                                  << QStringList{"Laser", "Milling"} << 2 << 2 << true;
    // Check mode keeps several rows visible but takes the pick button away.
    QTest::newRow("several rows in check mode") << QList<int>{milling, milling} << true << milling
                                                << QStringList{"Milling"} << 2 << 2 << false;
    QTest::newRow("default kind without nodes") << QList<int>{laser} << false << milling << QStringList{"Laser"} << 0
                                                << 0 << false;
}

void TestToolSelector::rowsFollowTheNodes()
{
    QFETCH(QList<int>, nodes);
    QFETCH(bool, checkMode);
    QFETCH(int, defaultType);
    QFETCH(QStringList, items);
    QFETCH(int, rows);
    QFETCH(int, visibleRows);
    QFETCH(bool, pickShown);

    Rig rig;
    rig.descriptor.machine()->setAvailableTools({machine::ToolType(controller::Tool::Milling),
                                                 machine::ToolType(controller::Tool::Laser)});
    // Splits the coded kind: milling + 10 gives milling again from the remainder, and being at
    // least 10 makes it pneumatic.
    for (int n : nodes)
        rig.node(controller::Tool::ToolType(n % 10), n >= 10 ? executivenode::ToolDriver::Pneumatic
                                                            : executivenode::ToolDriver::Stepper);
    Selector selector;
    selector.defaultType = defaultType < 0 ? std::nullopt
                                           : std::optional<controller::Tool::ToolType>(controller::Tool::ToolType(defaultType));
    selector.init(checkMode);
    // isVisible() is true only when the parents are shown too, so without this the visible count
    // would be 0 in each row of the table.
    selector.show();
    QStringList shown;
    for (int i = 0; i < selector.form()->cb_mode->count(); ++i)
        shown << selector.form()->cb_mode->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(selector.rows().size(), rows);
    int visible = 0;
    for (ToolBar *row : selector.rows()) {
        visible += row->isVisible() ? 1 : 0;
        // Checked on visible rows only, because a child of a hidden row is never visible.
        if (row->isVisible())
            QCOMPARE(row->form()->rb_offset->isVisible(), pickShown);
    }
    QCOMPARE(visible, visibleRows);
    // A kind no node has: nothing current; check mode paints its text.
    if (rows == 0 && !items.isEmpty()) {
        // Only "default kind without nodes" gets here. The combo holds Laser, yet the selector
        // must not fall back to it: no kind is current and the default's name remains as the
        // placeholder.
        QVERIFY(!selector.currentToolType());
        QCOMPARE(selector.form()->cb_mode->placeholderText(), QString("Milling"));
    }
}

void TestToolSelector::onlyChangesOutsideARefillAreAnnounced()
{
    Rig rig;
    rig.descriptor.machine()->setAvailableTools({machine::ToolType(controller::Tool::Milling),
                                                 machine::ToolType(controller::Tool::Laser)});
    rig.node(controller::Tool::Milling);
    rig.node(controller::Tool::Laser);
    Selector selector;
    selector.defaultType = controller::Tool::Milling;
    // Connected before init(), so a signal from the very first fill would be counted as well.
    QSignalSpy changed(&selector, &ToolSelector::toolTypeChanged);
    selector.init(false);
    selector.updateToolTypes(false);
    rig.nodes.loadNodes();
    // Lets a refill that was posted rather than run at once happen before the count is read.
    testsupport::drainPostedEvents();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(selector.currentToolType(), std::optional<controller::Tool::ToolType>(controller::Tool::Milling));

    selector.form()->cb_mode->setCurrentIndex(selector.form()->cb_mode->findText("Laser"));
    // Setting the index from code counts as a choice, and the signal must come within that call,
    // as nothing is drained in between.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(selector.rows().size(), 1);
    QCOMPARE(selector.rows().first()->node()->toolType(), controller::Tool::Laser);
}

void TestToolSelector::newToolKindsOfTheMachine()
{
    for (bool checkMode : {false, true}) {
        Rig rig;
        rig.descriptor.machine()->setAvailableTools({machine::ToolType(controller::Tool::Milling),
                                                     machine::ToolType(controller::Tool::Laser)});
        rig.node(controller::Tool::Milling);
        rig.node(controller::Tool::Laser);
        Selector selector;
        selector.defaultType = controller::Tool::Milling;
        selector.init(checkMode);
        // Laser differs from the default, so keeping the kind and returning to the default give
        // different results below.
        selector.form()->cb_mode->setCurrentIndex(selector.form()->cb_mode->findText("Laser"));
        // Created after the choice above, so it counts only what the new tool list causes.
        QSignalSpy changed(&selector, &ToolSelector::toolTypeChanged);
        rig.descriptor.machine()->setAvailableTools({machine::ToolType(controller::Tool::Milling),
                                                     machine::ToolType(controller::Tool::Laser),
                                                     machine::ToolType(controller::Tool::Plasma)});
        testsupport::drainPostedEvents();
        // Outside check mode the subclass' default; in check mode the kept kind.
        QCOMPARE(selector.currentToolType(),
                 std::optional<controller::Tool::ToolType>(checkMode ? controller::Tool::Laser : controller::Tool::Milling));
        // Without check mode the kind goes from Laser back to Milling here, and even that stays
        // unannounced because a refill caused it.
        QCOMPARE(changed.count(), 0);
    }
}

QCNC_TEST(TestToolSelector)
#include "TestToolSelector.moc"
