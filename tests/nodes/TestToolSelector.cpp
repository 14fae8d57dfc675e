#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"
#include "nodes/ui/ToolBar.h"
#include "nodes/ui/ToolSelector.h"
#include "ui_ToolBar.h"
#include "ui_ToolSelector.h"
#include "widgets/ComboBox.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::NodeRig;

namespace {

// The base in check mode, as the task settings use it: the type it keeps
// is its default.
class CheckingSelector : public ToolSelector
{
public:
    std::optional<controller::Tool::ToolType> kept;

protected:
    std::optional<controller::Tool::ToolType> defaultToolType() const override { return kept; }
};

} // namespace

// The selector base in check mode against the fake board's heads: rows with
// boxes and no pick buttons, the type kept over refills, and the struck-out
// name shown for a type no head has.
class TestToolSelector : public QObject
{
    Q_OBJECT
private slots:
    void checkModeRows();
    void checkModeKeepsItsType();
    void typeWithoutHeadsShowsItsName();
};

void TestToolSelector::checkModeRows()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    rig.storeNode(QStringLiteral("Laser 2"), controller::Tool::Laser);
    rig.nodes.loadNodes();
    CheckingSelector selector;
    selector.kept = controller::Tool::Laser;
    selector.init(true);
    selector.show();
    QVERIFY(QTest::qWaitForWindowExposed(&selector));
    QCOMPARE(selector.rows().size(), 2);
    for (ToolBar *row : selector.rows()) {
        QVERIFY(row->isVisible());
        QVERIFY(!row->form()->rb_offset->isVisible());
        QVERIFY(row->form()->chb_activate->isVisible());
    }
    // A single head of the type: its row is hidden in check mode.
    selector.setCurrentToolType(controller::Tool::Milling);
    QCOMPARE(selector.rows().size(), 1);
    QVERIFY(!selector.rows().first()->isVisible());
}

void TestToolSelector::checkModeKeepsItsType()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    CheckingSelector selector;
    selector.kept = controller::Tool::Milling;
    selector.init(true);
    selector.setCurrentToolType(controller::Tool::Laser);
    QSignalSpy changed(&selector, &ToolSelector::toolTypeChanged);
    // Refills, after a reload of the heads or a change of the machine's
    // types, keep the type shown and announce nothing.
    rig.nodes.loadNodes();
    testsupport::drainPostedEvents();
    selector.updateToolTypes(true);
    QCOMPARE(selector.currentToolType(), std::optional<controller::Tool::ToolType>(controller::Tool::Laser));
    QCOMPARE(changed.count(), 0);
    // Without keeping, the default.
    selector.updateToolTypes(false);
    QCOMPARE(selector.currentToolType(), std::optional<controller::Tool::ToolType>(controller::Tool::Milling));
    QCOMPARE(changed.count(), 0);
}

void TestToolSelector::typeWithoutHeadsShowsItsName()
{
    NodeRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.session());
    CheckingSelector selector;
    // Gantry heads: milling and laser; no tangential blade.
    selector.kept = controller::Tool::TangentialBlade;
    selector.init(true);
    ComboBox *combo = selector.form()->cb_mode;
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(!selector.currentToolType());
    QVERIFY(selector.rows().isEmpty());
    QVERIFY(combo->placeholderShown());
    QCOMPARE(combo->placeholderText(), QStringLiteral("Tang. blade"));
}

QCNC_TEST(TestToolSelector)
#include "TestToolSelector.moc"
