#include "input/remote_control/HandWheelJog.h"
#include "input/remote_control/RemoteControl.h"
#include "input/remote_control/XhcWhb04bActions.h"
#include "input/remote_control/XhcWhb04bDevice.h"
#include "tests/input/FakeUsbBackend.h"
#include "tests/input/InputFakes.h"
#include "tests/machine/JogRig.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace remote_control;

namespace {

// The facade's jog controller is the rig's real one.
class JogControls : public inputtest::SpyControls
{
public:
    IJogController *real = nullptr;
    IJogController *jogController() const override { return real; }
};

class Provider : public testsupport::TestMainProvider
{
public:
    IControlFunctions *controls = nullptr;
    IControlFunctions *controlFunctions() const override { return controls; }
};

// A pendant report: the keys, the knobs and the wheel; byte 1 counts, as
// the device's does, so that equal wheel reports are not dropped as repeats.
QByteArray report(int key, int feed, int axis, int wheel)
{
    static int counter = 0;
    QByteArray bytes(8, '\0');
    bytes[0] = 0x04;
    bytes[1] = char(++counter);
    bytes[2] = char(key);
    bytes[4] = char(feed);
    bytes[5] = char(axis);
    bytes[6] = char(wheel);
    return bytes;
}

} // namespace

// The pendant with a fake device against the fake board, through the real
// jog controller: a step jog, a continuous turn ended by the silence, and
// the display following the work position the board reports.
class TestPendantAgainstBoard : public QObject
{
    Q_OBJECT
private slots:
    void wheelJogsTheMachine();
};

void TestPendantAgainstBoard::wheelJogsTheMachine()
{
    machinetest::JogRig rig;
    inputtest::FakeUsbBackend backend;
    Provider provider;
    JogControls controls;
    controls.real = rig.jogController.get();
    provider.controls = &controls;
    provider.controllerObject = rig.controller();
    provider.mainSettingsObject = rig.settings.get();
    QVERIFY(rig.open());
    rig.setMaxRate(1, 1500);
    QVERIFY(rig.fence());
    QVERIFY(rig.report(QStringLiteral("Idle")));
    rig.board.fake.clearRecord();

    rig.settings->remoteControlDevice.setValue(QStringLiteral("XHC WHB04B"));
    auto remote = std::make_unique<RemoteControl>(nullptr, &backend);
    testsupport::drainPostedEvents();
    QVERIFY(rig.waitFor([&]() { return backend.readsInFlight() == 1; }));

    // Step mode, P30, Y: three steps are one 3 mm jog at Y's maximum rate.
    backend.queueReport(QByteArray::fromHex("0410000000100000"));
    backend.queueReport(report(0, 0x10, 0x12, 0));
    backend.queueReport(report(0, 0x10, 0x12, 3));
    QVERIFY(rig.waitJogLines(1));
    QVERIFY(rig.fence());
    QCOMPARE(rig.jogLines().size(), 1);
    QVERIFY2(rig.jogLines().first().contains(QLatin1String("Y3")), qPrintable(rig.jogLines().first()));
    QVERIFY2(rig.jogLines().first().contains(QLatin1String("F1500")), qPrintable(rig.jogLines().first()));

    // The display follows the position the board reports after the move.
    QVERIFY(rig.waitFor([&]() {
        const QList<QByteArray> sent = backend.controlTransfers();
        return sent.size() >= 3 && sent.at(sent.size() - 2).mid(8) == QByteArray::fromHex("0600030000000000");
    }));

    // Continuous mode, P100: the wheel turns for a while, then rests.
    rig.report(QStringLiteral("Idle"));
    rig.board.fake.clearRecord();
    backend.queueReport(report(0x0E, 0x1B, 0x11, 0));
    backend.queueReport(report(0, 0x1B, 0x11, 0));
    auto *wheel = static_cast<XhcWhb04bActions *>(remote->pendant()->actions())->handWheelJog();
    QVERIFY(rig.waitFor([&]() { return wheel->isContinuous(); }));
    QElapsedTimer turning;
    turning.start();
    while (rig.jogLines().size() < 3 && turning.elapsed() < 20000) {
        backend.queueReport(report(0, 0x1B, 0x11, 2));
        QTest::qWait(40);
    }
    QVERIFY(rig.jogLines().size() >= 3);
    for (const QString &line : rig.jogLines())
        QVERIFY2(line.contains(QLatin1String("X")) && !line.contains(QLatin1String("X-")), qPrintable(line));
    // The silence after the last turn ends the jog.
    QVERIFY(rig.waitRealTime(0x85));
    QVERIFY(rig.waitFor([&]() { return !wheel->isRunning(); }));

    remote.reset();
}

QCNC_TEST(TestPendantAgainstBoard)
#include "TestPendantAgainstBoard.moc"
