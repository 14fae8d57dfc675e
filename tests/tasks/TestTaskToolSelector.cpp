/*
 * Puts a TaskToolSelector through an operator's actions on a rig with two laser heads and one
 * milling head, and checks its rows, selected ids, validity and signals. init builds a fresh rig
 * for every test and keeps the ids of both lasers, which the tests use as input and as expected
 * selection. Each test makes its own selector, gives it a type and ids through setSelection, then
 * clicks row checkboxes or works the mode combo directly on the form.
 */
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"
#include "tasks/ui/TaskToolSelector.h"
#include "nodes/ui/ToolBar.h"
#include "ui_ToolBar.h"
#include "ui_ToolSelector.h"
#include "widgets/ComboBox.h"

#include <QSignalSpy>
#include <QTest>

using testsupport::NodeRig;

namespace {

// Gives -1 when no head has the type, so the check in init for ids above zero catches a missing
// laser.
int firstNodeId(NodeRig &rig, controller::Tool::ToolType type)
{
    const QList<executivenode::ExecutiveNode *> nodes = rig.nodes.nodesByToolType(type);
    return nodes.isEmpty() ? -1 : nodes.first()->id();
}

// The struck-out text of the mode combo is how the selector shows an unusable choice. A combo with
// no text font set counts as not struck out.
bool struckOut(TaskToolSelector &selector)
{
    const std::optional<QFont> font = selector.form()->cb_mode->textFont();
    return font && font->strikeOut();
}

} // namespace

// The heads of a task: its type and checked heads, whether the choice is
// usable, and what the operator's checks and mode changes make of it, against
// the fake board's heads.
class TestTaskToolSelector : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void storedChoice();
    void deletedNode();
    void singleNodeHiddenButChecked();
    void checksInRowOrder();
    void anotherModeSelectsItsFirstNode();

private:
    std::unique_ptr<NodeRig> m_rig;
    int m_laser = -1;
    int m_laser2 = -1;
};

void TestTaskToolSelector::init()
{
    m_rig = std::make_unique<NodeRig>();
    QVERIFY(m_rig->open());
    QVERIFY(m_rig->session());
    // Asked before the second laser is stored, so this is the head the rig came with. loadNodes
    // has to follow storeNode for the new head to be among the rows.
    m_laser = firstNodeId(*m_rig, controller::Tool::Laser);
    m_laser2 = m_rig->storeNode(QStringLiteral("Laser 2"), controller::Tool::Laser);
    m_rig->nodes.loadNodes();
    testsupport::drainPostedEvents();
    QVERIFY(m_laser > 0 && m_laser2 > 0);
}

void TestTaskToolSelector::cleanup()
{
    m_rig.reset();
}

void TestTaskToolSelector::storedChoice()
{
    TaskToolSelector selector;
    selector.setSelection(controller::Tool::Laser, {m_laser});
    QCOMPARE(selector.form()->cb_mode->currentText(), controller::Tool::typeText(controller::Tool::Laser));
    QCOMPARE(selector.rows().size(), 2);
    QVERIFY(selector.rows().first()->isActivated());
    QVERIFY(!selector.rows().last()->isActivated());
    QVERIFY(selector.isNodesValid());
    QVERIFY(!struckOut(selector));
    QCOMPARE(selector.activatedNodes(), QList<int>{m_laser});
    QCOMPARE(selector.firstSelectedNode()->id(), m_laser);
}

void TestTaskToolSelector::deletedNode()
{
    TaskToolSelector selector;
    // No head has this id. Both laser rows still appear, but neither is checked and there is no
    // first selected node.
    selector.setSelection(controller::Tool::Laser, {m_laser2 + 100});
    QCOMPARE(selector.rows().size(), 2);
    for (ToolBar *row : selector.rows())
        QVERIFY(!row->isActivated());
    QVERIFY(!selector.isNodesValid());
    QVERIFY(struckOut(selector));
    QVERIFY(!selector.firstSelectedNode());
    // Activating the item picks the first laser head.
    emit selector.form()->cb_mode->activated(selector.form()->cb_mode->currentIndex());
    // QComboBox sends activated only for a user's choice, so the test emits it itself. The index
    // stays the same, which leaves the signal as the only cause of the new selection.
    QVERIFY(selector.isNodesValid());
    QVERIFY(!struckOut(selector));
    QCOMPARE(selector.activatedNodes(), QList<int>{m_laser});
    // A usable choice stays as it is when activated again.
    emit selector.form()->cb_mode->activated(selector.form()->cb_mode->currentIndex());
    QCOMPARE(selector.selectedIds(), QList<int>{m_laser});
}

void TestTaskToolSelector::singleNodeHiddenButChecked()
{
    const int milling = firstNodeId(*m_rig, controller::Tool::Milling);
    TaskToolSelector selector;
    // In a window that is not shown every child reports itself invisible, so without this the
    // hidden row check would pass for any row.
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    selector.setSelection(controller::Tool::Milling, {milling});
    QCOMPARE(selector.rows().size(), 1);
    QVERIFY(!selector.rows().first()->isVisible());
    QVERIFY(selector.rows().first()->isActivated());
    QCOMPARE(selector.activatedNodes(), QList<int>{milling});
    QVERIFY(selector.isNodesValid());
}

void TestTaskToolSelector::checksInRowOrder()
{
    TaskToolSelector selector;
    selector.setSelection(controller::Tool::Laser, {m_laser2});
    // The spies are made after setSelection, so they count only what the clicks cause.
    QSignalSpy checked(&selector, &TaskToolSelector::selectedNodeChanged);
    QSignalSpy unchecked(&selector, &TaskToolSelector::selectedNodeDisabled);
    ToolBar *first = selector.rows().first();
    first->form()->chb_activate->click();
    // m_laser was checked last but comes first: the ids follow the rows, not the order of the
    // clicks.
    QCOMPARE(selector.selectedIds(), (QList<int>{m_laser, m_laser2}));
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.first().first().value<ToolSelector::Node *>()->id(), m_laser);
    // This click unchecks the first row and the next one unchecks m_laser2, which makes two
    // signals and leaves an empty, unusable selection.
    first->form()->chb_activate->click();
    selector.rows().last()->form()->chb_activate->click();
    QCOMPARE(unchecked.size(), 2);
    QVERIFY(selector.selectedIds().isEmpty());
    QVERIFY(!selector.isNodesValid());
    QVERIFY(struckOut(selector));
}

void TestTaskToolSelector::anotherModeSelectsItsFirstNode()
{
    const int milling = firstNodeId(*m_rig, controller::Tool::Milling);
    TaskToolSelector selector;
    selector.setSelection(controller::Tool::Laser, {m_laser2});
    QSignalSpy changed(&selector, &ToolSelector::toolTypeChanged);
    ComboBox *combo = selector.form()->cb_mode;
    // setCurrentIndex does not emit activated, so the change of index alone has to switch the type
    // and pick a head.
    combo->setCurrentIndex(combo->findData(int(controller::Tool::Milling)));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(selector.toolType(), controller::Tool::Milling);
    // The laser id chosen before must not survive the change of type.
    QCOMPARE(selector.selectedIds(), QList<int>{milling});
    QCOMPARE(selector.activatedNodes(), QList<int>{milling});
    QVERIFY(selector.isNodesValid());
}

QCNC_TEST(TestTaskToolSelector)
#include "TestTaskToolSelector.moc"
