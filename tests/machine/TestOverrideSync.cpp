/*
 * Checks the values that bring the board's overrides to what the operator chose. Settings are
 * stored first, createFunctions builds the values from them, and opening the link lets each value
 * compare the reported field with its target and send bytes until they agree. The tests set the
 * fake's fields, act on a value through valueOf and act, wait with settle, and compare the
 * recorded bytes with the field the board ends with. Further tests cover resets, a missing field,
 * an unidentified board, changes of the configuration, and the limits on the operator's choice.
 */
#include "controller/CncInfo.h"
#include "machine/IOverriding.h"
#include "machine/OverrideValue.h"
#include "tests/machine/MachineRig.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

using namespace machinetest;
using Keys = controller::config::ConfigKeys;

namespace {

// Lets the data rows name a value by text. An unknown name leaves the pointer null and the cast
// passes null on, so a misspelt row ends in a null pointer at its first use.
OverrideValue *valueOf(IOverriding *overriding, const QString &name)
{
    AOverridingValue *value = nullptr;
    if (name == QLatin1String("feed"))
        value = overriding->feed();
    else if (name == QLatin1String("rapid"))
        value = overriding->rapid();
    else if (name == QLatin1String("spindle"))
        value = overriding->spindle();
    else if (name == QLatin1String("thcRate"))
        value = overriding->thcRate();
    else if (name == QLatin1String("thcMinFeedRate"))
        value = overriding->thcMinFeedRate();
    else if (name == QLatin1String("thcMinHeight"))
        value = overriding->thcMinHeight();
    else if (name == QLatin1String("thcMaxHeight"))
        value = overriding->thcMaxHeight();
    return dynamic_cast<OverrideValue *>(value);
}

// "set:130", "on", "off", "increase", "decrease".
void act(OverrideValue *value, const QString &action)
{
    if (action.startsWith(QLatin1String("set:"))) {
        // Drops the four characters of "set:" and reads the rest, sign included: "set:-12" gives
        // -12. The value is set before the switch, so that switching on does not begin a walk to
        // the old value.
        value->setValue(action.mid(4).toInt());
        value->setEnabled(true);
    } else if (action == QLatin1String("on")) {
        value->setEnabled(true);
    } else if (action == QLatin1String("off")) {
        value->setEnabled(false);
    } else if (action == QLatin1String("increase")) {
        value->increase();
    } else if (action == QLatin1String("decrease")) {
        value->decrease();
    }
}

} // namespace

// The override values walking the fake board to the operator's values, one
// real-time byte per status report, as its "Ov:" and "THC:" fields show them.
class TestOverrideSync : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void walks_data();
    void walks();
    void newSessionRestartsEveryWalk();
    void nothingBeforeTheBoardIsKnown();
    void waitsForTheFirstReport();
    void torchHeight_data();
    void torchHeight();
    void torchHeightDefaultsFollowTheConfiguration();
    void configurationWithoutTorchHeightKeys();
    void operatorValues_data();
    void operatorValues();

private:
    // A board with torch height control in its configuration ($32 4, $350 as
    // given) and, when asked, the plasma option in its build information.
    void openPlasmaBoard(bool plasmaOption, int plasmaMode);
    // Waits until the walk is over and a few more reports have come, so
    // that a stray byte would have been seen.
    bool settle(OverrideValue *value);

    std::unique_ptr<MachineRig> m_rig;
};

void TestOverrideSync::init()
{
    m_rig = std::make_unique<MachineRig>();
}

void TestOverrideSync::cleanup()
{
    m_rig.reset();
}

bool TestOverrideSync::settle(OverrideValue *value)
{
    if (!MachineRig::waitFor([value]() { return !value->isSyncing(); }))
        return false;
    // Counting starts after the walk has ended. At least four further polls must be seen, since a
    // surplus byte would be sent in answer to one of them.
    const int requests = m_rig->board.fake.statusRequests();
    return MachineRig::waitFor([this, requests]() { return m_rig->board.fake.statusRequests() > requests + 3; });
}

void TestOverrideSync::walks_data()
{
    QTest::addColumn<QString>("name");
    // Feed, rapid and spindle in percent, in that order, as Grbl reports them.
    QTest::addColumn<QString>("boardStart"); // the board's "Ov:" field
    QTest::addColumn<bool>("enabled");        // the stored settings
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("boardEnd");

    // 91 adds ten percent to the feed: 100, 110, 120, 130.
    QTest::newRow("feed 100 to 130") << "feed" << "100,100,100" << false << 100 << "set:130" << "91 91 91"
                                     << "130,100,100";
    // 93 adds one. Four are needed, because a step of ten would overshoot 104.
    QTest::newRow("feed 100 to 104") << "feed" << "100,100,100" << false << 100 << "set:104" << "93 93 93 93"
                                     << "104,100,100";
    // 94 takes one away. Five single steps lead to 95; ten down would pass it and have to come
    // back.
    QTest::newRow("feed 100 to 95") << "feed" << "100,100,100" << false << 100 << "set:95" << "94 94 94 94 94"
                                    << "95,100,100";
    // Tens first, then ones: 92 leads from 100 to 90, and three times 94 from there to 87.
    QTest::newRow("feed 100 to 87") << "feed" << "100,100,100" << false << 100 << "set:87" << "92 94 94 94"
                                    << "87,100,100";
    // Switching off does not leave the board where it is: the target becomes the default of 100,
    // five tens below 150.
    QTest::newRow("feed off from 150") << "feed" << "150,100,100" << true << 150 << "off" << "92 92 92 92 92"
                                       << "100,100,100";
    QTest::newRow("feed on at 100") << "feed" << "100,100,100" << false << 100 << "on" << "" << "100,100,100";
    QTest::newRow("feed down by ten") << "feed" << "100,100,100" << true << 100 << "decrease" << "92"
                                      << "90,100,100";
    // The rapid override has no steps: 95, 96 and 97 choose 100, 50 and 25 percent directly, so
    // one byte is enough from any level.
    QTest::newRow("rapid 50") << "rapid" << "100,100,100" << false << 100 << "set:50" << "96" << "100,50,100";
    QTest::newRow("rapid 25") << "rapid" << "100,100,100" << false << 100 << "set:25" << "97" << "100,25,100";
    QTest::newRow("rapid off from 50") << "rapid" << "100,50,100" << true << 50 << "off" << "95" << "100,100,100";
    // 75 is none of the three levels that the board offers, so the value keeps 100 and nothing is
    // sent.
    QTest::newRow("rapid 75 refused") << "rapid" << "100,100,100" << true << 100 << "set:75" << "" << "100,100,100";
    QTest::newRow("spindle 100 to 160") << "spindle" << "100,100,100" << false << 100 << "set:160"
                                        << "9A 9A 9A 9A 9A 9A" << "100,100,160";
    // Four tens lead from 100 to 60 and five ones on to 55. A fifth ten would reach 50 and pass
    // the target.
    QTest::newRow("spindle 100 to 55") << "spindle" << "100,100,100" << false << 100 << "set:55"
                                       << "9B 9B 9B 9B 9D 9D 9D 9D 9D" << "100,100,55";
    // 45 is refused, not raised to the nearest allowed value; the target stays 100 and no byte
    // goes out.
    QTest::newRow("spindle below its range") << "spindle" << "100,100,100" << true << 100 << "set:45" << ""
                                             << "100,100,100";
    // Switching on by plus starts from the default, then adds ten.
    QTest::newRow("spindle up from off") << "spindle" << "100,100,100" << false << 60 << "increase" << "9A"
                                         << "100,100,110";
}

void TestOverrideSync::walks()
{
    QFETCH(QString, name);
    QFETCH(QString, boardStart);
    QFETCH(bool, enabled);
    QFETCH(int, value);
    QFETCH(QString, action);
    QFETCH(QString, bytes);
    QFETCH(QString, boardEnd);

    MainSettings *s = m_rig->settings.get();
    // The stored settings must be in place before createFunctions, which is when the values take
    // them over.
    if (name == QLatin1String("feed")) {
        s->feedOverride.setValue(enabled);
        s->feedOverrideValue.setValue(value);
    } else if (name == QLatin1String("rapid")) {
        s->rapidOverride.setValue(enabled);
        s->rapidOverrideValue.setValue(value);
    } else {
        s->spindleOverride.setValue(enabled);
        s->spindleOverrideValue.setValue(value);
    }
    // The board starts at the value's own target, so connecting causes no walk. That is checked
    // before the action, and the record is then cleared of what the opening sent.
    m_rig->board.fake.setStatusField(QStringLiteral("Ov"), boardStart);
    m_rig->createFunctions();
    QVERIFY(m_rig->open());
    OverrideValue *v = valueOf(m_rig->functions->overriding(), name);
    QVERIFY(settle(v));
    QCOMPARE(m_rig->board.fake.fieldValue(QStringLiteral("Ov")), boardStart);
    m_rig->board.fake.clearRecord();

    act(v, action);
    QVERIFY(settle(v));
    QCOMPARE(hexBytes(m_rig->realTimeBytes()), bytes);
    QCOMPARE(m_rig->board.fake.fieldValue(QStringLiteral("Ov")), boardEnd);
    // Holds in the refused rows as well: a rejected choice must not leave a target that the board
    // never reaches.
    QCOMPARE(v->cncValue(), v->targetValue());
}

void TestOverrideSync::newSessionRestartsEveryWalk()
{
    MainSettings *s = m_rig->settings.get();
    s->feedOverride.setValue(true);
    s->feedOverrideValue.setValue(130);
    s->spindleOverride.setValue(true);
    s->spindleOverrideValue.setValue(90);
    m_rig->createFunctions();
    IOverriding *overriding = m_rig->functions->overriding();
    QVERIFY(m_rig->open());
    QVERIFY(MachineRig::waitFor(
        [this]() { return m_rig->board.fake.fieldValue(QStringLiteral("Ov")) == QLatin1String("130,100,90"); }));
    QVERIFY(settle(valueOf(overriding, QStringLiteral("feed"))));

    // The board forgets its overrides in a reset; the new session walks both again.
    m_rig->board.fake.clearRecord();
    // Set up before the reset, so that the signal cannot slip by unseen.
    QSignalSpy session(m_rig->controller(), &controller::Controller::newSession);
    m_rig->controller()->reset();
    QVERIFY(session.wait(10000));
    QVERIFY(MachineRig::waitFor(
        [this]() { return m_rig->board.fake.fieldValue(QStringLiteral("Ov")) == QLatin1String("130,100,90"); }));
    QVERIFY(settle(valueOf(overriding, QStringLiteral("spindle"))));
    QByteArray walked = m_rig->realTimeBytes();
    // 0x18 is Grbl's soft reset, sent by the reset itself and no part of a walk.
    walked.replace(char(0x18), QByteArray());
    // Counted and not compared in order, since the two walks run side by side and may interleave.
    // Three steps of ten lead the feed from 100 to 130 and one leads the spindle down to 90; the
    // size of 4 rules out anything more.
    QCOMPARE(hexBytes(walked).count(QStringLiteral("91")), 3);
    QCOMPARE(hexBytes(walked).count(QStringLiteral("9B")), 1);
    QCOMPARE(walked.size(), 4);
}

void TestOverrideSync::nothingBeforeTheBoardIsKnown()
{
    m_rig->createFunctions();
    OverrideValue *feed = valueOf(m_rig->functions->overriding(), QStringLiteral("feed"));
    // No link: the walk ends at once.
    feed->setValue(130);
    feed->setEnabled(true);
    QVERIFY(!feed->isSyncing());

    // A stock firmware is never identified: its link is open and its status
    // polled, but no byte goes to it.
    m_rig->board.fake.setStockGrbl(true);
    QVERIFY(m_rig->board.openTcp(false));
    // Shows that reports arrive and are read even though the board is not identified, so the
    // silence checked below is not due to a dead link.
    QVERIFY(MachineRig::waitFor([this]() { return m_rig->status()->feedOverride() == 100; }));
    // The operator's choice moves to 140 and on to 150. The value itself accepts that, but no walk
    // may come of it.
    feed->setValue(140);
    feed->increase();
    const int requests = m_rig->board.fake.statusRequests();
    QVERIFY(MachineRig::waitFor([this, requests]() { return m_rig->board.fake.statusRequests() > requests + 5; }));
    QVERIFY(!m_rig->controller()->cncInfo()->isInitialized());
    QVERIFY(!feed->isSyncing());
    QByteArray bytes = m_rig->realTimeBytes();
    bytes.replace(char(0x18), QByteArray());
    QCOMPARE(hexBytes(bytes), QString());
    QCOMPARE(m_rig->board.fake.fieldValue(QStringLiteral("Ov")), QStringLiteral("100,100,100"));
}

void TestOverrideSync::waitsForTheFirstReport()
{
    MainSettings *s = m_rig->settings.get();
    s->feedOverride.setValue(true);
    s->feedOverrideValue.setValue(130);
    // A board that leaves "Ov:" out of its first reports.
    m_rig->board.fake.removeStatusField(QStringLiteral("Ov"));
    m_rig->createFunctions();
    QVERIFY(m_rig->open());
    OverrideValue *feed = valueOf(m_rig->functions->overriding(), QStringLiteral("feed"));
    const int requests = m_rig->board.fake.statusRequests();
    QVERIFY(MachineRig::waitFor([this, requests]() { return m_rig->board.fake.statusRequests() > requests + 5; }));
    // Without a reported value there is nothing to reckon the steps from, so the walk stays
    // pending and silent. Guessing 100 would send wrong bytes to a board that stands elsewhere.
    QVERIFY(feed->isSyncing());
    QCOMPARE(hexBytes(m_rig->realTimeBytes()), QString());

    // The first report with the field sets the pending walk going: three tens from 100 to 130.
    m_rig->board.fake.setStatusField(QStringLiteral("Ov"), QStringLiteral("100,100,100"));
    QVERIFY(settle(feed));
    QCOMPARE(hexBytes(m_rig->realTimeBytes()), QStringLiteral("91 91 91"));
}

void TestOverrideSync::openPlasmaBoard(bool plasmaOption, int plasmaMode)
{
    testsupport::FakeController &fake = m_rig->board.fake;
    if (plasmaOption)
        fake.setBuildInfo(fake.buildInfo() << QStringLiteral("[PLASMA, THC]"));
    // The first four figures are the torch rate, minimum feed, minimum height and maximum height.
    // They equal the settings given below, so the board starts with nothing to walk.
    fake.setStatusField(QStringLiteral("THC"), QStringLiteral("50,0,-10,100,0,0"));
    fake.setSetting(Keys::TOOL_MODE, QStringLiteral("4"));
    fake.setSetting(Keys::PLASMA_MODE, QString::number(plasmaMode));
    fake.setSetting(Keys::THC_RATE, QStringLiteral("50"));
    fake.setSetting(Keys::THC_OFF_MIN_RATE, QStringLiteral("0"));
    fake.setSetting(Keys::THC_OFF_MIN_HEIGHT, QStringLiteral("-10"));
    fake.setSetting(Keys::THC_OFF_MAX_HEIGHT, QStringLiteral("100"));
    // The build information and the settings are prepared by now, because the controller reads
    // them while the link opens.
    m_rig->createFunctions();
    QVERIFY(m_rig->open());
    // A failed comparison returns from this helper alone, so the callers ask currentTestFailed()
    // before they go on.
    QCOMPARE(m_rig->controller()->cncInfo()->hasPlasma(), plasmaOption);
    QCOMPARE(m_rig->config()->intValue(Keys::TOOL_MODE), 4);
}

void TestOverrideSync::torchHeight_data()
{
    QTest::addColumn<bool>("plasmaOption");
    QTest::addColumn<int>("plasmaMode"); // $350
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before"); // done and walked before the bytes are counted
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("bytes");
    QTest::addColumn<QString>("boardEnd");

    // The torch values move in single steps: three times F1 leads the rate from 50 to 53.
    QTest::newRow("rate up") << true << 1 << "thcRate" << "" << "set:53" << "F1 F1 F1" << "53,0,-10,100,0,0";
    QTest::newRow("minimum feed up") << true << 1 << "thcMinFeedRate" << "" << "set:2" << "F4 F4"
                                     << "50,2,-10,100,0,0";
    // For a negative limit, down means further from zero: two steps lead from -10 to -12.
    QTest::newRow("minimum height down") << true << 1 << "thcMinHeight" << "" << "set:-12" << "F8 F8"
                                         << "50,0,-12,100,0,0";
    QTest::newRow("maximum height down") << true << 1 << "thcMaxHeight" << "" << "set:99" << "FB"
                                         << "50,0,-10,99,0,0";
    // Switched off, the board takes its own setting again ($357).
    QTest::newRow("rate off") << true << 1 << "thcRate" << "set:53" << "off" << "F0" << "50,0,-10,100,0,0";
    // The configuration asks for height control, but the build information lacks the option, so
    // the board must be left alone.
    QTest::newRow("board without plasma") << false << 1 << "thcRate" << "" << "set:53" << "" << "50,0,-10,100,0,0";
    // The option is there, but $350 is 3, a mode without height control, so again no byte may go
    // out.
    QTest::newRow("plasma without height control") << true << 3 << "thcRate" << "" << "set:53" << ""
                                                   << "50,0,-10,100,0,0";
}

void TestOverrideSync::torchHeight()
{
    QFETCH(bool, plasmaOption);
    QFETCH(int, plasmaMode);
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, action);
    QFETCH(QString, bytes);
    QFETCH(QString, boardEnd);

    openPlasmaBoard(plasmaOption, plasmaMode);
    if (QTest::currentTestFailed())
        return;
    OverrideValue *v = valueOf(m_rig->functions->overriding(), name);
    // Gives the switching off something to undo: the rate is first walked to 53, and the single F0
    // then brings the board back to 50.
    if (!before.isEmpty()) {
        act(v, before);
        QVERIFY(settle(v));
    }
    // Leaves out of the count both the opening and the walk done as preparation.
    m_rig->board.fake.clearRecord();

    act(v, action);
    if (bytes.isEmpty()) {
        // The board takes none of the bytes: the value goes on waiting for it.
        const int requests = m_rig->board.fake.statusRequests();
        QVERIFY(MachineRig::waitFor([this, requests]() { return m_rig->board.fake.statusRequests() > requests + 5; }));
        // Unlike a refused choice, this one is accepted and stays pending, so settle would wait in
        // vain here; a number of polls is awaited in its place.
        QVERIFY(v->isSyncing());
    } else {
        QVERIFY(settle(v));
    }
    QCOMPARE(hexBytes(m_rig->realTimeBytes()), bytes);
    QCOMPARE(m_rig->board.fake.fieldValue(QStringLiteral("THC")), boardEnd);
}

void TestOverrideSync::torchHeightDefaultsFollowTheConfiguration()
{
    openPlasmaBoard(true, 1);
    if (QTest::currentTestFailed())
        return;

    // Any change, here one that has nothing to do with the torch, resets every value that is off.
    m_rig->setConfig(Keys::MAXIMUM_SPINDLE_SPEED, 12000);
    // One reset byte for each of the four values, all of them off. The fence then follows, so that
    // a fifth byte would show up in the comparison.
    QVERIFY(MachineRig::waitFor([this]() { return m_rig->realTimeBytes().size() >= 4; }));
    QVERIFY(m_rig->fence());
    QCOMPARE(hexBytes(m_rig->realTimeBytes()), QStringLiteral("F0 F3 F6 F9"));

    // A value that is on keeps the operator's value and only learns the new default.
    OverrideValue *rate = valueOf(m_rig->functions->overriding(), QStringLiteral("thcRate"));
    // The rate is switched on at the value the board already has, so this needs no byte. The
    // record is cleared all the same, to count just the next change.
    rate->setEnabled(true);
    QVERIFY(settle(rate));
    m_rig->board.fake.clearRecord();
    m_rig->setConfig(Keys::THC_RATE, 70);
    QVERIFY(MachineRig::waitFor([this]() { return m_rig->realTimeBytes().size() >= 3; }));
    QVERIFY(m_rig->fence());
    // F0 is absent: resetting the rate would make the board drop the operator's value for its own
    // setting.
    QCOMPARE(hexBytes(m_rig->realTimeBytes()), QStringLiteral("F3 F6 F9"));
    QCOMPARE(rate->defaultValue(), 70);
    // The new default of 70 is remembered for a later switching off, while the board stays at the
    // operator's 50.
    QCOMPARE(m_rig->board.fake.fieldValue(QStringLiteral("THC")), QStringLiteral("50,0,-10,100,0,0"));
}

void TestOverrideSync::configurationWithoutTorchHeightKeys()
{
    // A configuration that lacks most torch height keys: a change of it
    // takes the keys that are there, leaves the other defaults alone, and
    // nothing escapes the signal handler.
    controller::config::ConfigValues values;
    values.insert(Keys::TOOL_MODE, QStringLiteral("0"));
    values.insert(Keys::THC_OFF_MIN_RATE, QStringLiteral("0"));
    // The values hang on this configuration directly, so the test needs no link to the board.
    controller::config::Config *config = m_rig->useConfig(values);
    m_rig->createFunctions();
    IOverriding *o = m_rig->functions->overriding();

    controller::config::ConfigValues changed;
    changed.insert(Keys::TOOL_MODE, QStringLiteral("1"));
    changed.insert(Keys::THC_OFF_MIN_RATE, QStringLiteral("7"));
    // Merging is what announces the change. Only the minimum feed has its key here, so it becomes
    // 7, while the three defaults without a key must come through the same handler unharmed.
    config->merge(controller::config::Config(false, nullptr, changed), true);
    QCOMPARE(valueOf(o, QStringLiteral("thcRate"))->defaultValue(), 50);
    QCOMPARE(valueOf(o, QStringLiteral("thcMinFeedRate"))->defaultValue(), 7);
    QCOMPARE(valueOf(o, QStringLiteral("thcMinHeight"))->defaultValue(), -10);
    QCOMPARE(valueOf(o, QStringLiteral("thcMaxHeight"))->defaultValue(), 100);

    // A decimal text warns and reads 0.
    changed.clear();
    changed.insert(Keys::THC_OFF_MIN_RATE, QStringLiteral("12.5"));
    // Expects the warning and does not merely hide it: QTest fails the test if the message never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Config variable is not int.*12\\.5")));
    config->merge(controller::config::Config(false, nullptr, changed), true);
    // Neither the 12 of a cut decimal nor the 7 from before: the unreadable text counts as 0.
    QCOMPARE(valueOf(o, QStringLiteral("thcMinFeedRate"))->defaultValue(), 0);
}

void TestOverrideSync::operatorValues_data()
{
    QTest::addColumn<QString>("name");
    // A double because the torch heights are stored with decimals; the other values are cut to int
    // before they are stored.
    QTest::addColumn<double>("stored");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("enabledAfter");
    // How often valueChanged is emitted. Plus on a spindle that is off at 60 gives two: to the
    // default of 100, then to 110.
    QTest::addColumn<int>("valueSignals");

    // A stored value outside the range is taken as it is; the operator may not choose one.
    QTest::newRow("stored below the range") << "feed" << 5.0 << true << "" << 5 << true << 0;
    QTest::newRow("above the range refused") << "feed" << 5.0 << true << "set:250" << 5 << true << 0;
    QTest::newRow("into the range") << "feed" << 5.0 << true << "set:20" << 20 << true << 1;
    QTest::newRow("the same value") << "feed" << 100.0 << true << "set:100" << 100 << true << 0;
    // 15 less 10 would be 5, below the range. The step is refused as a whole, not shortened to end
    // at the minimum.
    QTest::newRow("down past the minimum") << "feed" << 15.0 << true << "decrease" << 15 << true << 0;
    // 195 and 10 make 205, beyond the range, so the value stays at 195 and does not stop at the
    // limit.
    QTest::newRow("up past the maximum") << "feed" << 195.0 << true << "increase" << 195 << true << 0;
    QTest::newRow("rapid 75 refused") << "rapid" << 100.0 << true << "set:75" << 100 << true << 0;
    // Plus on a switched-off value: its default first, then ten more.
    QTest::newRow("spindle up from off") << "spindle" << 60.0 << false << "increase" << 110 << true << 2;
    // The rapid override has no steps of ten: plus only switches it on.
    QTest::newRow("rapid up from off") << "rapid" << 50.0 << false << "increase" << 100 << true << 1;
    // The decimals are cut toward zero, not rounded: -10.7 becomes -10 where rounding would give
    // -11, and 2.9 below becomes 2 and not 3.
    QTest::newRow("minimum height cut") << "thcMinHeight" << -10.7 << false << "" << -10 << false << 0;
    QTest::newRow("maximum height cut") << "thcMaxHeight" << 2.9 << false << "" << 2 << false << 0;
}

void TestOverrideSync::operatorValues()
{
    QFETCH(QString, name);
    QFETCH(double, stored);
    QFETCH(bool, enabled);
    QFETCH(QString, action);
    QFETCH(int, value);
    QFETCH(bool, enabledAfter);
    QFETCH(int, valueSignals);

    MainSettings *s = m_rig->settings.get();
    if (name == QLatin1String("feed")) {
        s->feedOverride.setValue(enabled);
        s->feedOverrideValue.setValue(int(stored));
    } else if (name == QLatin1String("rapid")) {
        s->rapidOverride.setValue(enabled);
        s->rapidOverrideValue.setValue(int(stored));
    } else if (name == QLatin1String("spindle")) {
        s->spindleOverride.setValue(enabled);
        s->spindleOverrideValue.setValue(int(stored));
    } else if (name == QLatin1String("thcMinHeight")) {
        s->thcMinHeightValue.setValue(stored);
    } else {
        s->thcMaxHeightValue.setValue(stored);
    }
    m_rig->createFunctions();
    OverrideValue *v = valueOf(m_rig->functions->overriding(), name);
    // Attached after the stored value was taken over, so that the loading is not counted as a
    // change.
    QSignalSpy changed(&v->events, &OverridingValueEvents::valueChanged);
    // Sets the value alone, since act would also switch it on and so do more than the row
    // describes.
    if (action.startsWith(QLatin1String("set:")))
        v->setValue(action.mid(4).toInt());
    else if (!action.isEmpty())
        act(v, action);
    QCOMPARE(v->value(), value);
    QCOMPARE(v->isEnabled(), enabledAfter);
    QCOMPARE(changed.count(), valueSignals);
}

QCNC_TEST(TestOverrideSync)
#include "TestOverrideSync.moc"
