/*
 * Drives the panel through its real widgets and checks three things: the commands the fake board
 * receives, the stored linear steps, and the queue of commands still pending. A test sets the
 * board's values, creates the window, and usually opens the connection and fills the form before
 * it ticks the mode checkbox. The helpers take care of typing, of waiting for the exact command
 * list, and of feeding a changed setting back into the controller's configuration. Stored settings
 * that the panel should start with have to be in place before the window is created.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/config/Config.h"
#include "ui/MainView.h"
#include "ui/RevolvingAxisPanel.h"
#include "ui_RevolvingAxisPanel.h"

#include <QLineEdit>
#include <QMessageBox>

#include <cmath>

using uitest::WindowRig;

// The revolving axis mode against the fake board: the steps per unit it
// writes for the chosen axis, the linear resolutions it keeps and writes
// back, what it refuses, and the properties dialog's writes it takes over.
class TestRevolvingAxisPanel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs a slot once for each row of the slot with the same name plus _data; the others
    // run once. Each test builds its own WindowRig.
    void switchingOnWritesTheRotaryValue_data();
    void switchingOnWritesTheRotaryValue();
    void switchingOffWritesBothLinearValuesBack();
    void editsWhileOffSendNothing();
    void linearValuesFollowTheBoardOnlyWhileOff();
    void modeRestoredAtStartKeepsTheLinearValues();
    void unusableValuesAreRefused_data();
    void unusableValuesAreRefused();
    void refusedEditKeepsTheModeOn();
    void switchingOnWithoutTheBoardWaits();
    void propertiesDialogWrites_data();
    void propertiesDialogWrites();
    void travelResolutionsForTheCalibration();
    void foldingKeepsTheMode();
};

namespace {

// The defaults give 1.5 * 400 / (pi * 50) = 3.820 steps, so tests that use them expect $101=3.820.
// Member order matters, because one test initialises the struct by position.
struct Entries
{
    QString axis = QStringLiteral("Y");
    QString diameter = QStringLiteral("50");
    QString gear = QStringLiteral("1.5");
    QString microsteps = QStringLiteral("400");
};

// Goes through rig.window, so it may only be called after rig.create(). The board need not be
// connected.
RevolvingAxisPanel *panelOf(WindowRig &rig)
{
    return rig.window->centralView()->revolvingAxisPanel();
}

// setText alone does not count as a finished edit. The Return key is what makes the line edit
// report one, and the panel acts on that. setText also skips the validator, but Return finishes
// the edit only if the validator accepts the text.
void enter(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Meant for use while the mode is off. With the mode on, each finished field would be a write of
// its own, calculated from a half-filled form.
void fill(RevolvingAxisPanel *panel, const Entries &entries)
{
    Ui::RevolvingAxisPanel *ui = panel->form();
    ui->cboAxisToRevolve->setCurrentText(entries.axis);
    enter(ui->txtWorkpieceDiameter, entries.diameter);
    enter(ui->txtReductionGear, entries.gear);
    enter(ui->txtMicrostepResolution, entries.microsteps);
}

// A window against a board whose X and Y move 80 steps per millimetre.
void prepare(WindowRig &rig)
{
    // The board's values are set before the connection is opened, so opening reads them. Tests may
    // still add settings between this call and rig.open().
    rig.board.fake.setSetting(100, QStringLiteral("80.000"));
    rig.board.fake.setSetting(101, QStringLiteral("80.000"));
    rig.create();
}

// Compares everything recorded so far, in order, so a later call in the same test has to repeat
// the earlier commands.
bool waitForCommands(WindowRig &rig, const QStringList &expected)
{
    // Waits for at least the expected number, then drains, so that a surplus command arriving late
    // makes the comparison fail instead of going unnoticed.
    const bool ok = rig.waitFor([&]() { return rig.board.fake.receivedCommands().size() >= expected.size(); }, 5000);
    rig.drain();
    return ok && rig.board.fake.receivedCommands() == expected;
}

// The board's configuration as the controller reads it back after a write.
void echo(WindowRig &rig, int key, const QString &value)
{
    controller::config::Config *config = rig.board.controller->config();
    // Declared before the scope that points to it, so it is destroyed after it. The scope in turn
    // has to exist before the merge and stays alive until the function returns.
    const controller::config::Config read(true, nullptr, {{key, value}});
    const controller::config::ConfigChangeScope scope(*config, &read);
    config->merge(read, false);
}

} // namespace

void TestRevolvingAxisPanel::switchingOnWritesTheRotaryValue_data()
{
    QTest::addColumn<QString>("axis");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("gear");
    QTest::addColumn<QString>("microsteps");
    QTest::addColumn<QString>("command");
    // 9600 / 314.159...
    QTest::newRow("X") << "X" << "100" << "3" << "3200" << "$100=30.558";
    // 1.5 * 400 = 600 steps per turn over a circumference of 157.08 gives 3.8197, sent with three
    // decimals.
    QTest::newRow("Y") << "Y" << "50" << "1.5" << "400" << "$101=3.820";
    // A comma in the gear field must give the same command as a point.
    QTest::newRow("decimal comma") << "Y" << "50" << "1,5" << "400" << "$101=3.820";
}

void TestRevolvingAxisPanel::switchingOnWritesTheRotaryValue()
{
    QFETCH(QString, axis);
    QFETCH(QString, diameter);
    QFETCH(QString, gear);
    QFETCH(QString, microsteps);
    QFETCH(QString, command);
    WindowRig rig;
    prepare(rig);
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    fill(panel, {axis, diameter, gear, microsteps});
    // Filling the form with the mode off must not have sent anything.
    QVERIFY(rig.board.fake.receivedCommands().isEmpty());
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    QVERIFY(waitForCommands(rig, {command}));
    QCOMPARE(rig.settings->originalGrbl100Value.value(), 80.0);
    QCOMPARE(rig.settings->originalGrbl101Value.value(), 80.0);
    // While on, a finished edit writes the new value for the axis.
    enter(panel->form()->txtWorkpieceDiameter, QString::number(diameter.toInt() * 2));
    QVERIFY(rig.waitFor([&]() { return rig.board.fake.receivedCommands().size() == 2; }));
    const double half = RevolvingAxisPanel::stepsPerUnit(diameter.toInt() * 2, QString(gear).replace(',', '.').toDouble(),
                                                         microsteps.toInt());
    // The first five characters are the key and equals sign, such as "$101=".
    QCOMPARE(rig.board.fake.receivedCommands().last(), command.left(5) + QString::number(half, 'f', 3));
}

void TestRevolvingAxisPanel::switchingOffWritesBothLinearValuesBack()
{
    WindowRig rig;
    prepare(rig);
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    fill(panel, Entries());
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    QVERIFY(waitForCommands(rig, {"$101=3.820"}));
    // Another axis while on: X becomes rotary too; Y is not restored by the change.
    panel->form()->cboAxisToRevolve->setCurrentText(QStringLiteral("X"));
    QVERIFY(waitForCommands(rig, {"$101=3.820", "$100=3.820"}));
    panel->form()->chkActivateRevolvingAxis->setChecked(false);
    // Both axes are rotary by now, so restoring only the selected one would leave Y at 3.820.
    QVERIFY(waitForCommands(rig, {"$101=3.820", "$100=3.820", "$100=80.000", "$101=80.000"}));
    QVERIFY(!panel->isModeOn());
}

void TestRevolvingAxisPanel::editsWhileOffSendNothing()
{
    WindowRig rig;
    prepare(rig);
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    fill(panel, Entries());
    panel->form()->cboAxisToRevolve->setCurrentText(QStringLiteral("X"));
    enter(panel->form()->txtReductionGear, QStringLiteral("2"));
    rig.drain();
    QVERIFY(rig.board.fake.receivedCommands().isEmpty());
    // An edit made while off must not be queued for later either.
    QVERIFY(panel->pendingCommands().isEmpty());
}

void TestRevolvingAxisPanel::linearValuesFollowTheBoardOnlyWhileOff()
{
    WindowRig rig;
    prepare(rig);
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    // Off: the board's values are the linear ones.
    echo(rig, 101, QStringLiteral("79.5"));
    QCOMPARE(rig.settings->originalGrbl101Value.value(), 79.5);
    // Puts the linear value back to 80, which the rest of the test expects to be kept and
    // restored.
    echo(rig, 101, QStringLiteral("80.000"));

    fill(panel, Entries());
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    QVERIFY(waitForCommands(rig, {"$101=3.820"}));
    // On: the board reports the rotary value it was given; the linear one stays.
    echo(rig, 101, QStringLiteral("3.820"));
    QCOMPARE(rig.settings->originalGrbl101Value.value(), 80.0);
    // The configuration now holds 3.820 for Y, yet the panel must answer with the linear value.
    QCOMPARE(panel->travelResolutions()[1], 80.0f);
    panel->form()->chkActivateRevolvingAxis->setChecked(false);
    // X is written back as well, although it was never made rotary.
    QVERIFY(waitForCommands(rig, {"$101=3.820", "$100=80.000", "$101=80.000"}));
}

// Does not use prepare(), since X must start with its rotary value on the board and the stored
// settings must precede the window.
void TestRevolvingAxisPanel::modeRestoredAtStartKeepsTheLinearValues()
{
    WindowRig rig;
    rig.settings->revolvingAxisActivate.setValue(true);
    rig.settings->revolvingAxisValue.setValue(QStringLiteral("X"));
    rig.settings->revolvingAxisWorkpieceDiameter.setValue(QStringLiteral("100"));
    rig.settings->revolvingAxisReductionGear.setValue(QStringLiteral("3"));
    rig.settings->revolvingAxisMicrostepResolution.setValue(QStringLiteral("3200"));
    rig.settings->originalGrbl100Value.setValue(80.0);
    rig.settings->originalGrbl101Value.setValue(80.0);
    // The board still turns the workpiece from the last session.
    rig.board.fake.setSetting(100, QStringLiteral("30.558"));
    rig.board.fake.setSetting(101, QStringLiteral("80.000"));
    rig.create();
    RevolvingAxisPanel *panel = panelOf(rig);
    QVERIFY(panel->isModeOn());
    // 3 * 3200 / (pi * 100) = 30.558. With no connection yet, the restored mode leaves its command
    // waiting.
    QCOMPARE(panel->pendingCommands(), QStringList("$100=30.558"));
    QVERIFY(rig.open());
    QVERIFY(panel->pendingCommands().isEmpty());
    // Had the 30.558 read on opening been taken as linear, switching off would write it back in
    // place of 80.
    QCOMPARE(rig.settings->originalGrbl100Value.value(), 80.0);
    panel->form()->chkActivateRevolvingAxis->setChecked(false);
    QVERIFY(waitForCommands(rig, {"$100=80.000", "$101=80.000"}));
}

void TestRevolvingAxisPanel::unusableValuesAreRefused_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("gear");
    QTest::addColumn<QString>("microsteps");
    QTest::newRow("default gear 0") << "1" << "0" << "400";
    // 0.01 / 31413 is about 0.0000003: above zero, but 0.000 once printed with three decimals. The
    // check therefore has to consider the rounded value.
    QTest::newRow("rounds to 0.000") << "9999" << "0.01" << "1";
    QTest::newRow("stored diameter 0") << "0" << "3" << "3200";
    QTest::newRow("unreadable diameter") << "" << "3" << "3200";
}

void TestRevolvingAxisPanel::unusableValuesAreRefused()
{
    QFETCH(QString, diameter);
    QFETCH(QString, gear);
    QFETCH(QString, microsteps);
    WindowRig rig;
    // Stored values: the validators would not let some of them be typed.
    rig.settings->revolvingAxisWorkpieceDiameter.setValue(diameter);
    rig.settings->revolvingAxisReductionGear.setValue(gear);
    rig.settings->revolvingAxisMicrostepResolution.setValue(microsteps);
    prepare(rig);
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    rig.drain();
    // A refused switch-on must untick the box too, or the form would show a mode that is not
    // active.
    QVERIFY(!panel->form()->chkActivateRevolvingAxis->isChecked());
    QVERIFY(!panel->isModeOn());
    QVERIFY(panel->refusalMessage()->isVisible());
    QVERIFY(panel->pendingCommands().isEmpty());
    QVERIFY(rig.board.fake.receivedCommands().isEmpty());
    QCOMPARE(rig.settings->originalGrbl100Value.value(), 80.0);
    // The message does not block the test, which can inspect the panel while it is showing and
    // then closes it here.
    panel->refusalMessage()->done(QMessageBox::Ok);
}

// Unlike a refused switch-on, a refused edit leaves the mode on and the board at its last accepted
// rotary value.
void TestRevolvingAxisPanel::refusedEditKeepsTheModeOn()
{
    WindowRig rig;
    prepare(rig);
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    fill(panel, Entries());
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    QVERIFY(waitForCommands(rig, {"$101=3.820"}));
    enter(panel->form()->txtReductionGear, QStringLiteral("0"));
    rig.drain();
    QVERIFY(panel->refusalMessage()->isVisible());
    panel->refusalMessage()->done(QMessageBox::Ok);
    QVERIFY(panel->isModeOn());
    QCOMPARE(rig.board.fake.receivedCommands(), QStringList("$101=3.820"));
}

void TestRevolvingAxisPanel::switchingOnWithoutTheBoardWaits()
{
    WindowRig rig;
    rig.board.fake.setSetting(101, QStringLiteral("80.000"));
    rig.create();
    RevolvingAxisPanel *panel = panelOf(rig);
    fill(panel, Entries());
    // Nothing is known of the linear values yet: refused.
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    rig.drain();
    QVERIFY(!panel->isModeOn());
    QVERIFY(panel->refusalMessage()->isVisible());
    panel->refusalMessage()->done(QMessageBox::Ok);

    // Known from an earlier session: the value waits for the board.
    rig.settings->originalGrbl100Value.setValue(80.0);
    rig.settings->originalGrbl101Value.setValue(80.0);
    // Ticking works again only because the refusal unticked the box: setChecked signals nothing
    // when the state stays the same.
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    QCOMPARE(panel->pendingCommands(), QStringList("$101=3.820"));
    QVERIFY(rig.open());
    QVERIFY(panel->pendingCommands().isEmpty());
    // The board started with 80.000 here, so 3.820 shows that the waiting command was written on
    // connecting and not just dropped.
    QCOMPARE(rig.board.fake.setting(101), QStringLiteral("3.820"));
    QCOMPARE(rig.settings->originalGrbl101Value.value(), 80.0);
}

// keysLeft lists what must remain for the dialog to write. Key 110 is not the panel's concern and
// stays in every row. With the mode off, the stored linear values are not touched by this call.
void TestRevolvingAxisPanel::propertiesDialogWrites_data()
{
    QTest::addColumn<bool>("modeOn");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<double>("originalX");
    QTest::addColumn<double>("originalY");
    QTest::addColumn<QList<int>>("keysLeft");
    QTest::newRow("X while on") << true << "100" << "" << 100.0 << 80.0 << QList<int>{110};
    QTest::newRow("Y while on") << true << "" << "90.5" << 80.0 << 90.5 << QList<int>{110};
    QTest::newRow("both while on: X only") << true << "100" << "90.5" << 100.0 << 80.0 << QList<int>{101, 110};
    QTest::newRow("X while off") << false << "100" << "" << 80.0 << 80.0 << QList<int>{100, 110};
}

// Hands the difference straight to the main view without opening the dialog. The object is changed
// in place: a key that is taken over disappears from it, and its value becomes the stored linear
// one.
void TestRevolvingAxisPanel::propertiesDialogWrites()
{
    QFETCH(bool, modeOn);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(double, originalX);
    QFETCH(double, originalY);
    QFETCH(QList<int>, keysLeft);
    WindowRig rig;
    prepare(rig);
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    fill(panel, Entries());
    panel->form()->chkActivateRevolvingAxis->setChecked(modeOn);
    controller::config::ConfigValues values{{110, QStringLiteral("5000.000")}};
    if (!x.isEmpty())
        values.insert(100, x);
    if (!y.isEmpty())
        values.insert(101, y);
    controller::config::Config difference(false, nullptr, values);
    rig.window->centralView()->beforeConfigApply(&difference);
    QCOMPARE(difference.values().keys(), keysLeft);
    QCOMPARE(rig.settings->originalGrbl100Value.value(), originalX);
    QCOMPARE(rig.settings->originalGrbl101Value.value(), originalY);
}

void TestRevolvingAxisPanel::travelResolutionsForTheCalibration()
{
    WindowRig rig;
    prepare(rig);
    rig.board.fake.setSetting(102, QStringLiteral("400.000"));
    rig.board.fake.setSetting(103, QStringLiteral("12.5"));
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    fill(panel, Entries());
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    QVERIFY(waitForCommands(rig, {"$101=3.820"}));
    // Without this the configuration would still hold 80 for Y, and the check below could not tell
    // the linear value from the board's.
    echo(rig, 101, QStringLiteral("3.820"));
    const Vector6D resolutions = panel->travelResolutions();
    QCOMPARE(resolutions[0], 80.0f);
    QCOMPARE(resolutions[1], 80.0f);
    // Indices 2 and 3 come straight from the board's settings 102 and 103, which the mode does not
    // replace.
    QCOMPARE(resolutions[2], 400.0f);
    QCOMPARE(resolutions[3], 12.5f);
}

void TestRevolvingAxisPanel::foldingKeepsTheMode()
{
    WindowRig rig;
    prepare(rig);
    QVERIFY(rig.open());
    RevolvingAxisPanel *panel = panelOf(rig);
    fill(panel, Entries());
    panel->form()->chkActivateRevolvingAxis->setChecked(true);
    QVERIFY(waitForCommands(rig, {"$101=3.820"}));
    panel->form()->grpRevolvingAxis->setChecked(false);
    // isHidden tells whether the widget itself was hidden, whether or not its window is on screen.
    QVERIFY(panel->form()->widgetRevolvingAxis->isHidden());
    QVERIFY(panel->form()->chkActivateRevolvingAxis->isChecked());
    QVERIFY(panel->isModeOn());
    panel->form()->grpRevolvingAxis->setChecked(true);
    QVERIFY(!panel->form()->widgetRevolvingAxis->isHidden());
    rig.drain();
    // Neither folding nor unfolding may write anything, so the list still holds the single command
    // from switching on.
    QCOMPARE(rig.board.fake.receivedCommands(), QStringList("$101=3.820"));
}

// The moc include after this is needed because a class with Q_OBJECT is defined in a .cpp file.
QCNC_TEST(TestRevolvingAxisPanel)
#include "TestRevolvingAxisPanel.moc"
