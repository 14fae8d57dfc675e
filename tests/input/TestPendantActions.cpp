/*
 * Feeds hand-made pendant signals to the action table and compares the actions that fire with
 * expected text. ActionRig joins an IXhcWhb04b to its XhcWhb04bActions and writes a line to a log
 * for each triggered action; take() empties that log between checks. Keys come out as action
 * names, while wheel steps become step jogs or the start, continue and stop of a continuous jog,
 * depending on the mode and the knobs. Everything runs in the test's thread, so a result is logged
 * by the time an emit returns. The stop after silence is the exception: it needs the event loop,
 * which waitForSilence() runs.
 */
#include "input/remote_control/HandWheelJog.h"
#include "input/remote_control/IXhcWhb04b.h"
#include "input/remote_control/XhcWhb04bActions.h"
#include "tests/support/TestRegistry.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace remote_control;
using Key = IXhcWhb04b::Key;

namespace {

// A pendant whose signals the test emits, with its action table; every
// action lands in one log ("FEED_PLUS", "JOG_STEP Y 3 100").
struct ActionRig
{
    // Must stay declared before actions: members are built in this order, and the table is
    // constructed with this pointer.
    std::unique_ptr<IXhcWhb04b> pendant = std::make_unique<IXhcWhb04b>();
    XhcWhb04bActions *actions = new XhcWhb04bActions(pendant.get());
    QStringList log;

    // Connects a logger to the action of each Action::Value, so an enumerator added later is
    // logged without a change here. The lambdas keep the rig's address, so a rig has to stay where
    // it was built.
    ActionRig()
    {
        // Replaces the default of 250 that defaultInterval() checks, so the tests that wait for
        // the end of a jog stay quick.
        actions->handWheelJog()->setInterval(20);
        const QMetaEnum values = QMetaEnum::fromType<Action::Value>();
        for (int i = 0; i < values.keyCount(); ++i) {
            Action *action = actions->action(values.value(i));
            const QString name = QString::fromLatin1(values.key(i));
            QObject::connect(action, &Action::triggered, pendant.get(), [this, name](const QVariant &payload) {
                // The payload tells the two kinds of action apart: without a JogInfo the line is
                // the bare name, as for "RESET".
                if (!payload.canConvert<JogInfo>()) {
                    log << name;
                    return;
                }
                const JogInfo info = payload.value<JogInfo>();
                // The first arg() fills %1 and %2 in one pass, the next two add step and feed:
                // three steps on Y at P30 read "JOG_STEP Y 3 100".
                log << QStringLiteral("%1 %2 %3 %4")
                           .arg(name, QString::fromLatin1(QMetaEnum::fromType<Axis>().valueToKey(info.axis)))
                           .arg(info.step)
                           .arg(info.feed);
            });
        }
    }

    void press(Key key) { emit pendant->keyPressed(key); }
    void release(Key key) { emit pendant->keyReleased(key); }
    void tap(Key key)
    {
        press(key);
        release(key);
    }
    void knobs(IXhcWhb04b::Feed feed, IXhcWhb04b::Axis axis)
    {
        emit pendant->feedChanged(feed);
        emit pendant->axisChanged(axis);
    }
    void wheel(int steps) { emit pendant->jog(steps); }
    // Swapping leaves the log empty, so each comparison covers just what fired since the previous
    // take().
    QStringList take()
    {
        QStringList taken;
        taken.swap(log);
        return taken;
    }
    // Waits for the end-of-motion timer (its interval is short here).
    bool waitForSilence()
    {
        // The spy sees only signals emitted after this line, so call this while the jog is still
        // running. Other receivers of the same signal finish before wait() returns, so the stop
        // action is already in the log afterwards. False means that no stop came within five
        // seconds.
        QSignalSpy stopped(actions->handWheelJog(), &HandWheelJog::continuousJogStopped);
        return stopped.wait(5000);
    }
};

} // namespace

// The pendant's keys and hand wheel as actions: single keys and FN chords
// on release, the mode keys, and the wheel's steps and continuous jogs with
// the distance or the feed taken from the feed knob.
class TestPendantActions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test and takes its rows from the slot of the same name
    // with _data added, so the two must be renamed together.
    void keySequences_data();
    void keySequences();
    void modeKeysOnlySwitchTheMode();
    void emptySequenceIsRefused();
    void wheelJogInfo_data();
    void wheelJogInfo();
    void continuousJogStartsContinuesStops();
    void reversalStopsThenStarts();
    void runawayJogEnds_data();
    void runawayJogEnds();
    void defaultInterval();
};

// Each row plays its steps in order and lists all actions expected by the end. The rows pin down
// that an action fires on the first key release, for the exact set of keys then down and the order
// they went down in. In "+FN +MACRO1 -FN -MACRO1" the release of FN fires FEED_PLUS, and the later
// release of MACRO1 alone adds nothing.
void TestPendantActions::keySequences_data()
{
    QTest::addColumn<QStringList>("steps"); // "+KEY" down, "-KEY" up
    QTest::addColumn<QStringList>("fired");
    QTest::newRow("FN chord, MACRO1 up first") << QStringList{"+FN", "+MACRO1", "-MACRO1", "-FN"}
                                               << QStringList{"FEED_PLUS"};
    QTest::newRow("FN chord, FN up first") << QStringList{"+FN", "+MACRO1", "-FN", "-MACRO1"}
                                           << QStringList{"FEED_PLUS"};
    // A key down before FN is no chord with it, and does not fire when FN
    // goes up first: MACRO8 must not run user macro 8 there.
    QTest::newRow("MACRO1 before FN, FN up first") << QStringList{"+MACRO1", "+FN", "-FN", "-MACRO1"} << QStringList();
    QTest::newRow("MACRO8 before FN, FN up first") << QStringList{"+MACRO8", "+FN", "-FN", "-MACRO8"} << QStringList();
    QTest::newRow("MACRO8 before FN, MACRO8 up first") << QStringList{"+MACRO8", "+FN", "-MACRO8", "-FN"}
                                                       << QStringList();
    QTest::newRow("two keys, one up first") << QStringList{"+MACRO1", "+MACRO2", "-MACRO2", "-MACRO1"} << QStringList();
    QTest::newRow("MACRO1 up, then STOP") << QStringList{"+MACRO1", "-MACRO1", "+STOP", "-STOP"}
                                          << QStringList{"MACRO1", "STOP"};
    // FN stays down throughout, so a chord can fire again once its second key is pressed anew.
    QTest::newRow("FN held, MACRO1 twice") << QStringList{"+FN", "+MACRO1", "-MACRO1", "+MACRO1", "-MACRO1", "-FN"}
                                           << QStringList{"FEED_PLUS", "FEED_PLUS"};
    QTest::newRow("FN alone") << QStringList{"+FN", "-FN"} << QStringList();
    QTest::newRow("FN alone, then STOP") << QStringList{"+FN", "-FN", "+STOP", "-STOP"} << QStringList{"STOP"};
    QTest::newRow("RESET twice") << QStringList{"+RESET", "-RESET", "+RESET", "-RESET"}
                                 << QStringList{"RESET", "RESET"};
    QTest::newRow("START") << QStringList{"+START", "-START"} << QStringList{"START_PAUSE"};
    QTest::newRow("MACRO10") << QStringList{"+MACRO10", "-MACRO10"} << QStringList{"MACRO10"};
    // A chord without an action stays silent; it does not fall back to the action of MACRO10
    // alone.
    QTest::newRow("FN with MACRO10") << QStringList{"+FN", "+MACRO10", "-MACRO10", "-FN"} << QStringList();
    QTest::newRow("FN with MACRO9") << QStringList{"+FN", "+MACRO9", "-FN", "-MACRO9"} << QStringList{"PROBE_Z"};
    QTest::newRow("FN with MACRO5") << QStringList{"+FN", "+MACRO5", "-MACRO5", "-FN"} << QStringList{"M_HOME"};
}

void TestPendantActions::keySequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, fired);
    ActionRig rig;
    const QMetaEnum keys = QMetaEnum::fromType<Key>();
    for (const QString &step : steps) {
        // The sign is cut off and the rest looked up by name, so "+FN" presses Key FN. Names in
        // the table must be spelled exactly like the enumerators.
        const Key key = Key(keys.keyToValue(step.mid(1).toLatin1()));
        if (step.startsWith(QLatin1Char('+')))
            rig.press(key);
        else
            rig.release(key);
    }
    QCOMPARE(rig.take(), fired);
}

// The mode keys change the wheel's state directly; the empty log at the end shows that neither key
// triggers an action of its own.
void TestPendantActions::modeKeysOnlySwitchTheMode()
{
    ActionRig rig;
    HandWheelJog *wheel = rig.actions->handWheelJog();
    QVERIFY(!wheel->isContinuous());
    rig.tap(IXhcWhb04b::CONTINUOUS);
    QVERIFY(wheel->isContinuous());
    rig.tap(IXhcWhb04b::STEP);
    QVERIFY(!wheel->isContinuous());
    QCOMPARE(rig.take(), QStringList());
}

void TestPendantActions::emptySequenceIsRefused()
{
    DeviceActions actions;
    // QPointer turns null when its object is deleted, so the check below proves that a refused
    // sequence is already destroyed when addSequence() returns. The caller must not use or delete
    // it afterwards.
    QPointer<KeySequence> empty = new KeySequence;
    QVERIFY(!actions.detector()->addSequence(empty));
    QVERIFY(!empty);
    // With no key down nothing matches, not even an empty registration.
    QVERIFY(!actions.detector()->findMatch());
}

// In step mode the knob sets the distance per wheel step and the feed stays 100: P2 gives 0.001,
// so -4 steps are -0.004, and P60 gives 5, so 2 steps are 10. In continuous mode the step is 0 and
// the signed feed carries the direction.
void TestPendantActions::wheelJogInfo_data()
{
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<int>("feed"); // -1: no knob report yet
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QStringList>("fired");
    QTest::newRow("P30 step on Y") << false << int(IXhcWhb04b::P30) << int(IXhcWhb04b::Y) << 3
                                   << QStringList{"JOG_STEP Y 3 100"};
    QTest::newRow("P2 step back on X") << false << int(IXhcWhb04b::P2) << int(IXhcWhb04b::X) << -4
                                       << QStringList{"JOG_STEP X -0.004 100"};
    QTest::newRow("P60 step on C") << false << int(IXhcWhb04b::P60) << int(IXhcWhb04b::C) << 2
                                   << QStringList{"JOG_STEP C 10 100"};
    // Until the feed knob is known the wheel moves nothing (it would take
    // the largest step).
    QTest::newRow("before the feed knob's report") << false << -1 << int(IXhcWhb04b::Z) << 2 << QStringList();
    QTest::newRow("axis off") << false << int(IXhcWhb04b::P30) << int(IXhcWhb04b::OFF) << 3 << QStringList();
    // Below P100 the feed also grows with the size of the turn: at P10, 5 steps give 12 and 60
    // steps give 30.
    QTest::newRow("P10 continuous, 5 steps") << true << int(IXhcWhb04b::P10) << int(IXhcWhb04b::X) << 5
                                             << QStringList{"JOG_CONTINUOUS_START X 0 12"};
    QTest::newRow("P10 continuous, -60 steps") << true << int(IXhcWhb04b::P10) << int(IXhcWhb04b::X) << -60
                                               << QStringList{"JOG_CONTINUOUS_START X 0 -30"};
    QTest::newRow("P2 continuous, 25 steps") << true << int(IXhcWhb04b::P2) << int(IXhcWhb04b::A) << 25
                                             << QStringList{"JOG_CONTINUOUS_START A 0 3.5"};
    QTest::newRow("LEAD continuous") << true << int(IXhcWhb04b::LEAD) << int(IXhcWhb04b::B) << -1
                                     << QStringList{"JOG_CONTINUOUS_START B 0 -100"};
    QTest::newRow("continuous before the feed knob's report") << true << -1 << int(IXhcWhb04b::X) << 1
                                                              << QStringList();
}

void TestPendantActions::wheelJogInfo()
{
    QFETCH(bool, continuous);
    QFETCH(int, feed);
    QFETCH(int, axis);
    QFETCH(int, steps);
    QFETCH(QStringList, fired);
    ActionRig rig;
    if (continuous)
        rig.tap(IXhcWhb04b::CONTINUOUS);
    // For -1 the signal is left out altogether, which is why this test does not use knobs(). The
    // knob values must therefore be non-negative.
    if (feed >= 0)
        emit rig.pendant->feedChanged(IXhcWhb04b::Feed(feed));
    emit rig.pendant->axisChanged(IXhcWhb04b::Axis(axis));
    rig.wheel(steps);
    QCOMPARE(rig.take(), fired);
}

void TestPendantActions::continuousJogStartsContinuesStops()
{
    ActionRig rig;
    rig.tap(IXhcWhb04b::CONTINUOUS);
    rig.knobs(IXhcWhb04b::P100, IXhcWhb04b::Y);
    // The loop does not return to the event loop, so the end-of-motion timer cannot expire between
    // turns, however short its interval. At P100 the number of steps does not change the feed.
    for (const int steps : {2, 3, 1, 4})
        rig.wheel(steps);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE(rig.take(), (QStringList{"JOG_CONTINUOUS_START Y 0 100", "JOG_CONTINUOUS_CONTINUE Y 0 100",
                                      "JOG_CONTINUOUS_CONTINUE Y 0 100", "JOG_CONTINUOUS_CONTINUE Y 0 100"}));
    QVERIFY(rig.waitForSilence());
    QCOMPARE(rig.take(), QStringList{"JOG_CONTINUOUS_STOP Y 0 100"});
    // Another axis starts afresh after the silence.
    emit rig.pendant->axisChanged(IXhcWhb04b::Z);
    rig.wheel(-1);
    QCOMPARE(rig.take(), QStringList{"JOG_CONTINUOUS_START Z 0 -100"});
}

// A change of direction must not continue the running jog. The stop still carries the old feed of
// 100, and only then does the start with -100 follow.
void TestPendantActions::reversalStopsThenStarts()
{
    ActionRig rig;
    rig.tap(IXhcWhb04b::CONTINUOUS);
    rig.knobs(IXhcWhb04b::LEAD, IXhcWhb04b::X);
    rig.wheel(3);
    rig.wheel(-2);
    QCOMPARE(rig.take(), (QStringList{"JOG_CONTINUOUS_START X 0 100", "JOG_CONTINUOUS_STOP X 0 100",
                                      "JOG_CONTINUOUS_START X 0 -100"}));
    QVERIFY(rig.waitForSilence());
    QCOMPARE(rig.take(), QStringList{"JOG_CONTINUOUS_STOP X 0 -100"});
}

void TestPendantActions::runawayJogEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("step mode chosen") << "STEP";
    QTest::newRow("pendant lost") << "lost";
}

void TestPendantActions::runawayJogEnds()
{
    QFETCH(QString, how);
    ActionRig rig;
    rig.tap(IXhcWhb04b::CONTINUOUS);
    rig.knobs(IXhcWhb04b::P100, IXhcWhb04b::X);
    rig.wheel(-2);
    // Drops the start of the jog, so that the next comparison holds the stop alone.
    rig.take();
    if (how == QLatin1String("STEP"))
        rig.tap(IXhcWhb04b::STEP);
    else
        emit rig.pendant->inputLost();
    // At once, with the running jog's direction.
    QCOMPARE(rig.take(), QStringList{"JOG_CONTINUOUS_STOP X 0 -100"});
    QVERIFY(!rig.actions->handWheelJog()->isRunning());
    // The next turn starts a new jog (or steps), never continues the old
    // one; a lost pendant's knobs are unknown until it reports them again.
    rig.wheel(-1);
    if (how == QLatin1String("STEP")) {
        QCOMPARE(rig.take(), QStringList{"JOG_STEP X -10 100"});
    } else {
        // Only the knobs have to be reported again: the jog that follows is continuous without
        // another tap on CONTINUOUS, so the mode survives the loss.
        QCOMPARE(rig.take(), QStringList());
        rig.knobs(IXhcWhb04b::P100, IXhcWhb04b::X);
        rig.wheel(-1);
        QCOMPARE(rig.take(), QStringList{"JOG_CONTINUOUS_START X 0 -100"});
    }
}

void TestPendantActions::defaultInterval()
{
    HandWheelJog wheel;
    QCOMPARE(wheel.interval(), 250);
    IXhcWhb04b pendant;
    auto *actions = new XhcWhb04bActions(&pendant);
    QCOMPARE(actions->handWheelJog()->interval(), 250);
    // Before any report the feed position already reads LEAD, so this value alone does not tell
    // whether the knob has been reported.
    QCOMPARE(actions->feedPosition(), IXhcWhb04b::LEAD);
    QCOMPARE(actions->axisPosition(), IXhcWhb04b::OFF);
}

QCNC_TEST(TestPendantActions)
#include "TestPendantActions.moc"
