/*
 * Feeds raw Qt gamepad values to Gamepad objects and checks which on/off signals and which actions
 * come out. The signal tests attach a SignalLog to a pad and compare its lines; the binding tests
 * use a BindingRig, which supplies the action registry and logs starts and finishes. Analog values
 * pass two thresholds: a stick half goes on beyond 0.7 and off again below 0.5, a trigger goes on
 * from 0.9 and off below 0.5. A pad sends its signals from the start, but runs actions only
 * between bindActions() and unbindActions().
 */
#include "input/Actions.h"
#include "input/Gamepad.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using hotkey::HotKeys;

namespace {

// Every on/off signal of the gamepad as "<signal> on" or "<signal> off".
struct SignalLog
{
    QStringList lines;
    // The connections last as long as the pad and write through this, so the log must stay in
    // place while the pad still emits. The name is copied, as the loop's string is gone by then.
    explicit SignalLog(Gamepad *pad)
    {
        for (const Gamepad::SignalEntry &entry : pad->signalEntries()) {
            const QString name = Gamepad::signalKey(entry.id);
            QObject::connect(pad, entry.signal, pad,
                             [this, name](bool on) { lines << name + (on ? QStringLiteral(" on") : QStringLiteral(" off")); });
        }
    }
};

// The registry the bindings look their actions up in, and a log of the
// starts and finishes of every action.
struct BindingRig
{
    // Tests declare the rig before the pad, so the pad is destroyed first, while the registry and
    // the provider are still there.
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    testsupport::TestMainProvider provider;
    hotkey::Actions actions;
    QStringList log;

    BindingRig()
    {
        actions.install();
        provider.actionsObject = &actions;
        for (hotkey::Action *action : actions.actions()) {
            const QString key = action->key();
            QObject::connect(action, &hotkey::Action::started, &actions, [this, key](bool) { log << key + " started"; });
            QObject::connect(action, &hotkey::Action::finished, &actions, [this, key](bool) { log << key + " finished"; });
        }
    }
    // Leaves the log empty, so each comparison covers one step of a test and not the steps before
    // it.
    QStringList take()
    {
        QStringList taken;
        taken.swap(log);
        return taken;
    }
};

} // namespace

// One gamepad's signals and bindings: stick halves, triggers, the signal
// list, the default bindings, and what binding and unbinding do.
class TestGamepadSignals : public QObject
{
    Q_OBJECT
private slots:
    void stickHalves_data();
    void stickHalves();
    void triggers_data();
    void triggers();
    void guideAndStickPresses();
    void triggerHeldAtItsEndTogglesOnce();
    void signalList();
    void defaultBindings();
    void stickStartsAndFinishesItsActions();
    void unbindFinishesEveryActionOnce();
    void bindingValues_data();
    void bindingValues();
};

// Each row is fed to a fresh pad, value by value, so a row starts with both halves off.
void TestGamepadSignals::stickHalves_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("expected");
    const QString neg = QStringLiteral("axisLeftXneg");
    const QString pos = QStringLiteral("axisLeftXpos");
    QTest::newRow("pushed left, further") << QList<double>{-0.8, -0.9, -1.0} << QStringList{neg + " on"};
    QTest::newRow("back to the centre") << QList<double>{-0.8, -0.3} << QStringList{neg + " on", neg + " off"};
    // A stick at rest, or trembling in its dead band, tells nothing at all.
    QTest::newRow("resting in the band") << QList<double>{0.01, 0.02, -0.01, 0.0, 0.3, -0.6, 0.7, -0.7}
                                         << QStringList();
    // The threshold itself is not enough: 0.7 in the row above gives nothing, 0.71 gives a press.
    QTest::newRow("just beyond") << QList<double>{0.71} << QStringList{pos + " on"};
    // Between the two thresholds a half keeps its state: a stick held near
    // 0.7 that shakes is one press, not a press at every shake.
    QTest::newRow("shaking about the on threshold") << QList<double>{0.72, 0.68, 0.75, 0.55, 0.8, 0.6}
                                                    << QStringList{pos + " on"};
    // 0.8 switches on, 0.6 and 0.51 keep it on, 0.49 switches off, 0.6 and 0.69 are too low to
    // switch on again, and 0.71 does.
    QTest::newRow("off only within the lower one") << QList<double>{0.8, 0.6, 0.51, 0.49, 0.6, 0.69, 0.71}
                                                   << QStringList{pos + " on", pos + " off", pos + " on"};
    QTest::newRow("right, then left again") << QList<double>{0.8, 0.0, -0.8}
                                            << QStringList{pos + " on", pos + " off", neg + " on"};
    // Straight across in one report: the old half ends first.
    QTest::newRow("jump across") << QList<double>{0.9, -0.9} << QStringList{pos + " on", pos + " off", neg + " on"};
}

// The whole log is compared, so a stray signal from the other half or from another control fails
// the row too.
void TestGamepadSignals::stickHalves()
{
    QFETCH(QList<double>, values);
    QFETCH(QStringList, expected);
    Gamepad pad(QStringLiteral("Pad"), 7);
    SignalLog log(&pad);
    for (const double v : values)
        emit pad.qGamepad()->axisLeftXChanged(v);
    QCOMPARE(log.lines, expected);
}

void TestGamepadSignals::triggers_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QStringList>("expected");
    const QString on = QStringLiteral("buttonL2 on");
    const QString off = QStringLiteral("buttonL2 off");
    QTest::newRow("pulled through and let go") << QList<double>{0.2, 0.6, 1.0, 0.3, 0.0} << QStringList{on, off};
    // Held at its end the trigger wavers below 1.0: still one press.
    QTest::newRow("held at its end") << QList<double>{0.5, 1.0, 0.98, 1.0, 0.99, 1.0} << QStringList{on};
    // 0.89 stays short of the 0.9 that counts as a pull, so there is no press and nothing to let
    // go.
    QTest::newRow("half way and back") << QList<double>{0.3, 0.6, 0.89, 0.4, 0.0} << QStringList();
    // Unlike a stick's 0.7, the trigger's on threshold is inclusive.
    QTest::newRow("on from 0.9") << QList<double>{0.9} << QStringList{on};
    // 0.95 switches on, 0.6 and 0.5 hold it, 0.49 switches off, 0.7 is too low to switch on again,
    // and 0.92 does.
    QTest::newRow("off only below 0.5") << QList<double>{0.95, 0.6, 0.5, 0.49, 0.7, 0.92}
                                        << QStringList{on, off, on};
}

void TestGamepadSignals::triggers()
{
    QFETCH(QList<double>, values);
    QFETCH(QStringList, expected);
    Gamepad pad(QStringLiteral("Pad"), 7);
    SignalLog log(&pad);
    for (const double v : values)
        emit pad.qGamepad()->buttonL2Changed(v);
    QCOMPARE(log.lines, expected);
    // The other trigger has a state of its own.
    log.lines.clear();
    // Some rows leave L2 on and some leave it off; R2 must report its press in both cases.
    emit pad.qGamepad()->buttonR2Changed(1.0);
    QCOMPARE(log.lines, QStringList{"buttonR2 on"});
}

void TestGamepadSignals::guideAndStickPresses()
{
    Gamepad pad(QStringLiteral("Pad"), 7);
    SignalLog log(&pad);
    emit pad.qGamepad()->buttonGuideChanged(true);
    emit pad.qGamepad()->buttonGuideChanged(false);
    emit pad.qGamepad()->buttonL3Changed(true);
    emit pad.qGamepad()->buttonAChanged(true);
    // The guide button leaves no line, and pressing the left stick is reported under the name of
    // the stick, not of L3.
    QCOMPARE(log.lines, (QStringList{"axisLeft on", "buttonA on"}));
}

// A trigger bound to the spindle's on/off, held at its end: one toggle.
void TestGamepadSignals::triggerHeldAtItsEndTogglesOnce()
{
    BindingRig rig;
    Gamepad pad(QStringLiteral("Pad"), 3);
    // Replaces the trigger's default binding, and does so before bindActions() connects the pad to
    // its actions.
    pad.setBinding(Gamepad::BUTTON_L2, int(HotKeys::SPINDLE_ON_OFF));
    pad.bindActions();
    QSignalSpy fired(rig.actions.action(HotKeys::SPINDLE_ON_OFF), &hotkey::Action::fired);
    // 0.5 does nothing, the first 1.0 is the press, and the values after it stay above 0.5, so the
    // trigger is not let go in between.
    for (const double v : {0.5, 1.0, 0.98, 1.0, 0.99, 1.0})
        emit pad.qGamepad()->buttonL2Changed(v);
    QCOMPARE(fired.count(), 1);
    emit pad.qGamepad()->buttonL2Changed(0.0);
    // The second press counts because 0.0 went below the off threshold first.
    emit pad.qGamepad()->buttonL2Changed(1.0);
    QCOMPARE(fired.count(), 2);
}

void TestGamepadSignals::signalList()
{
    Gamepad pad(QString(), 3);
    QCOMPARE(pad.name(), QString());
    QVector<int> order;
    QStringList names;
    for (const Gamepad::SignalEntry &entry : pad.signalEntries()) {
        order << entry.id;
        names << entry.name;
    }
    // The list has an order of its own, not that of the ids: after 3 come 7, 6, 5, 4. Each id from
    // 0 to 23 appears once.
    QCOMPARE(order, (QVector<int>{0, 1, 2, 3, 7, 6, 5, 4, 8, 9, 13, 14, 11, 12, 10, 18, 19, 16, 17, 15, 23, 22, 21, 20}));
    QCOMPARE(names.first(), QStringLiteral("Button A"));
    QCOMPARE(names.at(4), QStringLiteral("Button Top Rigth 2"));
    QCOMPARE(names.at(12), QStringLiteral("Left Axis Down"));
    QCOMPARE(names.last(), QStringLiteral("Button Up"));
    // The negative half of a Y axis is the upward one. The name is the text for the user, while
    // signalKey() gives the short key that the logs in these tests use.
    QCOMPARE(pad.findSignal(Gamepad::AXIS_RIGHT_Y_NEG)->name, QStringLiteral("Right Axis Up"));
    QCOMPARE(Gamepad::signalKey(Gamepad::AXIS_RIGHT_Y_NEG), QStringLiteral("axisRightYneg"));
}

void TestGamepadSignals::defaultBindings()
{
    Gamepad pad(QStringLiteral("Pad"), 3);
    const QMap<int, QVariant> bindings = pad.gamepadActions()->bindings();
    // 24 signals less the presses of the two sticks, which start without a binding.
    QCOMPARE(bindings.size(), 22);
    QVERIFY(!bindings.contains(Gamepad::AXIS_LEFT));
    QVERIFY(!bindings.contains(Gamepad::AXIS_RIGHT));
    QCOMPARE(bindings.value(Gamepad::BUTTON_A).toInt(), int(HotKeys::M_HOME));
    QCOMPARE(bindings.value(Gamepad::BUTTON_START).toInt(), int(HotKeys::GCODE_SEND_PAUSE));
    QCOMPARE(bindings.value(Gamepad::AXIS_LEFT_Y_NEG).toInt(), int(HotKeys::JOG_Y_AHEAD));
    QCOMPARE(bindings.value(Gamepad::BUTTON_RIGHT).toInt(), int(HotKeys::JOG_FEED_Z_NEXT));
}

void TestGamepadSignals::stickStartsAndFinishesItsActions()
{
    BindingRig rig;
    Gamepad pad(QStringLiteral("Pad"), 3);
    // Nothing acts before the bindings are switched on.
    emit pad.qGamepad()->axisLeftYChanged(-1.0);
    // The stick has to return to the centre before the pad is bound. If the half were still on,
    // the -1.0 after bindActions() would be no change and would start nothing.
    emit pad.qGamepad()->axisLeftYChanged(0.0);
    QCOMPARE(rig.take(), QStringList());

    pad.bindActions();
    emit pad.qGamepad()->axisLeftYChanged(-1.0);
    QCOMPARE(rig.take(), QStringList{"JOG_Y_AHEAD started"});
    // Only the half that was on finishes.
    emit pad.qGamepad()->axisLeftYChanged(0.0);
    QCOMPARE(rig.take(), QStringList{"JOG_Y_AHEAD finished"});
    emit pad.qGamepad()->buttonAChanged(true);
    emit pad.qGamepad()->buttonAChanged(false);
    QCOMPARE(rig.take(), (QStringList{"M_HOME started", "M_HOME finished"}));
}

void TestGamepadSignals::unbindFinishesEveryActionOnce()
{
    BindingRig rig;
    Gamepad pad(QStringLiteral("Pad"), 3);
    pad.bindActions();
    emit pad.qGamepad()->axisLeftXChanged(-0.9);
    // Discards the start of JOG_X_LEFT, which is still held when the bindings are taken away.
    rig.take();
    pad.unbindActions();
    const QStringList finished = rig.take();
    // One finish for each of the 22 default bindings, though just one action had been started.
    // Whatever listens to finished must therefore accept a finish that no start came before.
    QCOMPARE(finished.size(), 22);
    QCOMPARE(finished.count(QStringLiteral("JOG_X_LEFT finished")), 1);
    QVERIFY(finished.filter(QStringLiteral("started")).isEmpty());
    // Later moves of the stick act on nothing.
    emit pad.qGamepad()->axisLeftXChanged(0.0);
    // The pad still turns these values into signals, off for the left half and on for the right,
    // but no action is connected to them.
    emit pad.qGamepad()->axisLeftXChanged(0.9);
    QCOMPARE(rig.take(), QStringList());
}

void TestGamepadSignals::bindingValues_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("macro");
    const QUuid id = QUuid::fromString(QStringLiteral("{0b5c1c1e-9f0e-4b3c-8a55-31b1a5f0c001}"));
    QTest::newRow("action id") << QVariant(35) << 35 << false;
    // SQLite integers reach Qt as qlonglong, so both integer types have to be read as an action
    // id.
    QTest::newRow("action id from the database") << QVariant(qlonglong(35)) << 35 << false;
    QTest::newRow("action enumerator") << QVariant::fromValue(HotKeys::W_HOME) << 38 << false;
    QTest::newRow("none") << QVariant(0) << 0 << false;
    QTest::newRow("NULL") << QVariant() << 0 << false;
    QTest::newRow("macro id") << QVariant(id) << 0 << true;
    QTest::newRow("macro id as braced text") << QVariant(id.toString()) << 0 << true;
    // Text counts as a macro id only in the braced form that QUuid::toString() gives by default.
    QTest::newRow("macro id without braces") << QVariant(id.toString(QUuid::WithoutBraces)) << 0 << false;
    // Numbers are not parsed out of text, and in the row below 2.5 is not cut down to action 2.
    QTest::newRow("other text") << QVariant(QStringLiteral("35")) << 0 << false;
    QTest::newRow("other type") << QVariant(2.5) << 0 << false;
}

// Both functions are asked about each value. An action gives its id and a null macro id, a macro
// gives 0 and its own id, and anything else gives 0 and null, which means unbound.
void TestGamepadSignals::bindingValues()
{
    QFETCH(QVariant, value);
    QFETCH(int, action);
    QFETCH(bool, macro);
    QCOMPARE(GamepadAction::actionIdOf(value), action);
    QCOMPARE(!GamepadAction::macroIdOf(value).isNull(), macro);
}

QCNC_TEST(TestGamepadSignals)
#include "TestGamepadSignals.moc"
