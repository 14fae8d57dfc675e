#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/config/Config.h"
#include "machine/ControlFunctions.h"
#include "machine/IToolControl.h"
#include "ui/MainView.h"
#include "ui/PanelToolSelector.h"
#include "ui/ToolPanel.h"
#include "ui_ToolPanel.h"
#include "widgets/ComboBox.h"

#include <QAbstractButton>
#include <QStackedWidget>

using uitest::WindowRig;

// The tool panel in the main window against the fake board: the page of
// the controller's tool mode, the sliders through the tool control, the
// arc-OK lamp, the availability and the head selector.
class TestToolPanel : public QObject
{
    Q_OBJECT
private slots:
    void disabledUntilTheControllerIsReady();
    void pageFollowsTheToolMode_data();
    void pageFollowsTheToolMode();
    void sliderSetsTheSpeedOfItsModeOnly();
    void buttonShowsWhetherTheToolWorks();
    void arcOkLamp_data();
    void arcOkLamp();
    void selectorPicksTheHeadAndTheMode();
};

namespace {

ToolPanel *panelOf(WindowRig &rig)
{
    return qobject_cast<ToolPanel *>(rig.window->centralView()->panels()->toolWidget);
}

} // namespace

void TestToolPanel::disabledUntilTheControllerIsReady()
{
    WindowRig rig;
    rig.create();
    ToolPanel *panel = panelOf(rig);
    QVERIFY(panel);
    QVERIFY(!panel->isEnabled());
    QVERIFY(!panel->form()->gb_node->isChecked());
    QVERIFY(panel->form()->w_content->isHidden());
    QCOMPARE(panel->form()->lbl_a->text(), QString());
    for (QToolButton *button : {panel->form()->cmdSpindle, panel->form()->cmdLaser, panel->form()->cmdPlasma}) {
        QCOMPARE(button->minimumSize(), QSize(44, 44));
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
    QVERIFY(rig.open());
    QVERIFY(rig.waitFor([&]() { return panel->isEnabled(); }));
    QVERIFY(panel->form()->gb_node->isChecked());
    QVERIFY(!panel->form()->w_content->isHidden());
}

void TestToolPanel::pageFollowsTheToolMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("page");
    QTest::newRow("milling") << 0 << 0;
    QTest::newRow("laser") << 1 << 1;
    QTest::newRow("lathe") << 2 << 0;
    QTest::newRow("tangential blade") << 3 << -1;
    QTest::newRow("plasma") << 4 << 2;
    QTest::newRow("none") << 5 << -1;
}

void TestToolPanel::pageFollowsTheToolMode()
{
    QFETCH(int, mode);
    QFETCH(int, page);
    WindowRig rig;
    rig.board.fake.setSetting(32, QString::number(mode == 0 ? 1 : 0));
    rig.create();
    QVERIFY(rig.open());
    ToolPanel *panel = panelOf(rig);
    rig.board.controller->config()->setValue(32, mode);
    QStackedWidget *pages = panel->form()->stkwTools;
    QCOMPARE(pages->isHidden(), page < 0);
    if (page >= 0)
        QCOMPARE(pages->currentIndex(), page);
}

void TestToolPanel::sliderSetsTheSpeedOfItsModeOnly()
{
    WindowRig rig;
    rig.board.fake.setSetting(32, QStringLiteral("0"));
    rig.create();
    QVERIFY(rig.open());
    rig.nodes.setActiveNode(rig.nodes.nodes().value(0));
    ToolPanel *panel = panelOf(rig);
    IToolControl *tool = rig.window->functions()->toolControl();
    panel->form()->slbSpindle->setChangeDelay(0);
    panel->form()->slbLaser->setChangeDelay(0);
    panel->form()->slbLaser->setValue(500);
    rig.drain();
    QVERIFY(tool->speed() != 500);
    // The milling head took the board's range, $31 0 to $30 1000.
    panel->form()->slbSpindle->setValue(800);
    QVERIFY(rig.waitFor([&]() { return tool->speed() == 800; }));
    QCOMPARE(rig.settings->spindleSpeed.value(), 800);
}

void TestToolPanel::buttonShowsWhetherTheToolWorks()
{
    WindowRig rig;
    rig.board.fake.setSetting(32, QStringLiteral("0"));
    rig.create();
    QVERIFY(rig.open());
    QToolButton *spindle = panelOf(rig)->form()->cmdSpindle;
    QVERIFY(!spindle->isChecked());
    // The board reports the spindle on: the button follows the report.
    rig.board.controller->send(QStringLiteral("M3 S1000"), controller::command::TCommandContext());
    QVERIFY(rig.waitFor([&]() { return spindle->isChecked(); }));
    // A click asks the tool control to switch; the button waits for the report.
    spindle->click();
    QVERIFY(spindle->isChecked());
    QVERIFY(rig.waitFor([&]() { return !spindle->isChecked(); }));
    QVERIFY(rig.board.fake.receivedCommands().contains(QStringLiteral("M5")));
}

void TestToolPanel::arcOkLamp_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<bool>("lit");
    QTest::newRow("arc ok") << "AU" << true;
    QTest::newRow("no arc") << "UD" << false;
    QTest::newRow("lower case") << "a" << false;
}

void TestToolPanel::arcOkLamp()
{
    QFETCH(QString, letters);
    QFETCH(bool, lit);
    WindowRig rig;
    rig.board.fake.setSetting(32, QStringLiteral("4"));
    rig.create();
    QVERIFY(rig.open());
    LabelIndicator *lamp = panelOf(rig)->form()->lbl_a;
    QCOMPARE(lamp->fillColor(), lamp->inactiveColor());
    rig.board.fake.setStatusField(QStringLiteral("THC"), QStringLiteral("50,0,-10,100,0,120.5,") + letters);
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->thcSignals() == letters; }));
    QCOMPARE(lamp->fillColor(), lit ? QColor(Qt::blue) : lamp->inactiveColor());
}

void TestToolPanel::selectorPicksTheHeadAndTheMode()
{
    WindowRig rig;
    rig.board.fake.setSetting(32, QStringLiteral("0"));
    rig.create();
    QVERIFY(rig.open());
    {
        executivenode::ExecutiveNode stored(QStringLiteral("Second spindle"), controller::Tool::Milling);
        rig.nodes.saveNode(&stored);
    }
    rig.nodes.loadNodes();
    rig.drain();
    executivenode::ExecutiveNode *second = rig.nodes.nodesByToolType(controller::Tool::Milling).value(1);
    QVERIFY(second);
    QCOMPARE(second->name(), QStringLiteral("Second spindle"));
    PanelToolSelector *selector = panelOf(rig)->form()->w_nodesSelector;
    QCOMPARE(selector->currentToolType(), controller::Tool::Milling);
    const QList<QWidget *> rows = selector->rows();
    QCOMPARE(rows.size(), 2);
    QVERIFY(static_cast<QAbstractButton *>(rows.at(0))->isChecked());
    static_cast<QAbstractButton *>(rows.at(1))->click();
    QCOMPARE(rig.nodes.activeNode(), second);
    QVERIFY(!static_cast<QAbstractButton *>(rows.at(0))->isChecked());

    // Choosing another kind writes the tool mode to the board.
    const int laser = selector->modeBox()->findData(int(controller::Tool::Laser));
    QVERIFY(laser >= 0);
    rig.board.fake.clearRecord();
    selector->modeBox()->setCurrentIndex(laser);
    emit selector->modeBox()->activated(laser);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains("$32=1"); }));
    QVERIFY(rig.waitFor([&]() { return panelOf(rig)->form()->stkwTools->currentIndex() == 1; }));
}

QCNC_TEST(TestToolPanel)
#include "TestToolPanel.moc"
