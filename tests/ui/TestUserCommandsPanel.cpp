/*
 * Builds a complete main window over a fake board for each case and checks the panel from both
 * ends: the state of its widgets and the list of commands the fake has received. Settings the
 * board should report are put into the fake before open(), and the panel is then reached through
 * panelOf(). Clicks and status reports cross to the link's thread and back, so their results are
 * awaited with waitFor() and not read at once. The data slots supply the rows for the test of the
 * same name.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/config/Config.h"
#include "ui/MainView.h"
#include "ui/UserCommandsPanel.h"
#include "ui_UserCommandsPanel.h"

#include <QMessageBox>

using uitest::WindowRig;

// The user commands panel in the main window against the fake board: the
// soft-limit and stepper switches reach the board through the
// configuration and follow it, and the mobile-app button gives control back
// from the pendant only when the machine is not busy.
class TestUserCommandsPanel : public QObject
{
    Q_OBJECT
private slots:
    void newPanel();
    void switchesWriteSettings_data();
    void switchesWriteSettings();
    void switchesFollowTheBoard_data();
    void switchesFollowTheBoard();
    void otherKeysLeaveTheSwitchesAlone();
    void leavingMobileApp_data();
    void leavingMobileApp();
    void foldingAndVisibility();
};

namespace {

UserCommandsPanel *panelOf(WindowRig &rig)
{
    // The cast gives null when the widget in that place is not a UserCommandsPanel, which
    // newPanel() checks first. The pointer belongs to the current window, so it has to be fetched
    // again after destroyWindow().
    return qobject_cast<UserCommandsPanel *>(rig.window->centralView()->panels()->userCommandsWidget);
}

} // namespace

void TestUserCommandsPanel::newPanel()
{
    WindowRig rig;
    rig.create();
    UserCommandsPanel *panel = panelOf(rig);
    QVERIFY(panel);
    Ui::UserCommandsPanel *ui = panel->form();
    QVERIFY(ui->grpUserCommands->isChecked());
    QVERIFY(!ui->widgetUserCommands->isHidden());
    // Disconnected: nothing can be pressed, nothing is pressed.
    for (QToolButton *button : {ui->cmdMobileApp, ui->cmdSoftLimits, ui->cmdDisableSteppers}) {
        QVERIFY(!button->isEnabled());
        QVERIFY(!button->isChecked());
        QCOMPARE(button->property("class").toString(), QStringLiteral("btn"));
        QVERIFY(!button->icon().isNull());
    }
    // Left to right: steppers, soft limits, mobile app.
    QCOMPARE(ui->gridLayout_70->itemAtPosition(0, 0)->widget(), ui->cmdDisableSteppers);
    QCOMPARE(ui->gridLayout_70->itemAtPosition(0, 2)->widget(), ui->cmdMobileApp);
    QCOMPARE(ui->cmdMobileApp->toolTip(), QStringLiteral("Mobile app not active"));
}

void TestUserCommandsPanel::switchesWriteSettings_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    QTest::newRow("soft limits") << "cmdSoftLimits" << "$20=1" << "$20=0";
    // This switch is inverted against the setting: pressed writes 0 and released writes 7, while
    // soft limits write 1 for pressed. The column holds the object name, which the test looks up
    // with findChild().
    QTest::newRow("disable steppers") << "cmdDisableSteppers" << "$37=0" << "$37=7";
}

void TestUserCommandsPanel::switchesWriteSettings()
{
    QFETCH(QString, button);
    QFETCH(QString, on);
    QFETCH(QString, off);
    WindowRig rig;
    // Both settings start at their released value, so either row begins with an unchecked button
    // and the first click must be the one that switches on.
    rig.board.fake.setSetting(20, QStringLiteral("0"));
    rig.board.fake.setSetting(37, QStringLiteral("7"));
    rig.create();
    QVERIFY(rig.open());
    UserCommandsPanel *panel = panelOf(rig);
    auto *switchButton = panel->findChild<QToolButton *>(button);
    QVERIFY(rig.waitFor([&]() { return switchButton->isEnabled(); }));
    QVERIFY(!switchButton->isChecked());

    // The button follows the board's answer, which comes back over the
    // link's thread after the board has read the line.
    QTest::mouseClick(switchButton, Qt::LeftButton);
    // Two separate waits: the fake having read the line does not yet mean that the window has seen
    // the answer. Clicking again before the button is checked could start the second step from the
    // old state.
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains(on); }));
    QVERIFY(rig.waitFor([&]() { return switchButton->isChecked(); }));
    QTest::mouseClick(switchButton, Qt::LeftButton);
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().contains(off); }));
    QVERIFY(rig.waitFor([&]() { return !switchButton->isChecked(); }));
    // The whole list is compared, so a repeated or additional command fails here although the
    // contains() checks above would pass. For soft limits it must be exactly $20=1, then $20=0.
    QCOMPARE(rig.board.fake.receivedCommands(), QStringList({on, off}));
}

void TestUserCommandsPanel::switchesFollowTheBoard_data()
{
    QTest::addColumn<QString>("softLimits");
    QTest::addColumn<QString>("steppers");
    QTest::addColumn<bool>("softChecked");
    QTest::addColumn<bool>("steppersChecked");
    QTest::newRow("both on") << "1" << "0" << true << true;
    QTest::newRow("both off") << "0" << "7" << false << false;
    // Neither 7 nor 255 checks the steppers button; of the values tried, 0 alone does.
    QTest::newRow("steppers 255 keeps them on") << "1" << "255" << true << false;
}

void TestUserCommandsPanel::switchesFollowTheBoard()
{
    QFETCH(QString, softLimits);
    QFETCH(QString, steppers);
    QFETCH(bool, softChecked);
    QFETCH(bool, steppersChecked);
    WindowRig rig;
    rig.board.fake.setSetting(20, softLimits);
    rig.board.fake.setSetting(37, steppers);
    rig.create();
    QVERIFY(rig.open());
    UserCommandsPanel *panel = panelOf(rig);
    // Nothing is awaited here: the comparison relies on the board's settings having reached the
    // switches by the time open() returns.
    QCOMPARE(panel->form()->cmdSoftLimits->isChecked(), softChecked);
    QCOMPARE(panel->form()->cmdDisableSteppers->isChecked(), steppersChecked);
}

void TestUserCommandsPanel::otherKeysLeaveTheSwitchesAlone()
{
    WindowRig rig;
    rig.board.fake.setSetting(20, QStringLiteral("0"));
    rig.create();
    QVERIFY(rig.open());
    UserCommandsPanel *panel = panelOf(rig);
    // The button is set by hand against the board's $20=0. If a change of key 110 made the panel
    // read its switches again, the button would fall back to unchecked and the last check would
    // fail.
    panel->form()->cmdSoftLimits->setChecked(true);
    rig.board.controller->config()->setValue(110, 5000.0);
    rig.drain();
    QVERIFY(panel->form()->cmdSoftLimits->isChecked());
}

void TestUserCommandsPanel::leavingMobileApp_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("sent");
    QTest::newRow("Idle") << "Idle" << true;
    QTest::newRow("Alarm") << "Alarm" << true;
    QTest::newRow("Run") << "Run" << false;
    // The state carries a sub-state after the colon, and must still count as busy.
    QTest::newRow("Hold") << "Hold:0" << false;
}

void TestUserCommandsPanel::leavingMobileApp()
{
    QFETCH(QString, state);
    QFETCH(bool, sent);
    WindowRig rig;
    rig.create();
    QVERIFY(rig.open());
    UserCommandsPanel *panel = panelOf(rig);
    QToolButton *button = panel->form()->cmdMobileApp;
    QVERIFY(!button->isEnabled());

    // The state goes in before the MPG field, so that once the button shows the pendant in
    // control, the state under test is already set on the board.
    rig.board.fake.setState(state);
    rig.board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
    QVERIFY(rig.waitFor([&]() { return button->isChecked() && button->isEnabled(); }));
    QCOMPARE(button->toolTip(), QStringLiteral("Deactivate mobile app"));
    // Drops what was received up to now, so the comparisons below see just what the click caused.
    rig.board.fake.clearRecord();

    QTest::mouseClick(button, Qt::LeftButton);
    rig.drain();
    if (sent) {
        QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands() == QStringList("$MPG=0"); }));
        // The board gives control back: the button follows the report and sends nothing more.
        QVERIFY(rig.waitFor([&]() { return button->toolTip() == QStringLiteral("Mobile app not active"); }));
        QVERIFY(!button->isChecked());
        QVERIFY(!panel->busyMessage()->isVisible());
    } else {
        QVERIFY(button->isChecked());
        QVERIFY(panel->busyMessage()->isVisible());
        QCOMPARE(panel->busyMessage()->text(), QStringLiteral("Action forbidden, controller is busy."));
        // The message does not block: mouseClick() has returned while it is still open, so the
        // test has to close it itself.
        panel->busyMessage()->done(QMessageBox::Ok);
    }
    rig.drain();
    // Compared again after another drain, to catch a second command sent late, for example by the
    // button reacting to its own change. In the busy states the list must stay empty.
    QCOMPARE(rig.board.fake.receivedCommands(), sent ? QStringList("$MPG=0") : QStringList());
}

void TestUserCommandsPanel::foldingAndVisibility()
{
    WindowRig rig;
    // Set before the window exists, so this covers the state at creation. The later change to true
    // is taken over through applySettings().
    rig.settings->panelUserCommandsVisible.setValue(false);
    rig.create();
    UserCommandsPanel *panel = panelOf(rig);
    // isHidden() tells whether the widget itself was hidden, whatever its parents do. isVisible()
    // would also depend on the window being on the screen.
    QVERIFY(panel->isHidden());
    rig.settings->panelUserCommandsVisible.setValue(true);
    rig.window->centralView()->applySettings();
    QVERIFY(!panel->isHidden());

    panel->form()->grpUserCommands->setChecked(false);
    QVERIFY(panel->form()->widgetUserCommands->isHidden());
    // Folding hides the content but not the group box, whose check box is needed to unfold it
    // again.
    QVERIFY(!panel->form()->grpUserCommands->isHidden());
    // Kept through the settings: a new window starts folded.
    rig.destroyWindow();
    QCOMPARE(rig.settings->userCommandsPanel.value(), false);
    rig.create();
    // The earlier panel pointer went with the old window, so the new panel is looked up from here
    // on.
    QVERIFY(panelOf(rig)->form()->widgetUserCommands->isHidden());
    panelOf(rig)->form()->grpUserCommands->setChecked(true);
    QVERIFY(!panelOf(rig)->form()->widgetUserCommands->isHidden());
}

QCNC_TEST(TestUserCommandsPanel)
#include "TestUserCommandsPanel.moc"
