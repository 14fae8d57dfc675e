/*
 * Drives a StatePanel through its own widgets against a fake board and checks what the panel shows
 * or which lines the board received. Shown builds a panel, opens the link and reports a position;
 * tests that need no link use a bare PanelRig. A test that expects lines acts on an editor, dialog
 * or button, waits until they are in, passes fence() and compares the whole list, so a surplus
 * line fails as surely as a missing one. Settings put on the board before open() are there when
 * the program connects; those put there afterwards are news to it.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/PanelRig.h"

#include "controller/BluetoothState.h"
#include "controller/CoordinateSystem.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "ui/StatePanel.h"
#include "ui/properties/frmBluetoothInfo.h"
#include "ui_StatePanel.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using controller::config::ConfigKeys;
using uitest::PanelRig;

namespace {

// QAbstractSpinBox keeps lineEdit() protected, so the editor is found as a child. Double clicks
// have to be sent to it and not to the box, because QTest delivers an event to the very widget it
// is given.
QLineEdit *editorOf(QDoubleSpinBox *box)
{
    return box->findChild<QLineEdit *>();
}

// Only a visible dialog counts: one that was closed but is still a child of the panel is passed
// over. Null therefore means that no dialog is open, which the tests for a running job and a
// missing link rely on.
QInputDialog *workPositionDialog(StatePanel *panel)
{
    for (auto *dialog : panel->findChildren<QInputDialog *>(QStringLiteral("workPositionDialog"))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QPushButton *okButton(QInputDialog *dialog)
{
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    return buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
}

// A shown panel on an open board, idle, with X at 12.5 in G54 unless the
// test has told the board otherwise.
struct Shown
{
    PanelRig rig;
    // Null until open() has run; work() and machine() go through it, so they may be called only
    // after that.
    StatePanel *panel = nullptr;

    // Returns a bool instead of checking inside, since QVERIFY leaves the function with a plain
    // return and cannot stand in one that has a result. Callers wrap the call in QVERIFY. The
    // panel exists before the link opens, so it lives through the connection like the one in the
    // program.
    bool open(const QString &machinePosition = QStringLiteral("12.500,0.000,0.000,0.000"))
    {
        panel = rig.create<StatePanel>();
        rig.host->show();
        if (!QTest::qWaitForWindowExposed(rig.host.get()) || !rig.open())
            return false;
        // Brings the work page to the front, so that the work editors the tests double-click are
        // on the shown page.
        panel->form()->radCoordinatesWork->setChecked(true);
        panel->updateControlsState();
        // Comes last, so the panel is already set up when the position arrives. Without a work
        // offset both pages show the same number: MPos 12.500 reads as 12.5 in the work box too.
        return rig.field(QStringLiteral("MPos"), machinePosition);
    }

    // The index is the axis: 0 is X, 1 is Y, 2 is Z.
    QDoubleSpinBox *work(int axis) const { return panel->rows().at(axis).work.value; }
    QDoubleSpinBox *machine(int axis) const { return panel->rows().at(axis).machine.value; }
};

} // namespace

// The state panel against the fake board: typed work positions with their
// relative entries, the coordinate values and their ranges, the axes shown,
// the per-axis buttons, the Bluetooth and mobile-app lamps.
class TestStatePanel : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here and feeds a test from the slot of
    // the same name with _data appended. Every test makes its own rig, so nothing set on one board
    // reaches the next test.
    void workPositionEntry_data();
    void workPositionEntry();
    void typedEntryIsReadWhenAccepted_data();
    void typedEntryIsReadWhenAccepted();
    void workPositionWithoutACoordinateSystem();
    void unknownReportUnitsAreReadBeforeTheOffset();
    void noWorkPositionChangeUnderARunningJob();
    void noWorkPositionWhileDisconnected();
    void coordinateBeyondTheRangeWidensIt();
    void inchesShowFourDecimals();
    void latheShowsOnlyItsAxes();
    void rowButtons_data();
    void rowButtons();
    void homedAxesAreMarked();
    void buttonSizes();
    void bluetoothOnlyWhileTheMachineStands();
    void mobileAppLamp();
    void shownPageIsKept();
    void screenshot();
};

// Each row starts from X at 12.5. A leading plus makes the entry a step from there; anything else
// is the new position itself. An empty list in the last column means that the board must receive
// nothing.
void TestStatePanel::workPositionEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("acceptable");
    QTest::addColumn<QString>("board"); // the modal words of its "$G" answer
    QTest::addColumn<QStringList>("sent");
    const QString mm = QStringLiteral("G0 G54 G17 G21 G90 G94");
    // In millimetres after the board's state was read, its own units and
    // modes given back; the offset of the system the board names.
    const auto framed = [](const QString &line, const QString &back = QStringLiteral("G21G90G0")) {
        // Four lines for one offset: the question for the modes, the switch to millimetres, the
        // offset, and the line that restores units, distance mode and motion mode.
        return QStringList{"$G", "G21", line, back};
    };
    // 12.5 + (-5) = 7.5. G10 L20 makes the present position read as the given value, so the sum is
    // sent and not the step. P1 stands for G54.
    QTest::newRow("relative, negative step") << "+(-5)" << true << mm << framed("G10 L20 P1 X7.5");
    QTest::newRow("relative") << "+5" << true << mm << framed("G10 L20 P1 X17.5");
    QTest::newRow("absolute") << "3" << true << mm << framed("G10 L20 P1 X3");
    // A leading minus is a sign, not a step: the result is -2.25 and not 12.5 - 2.25 = 10.25.
    QTest::newRow("negative absolute") << "-2.25" << true << mm << framed("G10 L20 P1 X-2.25");
    // G56 is the third work system, hence P3. The typed 3 still means millimetres on a board in
    // G20, because G21 goes out first. The restoring line gives back G20 and G91, and ends in G80
    // where the board was in G1.
    QTest::newRow("a board in G20, G56") << "3" << true << "G1 G56 G17 G20 G91 G94" << framed("G10 L20 P3 X3", "G20G91G80");
    // Here and in the next row OK stays disabled and the test rejects the dialog.
    QTest::newRow("beyond the travel") << "500" << false << mm << QStringList();
    QTest::newRow("no number") << "abc" << false << mm << QStringList();
}

void TestStatePanel::workPositionEntry()
{
    QFETCH(QString, entry);
    QFETCH(bool, acceptable);
    QFETCH(QString, board);
    QFETCH(QStringList, sent);
    Shown s;
    QVERIFY(s.open());
    // Changed after the link is open, so the row's system and modes can reach the program only
    // through the "$G" it sends when the dialog is accepted.
    s.rig.board.fake.setParserState(QStringLiteral("[GC:%1 M5 M9 T0 F0 S0]").arg(board));
    // The base of the relative rows; with another value here their expected sums would be wrong.
    QCOMPARE(s.work(0)->value(), 12.5);
    QTest::mouseDClick(editorOf(s.work(0)), Qt::LeftButton);
    QInputDialog *dialog = workPositionDialog(s.panel);
    QVERIFY(dialog);
    QCOMPARE(dialog->labelText(), QStringLiteral("Work position X:"));
    // The dialog is filled without trailing zeros, although the box itself shows three decimals.
    QCOMPARE(dialog->textValue(), QStringLiteral("12.5"));
    auto *edit = dialog->findChild<QLineEdit *>();
    // setText() is not held back by a validator, so even "abc" gets into the field and the
    // disabled OK button is what has to refuse it.
    edit->setText(entry);
    QCOMPARE(okButton(dialog)->isEnabled(), acceptable);
    if (acceptable)
        okButton(dialog)->click();
    else
        dialog->reject();
    // With an empty list this is true at once; the fence and the comparison below then show that
    // nothing was sent.
    QVERIFY(s.rig.waitFor([&s, &sent]() { return s.rig.lines().size() >= sent.size(); }));
    QVERIFY(s.rig.fence());
    QCOMPARE(s.rig.lines(), sent);
}

void TestStatePanel::typedEntryIsReadWhenAccepted_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    // Only the offset line; the test itself puts the lines before and after it.
    QTest::addColumn<QString>("sent");
    // The field refuses the last key and keeps the text before it.
    QTest::newRow("relative step, then a refused key") << "+(-5)x" << "+(-5)" << "G10 L20 P1 X7.5";
    QTest::newRow("relative, then a refused parenthesis") << "+5)" << "+5" << "G10 L20 P1 X17.5";
    QTest::newRow("absolute, then a refused key") << "3x" << "3" << "G10 L20 P1 X3";
    // The board's millimetres, read first, are given back after the line.
}

// Typed key by key, the way an operator enters it, and accepted by a click
// on OK: the line carries what the field shows.
void TestStatePanel::typedEntryIsReadWhenAccepted()
{
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, sent);
    Shown s;
    QVERIFY(s.open());
    // Puts no line of its own into the log: the expected list below starts with the "$G" of the
    // accepted dialog.
    QVERIFY(s.rig.board.controller->coordinateSystem()->select(QStringLiteral("G54"), true));
    QTest::mouseDClick(editorOf(s.work(0)), Qt::LeftButton);
    QInputDialog *dialog = workPositionDialog(s.panel);
    QVERIFY(dialog);
    auto *edit = dialog->findChild<QLineEdit *>();
    // The dialog opens filled with 12.5. It is emptied first, so the field holds nothing but the
    // typed keys.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Real key events pass the field's input check, unlike setText(), so a refused key is dropped
    // and the text before it stays.
    QTest::keyClicks(edit, keys);
    QCOMPARE(edit->text(), shown);
    QVERIFY(okButton(dialog)->isEnabled());
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    const QStringList expected{"$G", "G21", sent, "G21G90G0"};
    QVERIFY(s.rig.waitFor([&s, &expected]() { return s.rig.lines().size() >= expected.size(); }));
    QVERIFY(s.rig.fence());
    QCOMPARE(s.rig.lines(), expected);
}

void TestStatePanel::workPositionWithoutACoordinateSystem()
{
    Shown s;
    // A parser state that names no work coordinate system.
    s.rig.board.fake.setParserState(QStringLiteral("[GC:G0 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    // The link opens after the parser state is set, so the program never learns of a named system
    // and stays at CURRENT. The next check makes sure of this starting point.
    QVERIFY(s.open());
    QCOMPARE(s.rig.board.controller->coordinateSystem()->current(), controller::CoordinateSystem::CURRENT);
    s.panel->editWorkPosition(2);
    QInputDialog *dialog = workPositionDialog(s.panel);
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>()->setText(QStringLiteral("3"));
    okButton(dialog)->click();
    // The board is asked again; still none: nothing is written (P0 would
    // write whatever system the board has active).
    QVERIFY(s.rig.waitFor([&s]() { return s.rig.lines().contains(QStringLiteral("$G")); }));
    QVERIFY(s.rig.fence());
    // Not even G21 went out: the missing system is noticed before the first line that would change
    // the board's modes.
    QCOMPARE(s.rig.lines(), QStringList{"$G"});
}

// The board reports in inches now ($13 = 1), but the program does not know
// it (a reset, a lost link or a failed read marked its settings unknown,
// with the old "0" kept): the typed 1 is not written as millimetres, 25.4
// times off. The settings are read first, and the offset goes in inches.
void TestStatePanel::unknownReportUnitsAreReadBeforeTheOffset()
{
    Shown s;
    QVERIFY(s.open());
    // Changed on the board alone, after the program has read its settings. The program's copy
    // still says "0", as checked below.
    s.rig.board.fake.setSetting(ConfigKeys::REPORT_INCHES, QStringLiteral("1"));
    s.rig.board.fake.setParserState(QStringLiteral("[GC:G0 G54 G17 G20 G90 G94 M5 M9 T0 F0 S0]"));
    controller::config::Config *config = s.rig.board.controller->config();
    QCOMPARE(config->value(ConfigKeys::REPORT_INCHES), QStringLiteral("0"));
    // Drops the trust in the value but not the value, so code that looks at value() alone would
    // still go on with "0".
    config->markUnknown({ConfigKeys::REPORT_INCHES});
    s.panel->editWorkPosition(0);
    QInputDialog *dialog = workPositionDialog(s.panel);
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>()->setText(QStringLiteral("1"));
    okButton(dialog)->click();
    // "$$" comes before "$G" because the units decide how the offset is written. The typed 1 goes
    // out unchanged behind G20, and the last line gives back the board's G20, G90 and G0.
    const QStringList expected{"$$", "$G", "G20", "G10 L20 P1 X1", "G20G90G0"};
    QVERIFY(s.rig.waitFor([&s, &expected]() { return s.rig.lines().size() >= expected.size(); }));
    QVERIFY(s.rig.fence());
    QCOMPARE(s.rig.lines(), expected);
    QVERIFY(config->isKnown(ConfigKeys::REPORT_INCHES));
    QCOMPARE(config->value(ConfigKeys::REPORT_INCHES), QStringLiteral("1"));
}

void TestStatePanel::noWorkPositionChangeUnderARunningJob()
{
    Shown s;
    QVERIFY(s.open());
    // A dialog opened while idle, accepted once a program runs: nothing goes.
    QTest::mouseDClick(editorOf(s.work(0)), Qt::LeftButton);
    QInputDialog *dialog = workPositionDialog(s.panel);
    QVERIFY(dialog);
    dialog->findChild<QLineEdit *>()->setText(QStringLiteral("3"));
    // Started between opening and accepting the dialog, so the check made when it opened is out of
    // date and has to be made again on OK.
    s.rig.executor.runProgram();
    okButton(dialog)->click();
    // And no dialog opens while it runs.
    QTest::mouseDClick(editorOf(s.work(0)), Qt::LeftButton);
    // This also shows that the refused dialog has closed, since a dialog still on screen would be
    // found here.
    QVERIFY(!workPositionDialog(s.panel));
    QVERIFY(s.rig.fence());
    QCOMPARE(s.rig.lines(), QStringList());
}

void TestStatePanel::noWorkPositionWhileDisconnected()
{
    // rig.open() is left out on purpose: the panel has a controller but no link.
    PanelRig rig;
    auto *panel = rig.create<StatePanel>();
    panel->updateControlsState();
    QVERIFY(!panel->form()->stateUpperWidget->isEnabled());
    QVERIFY(!panel->form()->stateLowerWidget->isEnabled());
    QTest::mouseDClick(editorOf(panel->rows().at(0).work.value), Qt::LeftButton);
    QVERIFY(!workPositionDialog(panel));
}

void TestStatePanel::coordinateBeyondTheRangeWidensIt()
{
    Shown s;
    QVERIFY(s.open(QStringLiteral("25000.000,-3.000,0.000,0.000")));
    // A spin box cuts a value to its range, so with the usual limit of 10000 this would read 10000
    // and not 25000.
    QCOMPARE(s.machine(0)->value(), 25000.0);
    QCOMPARE(s.machine(0)->maximum(), 100000.0);
    // The range grows tenfold on both sides, though only the upper limit was passed.
    QCOMPARE(s.machine(0)->minimum(), -100000.0);
    QCOMPARE(s.machine(1)->value(), -3.0);
    // Widening is per box: Y at -3 keeps its limit of 10000.
    QCOMPARE(s.machine(1)->maximum(), 10000.0);
}

void TestStatePanel::inchesShowFourDecimals()
{
    PanelRig rig;
    auto *panel = rig.create<StatePanel>();
    panel->applySettings();
    QCOMPARE(panel->rows().at(0).work.value->decimals(), 3);
    // Changing the setting alone is not enough; the boxes take over the decimals when
    // applySettings() runs.
    rig.settings->units.setValue(1);
    panel->applySettings();
    for (const StatePanel::AxisRows &pair : panel->rows()) {
        QCOMPARE(pair.work.value->decimals(), 4);
        QCOMPARE(pair.machine.value->decimals(), 4);
    }
}

void TestStatePanel::latheShowsOnlyItsAxes()
{
    PanelRig rig;
    auto *panel = rig.create<StatePanel>();
    rig.settings->machineType.setValue(machine::Lathe);
    rig.settings->latheShowAxis.setValue(5);
    panel->applySettings();
    QString shown;
    for (const StatePanel::AxisRows &pair : panel->rows()) {
        // isHidden() and not isVisible(): the panel is never shown here, so isVisible() would be
        // false for all widgets, hidden or not.
        bool visible = !pair.work.label->isHidden();
        // An axis is shown or hidden as a whole: the widgets of its work row and its machine row
        // must agree with the work label.
        for (QWidget *w : pair.work.widgets() + pair.machine.widgets())
            QCOMPARE(!w->isHidden(), visible);
        shown += visible ? pair.work.label->text() : QString();
    }
    // The labels are joined in row order, so this checks the order as well as the choice of axes.
    QCOMPARE(shown, QStringLiteral("X:Z:"));
}

void TestStatePanel::rowButtons_data()
{
    QTest::addColumn<int>("axis");
    // True takes the button of the work row, which zeroes the axis; false takes that of the
    // machine row, which homes it.
    QTest::addColumn<bool>("work");
    QTest::addColumn<QStringList>("sent");
    // A work zero goes to the system the board's "$G" answer names.
    QTest::newRow("zero X") << 0 << true << QStringList{"$G", "G10 L20 P1 X0"};
    // No unit lines around this one, unlike a typed position: zero is the same length in
    // millimetres and inches.
    QTest::newRow("zero Z") << 2 << true << QStringList{"$G", "G10 L20 P1 Z0"};
    QTest::newRow("home Y") << 1 << false << QStringList{"$HY"};
}

void TestStatePanel::rowButtons()
{
    QFETCH(int, axis);
    QFETCH(bool, work);
    QFETCH(QStringList, sent);
    Shown s;
    s.rig.board.fake.setSetting(ConfigKeys::HOMING_ENABLE, QStringLiteral("3"));
    QVERIFY(s.open());
    QVERIFY(s.rig.board.controller->coordinateSystem()->select(QStringLiteral("G54"), true));
    // Brings the buttons up to date after the system was selected. click() does nothing on a
    // disabled button, and the wait for lines would then run out.
    s.panel->updateControlsState();
    const StatePanel::CoordinateRow &row = work ? s.panel->rows().at(axis).work : s.panel->rows().at(axis).machine;
    QVERIFY(row.actionButton->isEnabled());
    row.actionButton->click();
    QVERIFY(s.rig.waitFor([&s, &sent]() { return s.rig.lines().size() >= sent.size(); }));
    QVERIFY(s.rig.fence());
    QCOMPARE(s.rig.lines(), sent);
}

void TestStatePanel::homedAxesAreMarked()
{
    Shown s;
    s.rig.board.fake.setSetting(ConfigKeys::HOMING_ENABLE, QStringLiteral("3"));
    QVERIFY(s.open());
    QVERIFY(s.rig.field(QStringLiteral("H"), QStringLiteral("1,5")));
    s.panel->updateControlsState();
    QStringList classes;
    for (int axis = 0; axis < 3; ++axis)
        classes << s.panel->rows().at(axis).machine.actionButton->property("class").toString();
    // With "1,5" in the H field X and Z carry the homed mark and Y stays plain.
    QCOMPARE(classes, QStringList({"btn success", "btn", "btn success"}));
}

void TestStatePanel::buttonSizes()
{
    PanelRig rig;
    auto *panel = rig.create<StatePanel>();
    const StatePanel::AxisRows &pair = panel->rows().first();
    QCOMPARE(pair.work.moveButton->toolTip(), QStringLiteral("Move X to work zero"));
    QCOMPARE(pair.machine.actionButton->toolTip(), QStringLiteral("Home X"));
    // rows() hands out constant rows, while setButtonSize() is not a const method, hence the cast.
    // One size of 24 gives different icon sizes, as the button's role decides how much of it the
    // icon fills.
    for (const StatePanel::CoordinateRow *row : {&pair.work, &pair.machine})
        const_cast<StatePanel::CoordinateRow *>(row)->setButtonSize(24);
    QCOMPARE(pair.work.moveButton->iconSize(), QSize(14, 14));
    QCOMPARE(pair.work.actionButton->iconSize(), QSize(24, 24));
    QCOMPARE(pair.machine.actionButton->iconSize(), QSize(13, 13));
    QCOMPARE(pair.machine.actionButton->size(), QSize(24, 24));
}

void TestStatePanel::bluetoothOnlyWhileTheMachineStands()
{
    Shown s;
    s.rig.board.fake.setSetting(ConfigKeys::UART_DEVICE_TYPE, QStringLiteral("2"));
    QVERIFY(s.open());
    QToolButton *button = s.panel->form()->bluetoothButton;
    QVERIFY(s.rig.field(QStringLiteral("Sys"), QStringLiteral("256")));
    QCOMPARE(button->toolTip(), QStringLiteral("Bluetooth module configured"));
    QCOMPARE(button->property("class").toString(), QStringLiteral("btn success"));
    QVERIFY(button->isEnabled());

    // While a program runs the click is swallowed.
    QVERIFY(s.rig.report(QStringLiteral("Run")));
    // The wait for the "Run" report comes first; without it the click could meet a panel that
    // still believes the machine idle.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(s.rig.fence());
    QVERIFY(!s.panel->findChild<frmBluetoothInfo *>());
    QCOMPARE(s.rig.lines(), QStringList());

    // Standing: "$BT" is asked and its answer shown.
    QVERIFY(s.rig.report(QStringLiteral("Idle")));
    QTest::mouseClick(button, Qt::LeftButton);
    // The dialog is a child of the panel, so finding none, as above, proves that none was made.
    auto *dialog = s.panel->findChild<frmBluetoothInfo *>();
    QVERIFY(dialog);
    auto *info = dialog->findChild<QLabel *>(QStringLiteral("btInfoLabel"));
    // The dialog opens before the board has answered, so its text is waited for and not compared
    // at once.
    QVERIFY(s.rig.waitFor([info]() { return info->text().contains(QLatin1String("Device name: SERA-4B<br/>")); }));
    QVERIFY(info->text().contains(QLatin1String("Bluetooth configured: On<br/>")));
    QCOMPARE(s.rig.lines(), QStringList{"$BT"});
    dialog->close();

    QVERIFY(s.rig.field(QStringLiteral("Sys"), QStringLiteral("0")));
    QCOMPARE(button->toolTip(), QStringLiteral("Bluetooth module not configured"));
    QCOMPARE(button->property("class").toString(), QStringLiteral("btn danger"));
}

void TestStatePanel::mobileAppLamp()
{
    Shown s;
    QVERIFY(s.open());
    QToolButton *lamp = s.panel->form()->mobileModeButton;
    QCOMPARE(lamp->toolTip(), QStringLiteral("Mobile app not active"));
    QCOMPARE(lamp->property("class").toString(), QStringLiteral("btn danger"));
    // One report with MPG at 1 is enough to turn the lamp, text and colour class together.
    QVERIFY(s.rig.field(QStringLiteral("MPG"), QStringLiteral("1")));
    QCOMPARE(lamp->toolTip(), QStringLiteral("Mobile app active"));
    QCOMPARE(lamp->property("class").toString(), QStringLiteral("btn success"));
}

void TestStatePanel::shownPageIsKept()
{
    PanelRig rig;
    auto *panel = rig.create<StatePanel>();
    // The form leaves "Machine" checked on the work page, until the setting is loaded.
    QVERIFY(panel->form()->radCoordinatesMachine->isChecked());
    // Index 0 is the machine page, index 1 the work page.
    QCOMPARE(panel->form()->stackCoordinates->currentIndex(), 0);
    // Starts as true, so that the false at the end can only come from saveAll().
    rig.settings->coordinatesWork.setValue(true);
    panel->setup(rig.settings.get());
    panel->loadAll();
    QCOMPARE(panel->form()->stackCoordinates->currentIndex(), 1);
    panel->form()->radCoordinatesMachine->setChecked(true);
    QCOMPARE(panel->form()->stackCoordinates->currentIndex(), 0);
    panel->saveAll();
    QCOMPARE(rig.settings->coordinatesWork.value(), false);
}

void TestStatePanel::screenshot()
{
    Shown s;
    s.rig.board.fake.setSetting(ConfigKeys::UART_DEVICE_TYPE, QStringLiteral("2"));
    QVERIFY(s.open(QStringLiteral("12.500,-40.250,5.000,90.000")));
    s.panel->applySettings();
    s.panel->adjustButtonSizes();
    // Succeeds when the picture could be taken; what it shows is not compared.
    QVERIFY(s.rig.screenshot(QStringLiteral("state-panel")));
}

// A Q_OBJECT class declared in a source file needs its .moc file included there, after the class,
// or its meta-object is missing at link time.
QCNC_TEST(TestStatePanel)
#include "TestStatePanel.moc"
