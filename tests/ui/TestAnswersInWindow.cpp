#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowKeys.h"
#include "tests/ui/WindowRig.h"

#include "input/Actions.h"
#include "tasks/MainExecutor.h"
#include "tasks/RestoreProgramState.h"
#include "tests/support/StateFolder.h"
#include "tests/support/TempDir.h"
#include "ui/Console.h"
#include "ui/MainView.h"
#include "ui_Console.h"
#include "ui_frmMain.h"
#include "widgets/WidgetsInterface.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>

#include <algorithm>

using uitest::WindowRig;
using namespace uitest::keys;

namespace {

// The real question boxes of code without widgets, for as long as it lives.
struct RealBoxes
{
    WidgetsInterface boxes;
    testsupport::TestMainProvider &provider;

    RealBoxes(WindowRig &rig, frmMain *window) : boxes(window), provider(rig.provider)
    {
        FileDialog::setAskFunction({});
        provider.userInterfaceObject = &boxes;
    }
    ~RealBoxes() { provider.userInterfaceObject = nullptr; }
};

bool showActive(frmMain *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w, 10000);
}

void type(const QString &keys)
{
    testsupport::xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")}
                         + keys.split(QLatin1Char(' ')));
}

void clickAt(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    testsupport::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                          QStringLiteral("click"), QStringLiteral("1")});
}

QString buttonTexts(QMessageBox *box)
{
    QStringList texts;
    for (QAbstractButton *button : box->buttons())
        texts << button->text();
    texts.sort();
    return texts.join(QLatin1Char('/'));
}

QComboBox *commandLine(frmMain *w)
{
    return w->centralView()->console()->form()->cboCommand;
}

} // namespace

// Only a deliberate answer moves the machine: keys typed from the X server
// into the real window, against the fake board. A box in front of motion
// keeps the keys on a button that keeps the machine still (a Close of its
// own where it has none), a plain letter answers nothing, the key that
// opened a question answers it at its next fresh press, and while keyboard
// control is on the window's input fields are out of use.
class TestAnswersInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void alarmWhileTypingInTheConsole();
    void startQuestionTakesTheNextFreshPress();
    void moveToALineTakesNoPlainLetter();
    void zeroConfirmation_data();
    void zeroConfirmation();
    void homingQuestionTakesNoPlainLetter();
    void keyboardControlKeepsTheConsoleLineOutOfUse();
    void keyboardControlOpensNoLineEditor();
};

void TestAnswersInWindow::initTestCase()
{
    if (!hasXDisplay())
        QSKIP("needs an X display (Xvfb)");
}

// Keyboard control off, the operator typing "G0 X10" into the console line
// when the board raises alarm 11: the box takes the keyboard, and the space
// typed on lands on its Close, not on Home. Nothing homes.
void TestAnswersInWindow::alarmWhileTypingInTheConsole()
{
    WindowRig rig;
    rig.board.fake.setSetting(22, QStringLiteral("1")); // homing enabled
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.settings->keyboardControl.setValue(false);
    rig.actions.setEnabled(false);
    w->form()->actionConsole->setChecked(true);
    w->updateControlsState();
    rig.drain();
    QVERIFY(showActive(w));
    QComboBox *line = commandLine(w);
    QVERIFY(line->isVisible() && line->isEnabled());
    clickAt(line);
    QVERIFY(rig.waitFor([&]() { return line->hasFocus(); }, 10000));
    rig.board.fake.setState(QStringLiteral("Alarm"));
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->isAlarm(); }));
    rig.drain();
    rig.board.fake.clearRecord();

    QPointer<QMessageBox> box;
    QString buttons;
    QString focused;
    Script script;
    script.steps << [&]() {
        type(QStringLiteral("G 0"));
        rig.board.fake.sendAlarm(11);
        return true;
    } << [&]() {
        box = WindowRig::boxes().value(0);
        if (!box)
            return false;
        // What the window manager does with a new window.
        box->activateWindow();
        return true;
    } << [&]() {
        if (activeBox() != box)
            return false;
        buttons = buttonTexts(box);
        auto *button = qobject_cast<QAbstractButton *>(box->focusWidget());
        focused = button ? button->text() : QString();
        saveScreenshot(box, QStringLiteral("alarm-11-while-typing"));
        type(QStringLiteral("space X 1 0"));
        return true;
    } << [&]() { return !box || !box->isVisible(); };
    const bool finished = script.run();
    if (!finished)
        WindowRig::closeBoxes();
    const QStringList sent = settledLines(rig) + rig.board.fake.receivedCommands().filter(QStringLiteral("$H"));
    QVERIFY2(finished, qPrintable(sent.join(", ")));
    QCOMPARE(buttons, QStringLiteral("&Close/&Home"));
    QCOMPARE(focused, QStringLiteral("&Close"));
    QVERIFY2(!rig.board.fake.receivedCommands().contains(QStringLiteral("$H")), qPrintable(sent.join(", ")));
}

// Return asks "Run G code program ...?": a plain "y" typed then answers
// nothing and starts nothing; the next press of Return (the key that asked,
// up over the window before the box had the keyboard) answers No.
void TestAnswersInWindow::startQuestionTakesTheNextFreshPress()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG0 X2\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.settings->keyboardControl.setValue(true);
    rig.actions.setEnabled(true);
    w->updateControlsState();
    rig.drain();
    RealBoxes real(rig, w);
    QVERIFY(showActive(w));

    KeyLog y(Qt::Key_Y);
    int yReleases = 0;
    QPointer<QMessageBox> box;
    QString question;
    bool openAfterY = false;
    Script script;
    script.steps << [&]() {
        testsupport::xdotool({QStringLiteral("keydown"), QStringLiteral("Return")});
        return true;
    } << [&]() {
        // Asked while the key is down; it comes up as the box opens.
        box = WindowRig::boxes().value(0);
        if (!box)
            return false;
        testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("Return")});
        return true;
    } << [&]() {
        if (!box)
            return true;
        if (activeBox() != box) {
            box->activateWindow();
            return false;
        }
        question = box->text();
        yReleases = y.releases;
        type(QStringLiteral("y"));
        return true;
    } << [&]() {
        // The y has reached the box.
        if (box && y.releases <= yReleases)
            return false;
        openAfterY = box && box->isVisible() && !buttonOnItsWayDown(box);
        saveScreenshot(w, QStringLiteral("start-question-after-y"));
        type(QStringLiteral("Return"));
        return true;
    } << [&]() { return !box || !box->isVisible(); };
    const bool finished = script.run(30000);
    if (!finished) {
        testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("Return")});
        WindowRig::closeBoxes();
    }
    QVERIFY2(finished, qPrintable(QStringLiteral("waits at step %1: the second Return did not answer").arg(script.at)));
    QVERIFY2(question.startsWith(QStringLiteral("Run G code program ")), qPrintable(question));
    QVERIFY(openAfterY);
    rig.drain();
    QVERIFY(!w->executor()->isRunning());
    QCOMPARE(settledLines(rig), QStringList());
}

// Ctrl+Down on a program line asks "Move to safe position first?": a plain
// "n" (No goes straight to the line, at whatever Z) answers nothing.
void TestAnswersInWindow::moveToALineTakesNoPlainLetter()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G1 X1 Y1 F1000\nG1 X2 Y2 Z-1\nG1 X3 Y3\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.settings->keyboardControl.setValue(false);
    rig.actions.setEnabled(false);
    w->updateControlsState();
    rig.drain();
    FileDialog::setAskFunction({});
    QVERIFY(showActive(w));
    QTableView *table = w->centralView()->findChild<QTableView *>(QStringLiteral("tblProgram"));
    QVERIFY(table);
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 1));

    KeyLog n(Qt::Key_N);
    int nReleases = 0;
    QPointer<QMessageBox> box;
    QString question;
    bool openAfterN = false;
    Script script;
    script.steps << [&]() {
        type(QStringLiteral("ctrl+Down"));
        return true;
    } << [&]() {
        box = activeBox();
        if (!box)
            return WindowRig::boxes().isEmpty() && !programLines(rig).isEmpty();
        question = box->text();
        nReleases = n.releases;
        type(QStringLiteral("n"));
        return true;
    } << [&]() {
        if (box && n.releases <= nReleases)
            return false;
        openAfterN = box && box->isVisible() && !buttonOnItsWayDown(box);
        if (box)
            type(QStringLiteral("Escape"));
        return true;
    } << [&]() { return !box || !box->isVisible(); };
    const bool finished = script.run();
    if (!finished)
        WindowRig::closeBoxes();
    QVERIFY(finished);
    QVERIFY2(question.endsWith(QStringLiteral("Move to safe position first?")), qPrintable(question));
    QVERIFY(openAfterN);
    QCOMPARE(settledLines(rig), QStringList());
}

void TestAnswersInWindow::zeroConfirmation_data()
{
    QTest::addColumn<QString>("keys"); // typed at the question, as xdotool names them
    QTest::addColumn<bool>("zeroes");
    QTest::addColumn<bool>("staysOpen"); // then Escape closes it
    QTest::newRow("Return") << "Return" << false << false;
    QTest::newRow("Space") << "space" << false << false;
    QTest::newRow("a plain y") << "y" << false << true;
    QTest::newRow("Alt+Y") << "alt+y" << true << false;
}

// The zero XY hot key with "confirmZeroWork" on: the question is asked as
// every question in front of motion, No the default and holding the focus.
void TestAnswersInWindow::zeroConfirmation()
{
    QFETCH(QString, keys);
    QFETCH(bool, zeroes);
    QFETCH(bool, staysOpen);
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.settings->confirmZeroWork.setValue(true);
    rig.settings->keyboardControl.setValue(true);
    rig.actions.setEnabled(true);
    w->updateControlsState();
    rig.drain();
    QVERIFY(showActive(w));

    KeyLog y(Qt::Key_Y);
    int yReleases = 0;
    bool openAfterKeys = false;
    QPointer<QMessageBox> box;
    QString question;
    QString defaultButton;
    Script script;
    script.steps << [&]() {
        type(QStringLiteral("x"));
        return true;
    } << [&]() {
        box = WindowRig::boxes().value(0);
        if (!box)
            return false;
        // Asked without a parent: the window manager would give it the keys.
        box->activateWindow();
        return true;
    } << [&]() {
        if (activeBox() != box)
            return false;
        question = box->text();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        saveScreenshot(box, QStringLiteral("zero-question"));
        yReleases = y.releases;
        type(keys);
        return true;
    } << [&]() {
        if (!staysOpen)
            return true;
        if (box && y.releases <= yReleases)
            return false;
        openAfterKeys = box && box->isVisible() && !buttonOnItsWayDown(box);
        if (box)
            type(QStringLiteral("Escape"));
        return true;
    } << [&]() { return !box || !box->isVisible(); };
    const bool finished = script.run();
    if (!finished)
        WindowRig::closeBoxes();
    QVERIFY(finished);
    QCOMPARE(question, QStringLiteral("Do you really want to zero work coordinate XY?"));
    QCOMPARE(defaultButton, QStringLiteral("&No"));
    QCOMPARE(openAfterKeys, staysOpen);
    if (zeroes)
        QVERIFY(rig.waitFor([&]() { return !programLines(rig).filter(QStringLiteral("G10")).isEmpty(); }));
    const QStringList lines = settledLines(rig);
    QCOMPARE(lines.filter(QStringLiteral("G10")).size(), zeroes ? 1 : 0);
}

// "Perform homing and continue the program?" (an interrupted run found): a
// plain "y" neither homes nor resumes.
void TestAnswersInWindow::homingQuestionTakesNoPlainLetter()
{
    testsupport::StateFolder folder(QStringLiteral("TestAnswersInWindow"));
    folder.clear();
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG0 X2\nG0 X3\n"));
    WindowRig rig;
    rig.board.fake.setSetting(22, QStringLiteral("1")); // homing enabled
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.settings->keyboardControl.setValue(false);
    rig.actions.setEnabled(false);
    RestoreProgramState *keeper = w->restoreProgramState();
    keeper->currentState().file = dir.filePath(QStringLiteral("part.nc"));
    keeper->currentState().status = ProgramState::InProgress;
    keeper->currentState().lastLine = 1;
    // In G54, with the offset the board holds: nothing to write.
    keeper->currentState().coordSystem = QStringLiteral("G54");
    keeper->currentState().toolNumber = 1;
    keeper->currentState().offsetsKnown = true;
    keeper->currentState().storedOffsets = {{QStringLiteral("G54"), Vector4D()}};
    w->updateControlsState();
    rig.drain();
    RealBoxes real(rig, w);
    QVERIFY(showActive(w));

    KeyLog y(Qt::Key_Y);
    int yReleases = 0;
    QPointer<QMessageBox> box;
    QString question;
    bool openAfterY = false;
    Script script;
    script.steps << [&]() {
        w->form()->actProgramRestore->trigger();
        return true;
    } << [&]() {
        box = activeBox();
        if (!box)
            return false;
        question = box->text();
        yReleases = y.releases;
        type(QStringLiteral("y"));
        return true;
    } << [&]() {
        if (box && y.releases <= yReleases)
            return false;
        openAfterY = box && box->isVisible() && !buttonOnItsWayDown(box);
        if (box)
            type(QStringLiteral("Escape"));
        return true;
    } << [&]() { return !box || !box->isVisible(); };
    const bool finished = script.run();
    if (!finished)
        WindowRig::closeBoxes();
    QVERIFY(finished);
    QVERIFY2(question.endsWith(QStringLiteral("Perform homing and continue the program?")), qPrintable(question));
    QVERIFY(openAfterY);
    rig.drain();
    QVERIFY(!w->executor()->isRunning());
    QCOMPARE(settledLines(rig), QStringList());
    QVERIFY(!rig.board.fake.receivedCommands().contains(QStringLiteral("$H")));
}

// Keyboard control on: a click into the console line gives it no focus and
// no text cursor, and what is typed afterwards goes to the hot keys alone:
// the line stays empty, faded, and nothing of it reaches the board as a
// console line. Switched off, the line takes the keys again.
void TestAnswersInWindow::keyboardControlKeepsTheConsoleLineOutOfUse()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    rig.settings->keyboardControl.setValue(true);
    rig.actions.setEnabled(true);
    rig.settings->autoCompletion.setValue(true);
    w->form()->actionConsole->setChecked(true);
    w->centralView()->console()->setCommandHistory({QStringLiteral("G10 L2 P1 X0"), QStringLiteral("G0 X0")});
    w->centralView()->console()->applySettings();
    w->updateControlsState();
    rig.drain();
    QVERIFY(showActive(w));
    QComboBox *line = commandLine(w);
    QVERIFY(line->isVisible() && line->isEnabled());
    hotkey::Action *spindle = rig.actions.action(hotkey::HotKeys::SPINDLE_ON_OFF);
    QSignalSpy toggles(spindle, &hotkey::Action::fired);

    clickAt(line);
    rig.drain();
    saveScreenshot(w, QStringLiteral("console-line-under-keyboard-control"));
    QVERIFY(!line->hasFocus());
    QVERIFY(!line->lineEdit()->hasFocus());
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(line->graphicsEffect());
    QVERIFY(fade && fade->isEnabled() && fade->opacity() < 0.5);
    // "G10 L" and Return: G, L and space are no hot keys here, 1 steps the
    // jog, 0 toggles the spindle, Return asks to start (no program: nothing).
    type(QStringLiteral("g 1 0 space l Return"));
    QVERIFY(rig.waitFor([&]() { return toggles.count() >= 1; }, 10000));
    rig.drain();
    QCOMPARE(toggles.count(), 1);
    QCOMPARE(line->currentText(), QString());
    QVERIFY(!line->hasFocus());
    const QStringList sent = settledLines(rig);
    for (const QString &text : sent)
        QVERIFY2(!text.contains(QLatin1Char('L'), Qt::CaseInsensitive), qPrintable(sent.join(", ")));

    // Keyboard control off: the line is as it was, and takes what is typed.
    rig.actions.setEnabled(false);
    rig.settings->keyboardControl.setValue(false);
    rig.drain();
    QCOMPARE(line->graphicsEffect(), static_cast<QGraphicsEffect *>(nullptr));
    clickAt(line);
    QVERIFY(rig.waitFor([&]() { return line->hasFocus(); }, 10000));
    type(QStringLiteral("g 4 p 0"));
    QVERIFY(rig.waitFor([&]() { return line->currentText() == QLatin1String("g4p0"); }, 10000));
}

// Keyboard control on: a double click on a program line opens no editor
// that would take the keys typed after it; the line stays as it was.
void TestAnswersInWindow::keyboardControlOpensNoLineEditor()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG0 X2\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.settings->keyboardControl.setValue(true);
    rig.actions.setEnabled(true);
    w->updateControlsState();
    rig.drain();
    QVERIFY(showActive(w));
    QTableView *table = w->centralView()->findChild<QTableView *>(QStringLiteral("tblProgram"));
    QVERIFY(table);
    const QModelIndex line = table->model()->index(0, 1);
    QCOMPARE(line.data().toString(), QStringLiteral("G0 X1"));
    const QPoint at = table->viewport()->mapToGlobal(table->visualRect(line).center());
    testsupport::xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                          QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")});
    KeyLog g(Qt::Key_G);
    type(QStringLiteral("g g"));
    QVERIFY(rig.waitFor([&]() { return g.releases >= 2; }, 10000));
    rig.drain();
    auto editing = [table]() {
        const QList<QLineEdit *> editors = table->viewport()->findChildren<QLineEdit *>();
        return std::any_of(editors.begin(), editors.end(), [](QLineEdit *e) { return e->isVisible() && e->hasFocus(); });
    };
    QVERIFY(!editing());
    QCOMPARE(line.data().toString(), QStringLiteral("G0 X1"));
    QCOMPARE(settledLines(rig), QStringList());
}

QCNC_TEST(TestAnswersInWindow)
#include "TestAnswersInWindow.moc"
