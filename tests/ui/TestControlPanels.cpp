/*
 * Clicks the real buttons of the control panel and the coordinate system widget and compares what
 * reaches a fake board with the exact lines expected. Each test builds its own PanelRig, which
 * holds the settings, the board and the executor, so no state passes from one test to the next.
 * The usual order is settings first, then create(), open() and updateControlsState(), because the
 * panels take up a new board state or setting at that refresh. Sent lines are first waited for and
 * then compared whole, so a missing, extra or reordered line fails the test.
 */
#include "tests/support/TestRegistry.h"
#include "tests/support/HeldInput.h"
#include "tests/ui/PanelRig.h"

#include "controller/CoordinateSystem.h"
#include "controller/config/ConfigKeys.h"
#include "machine/ui/frmMoveTo.h"
#include "ui/ControlPanel.h"
#include "ui/CoordinateSystemWidget.h"
#include "ui_ControlPanel.h"
#include "ui_CoordinateSystemWidget.h"
#include "widgets/DynamicOrientation.h"
#include "widgets/WidgetUtils.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QGridLayout>
#include <QToolButton>

using controller::config::ConfigKeys;
using uitest::PanelRig;

// QTest::addColumn() and QFETCH store values by meta type, so the answer column of zeroXY_data()
// does not compile without this.
Q_DECLARE_METATYPE(QMessageBox::StandardButton)

// The control panel's buttons and the coordinate system buttons against the
// fake board: what each sends, when each may be pressed, the zeroing
// question, the home button's colour, the lathe's texts and the portrait
// column.
class TestControlPanels : public QObject
{
    Q_OBJECT
private slots:
    void zeroXY_data();
    void zeroXY();
    void buttonsSendTheirCommands_data();
    void buttonsSendTheirCommands();
    void buttonsFollowTheFacade_data();
    void buttonsFollowTheFacade();
    void moveToSendsTheTypedPosition_data();
    void moveToSendsTheTypedPosition();
    void moveToKeys_data();
    void moveToKeys();
    void homeShowsTheHomedMachine();
    void latheTexts();
    void portraitStacksTheButtons();
    void coordinateSystemButtons();
    void coordinateSystemsFollowTheMachine();
    void screenshots();
};

void TestControlPanels::zeroXY_data()
{
    // This value goes into the confirmZeroWork setting. When it is false, no answer is prepared
    // and the question column must be empty.
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("lathe");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("sent");
    const QString xy = QStringLiteral("Zero work coordinates: Do you really want to zero work coordinate XY?");
    // The board's "$G" answer names the system the zero goes to.
    const QStringList g55{"$G", "G10 L20 P2 X0Y0"};
    // NoButton is only a filler here, as the answer is not used when no question is asked.
    QTest::newRow("no question") << false << QMessageBox::NoButton << false << "" << g55;
    QTest::newRow("yes") << true << QMessageBox::Yes << false << xy << g55;
    QTest::newRow("no") << true << QMessageBox::No << false << xy << QStringList();
    // Leaving the box without choosing a button must count as No: not even the "$G" query is sent.
    QTest::newRow("escape") << true << QMessageBox::NoButton << false << xy << QStringList();
    // On a lathe the second axis is Z, so both the question and the G10 line change from Y to Z.
    QTest::newRow("lathe")
        << true << QMessageBox::Yes << true
        << "Zero work coordinates: Do you really want to zero work coordinate XZ?"
        << QStringList{"$G", "G10 L20 P2 X0Z0"};
}

// Sets up one row, clicks the zero button and checks two results: the questions asked and the
// lines the board received.
void TestControlPanels::zeroXY()
{
    QFETCH(bool, confirm);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, lathe);
    QFETCH(QString, question);
    QFETCH(QStringList, sent);
    PanelRig rig;
    rig.settings->confirmZeroWork.setValue(confirm);
    rig.settings->machineType.setValue(lathe ? machine::Lathe : machine::Gantry);
    auto *panel = rig.create<ControlPanel>();
    QVERIFY(rig.open());
    // The modes name G55 so that the expected P2 differs from the P1 that the first system would
    // give.
    rig.board.fake.setParserState(QStringLiteral("[GC:G0 G55 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    panel->updateControlsState();
    // click() does nothing on a disabled button, so without this check a disabled button would
    // look like a lost command.
    QVERIFY(panel->form()->cmdZeroXY->isEnabled());
    QStringList questions;
    // The answer is prepared before the click that raises the box. Without confirmation the list
    // stays empty, so the comparison below expects no question.
    if (confirm)
        PanelRig::answerNextBox(answer, &questions);
    panel->form()->cmdZeroXY->click();
    QCOMPARE(questions, question.isEmpty() ? QStringList() : QStringList{question});
    // For the refused rows this is true at once (0 >= 0) and proves nothing by itself, which is
    // why fence() comes before the exact comparison.
    QVERIFY(rig.waitFor([&rig, sent]() { return rig.lines().size() >= sent.size(); }));
    QVERIFY(rig.fence());
    QCOMPARE(rig.lines(), sent);
}

// A row fills either the sent lines or the raw bytes. A non-empty bytes column selects the other
// check in buttonsSendTheirCommands().
void TestControlPanels::buttonsSendTheirCommands_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("home") << "cmdHome" << QStringList{"$H"} << QByteArray();
    QTest::newRow("unlock") << "cmdUnlock" << QStringList{"$X"} << QByteArray();
    // The modes are read first, the units and distance mode are set, Z alone moves to machine zero
    // (G53), and the last line puts back the modes that were read.
    QTest::newRow("safe position") << "cmdSafePosition" << QStringList{"$G", "G21", "G21G90", "G53G0Z0", "G21G90G0"}
                                   << QByteArray();
    // The reset is a single real-time byte and not a line of text, so it is looked for in
    // realTimeBytes() and the list of lines stays empty.
    QTest::newRow("reset") << "cmdReset" << QStringList() << QByteArray(1, char(0x18));
}

void TestControlPanels::buttonsSendTheirCommands()
{
    QFETCH(QString, button);
    QFETCH(QStringList, sent);
    QFETCH(QByteArray, bytes);
    PanelRig rig;
    // Homing is switched on at the board before open(), so the setting is in place whenever the
    // controller reads it.
    rig.board.fake.setSetting(ConfigKeys::HOMING_ENABLE, QStringLiteral("1"));
    auto *panel = rig.create<ControlPanel>();
    QVERIFY(rig.open());
    panel->updateControlsState();
    // The row gives the button's object name, so a renamed button in the form shows up here as a
    // null pointer and fails the next check.
    auto *b = panel->findChild<QToolButton *>(button);
    QVERIFY(b && b->isEnabled());
    b->click();
    if (!bytes.isEmpty()) {
        // Only the start is compared, since other real-time bytes may follow the reset.
        QVERIFY(rig.waitFor([&rig, bytes]() { return rig.realTimeBytes().startsWith(bytes); }));
        return;
    }
    // Waiting for the count only says that enough lines have come. The comparison after it checks
    // their text and order.
    QVERIFY(rig.waitFor([&rig, sent]() { return rig.lines().size() >= sent.size(); }));
    QCOMPARE(rig.lines(), sent);
}

void TestControlPanels::buttonsFollowTheFacade_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("toolHeight");
    QTest::addColumn<bool>("homeLimits");
    QTest::addColumn<bool>("running");
    // Home, Z probe, zero XY, move to, axis return, safe position, unlock.
    QTest::addColumn<QString>("enabled");
    QTest::newRow("idle") << "Idle" << true << true << false << "HTZMASU";
    QTest::newRow("no tool height limit") << "Idle" << false << true << false << "H-ZMASU";
    // Home and safe position both depend on the home position limits, so both drop out while the
    // rest stay.
    QTest::newRow("no home position limits") << "Idle" << true << false << false << "-TZMA-U";
    // In an alarm only the two ways out of it remain, home and unlock.
    QTest::newRow("alarm") << "Alarm" << true << true << false << "H-----U";
    QTest::newRow("run") << "Run" << true << true << false << "------U";
    // The board still reports Idle here. The running program alone disables all seven buttons,
    // unlock included, which a board in Run leaves enabled.
    QTest::newRow("a program runs") << "Idle" << true << true << true << "-------";
}

// Builds a string from the enabled state of seven buttons and compares it with the row, so that a
// failure shows every wrong button at once.
void TestControlPanels::buttonsFollowTheFacade()
{
    QFETCH(QString, state);
    QFETCH(bool, toolHeight);
    QFETCH(bool, homeLimits);
    QFETCH(bool, running);
    QFETCH(QString, enabled);
    PanelRig rig;
    rig.board.fake.setSetting(ConfigKeys::HOMING_ENABLE, QStringLiteral("1"));
    rig.settings->useToolHeightLimit.setValue(toolHeight);
    rig.settings->useHomePositionLimits.setValue(homeLimits);
    auto *panel = rig.create<ControlPanel>();
    panel->updateControlsState();
    // Before the connection is open the whole group is disabled, even after a refresh.
    QVERIFY(!panel->form()->grpControl->isEnabled());
    QVERIFY(rig.open());
    // The state is reported after open() and before the refresh, which is the point where the
    // buttons take it up.
    QVERIFY(rig.report(state));
    if (running)
        rig.executor.runProgram();
    panel->updateControlsState();
    Ui::ControlPanel *ui = panel->form();
    // isEnabled() is also false when a parent is disabled, so the group has to be enabled before
    // the single buttons say anything.
    QVERIFY(ui->grpControl->isEnabled());
    // The order must match the letters "HTZMASU" used in the loop. A button added here needs its
    // letter at the same index there and in each row.
    const QList<QToolButton *> buttons{ui->cmdHome,      ui->cmdTouch,        ui->cmdZeroXY, ui->cmdMoveTo,
                                       ui->cmdAxisReturn, ui->cmdSafePosition, ui->cmdUnlock};
    QString shown;
    for (int i = 0; i < buttons.size(); ++i)
        shown += buttons.at(i)->isEnabled() ? QStringLiteral("HTZMASU").at(i) : QLatin1Char('-');
    QCOMPARE(shown, enabled);
    // Reset stays available in every row, also in an alarm and while a program runs.
    QVERIFY(ui->cmdReset->isEnabled());
}

void TestControlPanels::moveToSendsTheTypedPosition_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("sent");
    // In millimetres between the board's own modes, read first.
    QTest::newRow("GO") << true << QStringList{"$G", "G21", "G90G0X10Z-2.5", "G21G90G0"};
    // Cancel must send nothing at all, not even the "$G" that starts a move.
    QTest::newRow("cancelled") << false << QStringList();
}

void TestControlPanels::moveToSendsTheTypedPosition()
{
    QFETCH(bool, accept);
    QFETCH(QStringList, sent);
    PanelRig rig;
    auto *panel = rig.create<ControlPanel>();
    QVERIFY(rig.open());
    panel->updateControlsState();
    panel->form()->cmdMoveTo->click();
    // The dialog can be found right after the click, so opening it must not block: a nested event
    // loop in the click would keep the test from reaching this line.
    auto *dialog = panel->findChild<frmMoveTo *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible() && dialog->isModal());
    // Only X and Z are ticked, so the expected line has no Y word: X10 and Z-2.5 give
    // "G90G0X10Z-2.5".
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxEnabledX"))->setChecked(true);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxValueX"))->setValue(10);
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxEnabledZ"))->setChecked(true);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxValueZ"))->setValue(-2.5);
    if (accept)
        dialog->accept();
    else
        dialog->reject();
    QVERIFY(rig.waitFor([&rig, &sent]() { return rig.lines().size() >= sent.size(); }));
    QVERIFY(rig.fence());
    QCOMPARE(rig.lines(), sent);
    // The dialog goes when it closes.
    rig.drain();
    // Being hidden is not enough. A dialog left behind as a child of the panel would be found
    // again by the next search.
    QVERIFY(!panel->findChild<frmMoveTo *>());
}

void TestControlPanels::moveToKeys_data()
{
    QTest::addColumn<QString>("field"); // the focused widget, "GO" for the Ok button
    QTest::addColumn<int>("key");
    // Passed on to holdKey(); 0 is a plain press and 6 stands for a key held down.
    QTest::addColumn<int>("repeats");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Return in X") << "doubleSpinBoxValueX" << int(Qt::Key_Return) << 0 << false << false;
    QTest::newRow("Enter in Z") << "doubleSpinBoxValueZ" << int(Qt::Key_Enter) << 0 << false << false;
    QTest::newRow("Return held in X") << "doubleSpinBoxValueX" << int(Qt::Key_Return) << 6 << false << false;
    QTest::newRow("Return on an axis box") << "checkBoxEnabledX" << int(Qt::Key_Return) << 0 << false << false;
    // Return does not press GO even when GO has the focus; only Space does, as the next rows show.
    QTest::newRow("Return on the focused GO") << "GO" << int(Qt::Key_Return) << 0 << false << false;
    QTest::newRow("Escape in X") << "doubleSpinBoxValueX" << int(Qt::Key_Escape) << 0 << false << true;
    QTest::newRow("Space on the focused GO") << "GO" << int(Qt::Key_Space) << 0 << true << true;
    // The lines are compared whole, so a second move caused by the repeats would fail this row.
    QTest::newRow("Space held on the focused GO") << "GO" << int(Qt::Key_Space) << 6 << true << true;
}

// The move to typed coordinates goes only by GO itself: Return while typing
// moves nothing, Escape cancels, Space on the focused GO moves once.
void TestControlPanels::moveToKeys()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, repeats);
    QFETCH(bool, moves);
    QFETCH(bool, closes);
    PanelRig rig;
    auto *panel = rig.create<ControlPanel>();
    QVERIFY(rig.open());
    panel->updateControlsState();
    panel->form()->cmdMoveTo->click();
    // A QPointer turns null when the dialog is deleted, which can happen while the key is handled.
    // The check at the end relies on that.
    QPointer<frmMoveTo> dialog = panel->findChild<frmMoveTo *>();
    QVERIFY(dialog);
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxEnabledX"))->setChecked(true);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxValueX"))->setValue(10);
    dialog->findChild<QCheckBox *>(QStringLiteral("checkBoxEnabledZ"))->setChecked(true);
    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBoxValueZ"))->setValue(-2.5);
    QPushButton *go = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    QVERIFY(go->isEnabled());
    // Read before setFocus(), because Qt can make an autoDefault button the default when it takes
    // the focus. It is kept in a variable since the button may be gone with the dialog when it is
    // checked.
    const bool goWasDefault = go->isDefault();
    QWidget *widget = field == QLatin1String("GO") ? go : dialog->findChild<QWidget *>(field);
    QVERIFY(widget);
    widget->setFocus();
    testsupport::holdKey(widget, Qt::Key(key), repeats);
    rig.drain();
    QVERIFY(rig.fence());
    const QStringList sent = moves ? QStringList{"$G", "G21", "G90G0X10Z-2.5", "G21G90G0"} : QStringList();
    QVERIFY(rig.waitFor([&rig, &sent]() { return rig.lines().size() >= sent.size(); }));
    QVERIFY(rig.fence());
    QCOMPARE(rig.lines(), sent);
    // A dialog that was deleted and one that was only hidden both count as closed.
    QCOMPARE(dialog.isNull() || !dialog->isVisible(), closes);
    QVERIFY(!goWasDefault);
}

// The colour is checked through the "class" property that the style sheet selects on, before and
// after the board reports itself homed.
void TestControlPanels::homeShowsTheHomedMachine()
{
    PanelRig rig;
    auto *panel = rig.create<ControlPanel>();
    QVERIFY(rig.open());
    panel->updateControlsState();
    QCOMPARE(panel->form()->cmdHome->property("class").toString(), QStringLiteral("btn danger"));
    QVERIFY(rig.field(QStringLiteral("H"), QStringLiteral("1,7")));
    // The report alone is not what the test relies on; the button's class is read after a refresh.
    panel->updateControlsState();
    QCOMPARE(panel->form()->cmdHome->property("class").toString(), QStringLiteral("btn success"));
}

// Needs no connection: the texts follow the machineType setting at each refresh. Going back to
// Gantry shows that the lathe's texts are replaced again.
void TestControlPanels::latheTexts()
{
    PanelRig rig;
    auto *panel = rig.create<ControlPanel>();
    // The form's texts until the first refresh.
    QCOMPARE(panel->form()->cmdZeroXY->toolTip(), QStringLiteral("Zero XY"));
    QVERIFY(!panel->form()->cmdAxisReturn->isEnabled());
    rig.settings->machineType.setValue(machine::Lathe);
    panel->updateControlsState();
    QCOMPARE(panel->form()->cmdZeroXY->toolTip(), QStringLiteral("Zero XZ"));
    QCOMPARE(panel->form()->cmdAxisReturn->toolTip(), QStringLiteral("Move to working X=0,Z=0"));
    rig.settings->machineType.setValue(machine::Gantry);
    panel->updateControlsState();
    QCOMPARE(panel->form()->cmdZeroXY->toolTip(), QStringLiteral("Zero XY"));
    QCOMPARE(panel->form()->cmdAxisReturn->toolTip(), QStringLiteral("Move to working X=0,Y=0"));
}

void TestControlPanels::portraitStacksTheButtons()
{
    PanelRig rig;
    // The callback puts a DynamicOrientation into the panel's host, which owns it as its parent.
    // The buttons are then checked without any refresh.
    auto *panel = rig.create<ControlPanel>([](QWidget *host) {
        auto *orientation = new DynamicOrientation(host);
        orientation->setOrientation(Qt::PortraitOrientation);
    });
    QGridLayout *grid = panel->form()->gridLayout_5;
    Ui::ControlPanel *ui = panel->form();
    // The order from top to bottom. It differs from the list in buttonsFollowTheFacade() by having
    // reset before unlock.
    const QList<QWidget *> reading{ui->cmdHome,       ui->cmdTouch,        ui->cmdZeroXY, ui->cmdMoveTo,
                                   ui->cmdAxisReturn, ui->cmdSafePosition, ui->cmdReset,  ui->cmdUnlock};
    for (int i = 0; i < reading.size(); ++i)
        QCOMPARE(grid->itemAtPosition(i, 0)->widget(), reading.at(i));
    // An equal count means that no further item is left in other cells of the grid.
    QCOMPARE(grid->count(), reading.size());
}

void TestControlPanels::coordinateSystemButtons()
{
    PanelRig rig;
    auto *panel = rig.create<CoordinateSystemWidget>();
    // isHidden() tells whether the widget itself was hidden, whereas isVisible() would also depend
    // on its parents being shown.
    QVERIFY(panel->isHidden());
    rig.settings->panelCoordSystemsVisible.setValue(true);
    panel->applySettings();
    QVERIFY(!panel->isHidden());
    // The order counts: coordinateSystemsFollowTheMachine() picks its buttons by index from the
    // same sequence.
    const QStringList codes{"G54", "G55", "G56", "G57", "G58", "G59", "G59.1", "G59.2"};
    QGridLayout *grid = panel->form()->gridLayout_cs1;
    // Two rows of four: G59 has index 5 and sits in row 1, column 1, and G59.1 with index 6 is
    // next to it.
    for (int i = 0; i < codes.size(); ++i) {
        auto *button = qobject_cast<QToolButton *>(grid->itemAtPosition(i / 4, i % 4)->widget());
        QVERIFY(button);
        QCOMPARE(button->text(), codes.at(i));
        QCOMPARE(button->toolTip(), codes.at(i));
        QVERIFY(button->isCheckable() && button->autoExclusive());
        QVERIFY(hasStyleClass(button, QStringLiteral("btn")));
    }
    QCOMPARE(panel->buttons().size(), 8);

    // Disabled until connected and idle with nothing running.
    panel->updateControlsState();
    QVERIFY(!panel->form()->widgetCoordinateSystems->isEnabled());
    QVERIFY(rig.open());
    panel->updateControlsState();
    QVERIFY(panel->form()->widgetCoordinateSystems->isEnabled());
    // A macro locks the buttons too, although the board itself has reported no other state.
    rig.executor.runMacro();
    panel->updateControlsState();
    QVERIFY(!panel->form()->widgetCoordinateSystems->isEnabled());
    rig.executor.idle();
    panel->updateControlsState();

    // The group's check box folds the buttons away.
    panel->form()->grpCoordinateSystems->setChecked(false);
    QVERIFY(panel->form()->widgetCoordinateSystems->isHidden());
    panel->form()->grpCoordinateSystems->setChecked(true);
    QVERIFY(!panel->form()->widgetCoordinateSystems->isHidden());
}

void TestControlPanels::coordinateSystemsFollowTheMachine()
{
    PanelRig rig;
    auto *panel = rig.create<CoordinateSystemWidget>();
    QVERIFY(rig.open());
    controller::CoordinateSystem *system = rig.board.controller->coordinateSystem();
    // Gives the test a known start, so that clicking G54 is a click on the current system.
    QVERIFY(system->select(QStringLiteral("G54"), true));
    QToolButton *g54 = panel->buttons().at(0);
    QToolButton *g56 = panel->buttons().at(2);
    QVERIFY(g54->isChecked());

    // The current system again: nothing is sent.
    g54->click();
    QVERIFY(rig.fence());
    QCOMPARE(rig.lines(), QStringList());
    // Another: the controller selects it.
    g56->click();
    // Looks for the line among all that were sent, since its position in the list does not matter
    // here.
    QVERIFY(rig.waitFor([&rig]() { return rig.lines().contains(QStringLiteral("G56")); }));
    QCOMPARE(system->currentCode(), QStringLiteral("G56"));

    // A change the controller reports moves the check; none with no system.
    QVERIFY(system->setCurrentFromCode(QStringLiteral("G59.1")));
    QVERIFY(panel->buttons().at(6)->isChecked());
    QVERIFY(!g56->isChecked());
}

// Takes one picture of each widget in a typical state: the control panel connected and homed, the
// other with G55 selected.
void TestControlPanels::screenshots()
{
    PanelRig rig;
    rig.board.fake.setSetting(ConfigKeys::HOMING_ENABLE, QStringLiteral("1"));
    auto *panel = rig.create<ControlPanel>();
    QVERIFY(rig.open());
    QVERIFY(rig.field(QStringLiteral("H"), QStringLiteral("1,7")));
    panel->updateControlsState();
    QVERIFY(rig.screenshot(QStringLiteral("control-panel")));

    PanelRig systemsRig;
    auto *systems = systemsRig.create<CoordinateSystemWidget>();
    // The widget stays hidden until this setting is on and applied, so both come before the
    // picture.
    systemsRig.settings->panelCoordSystemsVisible.setValue(true);
    systems->applySettings();
    QVERIFY(systemsRig.open());
    QVERIFY(systemsRig.board.controller->coordinateSystem()->select(QStringLiteral("G55"), true));
    systems->updateControlsState();
    QVERIFY(systemsRig.screenshot(QStringLiteral("coordinate-systems")));
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included after
// it.
QCNC_TEST(TestControlPanels)
#include "TestControlPanels.moc"
