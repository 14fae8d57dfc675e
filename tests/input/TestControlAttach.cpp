#include "input/Actions.h"
#include "input/ControlAttach.h"
#include "input/HotKey.h"
#include "input/ui/WindowActions.h"
#include "machine/ui/DialogConfirmZeroWork.h"
#include "settings/MainSettings.h"
#include "tests/input/InputFakes.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

using namespace hotkey;

namespace {

struct AttachRig
{
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    Actions actions;
    inputtest::SpyControls controls;
    int startRequests = 0;

    AttachRig()
    {
        actions.install();
        ControlAttach(&actions).attach(
            &controls, settings.get(),
            [this]() {
                ++startRequests;
                controls.log.add(QStringLiteral("requestStart"));
            },
            [](const QString &axes) { return DialogConfirmZeroWork::ask(axes); });
        controls.log.take();
    }

    // A press and release of the action's first key, as its hot key signals them.
    QStringList press(int id)
    {
        HotKey *key = actions.action(id)->hotKeys().value(0);
        if (!key || !actions.action(id)->isUnblocked())
            return controls.log.take();
        emit key->pressed(false);
        emit key->released(false);
        return controls.log.take();
    }
};

QStringList times(int count, const QString &call)
{
    QStringList calls;
    for (int i = 0; i < count; ++i)
        calls << call;
    return calls;
}

} // namespace

// The command keys and the jog keys against spies of the command facade:
// what each key calls, what still acts while a program runs, the key that
// asks before zeroing, and the start that goes through the program panel.
class TestControlAttach : public QObject
{
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void heldKeyActsOncePerPress_data();
    void heldKeyActsOncePerPress();
    void keyHeldThroughARunStartsNothing_data();
    void keyHeldThroughARunStartsNothing();
    void keysWhileRunning_data();
    void keysWhileRunning();
    void zeroAsksFirst_data();
    void zeroAsksFirst();
    void sendOrPauseStartsOnlyThroughTheQuestion();
    void zeroWithoutAQuestionZeroesNothing();
};

void TestControlAttach::keys_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("e") << int(HotKeys::FEED_PLUS) << QStringList{"feed.increase"};
    QTest::newRow("d") << int(HotKeys::FEED_MINUS) << QStringList{"feed.decrease"};
    QTest::newRow("0") << int(HotKeys::SPINDLE_ON_OFF) << QStringList{"toolToggle"};
    QTest::newRow("/") << int(HotKeys::SPINDLE_SLOW_DOWN) << QStringList{"spindle.decrease"};
    QTest::newRow("*") << int(HotKeys::SPINDLE_SPEED_UP) << QStringList{"spindle.increase"};
    QTest::newRow("Backspace") << int(HotKeys::GCODE_PAUSE) << QStringList{"togglePause"};
    QTest::newRow(".") << int(HotKeys::GCODE_ABORT) << QStringList{"stop(false)"};
    QTest::newRow("S") << int(HotKeys::GCODE_SAFE_POSITION) << QStringList{"goToSafePosition"};
    QTest::newRow("X") << int(HotKeys::GCODE_ZERO_XY) << QStringList{"zeroXY"};
    QTest::newRow("Z") << int(HotKeys::GCODE_ZERO_Z) << QStringList{"zeroAxis(Z)"};
    QTest::newRow("P") << int(HotKeys::GCODE_PROBE_Z) << QStringList{"probeZ"};
    QTest::newRow("w") << int(HotKeys::JOG_XY_WORK_ZERO) << QStringList{"jogXYWorkZero pressed", "goToWorkXYZero",
                                                                        "jogXYWorkZero released"};
    QTest::newRow("q") << int(HotKeys::W_HOME) << QStringList{"goToWorkZero"};
    QTest::newRow("a") << int(HotKeys::M_HOME) << QStringList{"goToMachineZero"};
    QTest::newRow("+") << int(HotKeys::JOG_FEED_XY_NEXT) << QStringList{"feedXYNext pressed", "feedXYNext released"};
    QTest::newRow("Alt+-") << int(HotKeys::JOG_FEED_Z_PREV) << QStringList{"feedZPrev pressed", "feedZPrev released"};
    QTest::newRow("7") << int(HotKeys::JOG_STEP_PREV) << QStringList{"stepPrev pressed", "stepPrev released"};
    QTest::newRow("5") << int(HotKeys::JOG_STOP) << QStringList{"jogStop pressed", "jogStop released"};
    QTest::newRow("4") << int(HotKeys::JOG_X_LEFT) << QStringList{"X- pressed", "X- released"};
    QTest::newRow("9") << int(HotKeys::JOG_Z_UP) << QStringList{"Z+ pressed", "Z+ released"};
    QTest::newRow("]") << int(HotKeys::JOG_A_BACK) << QStringList{"A- pressed", "A- released"};
    QTest::newRow("\\") << int(HotKeys::JOG_A_AHEAD) << QStringList{"A+ pressed", "A+ released"};
    // The view's keys are not the attachment's.
    QTest::newRow("F2") << int(HotKeys::CONSOLE) << QStringList();
    QTest::newRow("Return") << int(HotKeys::GCODE_SEND) << QStringList();
}

void TestControlAttach::keys()
{
    QFETCH(int, id);
    QFETCH(QStringList, calls);
    AttachRig rig;
    QCOMPARE(rig.press(id), calls);
}

void TestControlAttach::heldKeyActsOncePerPress_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("calls");
    // What toggles, starts a cycle or moves to a place acts once per press.
    QTest::newRow("Backspace") << int(HotKeys::GCODE_PAUSE) << true << QStringList{"togglePause"};
    QTest::newRow("Space, running") << int(HotKeys::GCODE_SEND_PAUSE) << true << QStringList{"togglePause"};
    QTest::newRow("Space, idle") << int(HotKeys::GCODE_SEND_PAUSE) << false << QStringList{"requestStart"};
    QTest::newRow(".") << int(HotKeys::GCODE_ABORT) << true << QStringList{"stop(false)"};
    QTest::newRow("0") << int(HotKeys::SPINDLE_ON_OFF) << false << QStringList{"toolToggle"};
    QTest::newRow("P") << int(HotKeys::GCODE_PROBE_Z) << false << QStringList{"probeZ"};
    QTest::newRow("S") << int(HotKeys::GCODE_SAFE_POSITION) << false << QStringList{"goToSafePosition"};
    QTest::newRow("X") << int(HotKeys::GCODE_ZERO_XY) << false << QStringList{"zeroXY"};
    QTest::newRow("q") << int(HotKeys::W_HOME) << false << QStringList{"goToWorkZero"};
    QTest::newRow("a") << int(HotKeys::M_HOME) << false << QStringList{"goToMachineZero"};
    QTest::newRow("w") << int(HotKeys::JOG_XY_WORK_ZERO) << false
                       << QStringList{"jogXYWorkZero pressed", "goToWorkXYZero", "jogXYWorkZero released"};
    // A jog follows the key: one press, one release.
    QTest::newRow("4") << int(HotKeys::JOG_X_LEFT) << false << QStringList{"X- pressed", "X- released"};
    // The overrides step on with the key's repeats.
    QTest::newRow("e") << int(HotKeys::FEED_PLUS) << false << times(3, QStringLiteral("feed.increase"));
    QTest::newRow("d") << int(HotKeys::FEED_MINUS) << false << times(3, QStringLiteral("feed.decrease"));
    QTest::newRow("/") << int(HotKeys::SPINDLE_SLOW_DOWN) << false << times(3, QStringLiteral("spindle.decrease"));
    QTest::newRow("*") << int(HotKeys::SPINDLE_SPEED_UP) << false << times(3, QStringLiteral("spindle.increase"));
}

// A key held down: its press, two auto-repeats (each a repeated release and
// press) and its release, as its hot key signals them.
void TestControlAttach::heldKeyActsOncePerPress()
{
    QFETCH(int, id);
    QFETCH(bool, running);
    QFETCH(QStringList, calls);
    AttachRig rig;
    if (running)
        rig.controls.executor.startRun();
    HotKey *key = rig.actions.action(id)->hotKeys().first();
    emit key->pressed(false);
    emit key->released(true);
    emit key->pressed(true);
    emit key->released(true);
    emit key->pressed(true);
    emit key->released(false);
    QCOMPARE(rig.controls.log.take(), calls);
}

void TestControlAttach::keyHeldThroughARunStartsNothing_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("call");
    // Calls while held, after the press's own.
    QTest::addColumn<int>("repeats");
    QTest::newRow("P") << int(Qt::Key_P) << "probeZ" << 0;
    QTest::newRow("q") << int(Qt::Key_Q) << "goToWorkZero" << 0;
    // The feed override acts during runs too: it steps on at every repeat.
    QTest::newRow("e steps on") << int(Qt::Key_E) << "feed.increase" << 4;
}

// Keys from the platform to a window's hot keys, with their time stamps: a
// key held while a run starts and ends (the hot keys are switched off and
// on under it), and a repeat whose release and press reach Qt apart (one
// time stamp, neither told as a repeat), are still the one press that
// started: the probe or the move does not start again. Only a key let go
// and pressed again does.
void TestControlAttach::keyHeldThroughARunStartsNothing()
{
    QFETCH(int, key);
    QFETCH(QString, call);
    QFETCH(int, repeats);
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    QWidget window;
    window.resize(200, 100);
    Actions actions;
    installOnWindow(&actions, &window);
    inputtest::SpyControls controls;
    ControlAttach(&actions).attach(&controls, settings.get());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ulong time = 1000;
    auto send = [&](QEvent::Type type, bool autoRepeat, ulong at) {
        const QString text(QChar(key).toLower());
        if (type == QEvent::KeyPress && qt_sendShortcutOverrideEvent(&window, at, key, Qt::NoModifier, text, autoRepeat))
            return;
        QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
        event.setTimestamp(at);
        QApplication::sendEvent(&window, &event);
    };
    auto repeat = [&]() {
        time += 40;
        send(QEvent::KeyRelease, true, time);
        send(QEvent::KeyPress, true, time);
    };
    send(QEvent::KeyPress, false, time);
    QCOMPARE(controls.log.take(), QStringList{call});
    repeat();
    // A run starts and ends under the held key.
    actions.blockForExecution();
    repeat();
    actions.unblockAfterExecution();
    repeat();
    // A repeat told as a release and a press at one time stamp.
    time += 40;
    send(QEvent::KeyRelease, false, time);
    send(QEvent::KeyPress, false, time);
    QCOMPARE(controls.log.take(), times(repeats, call));
    // Let go, and pressed again: a new press.
    send(QEvent::KeyRelease, false, time += 40);
    send(QEvent::KeyPress, false, time += 40);
    send(QEvent::KeyRelease, false, time += 40);
    QCOMPARE(controls.log.take(), QStringList{call});
}

void TestControlAttach::keysWhileRunning_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("acts");
    QTest::newRow("e") << int(HotKeys::FEED_PLUS) << true;
    QTest::newRow("d") << int(HotKeys::FEED_MINUS) << true;
    QTest::newRow("0") << int(HotKeys::SPINDLE_ON_OFF) << true;
    QTest::newRow("/") << int(HotKeys::SPINDLE_SLOW_DOWN) << true;
    QTest::newRow("*") << int(HotKeys::SPINDLE_SPEED_UP) << true;
    QTest::newRow("Backspace") << int(HotKeys::GCODE_PAUSE) << true;
    QTest::newRow(".") << int(HotKeys::GCODE_ABORT) << true;
    QTest::newRow("Space") << int(HotKeys::GCODE_SEND_PAUSE) << true;
    QTest::newRow("S") << int(HotKeys::GCODE_SAFE_POSITION) << false;
    QTest::newRow("X") << int(HotKeys::GCODE_ZERO_XY) << false;
    QTest::newRow("Z") << int(HotKeys::GCODE_ZERO_Z) << false;
    QTest::newRow("P") << int(HotKeys::GCODE_PROBE_Z) << false;
    QTest::newRow("w") << int(HotKeys::JOG_XY_WORK_ZERO) << false;
    QTest::newRow("q") << int(HotKeys::W_HOME) << false;
    QTest::newRow("a") << int(HotKeys::M_HOME) << false;
    QTest::newRow("4") << int(HotKeys::JOG_X_LEFT) << false;
}

void TestControlAttach::keysWhileRunning()
{
    QFETCH(int, id);
    QFETCH(bool, acts);
    AttachRig rig;
    rig.controls.executor.startRun();
    QCOMPARE(!rig.press(id).isEmpty(), acts);
    rig.controls.executor.endRun();
    QVERIFY(!rig.press(id).isEmpty());
}

void TestControlAttach::zeroAsksFirst_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("axes");
    QTest::addColumn<QString>("call");
    QTest::newRow("X") << int(HotKeys::GCODE_ZERO_XY) << "XY" << "zeroXY";
    QTest::newRow("Z") << int(HotKeys::GCODE_ZERO_Z) << "Z" << "zeroAxis(Z)";
}

void TestControlAttach::zeroAsksFirst()
{
    QFETCH(int, id);
    QFETCH(QString, axes);
    QFETCH(QString, call);
    AttachRig rig;
    rig.settings->confirmZeroWork.setValue(true);
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString asked;
        QTimer::singleShot(0, [&asked, answer]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            asked = box->windowTitle() + QStringLiteral(": ") + box->text();
            box->button(answer)->click();
        });
        const QStringList calls = rig.press(id);
        QCOMPARE(asked, QStringLiteral("Zero work coordinates: Do you really want to zero work coordinate %1?").arg(axes));
        QCOMPARE(calls, answer == QMessageBox::No ? QStringList() : QStringList{call});
    }
}

void TestControlAttach::sendOrPauseStartsOnlyThroughTheQuestion()
{
    AttachRig rig;
    // Nothing runs: the program panel's start, which asks first.
    QCOMPARE(rig.press(HotKeys::GCODE_SEND_PAUSE), QStringList{"requestStart"});
    // Keyboard control off: still the same way.
    rig.actions.setEnabled(false);
    QCOMPARE(rig.press(HotKeys::GCODE_SEND_PAUSE), QStringList{"requestStart"});
    // A run pauses and resumes at once.
    rig.controls.executor.startRun();
    QCOMPARE(rig.press(HotKeys::GCODE_SEND_PAUSE), QStringList{"togglePause"});
    QCOMPARE(rig.press(HotKeys::GCODE_SEND_PAUSE), QStringList{"togglePause"});
    QCOMPARE(rig.startRequests, 2);

    // Without a start route a press while idle does nothing at all.
    testsupport::FilesBesideProgram files({"hotkeys.ini"});
    Actions bare;
    bare.install();
    inputtest::SpyControls controls;
    ControlAttach(&bare).attach(&controls, nullptr);
    bare.action(HotKeys::GCODE_SEND_PAUSE)->trigger();
    QCOMPARE(controls.log.take(), QStringList());
}

// "confirmZeroWork" on and no question to ask (a registry wired without a
// window): the zero hot keys zero nothing rather than skip the question.
void TestControlAttach::zeroWithoutAQuestionZeroesNothing()
{
    testsupport::FilesBesideProgram files({"hotkeys.ini"});
    std::unique_ptr<MainSettings> settings(MainSettings::createDefault());
    settings->confirmZeroWork.setValue(true);
    Actions actions;
    actions.install();
    inputtest::SpyControls controls;
    ControlAttach(&actions).attach(&controls, settings.get());
    for (const int id : {int(HotKeys::GCODE_ZERO_XY), int(HotKeys::GCODE_ZERO_Z)}) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("zeroing .* refused")));
        actions.action(id)->trigger();
        QCOMPARE(controls.log.take(), QStringList());
    }
    settings->confirmZeroWork.setValue(false);
    actions.action(HotKeys::GCODE_ZERO_XY)->trigger();
    QCOMPARE(controls.log.take(), QStringList{"zeroXY"});
}

QCNC_TEST(TestControlAttach)
#include "TestControlAttach.moc"
