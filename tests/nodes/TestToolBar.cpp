/*
 * Drives one ToolBar row over a node built in memory, with no rig or board behind it. A click or a
 * setter changes the activate box or the radio button, and the row answers with activate or
 * picked, carrying the new state. Signal spies count these, showing that a repeated value is
 * silent and that neither control sets off the other's signal. Tests that click or read visibility
 * expose the window first.
 */
#include "tests/support/TestRegistry.h"

#include "nodes/ExecutiveNode.h"
#include "nodes/ui/ToolBar.h"
#include "ui_ToolBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The bar of one executive node: which controls it shows for the node's
// driver, and the signals and setters of its pick and activate controls.
class TestToolBar : public QObject
{
    Q_OBJECT
private slots:
    void controlsFollowTheDriver_data();
    void controlsFollowTheDriver();
    void nameFillsTheStretchingColumn();
    void activateBox();
    void pickRadio();
    void pickVisibility();
    void nodeGoneLeavesNoDanglingPointer();
};

namespace {

// Builds a laser node with the wanted driver; a type that is neither pneumatic nor stepper, such
// as NotSet, gets the plain base driver.
std::unique_ptr<executivenode::ExecutiveNode> makeNode(int driverType, const QString &name = QStringLiteral("Laser 2"))
{
    auto node = std::make_unique<executivenode::ExecutiveNode>(name, controller::Tool::Laser);
    using D = executivenode::ToolDriver;
    // The last branch makes the inner choice a pointer to the base, to which the pneumatic one
    // converts; pneumatic and stepper pointers alone have no common type.
    node->setToolDriver(driverType == D::Pneumatic ? new executivenode::ToolDriverPneumatic
                        : driverType == D::Stepper ? new executivenode::ToolDriverStepper
                                                   : new D);
    return node;
}

// Shown on screen, so that clicks land as the operator's would.
bool expose(ToolBar &bar)
{
    // The window must be shown before the wait, which gives false if it is not exposed in time;
    // callers therefore verify the result.
    bar.show();
    return QTest::qWaitForWindowExposed(&bar);
}

} // namespace

// The box shows for a pneumatic driver or with show all; the spacer shows for a driver that is not
// pneumatic or with show all. A stepper without show all thus has the spacer and no box, and a
// pneumatic driver without it the reverse.
void TestToolBar::controlsFollowTheDriver_data()
{
    QTest::addColumn<int>("driver");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<bool>("checkBox");
    QTest::addColumn<bool>("spacer");
    using D = executivenode::ToolDriver;
    QTest::newRow("pneumatic") << int(D::Pneumatic) << false << true << false;
    QTest::newRow("pneumatic, show all") << int(D::Pneumatic) << true << true << true;
    QTest::newRow("stepper") << int(D::Stepper) << false << false << true;
    QTest::newRow("stepper, show all") << int(D::Stepper) << true << true << true;
    QTest::newRow("no driver") << int(D::NotSet) << false << false << true;
    QTest::newRow("no driver, show all") << int(D::NotSet) << true << true << true;
}

void TestToolBar::controlsFollowTheDriver()
{
    QFETCH(int, driver);
    QFETCH(bool, showAll);
    QFETCH(bool, checkBox);
    QFETCH(bool, spacer);
    auto node = makeNode(driver);
    ToolBar bar(node.get(), showAll);
    // A child's isVisible() is true only while its window is shown too, so before this step each
    // of the checks below would read false.
    QVERIFY(expose(bar));
    QCOMPARE(bar.form()->chb_activate->isVisible(), checkBox);
    QCOMPARE(bar.form()->w_spacer->isVisible(), spacer);
    // The radio button is always there to pick the node.
    QVERIFY(bar.form()->rb_offset->isVisible());
}

void TestToolBar::nameFillsTheStretchingColumn()
{
    auto node = makeNode(executivenode::ToolDriver::Pneumatic, QStringLiteral("Torch"));
    ToolBar bar(node.get(), false);
    // The node's name goes to the label alone, not to the window title or to the text of either
    // button.
    QCOMPARE(bar.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(bar.form()->lbl_name->text(), QStringLiteral("Torch"));
    QVERIFY(bar.form()->rb_offset->text().isEmpty());
    QVERIFY(bar.form()->chb_activate->text().isEmpty());
    bar.resize(400, 35);
    QVERIFY(expose(bar));
    // Only the name's column takes the extra width; the radio button sits
    // at the right edge.
    QVERIFY(bar.form()->lbl_name->width() > 250);
    // QRect::right() is left plus width minus one, so a button flush with the edge of a bar 400
    // wide reads 399.
    QCOMPARE(bar.form()->rb_offset->geometry().right(), bar.width() - 1);
    QCOMPARE(bar.form()->chb_activate->x(), 0);
}

void TestToolBar::activateBox()
{
    auto node = makeNode(executivenode::ToolDriver::Pneumatic);
    ToolBar bar(node.get(), false);
    QVERIFY(expose(bar));
    QSignalSpy activate(&bar, &ToolBar::activate);
    QSignalSpy picked(&bar, &ToolBar::picked);
    QCheckBox *box = bar.form()->chb_activate;

    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    QVERIFY(bar.isActivated());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    QVERIFY(!bar.isActivated());
    // One signal per click, with the state after the click as its argument.
    QCOMPARE(activate.count(), 2);
    QCOMPARE(activate.at(0).at(0).toBool(), true);
    QCOMPARE(activate.at(1).at(0).toBool(), false);

    // The setter goes through the same signal, once per change.
    bar.setActivated(true);
    // The box is already checked, so this call must stay silent: the count goes from 2 to 3, not
    // to 4.
    bar.setActivated(true);
    QVERIFY(bar.isActivated());
    QVERIFY(box->isChecked());
    QCOMPARE(activate.count(), 3);
    QCOMPARE(activate.last().at(0).toBool(), true);
    QCOMPARE(picked.count(), 0);
}

void TestToolBar::pickRadio()
{
    auto node = makeNode(executivenode::ToolDriver::Stepper);
    ToolBar bar(node.get(), false);
    QVERIFY(expose(bar));
    QSignalSpy picked(&bar, &ToolBar::picked);
    QSignalSpy activate(&bar, &ToolBar::activate);
    QRadioButton *radio = bar.form()->rb_offset;

    QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, radio->rect().center());
    QVERIFY(radio->isChecked());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toBool(), true);

    // The selector unpicks the other rows from code; a second bar beside
    // this one does not unpick it by itself.
    auto other = makeNode(executivenode::ToolDriver::Stepper);
    // Qt makes radio buttons exclusive only among siblings, and each bar has its own button.
    // Picking the second therefore leaves the first checked, and whoever holds several rows must
    // unpick the others.
    ToolBar second(other.get(), false, bar.parentWidget());
    second.setPicked(true);
    QVERIFY(radio->isChecked());
    bar.setPicked(false);
    QVERIFY(!radio->isChecked());
    // The count runs 1 for the click, 2 for the unpick, still 2 for the repeated unpick, and 3 for
    // the new pick.
    QCOMPARE(picked.count(), 2);
    QCOMPARE(picked.at(1).at(0).toBool(), false);
    bar.setPicked(false);
    QCOMPARE(picked.count(), 2);
    bar.setPicked(true);
    QVERIFY(radio->isChecked());
    QCOMPARE(picked.count(), 3);
    QCOMPARE(activate.count(), 0);
}

void TestToolBar::pickVisibility()
{
    auto node = makeNode(executivenode::ToolDriver::Pneumatic);
    ToolBar bar(node.get(), false);
    QVERIFY(expose(bar));
    bar.setPickVisible(false);
    QVERIFY(!bar.form()->rb_offset->isVisible());
    // Hiding the radio button leaves the rest of the row alone.
    QVERIFY(bar.form()->chb_activate->isVisible());
    QVERIFY(bar.form()->lbl_name->isVisible());
    // Hiding can be undone: the same row gets its button back.
    bar.setPickVisible(true);
    QVERIFY(bar.form()->rb_offset->isVisible());
}

void TestToolBar::nodeGoneLeavesNoDanglingPointer()
{
    auto node = makeNode(executivenode::ToolDriver::Stepper);
    ToolBar bar(node.get(), false);
    QCOMPARE(bar.node(), node.get());
    // The node goes before the bar here, which a reload of the nodes can also bring about; node()
    // must then read null, so callers have to check it.
    node.reset();
    QCOMPARE(bar.node(), nullptr);
    // The label holds its own copy of the text, so the name outlives the node.
    QCOMPARE(bar.form()->lbl_name->text(), QStringLiteral("Laser 2"));
}

QCNC_TEST(TestToolBar)
#include "TestToolBar.moc"
