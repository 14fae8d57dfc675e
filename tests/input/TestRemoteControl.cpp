#include "controller/config/Config.h"
#include "input/remote_control/RemoteControl.h"
#include "input/remote_control/Usb.h"
#include "input/remote_control/XhcWhb04bDevice.h"
#include "settings/MainSettings.h"
#include "tests/input/FakeUsbBackend.h"
#include "tests/input/InputFakes.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace remote_control;

namespace {

class Provider : public testsupport::TestMainProvider
{
public:
    IControlFunctions *controls = nullptr;
    IControlFunctions *controlFunctions() const override { return controls; }
};

// The pendant wiring with a fake device, spies of the machine services and
// a controller (for its configuration) that is never connected.
struct WiringRig
{
    inputtest::FakeUsbBackend backend;
    testsupport::ControllerBoard board;
    Provider provider;
    std::unique_ptr<MainSettings> settings{MainSettings::createDefault()};
    inputtest::SpyControls controls;
    std::unique_ptr<RemoteControl> remote;

    // A pendant report of the fake device with up to two keys (raw codes),
    // the knobs and the wheel; byte 1 counts, so that no two are equal.
    static QByteArray report(int key1, int key2, int feed, int axis, int wheel = 0)
    {
        static int counter = 0;
        QByteArray bytes(8, '\0');
        bytes[0] = 0x04;
        bytes[1] = char(0x20 + (++counter % 0x40));
        bytes[2] = char(key1);
        bytes[3] = char(key2);
        bytes[4] = char(feed);
        bytes[5] = char(axis);
        bytes[6] = char(wheel);
        return bytes;
    }

    explicit WiringRig(const QString &stored = QString())
    {
        settings->remoteControlDevice.setValue(stored);
        provider.mainSettingsObject = settings.get();
        provider.controllerObject = board.controller.get();
        provider.controls = &controls;
        board.controller->config()->setValue(111, 1200);
    }
    ~WiringRig()
    {
        remote.reset();
    }
    void start()
    {
        remote = std::make_unique<RemoteControl>(nullptr, &backend);
        testsupport::drainPostedEvents();
    }
    static bool waitFor(const std::function<bool()> &condition) { return testsupport::waitFor(condition, 10000); }
    IXhcWhb04b *pendant() const { return remote->pendant(); }
    void tap(IXhcWhb04b::Key key)
    {
        emit pendant()->keyPressed(key);
        emit pendant()->keyReleased(key);
    }
};

} // namespace

// The pendant in the program: the stored choice opened and closed, the
// list of present pendants, and each action reaching its machine service.
class TestRemoteControl : public QObject
{
    Q_OBJECT
private slots:
    void unknownStoredNameIsCleared();
    void choiceOpensAndCloses();
    void presentDevicesAreListed();
    void keysReachTheMachine_data();
    void keysReachTheMachine();
    void wheelJogsAtTheAxisRate();
    void keysHeldWhileThePendantResets_data();
    void keysHeldWhileThePendantResets();
    void knobsComeBeforeTheWheel_data();
    void knobsComeBeforeTheWheel();
    void reportSequencesReachTheMachine_data();
    void reportSequencesReachTheMachine();
};

void TestRemoteControl::unknownStoredNameIsCleared()
{
    WiringRig rig(QStringLiteral("Some other pendant"));
    QSignalSpy changed(rig.settings->remoteControlDevice.events(), &AttrEvents::changed);
    rig.start();
    QCOMPARE(rig.settings->remoteControlDevice.value(), QString());
    QCOMPARE(changed.count(), 1);
    QVERIFY(rig.waitFor([&]() { return rig.backend.listings() >= 1; }));
    QCOMPARE(rig.backend.opens(), 0);
}

void TestRemoteControl::choiceOpensAndCloses()
{
    WiringRig rig;
    rig.start();
    QCOMPARE(rig.remote->currentDevice(), QString());
    rig.remote->setDevice(QStringLiteral("XHC WHB04B"));
    QCOMPARE(rig.settings->remoteControlDevice.value(), QStringLiteral("XHC WHB04B"));
    QVERIFY(rig.waitFor([&]() { return rig.backend.isOpen() && rig.backend.readsInFlight() == 1; }));
    rig.remote->setDevice(QString());
    QVERIFY(rig.waitFor([&]() { return !rig.backend.isOpen(); }));
    QCOMPARE(rig.backend.closedInFlight(), 0);
    // A name no pendant has is stored as none.
    rig.remote->setDevice(QStringLiteral("XHC WHB04"));
    QCOMPARE(rig.settings->remoteControlDevice.value(), QString());
}

void TestRemoteControl::presentDevicesAreListed()
{
    WiringRig rig;
    rig.backend.addOtherDevice(0x046D, 0xC52B);
    rig.remote = std::make_unique<RemoteControl>(nullptr, &rig.backend);
    QSignalSpy updated(rig.remote.get(), &RemoteControl::devicesUpdated);
    QVERIFY(updated.wait(10000));
    QCOMPARE(rig.remote->devices(), QStringList{"XHC WHB04B"});
    rig.backend.setPresent(false);
    rig.remote->updateDevices();
    QVERIFY(updated.wait(10000));
    QCOMPARE(rig.remote->devices(), QStringList());
}

void TestRemoteControl::keysReachTheMachine_data()
{
    QTest::addColumn<QStringList>("keys"); // pressed in order, released in reverse
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("RESET") << QStringList{"RESET"} << QStringList{"reset"};
    QTest::newRow("STOP") << QStringList{"STOP"} << QStringList{"controls.stop"};
    QTest::newRow("START") << QStringList{"START"} << QStringList{"requestStart"};
    QTest::newRow("MACRO1") << QStringList{"MACRO1"} << QStringList{"toggleMacro(0)"};
    QTest::newRow("MACRO3") << QStringList{"MACRO3"} << QStringList{"toggleMacro(2)"};
    QTest::newRow("MACRO10") << QStringList{"MACRO10"} << QStringList{"toggleMacro(9)"};
    QTest::newRow("FN MACRO1") << QStringList{"FN", "MACRO1"} << QStringList{"feed.increase"};
    QTest::newRow("FN MACRO2") << QStringList{"FN", "MACRO2"} << QStringList{"feed.decrease"};
    QTest::newRow("FN MACRO3") << QStringList{"FN", "MACRO3"} << QStringList{"spindle.increase"};
    QTest::newRow("FN MACRO4") << QStringList{"FN", "MACRO4"} << QStringList{"spindle.decrease"};
    QTest::newRow("FN MACRO5") << QStringList{"FN", "MACRO5"} << QStringList{"goToMachineZero"};
    QTest::newRow("FN MACRO6") << QStringList{"FN", "MACRO6"} << QStringList{"goToSafePosition"};
    QTest::newRow("FN MACRO7") << QStringList{"FN", "MACRO7"} << QStringList{"goToWorkZero"};
    QTest::newRow("FN MACRO8") << QStringList{"FN", "MACRO8"} << QStringList{"toolToggle"};
    QTest::newRow("FN MACRO9") << QStringList{"FN", "MACRO9"} << QStringList{"probeZ"};
}

void TestRemoteControl::keysReachTheMachine()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, calls);
    WiringRig rig;
    rig.start();
    const QMetaEnum names = QMetaEnum::fromType<IXhcWhb04b::Key>();
    for (const QString &key : keys)
        emit rig.pendant()->keyPressed(IXhcWhb04b::Key(names.keyToValue(key.toLatin1())));
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        emit rig.pendant()->keyReleased(IXhcWhb04b::Key(names.keyToValue(it->toLatin1())));
    QCOMPARE(rig.controls.log.take(), calls);
}

void TestRemoteControl::wheelJogsAtTheAxisRate()
{
    WiringRig rig;
    rig.start();
    emit rig.pendant()->feedChanged(IXhcWhb04b::P30);
    emit rig.pendant()->axisChanged(IXhcWhb04b::Y);
    emit rig.pendant()->jog(3);
    QCOMPARE(rig.controls.log.take(), QStringList{"stepJog Y 3 1200"});
    rig.tap(IXhcWhb04b::CONTINUOUS);
    emit rig.pendant()->feedChanged(IXhcWhb04b::P10);
    emit rig.pendant()->jog(-5);
    emit rig.pendant()->inputLost();
    // 12 % of 1200, backwards; the lost pendant stops it at once.
    QCOMPARE(rig.controls.log.take(), (QStringList{"start Y -144", "stop Y -144"}));
}

namespace {

// Raw key codes of the pendant's reports.
enum RawKey { NONE = 0, RAW_STOP = 2, RAW_MACRO1 = 4, RAW_MACRO5 = 8, RAW_MACRO8 = 11, RAW_FN = 12 };
const int feedP10 = 0x0F;
const int axisX = 0x11;
const int axisZ = 0x13;

// One pendant report of a table row: the two key slots, the knobs and the
// wheel.
struct Report
{
    int key1 = NONE;
    int key2 = NONE;
    int feed = feedP10;
    int axis = axisX;
    int wheel = 0;
};

} // namespace

Q_DECLARE_METATYPE(QVector<Report>)

void TestRemoteControl::keysHeldWhileThePendantResets_data()
{
    QTest::addColumn<int>("held");
    QTest::addColumn<QString>("reset");
    // Whether the key is still down when the pendant reports again.
    QTest::addColumn<bool>("stillDown");
    for (const QString &reset : {QStringLiteral("idle report"), QStringLiteral("unplugged")}) {
        for (const bool stillDown : {false, true}) {
            const QString down = stillDown ? QStringLiteral(", still down") : QStringLiteral(", let go meanwhile");
            QTest::newRow(qPrintable(QStringLiteral("STOP, ") + reset + down)) << int(RAW_STOP) << reset << stillDown;
            QTest::newRow(qPrintable(QStringLiteral("FN, ") + reset + down)) << int(RAW_FN) << reset << stillDown;
        }
    }
}

// The real pendant through the USB layer and a fake device: a key held
// while the pendant forgets its state (its idle report when it is switched
// off or out of range, or an unplug and replug) is no key of the next
// chord: STOP works afterwards, and MACRO5 is MACRO5, not FN + MACRO5
// (machine home).
void TestRemoteControl::keysHeldWhileThePendantResets()
{
    QFETCH(int, held);
    QFETCH(QString, reset);
    QFETCH(bool, stillDown);
    WiringRig rig(QStringLiteral("XHC WHB04B"));
    rig.start();
    QVERIFY(rig.waitFor([&]() { return rig.backend.readsInFlight() == 1; }));
    QSignalSpy pressed(rig.pendant(), &IXhcWhb04b::keyPressed);
    QSignalSpy released(rig.pendant(), &IXhcWhb04b::keyReleased);
    rig.backend.queueReport(WiringRig::report(held, NONE, feedP10, axisX));
    QVERIFY(rig.waitFor([&]() { return pressed.count() == 1; }));

    if (reset == QLatin1String("idle report")) {
        rig.backend.queueReport(QByteArray::fromHex("0410000000100000"));
    } else {
        QSignalSpy lost(rig.pendant(), &IXhcWhb04b::inputLost);
        rig.backend.leave();
        QVERIFY(rig.waitFor([&]() { return !rig.backend.isOpen() && lost.count() >= 1; }));
        const int opens = rig.backend.opens();
        rig.backend.arrive();
        QVERIFY(rig.waitFor([&]() { return rig.backend.opens() > opens && rig.backend.readsInFlight() == 1; }));
    }
    if (stillDown) {
        // Told pressed again, then let go: a lone FN fires nothing, a lone STOP stops.
        rig.backend.queueReport(WiringRig::report(held, NONE, feedP10, axisX));
        QVERIFY(rig.waitFor([&]() { return pressed.count() == 2; }));
        rig.backend.queueReport(WiringRig::report(NONE, NONE, feedP10, axisX));
        QVERIFY(rig.waitFor([&]() { return released.count() == 1; }));
        QCOMPARE(rig.controls.log.take(), held == RAW_STOP ? QStringList{"controls.stop"} : QStringList());
    } else {
        rig.backend.queueReport(WiringRig::report(NONE, NONE, feedP10, axisX));
    }

    // STOP, then MACRO5, each pressed and let go.
    const int before = released.count();
    for (const int key : {int(RAW_STOP), int(RAW_MACRO5)}) {
        rig.backend.queueReport(WiringRig::report(key, NONE, feedP10, axisX));
        rig.backend.queueReport(WiringRig::report(NONE, NONE, feedP10, axisX));
    }
    QVERIFY(rig.waitFor([&]() { return released.count() == before + 2; }));
    QCOMPARE(rig.controls.log.take(), (QStringList{"controls.stop", "toggleMacro(4)"}));
}

void TestRemoteControl::knobsComeBeforeTheWheel_data()
{
    QTest::addColumn<int>("feed");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("jog");
    // From P10 on X, in step mode: three wheel clicks in the report that
    // moves the knob.
    QTest::newRow("axis knob X to Z") << feedP10 << 0x13 << "stepJog Z 0.3 1200";
    QTest::newRow("feed knob P10 to P30") << 0x10 << axisX << "stepJog X 3 1200";
}

void TestRemoteControl::knobsComeBeforeTheWheel()
{
    QFETCH(int, feed);
    QFETCH(int, axis);
    QFETCH(QString, jog);
    WiringRig rig(QStringLiteral("XHC WHB04B"));
    rig.board.controller->config()->setValue(112, 1200);
    rig.board.controller->config()->setValue(110, 1200);
    rig.start();
    QVERIFY(rig.waitFor([&]() { return rig.backend.readsInFlight() == 1; }));
    QSignalSpy wheel(rig.pendant(), &IXhcWhb04b::jog);
    rig.backend.queueReport(WiringRig::report(NONE, NONE, feedP10, axisX));
    rig.backend.queueReport(WiringRig::report(NONE, NONE, feed, axis, 3));
    QVERIFY(rig.waitFor([&]() { return wheel.count() == 1; }));
    QCOMPARE(rig.controls.log.take(), QStringList{jog});
}

void TestRemoteControl::reportSequencesReachTheMachine_data()
{
    QTest::addColumn<QVector<Report>>("reports");
    QTest::addColumn<QStringList>("calls");
    const Report none;
    auto keys = [](int key1, int key2 = NONE) {
        Report r;
        r.key1 = key1;
        r.key2 = key2;
        return r;
    };
    // A key pressed in the report that lets another go is seen: both fire.
    QTest::newRow("MACRO1, then STOP in its slot") << QVector<Report>{keys(RAW_MACRO1), keys(RAW_STOP), none}
                                                  << QStringList{"toggleMacro(0)", "controls.stop"};
    QTest::newRow("FN, then STOP in the second slot")
        << QVector<Report>{keys(RAW_FN), keys(NONE, RAW_STOP), none} << QStringList{"controls.stop"};
    // A chord only as pressed together, FN first or in one report.
    QTest::newRow("MACRO8 before FN, FN let go first")
        << QVector<Report>{keys(RAW_MACRO8), keys(RAW_MACRO8, RAW_FN), keys(RAW_MACRO8), none} << QStringList();
    QTest::newRow("MACRO8 before FN, MACRO8 let go first")
        << QVector<Report>{keys(RAW_MACRO8), keys(RAW_MACRO8, RAW_FN), keys(NONE, RAW_FN), none} << QStringList();
    QTest::newRow("FN, then MACRO8") << QVector<Report>{keys(RAW_FN), keys(RAW_FN, RAW_MACRO8), keys(RAW_FN), none}
                                     << QStringList{"toolToggle"};
    QTest::newRow("MACRO8 and FN in one report") << QVector<Report>{keys(RAW_MACRO8, RAW_FN), none}
                                                 << QStringList{"toolToggle"};
    // The wheel before the feed knob's first report: its step is unknown.
    Report wheelOnly;
    wheelOnly.feed = 0;
    wheelOnly.wheel = 2;
    QTest::newRow("wheel before the feed knob") << QVector<Report>{wheelOnly} << QStringList();
    Report known = wheelOnly;
    known.feed = feedP10;
    QTest::newRow("wheel before, then with the feed knob")
        << QVector<Report>{wheelOnly, known} << QStringList{"stepJog X 0.2 1200"};
}

// Report sequences from the pendant through the USB layer and a fake
// device, and the machine services they call.
void TestRemoteControl::reportSequencesReachTheMachine()
{
    QFETCH(QVector<Report>, reports);
    QFETCH(QStringList, calls);
    WiringRig rig(QStringLiteral("XHC WHB04B"));
    rig.board.controller->config()->setValue(110, 1200);
    rig.start();
    QVERIFY(rig.waitFor([&]() { return rig.backend.readsInFlight() == 1; }));
    qRegisterMetaType<IXhcWhb04b::Axis>();
    QSignalSpy axis(rig.pendant(), &IXhcWhb04b::axisChanged);
    for (const Report &r : reports)
        rig.backend.queueReport(WiringRig::report(r.key1, r.key2, r.feed, r.axis, r.wheel));
    // Then the axis knob to Z, alone: once it is told, every report before
    // it has been.
    rig.backend.queueReport(WiringRig::report(NONE, NONE, reports.last().feed, axisZ));
    QVERIFY(rig.waitFor([&]() {
        return !axis.isEmpty() && axis.last().first().value<IXhcWhb04b::Axis>() == IXhcWhb04b::Z;
    }));
    QCOMPARE(rig.controls.log.take(), calls);
}

QCNC_TEST(TestRemoteControl)
#include "TestRemoteControl.moc"
