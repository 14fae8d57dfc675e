/*
 * Drives a frmAxis dialog and an AxisCalibration against the fake board of JogRig and checks three
 * places: the dialog's widgets and status text, the calibration's state, and the lines the board
 * recorded. A click makes the dialog emit a request, openDialog() has connected that request to
 * the calibration, and the calibration sends the moves and settings. Answers come later through
 * the event loop, so the tests wait for a state, then call fence() before they compare recorded
 * lines. The tests that need their own feed lists set them before openDialog(), and child() can be
 * used once the dialog exists.
 */
#include "machine/ui/frmAxis.h"
#include "tests/machine/JogRig.h"
#include "tests/support/HeldInput.h"
#include "tests/support/TestRegistry.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace machinetest;

// The calibration dialog on its calibration, against the fake board (four
// axes, A rotary): what it lists and allows, what it asks of the
// calibration, and what it tells the operator.
class TestAxisCalibrationDialog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void axesAndRanges_data();
    void axesAndRanges();
    void notIdleLocksTheTest();
    void recalculateInWrongState();
    void emptyFeedListAsksForFeedZero();
    void completeRunTellsTheValue();
    void zeroMeasurementIsNotSent();
    void closingWhileWaitingLeavesCalibrationMode();
    void warningWhenLeftInCalibrationMode();
    void returnMovesNothing_data();
    void returnMovesNothing();
    void doubleClickStartsOneTest();
    void doubleClickRecalculatesOnce();

private:
    frmAxis *openDialog();
    // Looks a widget up by object name and type. findChild() gives null when either does not match
    // and the callers use the result unchecked, so the names and types used here have to follow
    // the dialog's.
    template<typename W>
    W *child(const char *name) const
    {
        return m_dialog->findChild<W *>(QString::fromLatin1(name));
    }

    std::unique_ptr<JogRig> m_rig;
    std::unique_ptr<AxisCalibration> m_calibration;
    std::unique_ptr<QWidget> m_window;
    // Turns null as soon as the dialog is deleted, by a test or by its own Close button, which is
    // how the tests see that it has gone.
    QPointer<frmAxis> m_dialog;
    // Steps per unit in force before a calibration. The 80 of X is the base of the value expected
    // later: 80 * 10 / 9.95 = 80.402.
    Vector6D m_inForce{80, 80, 400, 100, 0, 0};
};

void TestAxisCalibrationDialog::init()
{
    m_rig = std::make_unique<JogRig>();
    QVERIFY(m_rig->open());
    m_calibration = std::make_unique<AxisCalibration>();
    m_calibration->setFinishDelay(20);
    // The calibration gets plain pointers into the rig, so the rig has to be built first and
    // outlive it.
    m_calibration->setController(m_rig->controller());
    m_calibration->setJogController(m_rig->jogController.get());
    m_window = std::make_unique<QWidget>();
    m_window->show();
}

void TestAxisCalibrationDialog::cleanup()
{
    // Torn down in the reverse order of use: the dialog holds a pointer to the calibration, and
    // the calibration holds pointers into the rig. The dialog may already be gone after a test
    // that pressed Close; the pointer is null then, and deleting null does nothing.
    delete m_dialog;
    m_window.reset();
    m_calibration.reset();
    m_rig.reset();
}

frmAxis *TestAxisCalibrationDialog::openDialog()
{
    // The lambda reads m_inForce when it is called, not when the dialog is built. The window
    // becomes the parent, so it would delete the dialog if cleanup() did not do so first.
    m_dialog = new frmAxis(m_calibration.get(), [this]() { return m_inForce; }, m_window.get());
    // These connections carry the dialog's two requests to the calibration.
    // emptyFeedListAsksForFeedZero() undoes the first one to look at a request without running it.
    connect(m_dialog, &frmAxis::startCalibrationTest, m_calibration.get(), &AxisCalibration::testStart);
    connect(m_dialog, &frmAxis::startRecalculation, m_calibration.get(), &AxisCalibration::recalculationStart);
    // open() shows the dialog and returns at once, where exec() would block here until it was
    // closed and leave the test unable to drive it.
    m_dialog->open();
    return m_dialog;
}

void TestAxisCalibrationDialog::axesAndRanges_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("distanceLabel");
    QTest::addColumn<QString>("recalculate");

    // $130 = 200 on the fake board; A is rotary ($376 = 8).
    QTest::newRow("X") << 0 << 200.0 << "Distance, mm" << "Recalculate steps/mm";
    // A linear axis is limited by its travel, a rotary one gets the wide range of 1000000 either
    // way, and its texts change from mm to deg.
    QTest::newRow("A") << 3 << 1000000.0 << "Rotation angle, deg" << "Recalculate steps/deg";
}

void TestAxisCalibrationDialog::axesAndRanges()
{
    QFETCH(int, index);
    QFETCH(double, limit);
    QFETCH(QString, distanceLabel);
    QFETCH(QString, recalculate);

    openDialog();
    auto *axes = child<QComboBox>("cboAxisSelect");
    QStringList names;
    for (int i = 0; i < axes->count(); ++i)
        names << axes->itemText(i);
    QCOMPARE(names, (QStringList{"X", "Y", "Z", "A"}));
    // Ranges, texts and feeds follow the selected axis, so the selection comes before the checks.
    // For X the index is already 0 and setCurrentIndex() signals no change, so that row checks the
    // dialog as it opens.
    axes->setCurrentIndex(index);
    // The minimum is the negated limit: a test move may go in either direction, for X from -200 to
    // 200.
    QCOMPARE(child<QDoubleSpinBox>("txtDistance")->minimum(), -limit);
    QCOMPARE(child<QDoubleSpinBox>("txtDistance")->maximum(), limit);
    QCOMPARE(child<QDoubleSpinBox>("txtActualDistance")->maximum(), limit);
    QCOMPARE(child<QLabel>("labelDistance")->text(), distanceLabel);
    QCOMPARE(child<QPushButton>("cmdRecalculate")->text(), recalculate);
    // The feeds of the axis: the rotary list for A.
    auto *feeds = child<QComboBox>("cboFeedRate");
    QCOMPARE(feeds->itemText(0), index == 3 ? QStringLiteral("360") : QStringLiteral("100"));
    QCOMPARE(feeds->currentIndex(), 0);
    QVERIFY(child<QPushButton>("cmdStart")->isEnabled());
    // Recalculating stays off until a test move has been made and its measurement is awaited.
    QVERIFY(!child<QPushButton>("cmdRecalculate")->isEnabled());
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Axis Calibration"));
}

void TestAxisCalibrationDialog::notIdleLocksTheTest()
{
    openDialog();
    // The dialog opens on an idle machine and has to follow the later reports, into the lock and
    // out of it again.
    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Axis Calibration (Machine not idle!)"));
    // The loop asks for plain QWidget because the names cover combo boxes, a spin box and a
    // button; the name is the failure message, so a failing row tells which one stayed enabled.
    for (const char *name : {"cboAxisSelect", "cboFeedRate", "txtDistance", "cmdStart"})
        QVERIFY2(!child<QWidget>(name)->isEnabled(), name);
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(child<QWidget>("cmdStart")->isEnabled());
}

void TestAxisCalibrationDialog::recalculateInWrongState()
{
    openDialog();
    QSignalSpy requests(m_dialog.data(), &frmAxis::startRecalculation);
    // The button is off in this state and click() does nothing on a disabled button, so it is
    // switched on by hand to reach the handler.
    child<QPushButton>("cmdRecalculate")->setEnabled(true);
    child<QPushButton>("cmdRecalculate")->click();
    QVERIFY(m_dialog->statusText().contains(QStringLiteral("Invalid calibration state INIT, move to initial state")));
    QVERIFY(m_dialog->statusText().contains(QStringLiteral("#FF0000")));
    // The request still goes, and the calibration stays where it was.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(m_calibration->state(), AxisCalibration::INIT);
}

void TestAxisCalibrationDialog::emptyFeedListAsksForFeedZero()
{
    // Both lists are emptied before the dialog fills its feed box, which leaves it without a
    // current item to read a feed from.
    m_rig->jogController->setFeedLists(QStringList(), QStringList());
    openDialog();
    QSignalSpy requests(m_dialog.data(), &frmAxis::startCalibrationTest);
    // With the calibration cut off, the click is recorded by the spy and starts no move at feed 0.
    disconnect(m_dialog, &frmAxis::startCalibrationTest, m_calibration.get(), &AxisCalibration::testStart);
    child<QDoubleSpinBox>("txtDistance")->setValue(10);
    child<QPushButton>("cmdStart")->click();
    QCOMPARE(requests.size(), 1);
    const auto data = requests.first().at(0).value<AxisCalibration::CalibrateData>();
    QCOMPARE(data.feedRate, 0);
    QCOMPARE(data.distance, 10.0);
    QCOMPARE(data.axis, 0);
}

void TestAxisCalibrationDialog::completeRunTellsTheValue()
{
    // One fast feed keeps the run short: 10 mm at 6000 mm/min is nominally 0.1 s.
    m_rig->jogController->setFeedLists(QStringList{"6000"}, QStringList{"6000"});
    openDialog();
    child<QDoubleSpinBox>("txtDistance")->setValue(10);
    child<QPushButton>("cmdStart")->click();
    // The click returns before the forward move is over; the measurement is awaited once the
    // calibration reaches this state.
    QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::RECALCULATION_WAITING; }));
    QVERIFY(m_dialog->statusText().contains(QStringLiteral("Please measure actual distance travelled")));
    QVERIFY(child<QWidget>("cmdRecalculate")->isEnabled());
    QVERIFY(!child<QWidget>("cmdStart")->isEnabled());

    // Commanded 10, measured 9.95: the axis falls short, so the steps per mm have to rise, 80 * 10
    // / 9.95 = 80.402.
    child<QDoubleSpinBox>("txtActualDistance")->setValue(9.95);
    child<QPushButton>("cmdRecalculate")->click();
    QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::INIT; }));
    QVERIFY(m_dialog->statusText().contains(
        QStringLiteral("Calibration done. New value of steps per mm for X axis: 80.402. Press Close.")));
    QVERIFY(m_dialog->statusText().contains(QStringLiteral("#008000")));
    QVERIFY(child<QWidget>("cmdStart")->isEnabled());
    QVERIFY(!child<QWidget>("cmdRecalculate")->isEnabled());
    // The state alone does not show what the board has received; the fence comes before the record
    // is read.
    QVERIFY(m_rig->fence());
    QVERIFY(m_rig->lines().contains(QStringLiteral("$100=80.402")));

    // Close deletes the dialog; the calibration leaves calibration mode again.
    m_rig->board.fake.clearRecord();
    // The run has already sent one $M=0 at its end, as the sequence in
    // doubleClickRecalculatesOnce() shows. The record is cleared first, so the single line
    // expected below is the one that closing sends.
    child<QPushButton>("cmdClose")->click();
    QVERIFY(m_rig->waitFor([&]() { return m_dialog.isNull(); }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), QStringList{"$M=0"});
}

void TestAxisCalibrationDialog::zeroMeasurementIsNotSent()
{
    m_rig->jogController->setFeedLists(QStringList{"6000"}, QStringList{"6000"});
    openDialog();
    child<QDoubleSpinBox>("txtDistance")->setValue(10);
    child<QPushButton>("cmdStart")->click();
    QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::RECALCULATION_WAITING; }));
    QSignalSpy requests(m_dialog.data(), &frmAxis::startRecalculation);
    // The measurement is the divisor of the new value, so 0 has no result. The dialog holds the
    // request back itself, and the button stays on so that another measurement can be entered.
    child<QDoubleSpinBox>("txtActualDistance")->setValue(0);
    child<QPushButton>("cmdRecalculate")->click();
    QVERIFY(requests.isEmpty());
    QVERIFY(m_dialog->statusText().contains(QStringLiteral("must not be 0")));
    QVERIFY(child<QWidget>("cmdRecalculate")->isEnabled());
    QCOMPARE(m_calibration->state(), AxisCalibration::RECALCULATION_WAITING);
}

void TestAxisCalibrationDialog::closingWhileWaitingLeavesCalibrationMode()
{
    m_rig->jogController->setFeedLists(QStringList{"6000"}, QStringList{"6000"});
    openDialog();
    child<QDoubleSpinBox>("txtDistance")->setValue(10);
    child<QPushButton>("cmdStart")->click();
    QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::RECALCULATION_WAITING; }));
    m_rig->board.fake.clearRecord();
    // The calibration's answer to the dialog's going must not reach the dialog.
    child<QPushButton>("cmdClose")->click();
    QVERIFY(m_rig->waitFor([&]() { return m_dialog.isNull(); }));
    // Closing abandons the measurement: the calibration is back in INIT, and the exact comparison
    // below rules out a move back or a new $100.
    QCOMPARE(m_calibration->state(), AxisCalibration::INIT);
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), QStringList{"$M=0"});
}

void TestAxisCalibrationDialog::warningWhenLeftInCalibrationMode()
{
    openDialog();
    // The first dialog is opened and deleted so that a warning tied to it, or one set up again by
    // each dialog, would show up as no box or as two.
    delete m_dialog;
    // Still the parent's after the dialog is gone, and only once.
    openDialog();
    m_rig->board.fake.setStatusField(QStringLiteral("Sys"), QString::number(1 << 15));
    QVERIFY(m_rig->waitFor([&]() { return !m_window->findChildren<QMessageBox *>().isEmpty(); }));
    // The first box ends the wait; the remaining events run before counting, so that a second box
    // would have had its chance to appear.
    m_rig->drain();
    const QList<QMessageBox *> boxes = m_window->findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->windowTitle(), QStringLiteral("Attention!"));
    QCOMPARE(boxes.first()->text(), QStringLiteral("CNC controller is now in calibration mode!"));
    QCOMPARE(boxes.first()->buttons().size(), 1);
    QCOMPARE(boxes.first()->buttons().first()->text(), QStringLiteral("&Leave calibration"));
    QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::INIT; }));
    QVERIFY(m_rig->fence());
    QVERIFY(m_rig->lines().contains(QStringLiteral("$M=0")));
}

void TestAxisCalibrationDialog::returnMovesNothing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<bool>("measuring"); // the forward move is over, the measurement awaited

    // The repeats are further key presses while the key is held. The key travels as an int column
    // and is cast back to Qt::Key in the test.
    QTest::newRow("Return in the distance") << "txtDistance" << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("Enter in the distance") << "txtDistance" << int(Qt::Key_Enter) << 0 << false;
    QTest::newRow("Return held in the distance") << "txtDistance" << int(Qt::Key_Return) << 6 << false;
    QTest::newRow("Return in the feed") << "cboFeedRate" << int(Qt::Key_Return) << 0 << false;
    QTest::newRow("Return held in the measurement") << "txtActualDistance" << int(Qt::Key_Return) << 6 << true;
}

// Return typed in a field, or held, starts no move: neither the test nor
// the move back.
void TestAxisCalibrationDialog::returnMovesNothing()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(int, repeats);
    QFETCH(bool, measuring);

    m_rig->jogController->setFeedLists(QStringList{"6000"}, QStringList{"6000"});
    openDialog();
    child<QDoubleSpinBox>("txtDistance")->setValue(10);
    // Stays empty when no test has run, so that not one line may reach the board; in the measuring
    // row it takes the lines of the forward move, and nothing may be added to them.
    QStringList before;
    if (measuring) {
        child<QPushButton>("cmdStart")->click();
        QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::RECALCULATION_WAITING; }));
        child<QDoubleSpinBox>("txtActualDistance")->setValue(9.95);
        QVERIFY(m_rig->fence());
        before = m_rig->lines();
    }
    QWidget *widget = m_dialog->findChild<QWidget *>(field);
    widget->setFocus();
    testsupport::holdKey(widget, Qt::Key(key), repeats);
    // A move started by the key would reach the board late, so pending events, status polls and
    // the fence all pass before the record is compared.
    m_rig->drain();
    QVERIFY(m_rig->board.waitPolls());
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), before);
    QCOMPARE(m_calibration->state(), measuring ? AxisCalibration::RECALCULATION_WAITING : AxisCalibration::INIT);
    // Return must not close the dialog either; the pointer is tested first because a closed dialog
    // may be deleted.
    QVERIFY(m_dialog && m_dialog->isVisible());
    // In a QDialog, Return clicks the default button, and push buttons there can become it on
    // their own through autoDefault. None of the three may hold that role.
    for (const char *name : {"cmdStart", "cmdRecalculate", "cmdClose"})
        QVERIFY2(!child<QPushButton>(name)->isDefault(), name);
}

// A double click on Start starts one test: one forward move, and Start
// stays off until the test is over.
void TestAxisCalibrationDialog::doubleClickStartsOneTest()
{
    m_rig->jogController->setFeedLists(QStringList{"6000"}, QStringList{"6000"});
    openDialog();
    child<QDoubleSpinBox>("txtDistance")->setValue(10);
    auto *start = child<QPushButton>("cmdStart");
    testsupport::doubleClick(start);
    // Checked before any waiting: Start has to go off with the click itself, since a lock that
    // came with the board's next status would let the second click through.
    QVERIFY(!start->isEnabled());
    QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::RECALCULATION_WAITING; }));
    QVERIFY(!start->isEnabled());
    QVERIFY(m_rig->fence());
    // The whole record is compared, so a second forward move would fail here even if the
    // calibration still ended in the right state.
    QCOMPARE(m_rig->lines(), (QStringList{"$M=1", "$J=G21G91X10Y0Z0F6000"}));
}

// A double click on the recalculate button asks for one move back, and
// the calibration goes through to its value.
void TestAxisCalibrationDialog::doubleClickRecalculatesOnce()
{
    m_rig->jogController->setFeedLists(QStringList{"6000"}, QStringList{"6000"});
    openDialog();
    child<QDoubleSpinBox>("txtDistance")->setValue(10);
    child<QPushButton>("cmdStart")->click();
    QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::RECALCULATION_WAITING; }));
    child<QDoubleSpinBox>("txtActualDistance")->setValue(9.95);
    auto *recalculate = child<QPushButton>("cmdRecalculate");
    testsupport::doubleClick(recalculate);
    QVERIFY(!recalculate->isEnabled());
    QVERIFY(m_rig->waitFor([&]() { return m_calibration->state() == AxisCalibration::INIT; }));
    QVERIFY(m_dialog->statusText().contains(QStringLiteral("Calibration done")));
    QVERIFY(m_rig->fence());
    // The full order of a run: enter calibration mode, move 10 forward, move 10 back, write 80 *
    // 10 / 9.95 as $100, leave the mode. A doubled request would add a second move back.
    QCOMPARE(m_rig->lines(), (QStringList{"$M=1", "$J=G21G91X10Y0Z0F6000", "$J=G21G91X-10Y0Z0F6000", "$100=80.402",
                                          "$M=0"}));
}

QCNC_TEST(TestAxisCalibrationDialog)
#include "TestAxisCalibrationDialog.moc"
