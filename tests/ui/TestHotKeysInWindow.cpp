#include "tests/support/BoardFree.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"
#include "tests/ui/WindowKeys.h"
#include "tests/support/TempDir.h"
#include "tests/support/RecordingUserInterface.h"

#include "input/Actions.h"
#include "input/HotKey.h"
#include "input/ui/frmHotKeys.h"
#include "macros/ui/MacroPanel.h"
#include "ui/Console.h"
#include "ui/MainView.h"
#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "controller/CncStatus.h"
#include "widgets/WidgetsInterface.h"
#include "ui/MainViewHorizontal.h"
#include "ui/ProgramControlPanel.h"
#include "ui_ProgramControlPanel.h"
#include "ui_MainViewHorizontal.h"
#include "ui_frmMain.h"

#include "tests/support/ChildProcess.h"

#include <QAbstractButton>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <functional>

using uitest::WindowRig;
using namespace uitest::keys;
using hotkey::HotKeys;

namespace {

// A press and release of the action's first hot key.
void tap(hotkey::Actions &actions, int id)
{
    hotkey::HotKey *key = actions.action(id)->hotKeys().first();
    emit key->pressed(false);
    emit key->released(false);
    testsupport::drainPostedEvents();
}

} // namespace

// The hot keys in the main window: the menu entries bound to the view
// toggles, each key toggling its panel once, the keyboard-control key, the
// program table's line entries and the hot-keys dialog of the Help menu.
class TestHotKeysInWindow : public QObject
{
    Q_OBJECT
private slots:
    void menuEntriesShowTheirKeys();
    void menuClickStartsTheActionOnce();
    void viewKeysToggleOnce_data();
    void viewKeysToggleOnce();
    void keyboardControlKey();
    void startKeysAskFirst_data();
    void startKeysAskFirst();
    void heldStartKeyNeverAnswers_data();
    void heldStartKeyNeverAnswers();
    void heldKeyActsOnce_data();
    void heldKeyActsOnce();
    void heldKeyNeverAnswersTheHardLimitsQuestion();
    void escapeAtTheMoveToALineMovesNothing();
    void heldSpaceNeverHomesFromTheAlarmBox_data();
    void heldSpaceNeverHomesFromTheAlarmBox();
    void menuEntriesAnswerTheirLetters();
    void dialogFromTheHelpMenu();
    void abortKeyStopsTheBoardDuringAMacro();
    void moveMacroRunsUntilTheBoardRests_data();
    void moveMacroRunsUntilTheBoardRests();
};

void TestHotKeysInWindow::menuEntriesShowTheirKeys()
{
    WindowRig rig;
    frmMain *w = rig.create();
    QCOMPARE(w->form()->actionConsole->text(), QStringLiteral("&Console\tF2"));
    QCOMPARE(w->form()->actionLeftPanel->text(), QStringLiteral("&Left panel\tF1"));
    QCOMPARE(w->form()->actionVisualization->text(), QStringLiteral("&Visualization\tF4"));
    QMenu *table = w->centralView()->tableMenu();
    QCOMPARE(table->actions().at(0)->text(), QStringLiteral("&Insert line\tIns"));
    QCOMPARE(table->actions().at(1)->text(), QStringLiteral("&Delete line\tDel"));
    rig.actions.action(HotKeys::CONSOLE)->setKeySequence(QKeySequence(QStringLiteral("F6")));
    QCOMPARE(w->form()->actionConsole->text(), QStringLiteral("&Console\tF6"));
}

void TestHotKeysInWindow::menuClickStartsTheActionOnce()
{
    WindowRig rig;
    frmMain *w = rig.create();
    hotkey::Action *console = rig.actions.action(HotKeys::CONSOLE);
    QSignalSpy started(console, &hotkey::Action::started);
    QSignalSpy finished(console, &hotkey::Action::finished);
    w->form()->actionConsole->trigger();
    QCOMPARE(started.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(started.first().first().toBool(), false);
}

void TestHotKeysInWindow::viewKeysToggleOnce_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("F1 left panel") << int(HotKeys::LEFT_PANEL);
    QTest::newRow("F2 console") << int(HotKeys::CONSOLE);
    QTest::newRow("F4 visualization") << int(HotKeys::VISUALIZATION);
}

void TestHotKeysInWindow::viewKeysToggleOnce()
{
    QFETCH(int, id);
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *view = qobject_cast<MainViewHorizontal *>(w->centralView());
    QVERIFY(view);
    // What the key toggles, read the way the operator sees it.
    auto state = [&]() {
        switch (id) {
        case HotKeys::LEFT_PANEL:
            return view->form()->wgtPanelLeft->isVisible();
        case HotKeys::CONSOLE:
            return view->panels()->console->isVisible();
        default:
            return rig.settings->visualization.value();
        }
    };
    const bool before = state();
    tap(rig.actions, id);
    QCOMPARE(state(), !before);
    tap(rig.actions, id);
    QCOMPARE(state(), before);
    // The menu entry and the panel agree.
    QAction *entry = id == HotKeys::LEFT_PANEL ? w->form()->actionLeftPanel
        : id == HotKeys::CONSOLE              ? w->form()->actionConsole
                                              : w->form()->actionVisualization;
    entry->trigger();
    QCOMPARE(state(), !before);
    QCOMPARE(entry->isChecked(), !before);
}

void TestHotKeysInWindow::keyboardControlKey()
{
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Connected, with the console shown (it starts hidden), so that its
    // command line can take the focus.
    QVERIFY(rig.open());
    w->updateControlsState();
    rig.settings->keyboardControl.setValue(false);
    w->form()->actionConsole->setChecked(true);
    testsupport::drainPostedEvents();
    QVERIFY(!rig.actions.isEnabled());

    tap(rig.actions, HotKeys::HOTKEYS_ON_OFF);
    QVERIFY(rig.settings->keyboardControl.value());
    QVERIFY(rig.actions.isEnabled());
    QVERIFY(w->centralView()->isKeyboardControlOn());

    // Switching off hands the keys to the console's command line.
    tap(rig.actions, HotKeys::HOTKEYS_ON_OFF);
    QVERIFY(!rig.settings->keyboardControl.value());
    QVERIFY(!rig.actions.isEnabled());
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus && w->centralView()->console()->isAncestorOf(focus));
}

void TestHotKeysInWindow::startKeysAskFirst_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("keyboardControl");
    QTest::addColumn<QString>("state");
    QTest::newRow("Return") << int(HotKeys::GCODE_SEND) << true << "Idle";
    QTest::newRow("Space") << int(HotKeys::GCODE_SEND_PAUSE) << true << "Idle";
    QTest::newRow("Space, keyboard control off") << int(HotKeys::GCODE_SEND_PAUSE) << false << "Idle";
    // Not at rest: Start is greyed and the keys neither ask nor start a run
    // that would begin by itself once the board is Idle.
    QTest::newRow("Return, the board jogs") << int(HotKeys::GCODE_SEND) << true << "Jog";
    QTest::newRow("Space, the board homes") << int(HotKeys::GCODE_SEND_PAUSE) << true << "Home";
    QTest::newRow("Return, the board holds, nothing of ours runs") << int(HotKeys::GCODE_SEND) << true << "Hold:0";
    QTest::newRow("Space, the board queues, nothing of ours runs") << int(HotKeys::GCODE_SEND_PAUSE) << true << "Queue";
}

void TestHotKeysInWindow::startKeysAskFirst()
{
    QFETCH(int, id);
    QFETCH(bool, keyboardControl);
    QFETCH(QString, state);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG0 X2\n"));
    // Made first: it outlives the window, which the rig's services name it to.
    testsupport::RecordingUserInterface dialogs;
    WindowRig rig;
    frmMain *w = rig.create();
    rig.provider.userInterfaceObject = &dialogs;
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.settings->keyboardControl.setValue(keyboardControl);
    w->updateControlsState();
    rig.drain();
    ProgramControlPanel *panel = w->centralView()->programControlPanel();
    QVERIFY(panel);
    if (state != QLatin1String("Idle")) {
        QVERIFY(rig.board.report(state));
        QVERIFY(rig.waitFor([panel]() { return !panel->form()->cmdFileSend->isEnabled(); }));
        rig.actions.action(id)->trigger();
        rig.drain();
        QVERIFY(rig.board.report(QStringLiteral("Idle")));
        QVERIFY(rig.board.waitPolls(3));
        QCOMPARE(dialogs.dialogs.size(), 0);
        QVERIFY(!w->executor()->isRunning());
        QVERIFY(!rig.board.fake.receivedCommands().contains(QStringLiteral("G0 X1")));
        QVERIFY(panel->form()->cmdFileSend->isEnabled());
        rig.provider.userInterfaceObject = nullptr;
        return;
    }
    QVERIFY(panel->form()->cmdFileSend->isEnabled());
    // The key goes through the program panel to the executor's start: its
    // question, here answered No, and nothing reaches the board.
    rig.actions.action(id)->trigger();
    QVERIFY(rig.waitFor([&]() { return dialogs.last != nullptr; }));
    QCOMPARE(dialogs.dialogs.size(), 1);
    QVERIFY2(dialogs.dialogs.first().text.startsWith(QStringLiteral("Run G code program")),
             qPrintable(dialogs.dialogs.first().text));
    dialogs.last->answer(ADialog::No);
    rig.drain();
    QVERIFY(rig.board.waitPolls(2));
    QVERIFY(!w->executor()->isRunning());
    QVERIFY(!rig.board.fake.receivedCommands().contains(QStringLiteral("G0 X1")));
    rig.provider.userInterfaceObject = nullptr;
}

void TestHotKeysInWindow::heldStartKeyNeverAnswers_data()
{
    QTest::addColumn<QString>("key"); // as xdotool names it
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<bool>("keyboardControl");
    QTest::newRow("Return") << "Return" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter") << "KP_Enter" << int(Qt::Key_Enter) << true;
    QTest::newRow("Space") << "space" << int(Qt::Key_Space) << true;
    QTest::newRow("Space, keyboard control off") << "space" << int(Qt::Key_Space) << false;
}

// The start keys held down in the real window, from the X server: the key
// asks "Run G code program ...?", and neither the key held on nor its
// auto-repeat answers; the question stays until a fresh press of the same
// key, which chooses the default button, No. Nothing reaches the board.
void TestHotKeysInWindow::heldStartKeyNeverAnswers()
{
    if (!hasXDisplay())
        QSKIP("needs an X display (Xvfb)");
    QFETCH(QString, key);
    QFETCH(int, qtKey);
    QFETCH(bool, keyboardControl);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G0 X1\nG0 X2\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.settings->keyboardControl.setValue(keyboardControl);
    w->updateControlsState();
    rig.drain();
    // The real question box.
    FileDialog::setAskFunction({});
    WidgetsInterface boxes(w);
    rig.provider.userInterfaceObject = &boxes;
    struct Unset
    {
        testsupport::TestMainProvider &provider;
        ~Unset() { provider.userInterfaceObject = nullptr; }
    } unset{rig.provider};
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, 10000));

    // Run from inside the question's own event loop: watch the box while
    // the key is held, let it go, then press it once more.
    KeyLog keys(qtKey);
    QPointer<QMessageBox> box;
    QString question;
    QString defaultButton;
    int repeatsWhileAsked = 0;
    bool openAfterRelease = false;
    bool done = false;
    int stage = 0;
    int repeatsAtOpen = 0;
    int releasesAtKeyUp = 0;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&]() {
        switch (stage) {
        case 0: // held: wait for the question
            if (!WindowRig::boxes().isEmpty()) {
                box = WindowRig::boxes().first();
                question = box->text();
                defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
                repeatsAtOpen = keys.repeats;
                stage = 1;
            }
            break;
        case 1: // held on: a few auto-repeats reach the box
            if (!box || !box->isVisible()) {
                done = true;
            } else if (keys.repeats >= repeatsAtOpen + 5) {
                repeatsWhileAsked = keys.repeats - repeatsAtOpen;
                releasesAtKeyUp = keys.releases;
                testsupport::xdotool({QStringLiteral("keyup"), key});
                stage = 2;
            }
            break;
        case 2: // let go
            if (!box || !box->isVisible()) {
                done = true;
            } else if (keys.releases > releasesAtKeyUp) {
                stage = 3;
            }
            break;
        case 3: // the release has passed the box; a fresh press answers
            openAfterRelease = box && box->isVisible();
            if (box) {
                const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
                QDir().mkpath(folder);
                box->grab().save(folder + QStringLiteral("/start-question.png"));
            }
            testsupport::xdotool({QStringLiteral("key"), key});
            stage = 4;
            break;
        default:
            if (!box || !box->isVisible())
                done = true;
            break;
        }
    });
    driver.start();
    testsupport::xdotool({QStringLiteral("keydown"), key});
    const bool finished = rig.waitFor([&]() { return done; }, 30000);
    driver.stop();
    if (!finished) {
        testsupport::xdotool({QStringLiteral("keyup"), key});
        WindowRig::closeBoxes();
    }
    QVERIFY(finished);
    rig.drain();
    QVERIFY(!w->executor()->isRunning());
    QVERIFY(!rig.board.fake.receivedCommands().contains(QStringLiteral("G0 X1")));
    QVERIFY2(question.startsWith(QStringLiteral("Run G code program ")) && question.endsWith(QStringLiteral("part.nc?")),
             qPrintable(question));
    QVERIFY(repeatsWhileAsked >= 5);
    QVERIFY(openAfterRelease);
    QCOMPARE(defaultButton, QStringLiteral("&No"));
}

void TestHotKeysInWindow::heldKeyActsOnce_data()
{
    QTest::addColumn<QString>("key"); // as xdotool names it
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<QString>("what");
    QTest::newRow("Backspace during a run: one pause") << "BackSpace" << int(Qt::Key_Backspace) << "pause";
    QTest::newRow("0: the spindle on once") << "0" << int(Qt::Key_0) << "spindle";
    QTest::newRow("p: one probing cycle") << "p" << int(Qt::Key_P) << "probe";
    QTest::newRow("Ctrl+Up: one move to a line") << "ctrl+Up" << int(Qt::Key_Up) << "line";
}

// Keys held down in the real window, from the X server, well into their
// auto-repeat: what toggles, runs a cycle or moves to a place acts once per
// press, as the board sees it.
void TestHotKeysInWindow::heldKeyActsOnce()
{
    if (!hasXDisplay())
        QSKIP("needs an X display (Xvfb)");
    QFETCH(QString, key);
    QFETCH(int, qtKey);
    QFETCH(QString, what);
    testsupport::TempDir dir;
    QStringList program;
    for (int i = 1; i <= 12; ++i)
        program << QStringLiteral("G1 X%1 Y%1 F1000").arg(i);
    QVERIFY(dir.write(QStringLiteral("part.nc"), (program.join('\n') + QStringLiteral("\nM30\n")).toUtf8()));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    // The table takes Ctrl+Up only while the hot keys leave the keys to it.
    rig.settings->keyboardControl.setValue(what != QLatin1String("line"));
    w->updateControlsState();
    rig.drain();
    FileDialog::setAskFunction({});
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, 10000));
    QTableView *table = w->centralView()->findChild<QTableView *>(QStringLiteral("tblProgram"));
    QVERIFY(table);

    Script script;
    KeyLog keys(qtKey);
    QPointer<QMessageBox> box;
    int repeatsAtStart = 0;
    QStringList oneMove;
    bool heldAsked = false;
    if (what == QLatin1String("pause")) {
        // A run the board is busy with: its line stays unanswered.
        rig.board.fake.holdReplies(1, QStringLiteral("^G1 X3 "));
        w->executor()->startOrTogglePause();
        QVERIFY(rig.waitFor([&]() { return rig.board.fake.isHolding(); }));
        rig.board.fake.clearRecord();
    } else if (what == QLatin1String("line")) {
        table->setFocus();
        table->setCurrentIndex(table->model()->index(10, 1));
        // A first move, answered No (straight to the line): it is what one
        // move sends, and the move to a line asks again afterwards.
        script.steps << [&]() {
            const controller::CncStatus *status = rig.board.controller->cncStatus();
            return status && status->isIdle() && w->centralView()->canSendCommands();
        } << [&]() {
            testsupport::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Up")});
            return true;
        } << [&]() {
            box = activeBox();
            return bool(box);
        } << [&]() {
            testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+n")});
            return true;
        } << [&]() { return WindowRig::boxes().isEmpty(); };
        // The first move has ended (the board answered behind it, and
        // reports Idle): the next may move the machine again.
        // Its lines follow the board's "$G" answer, one after the answer
        // to the other: on a loaded machine they may come after the box has
        // gone, and a fence sent before the last of them would not see it.
        script.steps << [&]() {
            return !programLines(rig).isEmpty() && testsupport::boardIsFree(rig.board.controller.get());
        } << [&]() {
            oneMove = settledLines(rig);
            rig.board.fake.clearRecord();
            return true;
        } << [&]() {
            const controller::CncStatus *status = rig.board.controller->cncStatus();
            return status && status->isIdle() && w->centralView()->canSendCommands();
        };
    }
    script.steps << [&]() {
        repeatsAtStart = keys.repeats;
        testsupport::xdotool({QStringLiteral("keydown"), key});
        return true;
    } << [&]() {
        // Well into the repeats; a probe has ended and been repeated over.
        if (keys.repeats < repeatsAtStart + 8)
            return false;
        if (what == QLatin1String("probe")) {
            // A cycle probes twice (search, then locate) and goes back up,
            // before the board's modes are given back (whole lines match).
            const QStringList lines = programLines(rig);
            static const QRegularExpression probeLine(QStringLiteral("G38\\.2.*"));
            static const QRegularExpression upLine(QStringLiteral("G53.*"));
            const int lastProbe = lines.lastIndexOf(probeLine);
            const bool ended = lines.filter(QStringLiteral("G38.2")).size() >= 2
                               && lines.indexOf(upLine, lastProbe) > lastProbe;
            if (!ended) {
                repeatsAtStart = keys.repeats;
                return false;
            }
        }
        return true;
    } << [&]() {
        if (keys.repeats < repeatsAtStart + 8)
            return false;
        box = WindowRig::boxes().value(0);
        heldAsked = bool(box);
        if (box)
            saveScreenshot(box, QStringLiteral("held-%1").arg(what));
        testsupport::xdotool({QStringLiteral("keyup"), key});
        if (key.startsWith(QLatin1String("ctrl+")))
            testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
        return true;
    } << [&]() {
        if (what != QLatin1String("line"))
            return true;
        // The move asked once: the answer that moves straight to the line.
        if (!box)
            return true;
        if (!activeBox())
            return false;
        testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+n")});
        return true;
    } << [&]() { return WindowRig::boxes().isEmpty(); };
    const bool finished = script.run();
    if (!finished) {
        testsupport::xdotool({QStringLiteral("keyup"), key});
        WindowRig::closeBoxes();
    }
    QVERIFY2(finished, qPrintable(QStringLiteral("waits at step %1, %2 repeats; the board got: %3")
                                          .arg(script.at)
                                          .arg(keys.repeats)
                                          .arg(programLines(rig).join(QStringLiteral(", ")))));
    QVERIFY2(keys.repeats >= 8, qPrintable(QString::number(keys.repeats)));

    if (what == QLatin1String("pause")) {
        rig.drain();
        const QByteArray bytes = rig.board.fake.realTimeBytes();
        QCOMPARE(bytes.count('!'), 1);
        QCOMPARE(bytes.count('~'), 0);
        rig.board.fake.release();
        w->executor()->abortImmediately();
        return;
    }
    // The held key's move, answered as the first, sends as many lines; they
    // too follow a "$G" answer. More would show in the comparison below.
    if (what == QLatin1String("line"))
        QVERIFY(rig.waitFor([&]() { return programLines(rig).size() >= oneMove.size(); }) && rig.framesWritten());
    const QStringList lines = settledLines(rig);
    if (what == QLatin1String("spindle")) {
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^M3"))).size(), 1);
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^M5"))).size(), 0);
    } else if (what == QLatin1String("probe")) {
        QCOMPARE(lines.filter(QStringLiteral("G38.2")).size(), 2);
    } else {
        QVERIFY(!oneMove.isEmpty());
        QVERIFY2(heldAsked, "the held Ctrl+Up did not ask");
        QCOMPARE(lines.size(), oneMove.size());
    }
}

// A task list whose first program goes to X2000, beyond the board's travel
// in X: its start asks about the hard limits. Alt+Y, held from before the
// question opened (it answered the question before), repeats into it: it
// must not answer Yes. The question's default is No, Escape says No, and
// nothing moves.
void TestHotKeysInWindow::heldKeyNeverAnswersTheHardLimitsQuestion()
{
    if (!hasXDisplay())
        QSKIP("needs an X display (Xvfb)");
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("far.nc"), "G0 X2000\nM30\n"));
    QVERIFY(dir.write(QStringLiteral("near.nc"), "G0 X2\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    WidgetsInterface dialogs(w);
    rig.provider.userInterfaceObject = &dialogs;
    QVERIFY(rig.open());
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(true);
    rig.openNames = QStringList{dir.filePath(QStringLiteral("far.nc")), dir.filePath(QStringLiteral("near.nc"))};
    w->form()->actFileOpen->trigger();
    ProgramTaskList *list = w->taskLists()->taskList();
    QVERIFY(list);
    QVERIFY(WindowRig::waitFor([list]() { return list->loadedRow() == 0 && TaskProgram::loadsInProgress() == 0; }));
    for (int row = 0; row < list->count(); ++row)
        list->task(row)->setPauseBeforeTaskStart(false);
    rig.settings->keyboardControl.setValue(false);
    w->updateControlsState();
    rig.drain();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, 10000));

    KeyLog keys(Qt::Key_Y);
    QPointer<QMessageBox> box;
    QString question;
    QString defaultButton;
    int repeatsAtOpen = 0;
    bool openAfterRelease = false;
    Script script;
    script.steps << [&]() {
        testsupport::xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        testsupport::xdotool({QStringLiteral("keydown"), QStringLiteral("y")});
        w->executor()->start(list->work());
        return true;
    } << [&]() {
        box = WindowRig::boxes().value(0);
        if (!box)
            return false;
        question = box->text();
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        repeatsAtOpen = keys.repeats;
        return true;
    } << [&]() {
        // The held Y repeats into the question (or has answered it).
        if (box && box->isVisible() && keys.repeats < repeatsAtOpen + 8)
            return false;
        saveScreenshot(w, QStringLiteral("hard-limits-question"));
        testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("y")});
        testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
        return true;
    } << [&]() {
        openAfterRelease = box && box->isVisible();
        if (box)
            testsupport::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        return true;
    } << [&]() { return !box || !box->isVisible(); };
    const bool finished = script.run();
    if (!finished) {
        testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("y")});
        testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
        WindowRig::closeBoxes();
    }
    QVERIFY(finished);
    QVERIFY(rig.waitFor([&]() { return !w->executor()->isRunning(); }));
    rig.provider.userInterfaceObject = nullptr;
    QVERIFY2(question.startsWith(QStringLiteral("G code program violates your CNC machine hard limits. Continue anyway?")),
             qPrintable(question + QStringLiteral(" / sent: ") + programLines(rig).join(QStringLiteral(", "))));
    QVERIFY(openAfterRelease);
    QCOMPARE(defaultButton, QStringLiteral("&No"));
    QVERIFY2(!settledLines(rig).contains(QStringLiteral("G0 X2000")), qPrintable(programLines(rig).join(", ")));
}

void TestHotKeysInWindow::heldSpaceNeverHomesFromTheAlarmBox_data()
{
    QTest::addColumn<bool>("apart");
    QTest::newRow("the X server's repeats") << false;
    // On a loaded machine a repeat's release and press reach the program
    // apart, and Qt tells them as a release and a press of their own (one
    // time stamp): the press that then lands on Home is no fresh one.
    QTest::newRow("a repeat seen apart") << true;
}

// Alarm 11 offers "Home", and "Close", which has the focus: Space held from
// before the box opened (the start key) never homes the machine, and a
// fresh press closes the box; only a click homes.
void TestHotKeysInWindow::heldSpaceNeverHomesFromTheAlarmBox()
{
    if (!hasXDisplay())
        QSKIP("needs an X display (Xvfb)");
    QFETCH(bool, apart);
    WindowRig rig;
    rig.board.fake.setSetting(22, QStringLiteral("1")); // homing enabled
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, 10000));
    rig.board.fake.setState(QStringLiteral("Alarm"));
    QVERIFY(rig.waitFor([&]() { return rig.board.controller->cncStatus()->isAlarm(); }));
    rig.drain();
    rig.board.fake.clearRecord();

    KeyLog keys(Qt::Key_Space);
    QPointer<QMessageBox> box;
    QString focused;
    int repeatsAtOpen = 0;
    int releasesAtKeyUp = 0;
    bool openAfterRelease = false;
    QStringList sentBeforeFreshPress;
    controller::command::TCommand fence;
    Script script;
    script.steps << [&]() {
        testsupport::xdotool({QStringLiteral("keydown"), QStringLiteral("space")});
        rig.board.fake.sendAlarm(11);
        return true;
    } << [&]() {
        box = WindowRig::boxes().value(0);
        if (!box)
            return false;
        box->activateWindow();
        return true;
    } << [&]() {
        // The repeats go to the box once it has the keyboard.
        if (activeBox() != box)
            return false;
        QWidget *focus = box->focusWidget();
        auto *button = qobject_cast<QAbstractButton *>(focus);
        focused = button ? button->text() : QString();
        repeatsAtOpen = keys.repeats;
        return true;
    } << [&]() {
        if (box && box->isVisible() && keys.repeats < repeatsAtOpen + 8)
            return false;
        if (box && apart) {
            QWidget *target = box->focusWidget() ? box->focusWidget() : box.data();
            for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
                QKeyEvent event(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
                event.setTimestamp(4242);
                QApplication::sendEvent(target, &event);
            }
        }
        releasesAtKeyUp = keys.releases;
        testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("space")});
        return true;
    } << [&]() {
        // The release has passed the box.
        if (box && box->isVisible() && keys.releases <= releasesAtKeyUp)
            return false;
        openAfterRelease = box && box->isVisible();
        if (box)
            saveScreenshot(box, QStringLiteral("alarm-11-held-space"));
        // Whatever the held key made the window send reaches the board before this.
        fence = rig.board.controller->send(QStringLiteral("$G"));
        return true;
    } << [&]() {
        if (!fence->isOk() && !fence->isError())
            return false;
        sentBeforeFreshPress = rig.board.fake.receivedCommands();
        if (box && box->isVisible())
            testsupport::xdotool({QStringLiteral("key"), QStringLiteral("space")});
        return true;
    } << [&]() { return !box || !box->isVisible(); };
    const bool finished = script.run();
    if (!finished) {
        testsupport::xdotool({QStringLiteral("keyup"), QStringLiteral("space")});
        WindowRig::closeBoxes();
    }
    QVERIFY(finished);
    QCOMPARE(focused, QStringLiteral("&Close"));
    QVERIFY2(openAfterRelease, qPrintable(sentBeforeFreshPress.join(QStringLiteral(", "))));
    QVERIFY2(!sentBeforeFreshPress.contains(QStringLiteral("$H")), qPrintable(sentBeforeFreshPress.join(", ")));
    // The fresh press has closed the box: nothing homes.
    const controller::command::TCommand after = rig.board.controller->send(QStringLiteral("$G"));
    QVERIFY(rig.waitFor([&]() { return after->isOk() || after->isError(); }));
    QVERIFY2(!rig.board.fake.receivedCommands().contains(QStringLiteral("$H")),
             qPrintable(rig.board.fake.receivedCommands().join(", ")));
}

// Ctrl+Down on a program line asks "Move to safe position first?"; Escape
// answers it, and nothing moves; the next Ctrl+Down asks again.
void TestHotKeysInWindow::escapeAtTheMoveToALineMovesNothing()
{
    if (!hasXDisplay())
        QSKIP("needs an X display (Xvfb)");
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G1 X1 Y1 F1000\nG1 X2 Y2\nG1 X3 Y3\nG1 X4 Y4\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.settings->keyboardControl.setValue(false);
    w->updateControlsState();
    rig.drain();
    FileDialog::setAskFunction({});
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, 10000));
    QTableView *table = w->centralView()->findChild<QTableView *>(QStringLiteral("tblProgram"));
    QVERIFY(table);
    table->setFocus();
    table->setCurrentIndex(table->model()->index(0, 1));

    QStringList questions;
    QPointer<QMessageBox> box;
    Script script;
    for (int time = 0; time < 2; ++time) {
        script.steps << [&]() {
            testsupport::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+Down")});
            return true;
        } << [&]() {
            box = activeBox();
            // Without a question the move has gone out already.
            if (!box)
                return WindowRig::boxes().isEmpty() && !programLines(rig).isEmpty();
            questions << box->text();
            if (questions.size() == 1)
                saveScreenshot(box, QStringLiteral("move-to-line-question"));
            testsupport::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            return true;
        } << [&]() { return !box || !box->isVisible(); };
    }
    const bool finished = script.run();
    if (!finished)
        WindowRig::closeBoxes();
    QVERIFY(finished);
    QCOMPARE(questions.size(), 2);
    for (const QString &question : qAsConst(questions))
        QVERIFY2(question.endsWith(QStringLiteral("Move to safe position first?")), qPrintable(question));
    QCOMPARE(settledLines(rig), QStringList());
}

// Every menu entry answers its underlined letter: Alt+F, O is "Load G
// code" (its text is set again by every refresh of the controls).
void TestHotKeysInWindow::menuEntriesAnswerTheirLetters()
{
    if (!hasXDisplay())
        QSKIP("needs an X display (Xvfb)");
    WindowRig rig;
    frmMain *w = rig.create();
    w->updateControlsState();
    rig.drain();
    QCOMPARE(QKeySequence::mnemonic(w->form()->actFileOpen->text()), QKeySequence(Qt::ALT | Qt::Key_O));
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w, 10000));
    QSignalSpy opened(w->form()->actFileOpen, &QAction::triggered);
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("alt+f")});
    QVERIFY(rig.waitFor([&]() { return w->form()->mnuFile->isVisible(); }, 10000));
    testsupport::xdotool({QStringLiteral("key"), QStringLiteral("o")});
    QVERIFY(rig.waitFor([&]() { return opened.count() == 1; }, 10000));
    QVERIFY(!w->form()->mnuFile->isVisible());
}

void TestHotKeysInWindow::dialogFromTheHelpMenu()
{
    WindowRig rig;
    frmMain *w = rig.create();
    w->form()->action_Hot_keys->trigger();
    testsupport::drainPostedEvents();
    auto *dialog = w->findChild<hotkey::frmHotKeys *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    dialog->reject();
    testsupport::drainPostedEvents();
    QVERIFY(!w->findChild<hotkey::frmHotKeys *>());
}

void TestHotKeysInWindow::abortKeyStopsTheBoardDuringAMacro()
{
    WindowRig rig;
    const QString id = QUuid::createUuid().toString();
    QVERIFY(rig.database->execute(
        QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, script, hidden, show) "
                       "VALUES (NULL, :uuid, 'long move', 9, :script, 0, 1)"),
        {{QStringLiteral(":uuid"), id}, {QStringLiteral(":script"), QStringLiteral("G1 X100 F100\nG0 X1")}}));
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    MainExecutorEvents *events = w->executor()->events();
    QSignalSpy done(events, &MainExecutorEvents::macroDone);
    // The board takes the long move and is still at it: its answer is held.
    rig.board.fake.holdReplies(1, QStringLiteral("^G1 X100"));
    w->centralView()->macroPanel()->executeMacro(id);
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    QVERIFY(w->executor()->isMacroRunning());
    QVERIFY(!rig.board.fake.realTimeBytes().contains(char(0x19)));

    // "." as the operator presses it: the board is stopped as the macro
    // panel's own stop does it, and only then is the macro done.
    tap(rig.actions, HotKeys::GCODE_ABORT);
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.realTimeBytes().contains(char(0x19)); }));
    // The stopped board answers the move; the macro sends nothing more.
    rig.board.fake.release();
    QVERIFY(rig.waitFor([&done, w]() { return done.count() == 1 && !w->executor()->isRunning(); }));
    QCOMPARE(done.first().first().toString(), QUuid(id).toString());
    rig.drain();
    QVERIFY(!rig.board.fake.receivedCommands().contains(QStringLiteral("G0 X1")));
}

void TestHotKeysInWindow::moveMacroRunsUntilTheBoardRests_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Abort key") << true;
    QTest::newRow("Abort button") << false;
}

void TestHotKeysInWindow::moveMacroRunsUntilTheBoardRests()
{
    QFETCH(bool, byKey);
    WindowRig rig;
    const QString id = QUuid::createUuid().toString();
    QVERIFY(rig.database->execute(
        QStringLiteral("INSERT INTO macros (controller_id, uuid, name, `index`, script, hidden, show) "
                       "VALUES (NULL, :uuid, 'move', 9, :script, 0, 1)"),
        {{QStringLiteral(":uuid"), id}, {QStringLiteral(":script"), QStringLiteral("G21 G91\nG1 X100 F300\nG1 Y100 F300\nG90")}}));
    frmMain *w = rig.create();
    QVERIFY(rig.open());
    Ui::ProgramControlPanel *controls = w->centralView()->programControlPanel()->form();
    MainExecutorEvents *events = w->executor()->events();
    QSignalSpy done(events, &MainExecutorEvents::macroDone);
    // Run from the System tab's macro panel; the board starts moving while
    // it takes the lines, and answers them all at once.
    rig.board.fake.holdReplies(1, QStringLiteral("^G21 G91"));
    w->centralView()->macroPanel()->executeMacro(id);
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    rig.board.fake.setState(QStringLiteral("Run"));
    rig.board.fake.setStatusField(QStringLiteral("Bf"), QStringLiteral("13,128"));
    rig.board.fake.release();
    QVERIFY(rig.waitFor([&rig]() {
        return rig.board.fake.receivedCommands().size() == 4 && rig.board.queue()->sentCount() == 0;
    }));
    QVERIFY(rig.board.waitPolls());
    rig.drain();

    // Every line answered, the board still moving: the macro runs, and the
    // operator can still pause and stop it.
    QVERIFY(w->executor()->isMacroRunning());
    QVERIFY(done.isEmpty());
    QVERIFY(controls->cmdFileAbort->isEnabled());
    QVERIFY(controls->cmdFilePause->isEnabled());
    QVERIFY(!rig.board.fake.realTimeBytes().contains(char(0x19)));
    if (byKey)
        tap(rig.actions, HotKeys::GCODE_ABORT);
    else
        controls->cmdFileAbort->click();
    QVERIFY(rig.waitFor([&rig]() { return rig.board.fake.realTimeBytes().contains(char(0x19)); }));

    // The board stops: Idle, its planner empty. Only now is the macro done.
    rig.board.fake.setState(QStringLiteral("Idle"));
    rig.board.fake.setStatusField(QStringLiteral("Bf"), QString());
    QVERIFY(rig.waitFor([&done, w]() { return done.count() == 1 && !w->executor()->isRunning(); }));
    rig.drain();
    QVERIFY(!controls->cmdFileAbort->isEnabled());
    QVERIFY(!controls->cmdFilePause->isEnabled());
    QCOMPARE(rig.board.fake.receivedCommands(), (QStringList{"G21 G91", "G1 X100 F300", "G1 Y100 F300", "G90"}));
}

QCNC_TEST(TestHotKeysInWindow)
#include "TestHotKeysInWindow.moc"
