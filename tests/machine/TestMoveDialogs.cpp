/*
 * Drives the two dialogs through their widgets, found by object name, and judges them by the lines
 * and real-time bytes that the fake board records. The move-to tests compare the command text, the
 * GO button and the reset on showing again. The border tests start, cancel and close traces at
 * chosen moments, holding back a reply of the board where the moment matters. A border dialog can
 * delete itself after its trace, so the tests watch it through m_dialog and look up its widgets
 * again after each new opening.
 */
#include "machine/ui/frmMoveAroundBorders.h"
#include "machine/ui/frmMoveTo.h"
#include "tests/machine/JogRig.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/HeldInput.h"
#include "tests/support/TestRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>
#include <QWindow>

using namespace machinetest;
using Values = QMap<QString, double>;
// Lets a BoundingBox travel through the test data columns and QFETCH. It has to stand at global
// scope, outside the unnamed namespace; the map type Values needs no such line, as Qt registers
// maps of known types itself.
Q_DECLARE_METATYPE(BoundingBox)

namespace {

// A small rectangle at a brisk feed: the whole trace takes moments.
const BoundingBox smallBounds(Vector3D(0, 0, 0), Vector3D(1, 1, 0));
constexpr int briskFeedIndex = 5; // 5000 mm/min

} // namespace

// The move-to dialog's lines and its GO button, and the move around the
// program bounds with its dialog, against the fake board.
class TestMoveDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void moveToCommand_data();
    void moveToCommand();
    void moveToGoButton_data();
    void moveToGoButton();
    void moveToShowsTravelAndStartsAfresh();
    void aroundStartsTheMoves_data();
    void aroundStartsTheMoves();
    void aroundFollowsTheMachine();
    void aroundCancel();
    void aroundSettings();
    void aroundKeysStartNothing_data();
    void aroundKeysStartNothing();
    void aroundStartsOneTraceAtATime_data();
    void aroundStartsOneTraceAtATime();
    void aroundStartStaysOffUntilTheTraceIsOver();
    void aroundStoppedDuringTheSafePosition_data();
    void aroundStoppedDuringTheSafePosition();
    void aroundClosesAfterItsTraceAndBlocksNothing();

private:
    frmMoveTo *openMoveTo();
    frmMoveAroundBorders *openAround(const BoundingBox &bounds, MainSettings *settings);
    template<typename W>
    W *child(QWidget *dialog, const QString &name) const
    {
        // Gives null when the form has no such child, and the callers dereference the result at
        // once, so the names must match the form's object names exactly.
        return dialog->findChild<W *>(name);
    }

    std::unique_ptr<JogRig> m_rig;
    // Turns null by itself when the dialog is deleted. The tests read that as "the dialog has
    // closed", and cleanup can then delete it without a second deletion.
    QPointer<QDialog> m_dialog;
};

void TestMoveDialogs::init()
{
    m_rig = std::make_unique<JogRig>();
}

void TestMoveDialogs::cleanup()
{
    // The dialog was given pointers to the rig's controller and, for the border dialog, its jog
    // controller, so it goes before the rig. If it has already deleted itself, this deletes null,
    // which does nothing.
    delete m_dialog;
    m_rig.reset();
}

frmMoveTo *TestMoveDialogs::openMoveTo()
{
    // Made without a parent, so cleanup is what deletes it, through m_dialog.
    auto *dialog = new frmMoveTo(m_rig->controller());
    m_dialog = dialog;
    dialog->show();
    return dialog;
}

frmMoveAroundBorders *TestMoveDialogs::openAround(const BoundingBox &bounds, MainSettings *settings)
{
    frmMoveAroundBorders *dialog =
        frmMoveAroundBorders::open(bounds, m_rig->controller(), m_rig->jogController.get(), settings, nullptr);
    // Keeps the latest dialog, so a test that opens a second one must first have seen the earlier
    // one go.
    m_dialog = dialog;
    return dialog;
}

void TestMoveDialogs::moveToCommand_data()
{
    QTest::addColumn<int>("axes"); // the board's axis count
    QTest::addColumn<bool>("machine");
    QTest::addColumn<Values>("chosen");
    QTest::addColumn<QString>("expected");

    QTest::newRow("work X and Z") << 4 << false << Values{{"X", 10}, {"Z", -2.5}} << "G90G0X10Z-2.5";
    // The value has seven significant digits. Formatted with the usual six it would come out as
    // 1234.57 and miss the position by 0.003.
    QTest::newRow("machine, more than six digits") << 4 << true << Values{{"X", 1234.567}} << "G90G53G0X1234.567";
    // A ticked axis is written even at zero: Y0 is a real target, while the unticked Z is left out
    // altogether.
    QTest::newRow("machine X and Y 0") << 4 << true << Values{{"X", -12.345}, {"Y", 0}} << "G90G53G0X-12.345Y0";
    QTest::newRow("A on a four-axis board") << 4 << false << Values{{"Y", 5}, {"A", 90}} << "G90G0Y5A90";
    QTest::newRow("A on a three-axis board") << 3 << false << Values{{"Y", 5}, {"A", 90}} << "G90G0Y5";
}

void TestMoveDialogs::moveToCommand()
{
    QFETCH(int, axes);
    QFETCH(bool, machine);
    QFETCH(Values, chosen);
    QFETCH(QString, expected);

    // The fake reports four axes unless told otherwise. Its build information is changed before
    // the link opens, so that the controller learns of three axes when it connects; the ticked A
    // must then vanish from the command.
    if (axes == 3) {
        QStringList info = m_rig->board.fake.buildInfo();
        info.replaceInStrings(QStringLiteral("[N_AXIS:4]"), QStringLiteral("[N_AXIS:3]"));
        m_rig->board.fake.setBuildInfo(info);
    }
    // The value boxes take their range from the travel settings. With a travel of 300 the X box
    // would clamp 1234.567 to 300, so a larger one is set before the dialog opens.
    m_rig->board.fake.setSetting(130, QStringLiteral("2000.000"));
    QVERIFY(m_rig->open());
    frmMoveTo *dialog = openMoveTo();
    child<QRadioButton>(dialog, machine ? "radButtonCoordinatesMachine" : "radButtonCoordinatesWork")->setChecked(true);
    // The map runs in key order, so A is filled in before Y. The expected "G90G0Y5A90" thus shows
    // that the order of the letters comes from the dialog and not from the order of the clicks.
    for (auto it = chosen.constBegin(); it != chosen.constEnd(); ++it) {
        child<QCheckBox>(dialog, QStringLiteral("checkBoxEnabled") + it.key())->setChecked(true);
        child<QDoubleSpinBox>(dialog, QStringLiteral("doubleSpinBoxValue") + it.key())->setValue(it.value());
    }
    QCOMPARE(dialog->command(), expected);
}

void TestMoveDialogs::moveToGoButton_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("idle, X") << "Idle" << QStringList{"X"} << true;
    QTest::newRow("idle, A") << "Idle" << QStringList{"A"} << true;
    // An idle machine is not enough: with no axis ticked there is no target to go to.
    QTest::newRow("idle, nothing chosen") << "Idle" << QStringList() << false;
    QTest::newRow("running") << "Run" << QStringList{"X"} << false;
    QTest::newRow("jogging") << "Jog" << QStringList{"Z"} << false;
}

void TestMoveDialogs::moveToGoButton()
{
    QFETCH(QString, state);
    QFETCH(QStringList, chosen);
    QFETCH(bool, enabled);

    QVERIFY(m_rig->open());
    frmMoveTo *dialog = openMoveTo();
    QPushButton *go = child<QDialogButtonBox>(dialog, QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
    QCOMPARE(go->text(), QStringLiteral("GO"));
    // The axes are ticked before the state is reported, so in the Run and Jog rows it is the
    // report that has to switch the button off.
    for (const QString &axis : chosen)
        child<QCheckBox>(dialog, QStringLiteral("checkBoxEnabled") + axis)->setChecked(true);
    // A status report that leaves Idle disables GO at once.
    QVERIFY(m_rig->report(state));
    QCOMPARE(go->isEnabled(), enabled);
}

void TestMoveDialogs::moveToShowsTravelAndStartsAfresh()
{
    m_rig->board.fake.setSetting(130, QStringLiteral("300.000"));
    QVERIFY(m_rig->open());
    frmMoveTo *dialog = openMoveTo();
    auto *x = child<QDoubleSpinBox>(dialog, QStringLiteral("doubleSpinBoxValueX"));
    // A travel of 300 allows -300 to 300, since work coordinates may lie on either side of zero.
    QCOMPARE(x->minimum(), -300.0);
    QCOMPARE(x->maximum(), 300.0);
    // A value box stays locked until its axis is ticked, which is also how the reset is recognised
    // at the end.
    QVERIFY(!x->isEnabled());
    QVERIFY(child<QRadioButton>(dialog, QStringLiteral("radButtonCoordinatesWork"))->isChecked());
    QVERIFY(child<QWidget>(dialog, QStringLiteral("widgetA"))->isVisibleTo(dialog));
    child<QCheckBox>(dialog, QStringLiteral("checkBoxEnabledX"))->setChecked(true);
    QVERIFY(x->isEnabled());
    x->setValue(12);
    child<QRadioButton>(dialog, QStringLiteral("radButtonCoordinatesMachine"))->setChecked(true);
    // Showing the dialog again must forget the tick, the value and the machine coordinates. Had
    // they stayed, the command would be "G90G53G0X12" and not the bare "G90G0".
    dialog->hide();
    dialog->show();
    QCOMPARE(dialog->command(), QStringLiteral("G90G0"));
    QCOMPARE(x->value(), 0.0);
    QVERIFY(!x->isEnabled());
}

void TestMoveDialogs::aroundStartsTheMoves_data()
{
    QTest::addColumn<bool>("safe");
    QTest::addColumn<int>("feedIndex");
    QTest::addColumn<BoundingBox>("bounds");
    QTest::addColumn<QStringList>("expected");

    // The trace uses X 10 to 110 and Y -5 to 45 and ignores the Z range. It begins at the lowest
    // corner, goes up in Y, across in X, down in Y and back to where it began: five moves for four
    // corners, because the first one travels to the start.
    const BoundingBox program(Vector3D(10, -5, -3), Vector3D(110, 45, 2));
    const QStringList moves{"$J=G21G90X10Y-5F1000", "$J=G21G90X10Y45F1000", "$J=G21G90X110Y45F1000",
                            "$J=G21G90X110Y-5F1000", "$J=G21G90X10Y-5F1000"};
    QTest::newRow("without safe position") << false << 2 << program << moves;
    // The safe position in millimetres between the board's own modes, read first.
    QTest::newRow("safe position first")
        << true << 2 << program << QStringList{"$G", "G21", "G21G90", "G53G0Z0", "G21G90G0"} + moves;
    // An empty box must give zeros and not the extremes it may hold inside. All five moves are
    // still sent, each to the same point, at the first feed of 100.
    QTest::newRow("no program: to X0 Y0") << false << 0 << BoundingBox()
                                          << QStringList{"$J=G21G90X0Y0F100", "$J=G21G90X0Y0F100", "$J=G21G90X0Y0F100",
                                                         "$J=G21G90X0Y0F100", "$J=G21G90X0Y0F100"};
}

void TestMoveDialogs::aroundStartsTheMoves()
{
    QFETCH(bool, safe);
    QFETCH(int, feedIndex);
    QFETCH(BoundingBox, bounds);
    QFETCH(QStringList, expected);

    QVERIFY(m_rig->open());
    // The rig's jog controller is handed the safe-position lines here; the row with the safe
    // position expects them as G21G90 and G53G0Z0.
    m_rig->jogController->setSafePositionCommands(m_rig->settings->safePositionCommands());
    // These two values go to the rig's settings, but the dialog is opened with none. With index 2
    // stored, feedRate() must therefore still answer 100 and not 1000.
    m_rig->settings->moveBordersOnSafeHeight.setValue(safe);
    m_rig->settings->moveBordersFeedRate.setValue(feedIndex);
    frmMoveAroundBorders *dialog = openAround(bounds, nullptr);
    // Without settings the form's own defaults: safe position, first feed.
    QVERIFY(dialog->moveToSafePosition());
    QCOMPARE(dialog->feedRate(), 100);
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(safe);
    child<QComboBox>(dialog, QStringLiteral("cboFeedRate"))->setCurrentIndex(feedIndex);
    child<QPushButton>(dialog, QStringLiteral("pushButtonStart"))->click();
    // Reaching the expected number would not reveal a surplus line, so the fence comes next and
    // then the whole list is compared.
    QVERIFY(m_rig->waitFor([&]() { return m_rig->lines().size() >= expected.size(); }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->lines(), expected);
}

void TestMoveDialogs::aroundFollowsTheMachine()
{
    QVERIFY(m_rig->open());
    frmMoveAroundBorders *dialog = openAround(BoundingBox(), nullptr);
    auto *start = child<QPushButton>(dialog, QStringLiteral("pushButtonStart"));
    auto *cancel = child<QPushButton>(dialog, QStringLiteral("pushButtonCancel"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Move Around Borders"));
    QVERIFY(start->isEnabled() && !cancel->isEnabled());

    QVERIFY(m_rig->report(QStringLiteral("Run")));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Move Around Borders (Machine not idle!)"));
    // During a run there is nothing to start and no trace to cancel, so both buttons are off.
    QVERIFY(!start->isEnabled() && !cancel->isEnabled());
    QVERIFY(!child<QWidget>(dialog, QStringLiteral("cboFeedRate"))->isEnabled());
    QVERIFY(!child<QWidget>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->isEnabled());

    // Start was not clicked here: the dialog counts as started because the board reports Jog, and
    // Cancel becomes available with it.
    QVERIFY(m_rig->report(QStringLiteral("Jog")));
    QVERIFY(dialog->isStarted());
    QVERIFY(!start->isEnabled() && cancel->isEnabled());
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    QVERIFY(!dialog->isStarted());
    QVERIFY(start->isEnabled() && !cancel->isEnabled());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Move Around Borders"));
}

void TestMoveDialogs::aroundCancel()
{
    QVERIFY(m_rig->open());
    // Long moves at 100 mm/min: the cancel comes while they run.
    frmMoveAroundBorders *dialog = openAround(BoundingBox(Vector3D(10, 10, 0), Vector3D(200, 200, 0)), nullptr);
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(false);
    child<QPushButton>(dialog, QStringLiteral("pushButtonStart"))->click();
    // The click alone does not make the dialog started; that comes with a reported Jog, so the
    // cancel has to wait for it. One 190 mm side at 100 mm/min would take 114 seconds, which
    // leaves ample time.
    QVERIFY(m_rig->waitFor([&]() { return dialog->isStarted(); }));
    child<QPushButton>(dialog, QStringLiteral("pushButtonCancel"))->click();
    // Expected at once, before the board has confirmed anything.
    QVERIFY(!dialog->isStarted());
    // 0x85 is Grbl's real-time jog cancel. It bypasses the line queue, so it takes effect while
    // the jog lines are still being worked off.
    QVERIFY(m_rig->waitRealTime(0x85));
    QVERIFY(!m_rig->jogController->isJogging() || m_rig->waitFor([&]() { return !m_rig->jogController->isJogging(); }));
    QVERIFY(m_rig->waitFor([&]() { return m_rig->status()->isIdle(); }));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Move Around Borders"));
    // The cancelled trace is over once the board rests: Start is offered again.
    auto *start = child<QPushButton>(dialog, QStringLiteral("pushButtonStart"));
    QVERIFY(m_rig->waitFor([&]() { return start->isEnabled(); }));
    // Closing while started cancels too.
    start->click();
    QVERIFY(m_rig->waitFor([&]() { return dialog->isStarted(); }));
    // The first cancel's 0x85 is still in the record and would satisfy the last wait, so it is
    // cleared before Close is clicked.
    m_rig->board.fake.clearRecord();
    child<QPushButton>(dialog, QStringLiteral("pushButtonClose"))->click();
    QVERIFY(m_rig->waitRealTime(0x85));
}

void TestMoveDialogs::aroundSettings()
{
    // Declared ahead of the settings object, so it is destroyed after it.
    testsupport::FilesBesideProgram files({"settings.ini"});
    std::unique_ptr<MainSettings> settings(MainSettings::create());
    // Both values differ from the form's own defaults, a ticked box and a feed of 100, so the
    // checks below prove that they came from the settings. Index 3 stands for 2000.
    settings->moveBordersOnSafeHeight.setValue(false);
    settings->moveBordersFeedRate.setValue(3);
    QVERIFY(m_rig->open());
    frmMoveAroundBorders *dialog = openAround(BoundingBox(), settings.get());
    QVERIFY(!dialog->moveToSafePosition());
    QCOMPARE(dialog->feedRate(), 2000);
    // Each change is stored and written at once.
    child<QComboBox>(dialog, QStringLiteral("cboFeedRate"))->setCurrentIndex(5);
    QCOMPARE(settings->moveBordersFeedRate.value(), 5);
    QFile file(MainSettings::settingsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read from disk while the settings object is alive and with no save called by the test, so it
    // is the dialog's change that wrote the file.
    QVERIFY(file.readAll().contains("moveBordersFeedRate=5"));
    file.close();
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(true);
    QVERIFY(settings->moveBordersOnSafeHeight.value());
}

void TestMoveDialogs::aroundKeysStartNothing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    // How many auto-repeats follow the first press; 0 is a plain press.
    QTest::addColumn<int>("repeats");

    QTest::newRow("Return in the feed") << "cboFeedRate" << int(Qt::Key_Return) << 0;
    QTest::newRow("Enter in the feed") << "cboFeedRate" << int(Qt::Key_Enter) << 0;
    QTest::newRow("Return held in the feed") << "cboFeedRate" << int(Qt::Key_Return) << 6;
    QTest::newRow("Return on the safe position box") << "checkBoxMoveToSafePos" << int(Qt::Key_Return) << 0;
    QTest::newRow("Return on the focused Start") << "pushButtonStart" << int(Qt::Key_Return) << 0;
    QTest::newRow("Return held on the focused Start") << "pushButtonStart" << int(Qt::Key_Return) << 6;
}

// Start traces the program's bounds; Return, pressed or held, wherever the
// focus is, is no way to start it.
void TestMoveDialogs::aroundKeysStartNothing()
{
    QFETCH(QString, target);
    QFETCH(int, key);
    QFETCH(int, repeats);

    QVERIFY(m_rig->open());
    frmMoveAroundBorders *dialog = openAround(smallBounds, nullptr);
    // Without the safe position a trace begins directly with its jog lines, so a start by mistake
    // would show in the list checked below.
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(false);
    child<QComboBox>(dialog, QStringLiteral("cboFeedRate"))->setCurrentIndex(briskFeedIndex);
    auto *start = child<QPushButton>(dialog, QStringLiteral("pushButtonStart"));
    QVERIFY(start->isEnabled());
    QWidget *widget = child<QWidget>(dialog, target);
    widget->setFocus();
    testsupport::holdKey(widget, Qt::Key(key), repeats);
    // An empty list proves something only after time to fill it, so the commands are drained,
    // further polls awaited and the fence passed before looking.
    m_rig->drain();
    QVERIFY(m_rig->board.waitPolls());
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->jogLines(), QStringList());
    QVERIFY(dialog->isVisible());
    QVERIFY(start->isEnabled());
    // QDialog hands an unhandled Return to its default button. Were Start that button, Return in
    // the feed box would set the machine moving.
    QVERIFY(!start->isDefault());
}

void TestMoveDialogs::aroundStartsOneTraceAtATime_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("double click") << "double click";
    QTest::newRow("two clicks before a report") << "two clicks";
    // The X server's repeat of a held Space, seen apart as a release and a
    // press of their own.
    QTest::newRow("Space on Start, repeated") << "space";
}

// Two starts before the board reports the first trace's moves queue one
// trace: the machine goes round once. Once it rests, Start is offered again.
void TestMoveDialogs::aroundStartsOneTraceAtATime()
{
    QFETCH(QString, how);

    QVERIFY(m_rig->open());
    frmMoveAroundBorders *dialog = openAround(smallBounds, nullptr);
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(false);
    child<QComboBox>(dialog, QStringLiteral("cboFeedRate"))->setCurrentIndex(briskFeedIndex);
    auto *start = child<QPushButton>(dialog, QStringLiteral("pushButtonStart"));
    if (how == QLatin1String("double click")) {
        testsupport::doubleClick(start);
    } else if (how == QLatin1String("two clicks")) {
        // Both clicks follow each other without the event loop waiting for a report, so the dialog
        // cannot yet know from the board that it is started. It has to refuse the second click by
        // itself.
        QTest::mouseClick(start, Qt::LeftButton);
        QTest::mouseClick(start, Qt::LeftButton);
    } else {
        // A button clicks when Space is released, so three key clicks amount to three attempts to
        // start.
        start->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(start, Qt::Key_Space);
    }
    // Five lines make one trace. A second one queued behind it would bring the list to ten, which
    // the exact comparison below would catch.
    QVERIFY(m_rig->waitJogLines(5));
    // Once round, and the machine at rest: the dialog has closed.
    QVERIFY(m_rig->waitFor([&]() { return !m_dialog && m_rig->status()->isIdle(); }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->jogLines(), (QStringList{"$J=G21G90X0Y0F5000", "$J=G21G90X0Y1F5000", "$J=G21G90X1Y1F5000",
                                                  "$J=G21G90X1Y0F5000", "$J=G21G90X0Y0F5000"}));
    // The next start, in the dialog opened anew, goes round again.
    dialog = openAround(smallBounds, nullptr);
    // The earlier dialog and its widgets are gone, so each is looked up again. The new form starts
    // from its defaults and needs the same choices once more.
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(false);
    child<QComboBox>(dialog, QStringLiteral("cboFeedRate"))->setCurrentIndex(briskFeedIndex);
    child<QPushButton>(dialog, QStringLiteral("pushButtonStart"))->click();
    // The record was not cleared in between: five lines of the first trace and five of the second.
    QVERIFY(m_rig->waitJogLines(10));
    QVERIFY(m_rig->waitFor([&]() { return !m_dialog && m_rig->status()->isIdle(); }));
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->jogLines().size(), 10);
}

// With the safe position first the board is Idle between the safe
// position's lines and the trace's first jog: the reports say nothing of
// the trace, so Start stays off until the jog controller tells it is over.
void TestMoveDialogs::aroundStartStaysOffUntilTheTraceIsOver()
{
    QVERIFY(m_rig->open());
    m_rig->jogController->setSafePositionCommands(m_rig->settings->safePositionCommands());
    frmMoveAroundBorders *dialog = openAround(smallBounds, nullptr);
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(true);
    child<QComboBox>(dialog, QStringLiteral("cboFeedRate"))->setCurrentIndex(briskFeedIndex);
    auto *start = child<QPushButton>(dialog, QStringLiteral("pushButtonStart"));
    // Holds back the board's answer to the first jog line. The trace is then under way for the jog
    // controller while the board still reports Idle, a gap that would otherwise be too short to
    // test.
    m_rig->board.fake.holdReplies(1, QStringLiteral("^\\$J="));
    start->click();
    QVERIFY(m_rig->waitFor([&]() { return m_rig->board.fake.isHolding(); }));
    // Reports of Idle come in while the first jog line waits.
    QVERIFY(m_rig->board.waitPolls());
    QVERIFY(m_rig->status()->isIdle());
    // The two answers differ on purpose: no Jog has been reported, so the dialog is not started,
    // yet Start is off because a trace is pending.
    QVERIFY(!dialog->isStarted());
    QVERIFY(!start->isEnabled());
    // Neither the click nor Return may queue a second trace while the first one waits.
    start->click();
    QTest::keyClick(dialog, Qt::Key_Return);
    m_rig->drain();
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitJogLines(5));
    QVERIFY(m_rig->waitFor([&]() { return !m_dialog && m_rig->status()->isIdle(); }));
    QVERIFY(m_rig->fence());
    // One trace's worth of jog lines and, below, a single G53G0Z0: the extra attempts repeated
    // neither the moves nor the safe position.
    QCOMPARE(m_rig->jogLines().size(), 5);
    QCOMPARE(m_rig->lines().filter(QStringLiteral("G53G0Z0")).size(), 1);
}

void TestMoveDialogs::aroundStoppedDuringTheSafePosition_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Close") << "close";
    QTest::newRow("the window's close button") << "window";
}

// The trace's jog lines wait for the safe position's moves; cancelled or
// closed meanwhile, the dialog's trace sends none of them.
void TestMoveDialogs::aroundStoppedDuringTheSafePosition()
{
    QFETCH(QString, how);

    QVERIFY(m_rig->open());
    m_rig->jogController->setSafePositionCommands(m_rig->settings->safePositionCommands());
    frmMoveAroundBorders *dialog = openAround(smallBounds, nullptr);
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(true);
    child<QComboBox>(dialog, QStringLiteral("cboFeedRate"))->setCurrentIndex(briskFeedIndex);
    // With the answer to the safe position's move held back, the jog lines stay queued behind it,
    // and the stop falls into that gap every time.
    m_rig->board.fake.holdReplies(1, QStringLiteral("^G53G0Z0$"));
    child<QPushButton>(dialog, QStringLiteral("pushButtonStart"))->click();
    QVERIFY(m_rig->waitFor([&]() { return m_rig->board.fake.isHolding(); }));
    auto *cancel = child<QPushButton>(dialog, QStringLiteral("pushButtonCancel"));
    if (how == QLatin1String("cancel")) {
        // Cancel has to be available before any Jog is reported, because a trace is already
        // waiting.
        QVERIFY(cancel->isEnabled());
        cancel->click();
    } else if (how == QLatin1String("close")) {
        child<QPushButton>(dialog, QStringLiteral("pushButtonClose"))->click();
    } else {
        // close() answers true when the dialog accepts being closed; the pending trace must not
        // make it refuse.
        QVERIFY(dialog->close());
    }
    // The answer comes after the stop, which is the moment when queued jog lines would go out. Two
    // rounds of polls with a drain between give a stray line time to arrive.
    m_rig->board.fake.release();
    QVERIFY(m_rig->board.waitPolls());
    m_rig->drain();
    QVERIFY(m_rig->board.waitPolls());
    QVERIFY(m_rig->fence());
    QCOMPARE(m_rig->jogLines(), QStringList());
}

// Over a window: the window takes clicks while the dialog is open (no
// modal window stands in its way, whichever is in front), a second open
// brings the same dialog forward, and once the trace has gone round and the
// machine rests the dialog is gone, not left behind the window.
void TestMoveDialogs::aroundClosesAfterItsTraceAndBlocksNothing()
{
    QVERIFY(m_rig->open());
    QWidget window;
    // A child inside the window, used as the dialog's parent argument to show that a caller may
    // pass any widget and not just the window itself.
    auto *panel = new QWidget(&window);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    frmMoveAroundBorders *dialog =
        frmMoveAroundBorders::open(smallBounds, m_rig->controller(), m_rig->jogController.get(), nullptr, panel);
    // The dialog ends up among the window's children, so if a check fails midway, the window's
    // destruction takes the dialog along and turns this pointer null before cleanup.
    m_dialog = dialog;
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QCOMPARE(QGuiApplication::modalWindow(), static_cast<QWindow *>(nullptr));
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(nullptr));
    // This time the window is passed and not the panel, yet the same dialog must come back: one
    // dialog serves the whole window.
    QCOMPARE(frmMoveAroundBorders::open(smallBounds, m_rig->controller(), m_rig->jogController.get(), nullptr,
                                        &window),
             dialog);
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(false);
    child<QComboBox>(dialog, QStringLiteral("cboFeedRate"))->setCurrentIndex(briskFeedIndex);
    child<QPushButton>(dialog, QStringLiteral("pushButtonStart"))->click();
    QVERIFY(m_rig->waitJogLines(5));
    QVERIFY(m_rig->waitFor([&]() { return !m_dialog; }));
    QVERIFY(m_rig->status()->isIdle());
    // Hiding would not be enough; the dialog must no longer exist among the window's children.
    QVERIFY(!window.findChild<frmMoveAroundBorders *>());
    // A cancelled trace leaves the dialog open, to start again.
    dialog = frmMoveAroundBorders::open(BoundingBox(Vector3D(10, 10, 0), Vector3D(200, 200, 0)), m_rig->controller(),
                                        m_rig->jogController.get(), nullptr, panel);
    m_dialog = dialog;
    child<QCheckBox>(dialog, QStringLiteral("checkBoxMoveToSafePos"))->setChecked(false);
    child<QPushButton>(dialog, QStringLiteral("pushButtonStart"))->click();
    QVERIFY(m_rig->waitFor([&]() { return dialog->isStarted(); }));
    child<QPushButton>(dialog, QStringLiteral("pushButtonCancel"))->click();
    auto *start = child<QPushButton>(dialog, QStringLiteral("pushButtonStart"));
    // m_dialog is tested first, because start would dangle if the dialog had deleted itself.
    QVERIFY(m_rig->waitFor([&]() { return m_dialog && start->isEnabled(); }));
    // Lets outstanding work finish before the last look, so that a late closing would be noticed
    // too.
    m_rig->drain();
    QVERIFY(m_dialog && m_dialog->isVisible());
}

QCNC_TEST(TestMoveDialogs)
#include "TestMoveDialogs.moc"
