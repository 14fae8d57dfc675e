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
    QTest::newRow("START") << QStringList{"START"} << QStringList{"startOrTogglePause"};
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

QCNC_TEST(TestRemoteControl)
#include "TestRemoteControl.moc"
