#include "nodes/ToolModeChanger.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"
#include "nodes/ui/PanelToolSelector.h"
#include "nodes/ui/ToolBar.h"
#include "ui_ToolBar.h"
#include "ui_ToolSelector.h"
#include "widgets/ComboBox.h"

#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>
#include <QTest>

#include <memory>

using executivenode::ExecutiveNode;
using testsupport::NodeRig;

namespace {

const QString kOn = QStringLiteral("G4 P0.5\nM64 P1\nG4 P0.5");
const QString kOff = QStringLiteral("G4 P0.5\nM65 P1\nG4 P0.5");

// The selector on its own over the rig's services, shown, set up as the tool
// panel sets it up; the gate answers from the flag.
struct Selector
{
    PanelToolSelector widget;
    bool allowed = true;

    explicit Selector(NodeRig &rig)
    {
        widget.setCommandGate([this]() { return allowed; });
        widget.setup(rig.config());
        widget.show();
        exposed = QTest::qWaitForWindowExposed(&widget);
    }

    bool exposed = false;

    QString mode() const { return widget.form()->cb_mode->currentText(); }
    QStringList modes() const
    {
        QStringList texts;
        for (int i = 0; i < widget.form()->cb_mode->count(); ++i)
            texts << widget.form()->cb_mode->itemText(i);
        return texts;
    }
    ToolBar *row(int i) const { return widget.rows().value(i); }
    // Per row: shown, pick button shown, box shown, picked, checked.
    QString state(int i) const
    {
        ToolBar *bar = row(i);
        if (!bar)
            return QStringLiteral("none");
        return QStringLiteral("%1%2%3%4%5")
            .arg(bar->isVisible() ? 'V' : '-')
            .arg(bar->form()->rb_offset->isVisible() ? 'R' : '-')
            .arg(bar->form()->chb_activate->isVisible() ? 'B' : '-')
            .arg(bar->form()->rb_offset->isChecked() ? '*' : '-')
            .arg(bar->isActivated() ? 'x' : '-');
    }
};

// The lines the board received since the last call.
QStringList received(NodeRig &rig)
{
    if (!rig.board.waitPolls())
        return {QStringLiteral("no poll")};
    const QStringList lines = rig.board.fake.receivedCommands();
    rig.board.fake.clearRecord();
    return lines;
}

} // namespace

// The tool panel's head selector against the fake board: its rows by tool
// type, picking a head, a pneumatic head's box, and following the controller.
class TestPanelToolSelector : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowsOfTheType_data();
    void rowsOfTheType();
    void pickMakesTheHeadActive();
    void boxSwitchesAPneumaticHead();
    void nothingMovesWhileCommandsMayNotBeSent();
    void followsTheControllersToolMode();
    void modeChangeRebuildsTheRows();
    void noActiveHeadNoType();

private:
    // Reloads the nodes, as the editor's save does, and lets the selector follow.
    void reload();

    std::unique_ptr<NodeRig> m_rig;
};

void TestPanelToolSelector::init()
{
    m_rig = std::make_unique<NodeRig>();
    QVERIFY(m_rig->open());
    QVERIFY(m_rig->session());
    received(*m_rig);
}

void TestPanelToolSelector::cleanup()
{
    m_rig.reset();
}

void TestPanelToolSelector::reload()
{
    m_rig->nodes.loadNodes();
    testsupport::drainPostedEvents();
    received(*m_rig);
}

void TestPanelToolSelector::rowsOfTheType_data()
{
    QTest::addColumn<QString>("milling");
    QTest::addColumn<QStringList>("rows");
    // The default milling head (a stepper) is active.
    QTest::newRow("one stepper head: its row hidden") << "" << QStringList{"---*-"};
    QTest::newRow("one more pneumatic head: two rows, a box for it")
        << "pneumatic" << QStringList{"VR-*-", "VRB--"};
    QTest::newRow("one more stepper head: two rows") << "stepper" << QStringList{"VR-*-", "VR---"};
}

void TestPanelToolSelector::rowsOfTheType()
{
    QFETCH(QString, milling);
    QFETCH(QStringList, rows);
    if (milling == QLatin1String("pneumatic"))
        m_rig->storeNode(QStringLiteral("Drill"), controller::Tool::Milling, kOn, kOff);
    else if (milling == QLatin1String("stepper"))
        m_rig->storeNode(QStringLiteral("Engraver"), controller::Tool::Milling);
    reload();
    Selector selector(*m_rig);
    QVERIFY(selector.exposed);
    QCOMPARE(selector.modes(), (QStringList{"Milling", "Laser"}));
    QCOMPARE(selector.mode(), QStringLiteral("Milling"));
    QStringList states;
    for (int i = 0; i < selector.widget.rows().size(); ++i)
        states << selector.state(i);
    QCOMPARE(states, rows);
}

void TestPanelToolSelector::pickMakesTheHeadActive()
{
    const int id = m_rig->storeNode(QStringLiteral("Engraver"), controller::Tool::Milling);
    reload();
    ExecutiveNode *second = m_rig->nodes.nodeById(id);
    second->zeroOffset().setX(10);
    Selector selector(*m_rig);
    QCOMPARE(selector.state(0), QStringLiteral("VR-*-"));

    // Picking the active head's row again changes nothing.
    QTest::mouseClick(selector.row(0)->form()->rb_offset, Qt::LeftButton);
    QCOMPARE(received(*m_rig), QStringList());
    QCOMPARE(m_rig->nodes.activeNode()->name(), QStringLiteral("Milling"));

    QTest::mouseClick(selector.row(1)->form()->rb_offset, Qt::LeftButton);
    QCOMPARE(m_rig->nodes.activeNode(), second);
    QCOMPARE(selector.state(0), QStringLiteral("VR---"));
    QCOMPARE(selector.state(1), QStringLiteral("VR-*-"));
    // Its range where the board holds another ($31=0 it holds), and the
    // work zero shifted by its offset.
    QCOMPARE(received(*m_rig), (QStringList{"$30=24000", "G92X10Y0Z0"}));
    // The manager's news marks the row one turn later, and picks nothing more.
    testsupport::drainPostedEvents();
    QCOMPARE(selector.state(1), QStringLiteral("VR-*-"));
    QCOMPARE(received(*m_rig), QStringList());
}

void TestPanelToolSelector::boxSwitchesAPneumaticHead()
{
    m_rig->storeNode(QStringLiteral("Drill"), controller::Tool::Milling, kOn, kOff);
    reload();
    Selector selector(*m_rig);
    QVERIFY(selector.exposed);
    QCheckBox *box = selector.row(1)->form()->chb_activate;
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QCOMPARE(received(*m_rig), (QStringList{"G4 P0.5", "M64 P1", "G4 P0.5"}));
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(received(*m_rig), (QStringList{"G4 P0.5", "M65 P1", "G4 P0.5"}));
    // Switching a head in does not make it the active one.
    QCOMPARE(m_rig->nodes.activeNode()->name(), QStringLiteral("Milling"));
}

void TestPanelToolSelector::nothingMovesWhileCommandsMayNotBeSent()
{
    m_rig->storeNode(QStringLiteral("Drill"), controller::Tool::Milling, kOn, kOff);
    reload();
    ExecutiveNode *active = m_rig->nodes.activeNode();
    Selector selector(*m_rig);
    selector.allowed = false;
    QTest::mouseClick(selector.row(1)->form()->rb_offset, Qt::LeftButton);
    QTest::mouseClick(selector.row(1)->form()->chb_activate, Qt::LeftButton);
    // Both clicks are undone.
    QCOMPARE(selector.state(0), QStringLiteral("VR-*-"));
    QCOMPARE(selector.state(1), QStringLiteral("VRB--"));
    QCOMPARE(m_rig->nodes.activeNode(), active);
    QVERIFY(selector.widget.changer()->activatedNodes().isEmpty());
    QCOMPARE(received(*m_rig), QStringList());
}

void TestPanelToolSelector::followsTheControllersToolMode()
{
    m_rig->storeNode(QStringLiteral("Laser 2"), controller::Tool::Laser);
    reload();
    Selector selector(*m_rig);
    QVERIFY(selector.exposed);
    QSignalSpy changed(&selector.widget, &ToolSelector::toolTypeChanged);
    m_rig->config()->setToolMode(controller::Tool::Laser);
    // One turn of the event loop later.
    QCOMPARE(selector.mode(), QStringLiteral("Milling"));
    testsupport::drainPostedEvents();
    QCOMPARE(selector.mode(), QStringLiteral("Laser"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(selector.widget.rows().size(), 2);
    QCOMPARE(selector.row(0)->node()->name(), QStringLiteral("Laser"));
    QCOMPARE(selector.row(1)->node()->name(), QStringLiteral("Laser 2"));
    // The active head is the milling one: no laser row is marked.
    QCOMPARE(selector.state(0), QStringLiteral("VR---"));
    QCOMPARE(selector.state(1), QStringLiteral("VR---"));
    // The laser head becomes active: its row is marked.
    m_rig->nodes.setActiveNode(selector.row(1)->node());
    testsupport::drainPostedEvents();
    QCOMPARE(selector.state(1), QStringLiteral("VR-*-"));
}

void TestPanelToolSelector::modeChangeRebuildsTheRows()
{
    m_rig->storeNode(QStringLiteral("Drill"), controller::Tool::Milling, kOn, kOff);
    reload();
    Selector selector(*m_rig);
    QVERIFY(selector.exposed);
    QTest::mouseClick(selector.row(1)->form()->chb_activate, Qt::LeftButton);
    QPointer<ToolModeChanger> changer = selector.widget.changer();
    QCOMPARE(changer->activatedNodes().size(), 1);
    QPointer<ToolBar> old = selector.row(1);

    ComboBox *combo = selector.widget.form()->cb_mode;
    combo->setCurrentIndex(combo->findText(QStringLiteral("Laser")));
    combo->setCurrentIndex(combo->findText(QStringLiteral("Milling")));
    testsupport::drainPostedEvents();
    QVERIFY(!old);
    QVERIFY(!changer);
    QVERIFY(selector.widget.changer()->activatedNodes().isEmpty());
    QCOMPARE(selector.state(1), QStringLiteral("VRB--"));
}

void TestPanelToolSelector::noActiveHeadNoType()
{
    // Only the lathe head stays, which a gantry does not offer.
    for (ExecutiveNode *node : m_rig->nodes.availableExecutiveNodes())
        m_rig->database->execute(QStringLiteral("DELETE FROM executive_node WHERE id = :id"),
                                 {{QStringLiteral(":id"), node->id()}});
    reload();
    QVERIFY(!m_rig->nodes.activeNode());
    Selector selector(*m_rig);
    QCOMPARE(selector.modes(), QStringList());
    QCOMPARE(selector.widget.form()->cb_mode->currentIndex(), -1);
    QVERIFY(selector.widget.rows().isEmpty());
}

QCNC_TEST(TestPanelToolSelector)
#include "TestPanelToolSelector.moc"
