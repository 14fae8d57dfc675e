/*
 * Runs the whole main window against a fake board and checks both directions of the tool panel:
 * what the controller reports must show in the widgets, and what the user sets must reach the tool
 * control or the board. Each case builds its own WindowRig, so no window or board state passes
 * from one to the next. Settings a case depends on go into the fake board first, then create()
 * builds the window and open() connects it. Checks wrapped in waitFor() allow for replies that
 * arrive later, while a plain QCOMPARE straight after an action demands that the panel reacts
 * within that call.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/config/Config.h"
#include "machine/ControlFunctions.h"
#include "machine/IToolControl.h"
#include "ui/MainView.h"
#include "nodes/ui/PanelToolSelector.h"
#include "nodes/ui/ToolPanel.h"
#include "ui_ToolSelector.h"
#include "ui_ToolPanel.h"
#include "widgets/ComboBox.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>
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
    void rangesFollowTheActiveHead_data();
    void rangesFollowTheActiveHead();
    void currentValueShowsTheControllersSpeed();
    void uncheckedGroupHidesUntilAvailabilityChanges();
    void chosenModeIsWrittenWhenCommandsMayBeSent();
    void withoutToolModeNoPageAndNoWrite();
    void screenshots();
};

namespace {

// Call it only after rig.create(), since the window is dereferenced. The cast gives null when the
// widget in that place is not a ToolPanel; only the first test checks for that.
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
    // isHidden() reads the widget's own hide flag, so it works with a window that was never shown.
    // isVisible() would be false here whatever the panel did.
    QVERIFY(panel->form()->w_content->isHidden());
    QCOMPARE(panel->form()->lbl_a->text(), QString());
    for (QToolButton *button : {panel->form()->cmdSpindle, panel->form()->cmdLaser, panel->form()->cmdPlasma}) {
        QCOMPARE(button->minimumSize(), QSize(44, 44));
        QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
    QVERIFY(rig.open());
    // The panel may become enabled later than open() returns, hence the wait. The two checks below
    // have none, so the group and its content must follow in the same step.
    QVERIFY(rig.waitFor([&]() { return panel->isEnabled(); }));
    QVERIFY(panel->form()->gb_node->isChecked());
    QVERIFY(!panel->form()->w_content->isHidden());
}

// A page of -1 stands for a hidden stack. Lathe shares page 0 with milling, so the page number is
// not simply the mode number.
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
    // The board starts in a mode other than the tested one, so the setValue() below is a real
    // change: mode 0 starts from 1, the others start from 0.
    rig.board.fake.setSetting(32, QString::number(mode == 0 ? 1 : 0));
    rig.create();
    QVERIFY(rig.open());
    ToolPanel *panel = panelOf(rig);
    rig.board.controller->config()->setValue(32, mode);
    QStackedWidget *pages = panel->form()->stkwTools;
    QCOMPARE(pages->isHidden(), page < 0);
    // With the stack hidden its index has no meaning to the user and is left unchecked.
    if (page >= 0)
        QCOMPARE(pages->currentIndex(), page);
}

// With the board in mode 0 the laser slider must leave the tool's speed alone, while the spindle
// slider must reach both the tool control and the stored settings.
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
    // Pending work runs before the negative check; otherwise a 500 passed on late would go
    // unnoticed.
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
    // click() toggles a checkable button at once, so finding it still checked shows that the panel
    // holds the old state until the board reports the spindle off.
    QVERIFY(spindle->isChecked());
    QVERIFY(rig.waitFor([&]() { return !spindle->isChecked(); }));
    QVERIFY(rig.board.fake.receivedCommands().contains(QStringLiteral("M5")));
}

// The lamp depends on a capital A among the letters: "AU" lights it, "UD" has none, and "a" shows
// that case matters.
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
    // The letters follow six numbers in one comma-separated field, for example
    // "50,0,-10,100,0,120.5,AU", from which thcSignals() must return just "AU".
    rig.board.fake.setStatusField(QStringLiteral("THC"), QStringLiteral("50,0,-10,100,0,120.5,") + letters);
    // Waiting for the parsed letters matters most in the unlit rows: the lamp starts inactive, so
    // they would otherwise pass before the report had arrived.
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->thcSignals() == letters; }));
    QCOMPARE(lamp->fillColor(), lit ? QColor(Qt::blue) : lamp->inactiveColor());
}

// The board offers 1000 to 18000 in both rows. With the limits on, the settings replace both ends,
// so the minimum even drops below the head's own.
void TestToolPanel::rangesFollowTheActiveHead_data()
{
    QTest::addColumn<bool>("limitsOn");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::newRow("the head's range") << false << 1000 << 18000;
    QTest::newRow("the settings' limits") << true << 0 << 12000;
}

void TestToolPanel::rangesFollowTheActiveHead()
{
    QFETCH(bool, limitsOn);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    WindowRig rig;
    // The milling head of a new board takes the board's range.
    rig.board.fake.setSetting(30, QStringLiteral("18000"));
    rig.board.fake.setSetting(31, QStringLiteral("1000"));
    rig.settings->setSpindleRpmLimits.setValue(limitsOn);
    // The limits are filled in for both rows, so the first one also proves that they are ignored
    // while the switch is off.
    rig.settings->spindleSpeedMin.setValue(0);
    rig.settings->spindleSpeedMax.setValue(12000);
    rig.create();
    QVERIFY(rig.open());
    // Confirms that the head took its range from the board, so that a wrong slider range below
    // points to the panel.
    QCOMPARE(rig.nodes.activeNode()->maxSpindleRpm(), 18000);
    SliderBox *slider = panelOf(rig)->form()->slbSpindle;
    QCOMPARE(slider->minimum(), minimum);
    QCOMPARE(slider->maximum(), maximum);
}

void TestToolPanel::currentValueShowsTheControllersSpeed()
{
    WindowRig rig;
    // The range is raised because 12000 has to fit on the slider; the board's usual maximum is
    // 1000.
    rig.board.fake.setSetting(30, QStringLiteral("24000"));
    rig.create();
    QVERIFY(rig.open());
    SliderBox *slider = panelOf(rig)->form()->slbSpindle;
    IToolControl *tool = rig.window->functions()->toolControl();
    tool->setSpeed(12000);
    QCOMPARE(slider->value(), 12000);
    // Stands in for a report from the board. A difference of 2 already counts as not synced: the
    // set value stays 12000 and only the shown actual value moves to 11998.
    tool->onCncToolSpeedChanged(11998);
    QVERIFY(!tool->isSpeedSynced());
    QCOMPARE(slider->value(), 12000);
    QCOMPARE(slider->currentValue(), 11998);
    tool->onCncToolSpeedChanged(12000);
    QCOMPARE(slider->currentValue(), 12000);
}

void TestToolPanel::uncheckedGroupHidesUntilAvailabilityChanges()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    ToolPanel *panel = panelOf(rig);
    QVERIFY(panel->form()->gb_node->isChecked());
    panel->form()->gb_node->setChecked(false);
    QVERIFY(panel->form()->w_content->isHidden());
    // isVisibleTo() also counts hidden parents between the widget and the panel, and does not need
    // the window on the screen.
    QVERIFY(!panel->form()->w_nodesSelector->isVisibleTo(panel));
    QVERIFY(!panel->form()->stkwTools->isVisibleTo(panel));
    rig.drain();
    QVERIFY(!panel->form()->gb_node->isChecked());
    // The next change of what may be sent: the board holds.
    QVERIFY(rig.board.report(QStringLiteral("Hold:0")));
    QVERIFY(rig.waitFor([&]() { return panel->form()->gb_node->isChecked(); }));
    QVERIFY(!panel->form()->w_content->isHidden());
}

void TestToolPanel::chosenModeIsWrittenWhenCommandsMayBeSent()
{
    WindowRig rig;
    rig.board.fake.setSetting(32, QStringLiteral("0"));
    rig.create();
    QVERIFY(rig.open());
    ToolPanel *panel = panelOf(rig);
    ComboBox *combo = panel->form()->w_nodesSelector->form()->cb_mode;
    combo->setCurrentIndex(combo->findData(int(controller::Tool::Laser)));
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains("$32=1"); }));
    // This needs a wait of its own: the command reaching the board does not mean that the panel
    // has turned its page yet.
    QVERIFY(rig.waitFor([&]() { return panel->form()->stkwTools->currentIndex() == 1; }));

    // Held, the panel stays usable for the tool, but the mode is not written:
    // the combo goes back to the controller's.
    QVERIFY(rig.board.report(QStringLiteral("Hold:0")));
    QVERIFY(rig.waitFor([&]() { return panel->isEnabled(); }));
    // Drops the earlier "$32=1", which the search below would otherwise find.
    rig.board.fake.clearRecord();
    combo->setCurrentIndex(combo->findData(int(controller::Tool::Milling)));
    QCOMPARE(combo->currentData().toInt(), int(controller::Tool::Laser));
    // Gives a wrongly delayed write time to reach the board before its absence is checked.
    QVERIFY(rig.board.waitPolls());
    QVERIFY2(!rig.board.fake.receivedCommands().join(' ').contains(QLatin1String("$32")),
             qPrintable(rig.board.fake.receivedCommands().join('|')));
    QCOMPARE(rig.board.controller->config()->toolMode(), controller::Tool::Laser);
}

void TestToolPanel::withoutToolModeNoPageAndNoWrite()
{
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    ToolPanel *panel = panelOf(rig);
    controller::config::Config *config = rig.board.controller->config();
    config->remove(32);
    // The updates are called directly so that each one surely runs with the setting gone and has
    // to cope without a tool mode.
    panel->updateMode();
    panel->updateValue();
    panel->updateWorking();
    QVERIFY(panel->form()->stkwTools->isHidden());
    rig.board.fake.clearRecord();
    ComboBox *combo = panel->form()->w_nodesSelector->form()->cb_mode;
    combo->setCurrentIndex(combo->findData(int(controller::Tool::Laser)));
    rig.drain();
    QVERIFY(rig.board.waitPolls());
    // The choice must neither put the setting back into the local configuration nor send it to the
    // board.
    QVERIFY(!config->contains(32));
    QVERIFY(!rig.board.fake.receivedCommands().join(' ').contains(QLatin1String("$32")));
}

// The pictures are not compared with anything; the test only requires that each page comes up,
// renders and can be saved.
void TestToolPanel::screenshots()
{
    // A folder the pictures stay in after the test, beside the test program.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath() also succeeds when the folder exists, so a repeated run writes over the same file
    // names.
    QVERIFY(QDir().mkpath(folder));
    for (const auto &page : {qMakePair(0, QStringLiteral("spindle")), qMakePair(1, QStringLiteral("laser")),
                             qMakePair(4, QStringLiteral("plasma"))}) {
        WindowRig rig;
        rig.create();
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        QVERIFY(rig.open());
        // The head of the type when the machine offers one, else the mode alone.
        const auto type = controller::Tool::ToolType(page.first);
        if (!rig.nodes.nodesByToolType(type).isEmpty())
            rig.nodes.setActiveNode(rig.nodes.nodesByToolType(type).first());
        else
            rig.board.controller->config()->setToolMode(type);
        ToolPanel *panel = panelOf(rig);
        QVERIFY(rig.waitFor([&]() { return panel->isEnabled() && !panel->form()->stkwTools->isHidden(); }));
        // Plasma is type 4 but sits on page 2; types 0 and 1 equal their page numbers.
        QCOMPARE(panel->form()->stkwTools->currentIndex(), page.first == 4 ? 2 : page.first);
        rig.drain();
        const QImage image = panel->grab().toImage();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(folder + QStringLiteral("/tool-panel-%1.png").arg(page.second)));
    }
}

QCNC_TEST(TestToolPanel)
#include "TestToolPanel.moc"
