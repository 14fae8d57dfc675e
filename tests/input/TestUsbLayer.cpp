/*
 * Runs the USB layer over a fake libusb backend and checks when devices are opened, read, written
 * and closed. TestDevice registers one write and one read transfer in its constructor; open() asks
 * the layer for the device, and the backend then plays plugging, unplugging, failures and slow
 * cancellations. The layer works asynchronously, so tests poll the device's counters and the
 * backend's state instead of expecting results straight after a call. Backend results that must
 * fail at the start are set before start().
 */
#include "input/remote_control/Usb.h"
#include "tests/input/FakeUsbBackend.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace remote_control;
using inputtest::FakeUsbBackend;

namespace {

// A device like the pendant: a control transfer for writes, a read of the
// interrupt endpoint; it counts its opens and closes.
class TestDevice : public UsbDevice
{
public:
    // Atomic because the layer's callbacks count here while the test polls the value.
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    WriteTransfer *writer;

    // The product id comes first in UsbDeviceId and the vendor id second: this one has vendor 10ce
    // and product eb93.
    explicit TestDevice(Usb *usb) : UsbDevice(usb, UsbDeviceId(0xEB93, 0x10CE))
    {
        writer = new WriteTransfer;
        // These values become the start of the setup packet: 21, 09, then 0x0306 low byte first as
        // 06 03, then 00 00.
        writer->setInitializer(new ControlInit(0x21, 9, 0x0306, 0));
        // Eight bytes of setup and eight of data, which is why a longer packet leaves in pieces of
        // eight.
        writer->resize(16);
        addTransfer(writer);
        auto *read = new ReadTransfer;
        read->setInitializer(new BulkInit(1));
        read->resize(16);
        addTransfer(read);
    }
    // The writer is touched only in posted work, never directly by the caller. The packet is
    // captured by value, so the caller's array may go before the post runs.
    void write(const QByteArray &packet)
    {
        post([this, packet]() { writer->write(packet); });
    }

protected:
    void onOpened() override { ++opened; }
    void onClosed() override { ++closed; }
};

struct UsbRig
{
    FakeUsbBackend backend;
    std::unique_ptr<Usb> usb;
    std::unique_ptr<TestDevice> device;

    // Does not start the layer, so that a test can first set up an absent device, a failure or a
    // timeout.
    UsbRig()
    {
        usb = std::make_unique<Usb>(nullptr, &backend);
        device = std::make_unique<TestDevice>(usb.get());
    }
    // Stopped first, so that the layer is no longer working with the device when it is deleted.
    // The device was built on the layer and therefore goes before it. Some tests have stopped the
    // layer themselves, so a second stop() must do no harm.
    ~UsbRig()
    {
        usb->stop();
        device.reset();
        usb.reset();
    }
    // Returns as soon as the condition holds; the ten seconds are only the limit for a failing
    // test.
    static bool waitFor(const std::function<bool()> &condition) { return testsupport::waitFor(condition, 10000); }
};

} // namespace

// The USB layer against a fake libusb: opening, hot-plug and closing, the
// device list, the control transfers that carry packets, the logged
// failures, and a quit that never hangs.
class TestUsbLayer : public QObject
{
    Q_OBJECT
private slots:
    void idText();
    void writesLeaveInEightByteTransfers();
    void registeredDeviceFollowsThePlug();
    void closeWaitsForCancellations();
    void devicesListedOnRequestOnly();
    void failures_data();
    void failures();
    void failedReadIsLoggedAndReopens();
    void quitWithStuckTransfersEnds();
};

// The text names the vendor first although the constructor takes the product first, and pads both
// to four hex digits: 0xA becomes 000a.
void TestUsbLayer::idText()
{
    QCOMPARE(UsbDeviceId(0xEB93, 0x10CE).toString(), QStringLiteral("Id(Vid: 10ce, Pid: eb93)"));
    QCOMPARE(UsbDeviceId(0x1, 0xA).toString(), QStringLiteral("Id(Vid: 000a, Pid: 0001)"));
    QVERIFY(UsbDeviceId(1, 2) != UsbDeviceId(2, 1));
    // A hash that merely combined both ids symmetrically would give the swapped pair the same
    // value.
    QVERIFY(qHash(UsbDeviceId(1, 2)) != qHash(UsbDeviceId(2, 1)));
}

void TestUsbLayer::writesLeaveInEightByteTransfers()
{
    UsbRig rig;
    rig.usb->start();
    rig.device->open();
    QVERIFY(rig.waitFor([&]() { return rig.device->opened == 1; }));
    // Keeps the first transfer in flight, so that the next two writes meet a busy writer.
    rig.backend.holdWrites(true);
    // 19 bytes make three transfers: 8, 8 and 3, the last filled up with five zeros.
    const QByteArray first = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213");
    rig.device->write(first);
    QVERIFY(rig.waitFor([&]() { return rig.backend.controlTransfers().size() == 1; }));
    // Written while the first is in flight: the second waits, the third replaces it.
    rig.device->write(QByteArray::fromHex("aa"));
    // Ten bytes make two transfers, 8 and 2, so five are expected in all, with none for "aa".
    const QByteArray third = QByteArray::fromHex("2122232425262728292a");
    rig.device->write(third);
    std::atomic<bool> written{false};
    // A marker posted behind both writes: once it has run, the writer has been given them, and the
    // held transfer may be released. Released earlier, "aa" could be sent before the third packet
    // replaces it.
    rig.device->post([&written]() { written = true; });
    QVERIFY(rig.waitFor([&]() { return written.load(); }));
    rig.backend.holdWrites(false);
    QVERIFY(rig.waitFor([&]() { return rig.backend.controlTransfers().size() >= 5; }));
    // Leaves time for a sixth transfer that should not come; the wait above is content with five.
    QTest::qWait(20);
    const QList<QByteArray> sent = rig.backend.controlTransfers();
    // The setup as sent: the four values of the initializer, then the data length 8 as 08 00. It
    // is the same for the padded transfers.
    const QByteArray setup = QByteArray::fromHex("2109060300000800");
    QStringList data;
    for (const QByteArray &transfer : sent) {
        QCOMPARE(transfer.size(), 16);
        QCOMPARE(transfer.left(8), setup);
        data << QString::fromLatin1(transfer.mid(8).toHex(' '));
    }
    QCOMPARE(data, (QStringList{"01 02 03 04 05 06 07 08", "09 0a 0b 0c 0d 0e 0f 10", "11 12 13 00 00 00 00 00",
                                "21 22 23 24 25 26 27 28", "29 2a 00 00 00 00 00 00"}));
}

void TestUsbLayer::registeredDeviceFollowsThePlug()
{
    UsbRig rig;
    rig.backend.setPresent(false);
    rig.usb->start();
    rig.device->open();
    // Not there: registered only.
    QVERIFY(rig.waitFor([&]() { return rig.backend.listings() >= 2; }));
    QCOMPARE(rig.backend.opens(), 0);
    // open() is not called again in this test: the registration alone opens the device on both
    // arrivals.
    rig.backend.arrive();
    QVERIFY(rig.waitFor([&]() { return rig.device->opened == 1 && rig.backend.readsInFlight() == 1; }));
    rig.backend.leave();
    QVERIFY(rig.waitFor([&]() { return rig.device->closed == 1; }));
    // Checked without waiting, so the handle must already be closed when onClosed() is counted.
    QVERIFY(!rig.backend.isOpen());
    rig.backend.arrive();
    QVERIFY(rig.waitFor([&]() { return rig.device->opened == 2 && rig.backend.readsInFlight() == 1; }));
    QCOMPARE(rig.backend.opens(), 2);
    QCOMPARE(rig.backend.closedInFlight(), 0);
}

void TestUsbLayer::closeWaitsForCancellations()
{
    UsbRig rig;
    rig.usb->start();
    rig.device->open();
    QVERIFY(rig.waitFor([&]() { return rig.backend.readsInFlight() == 1; }));
    // Closed with a read in flight, and opened again right behind it.
    rig.usb->closeDevices();
    // The cancelled read may still be on its way back here. The new open must neither be lost nor
    // overtake the close.
    rig.device->open();
    QVERIFY(rig.waitFor([&]() { return rig.device->opened == 2; }));
    // Read without waiting: by the second opening, the first close has to be complete.
    QCOMPARE(rig.device->closed.load(), 1);
    QCOMPARE(rig.backend.closes(), 1);
    QCOMPARE(rig.backend.closedInFlight(), 0);
    rig.usb->closeDevices();
    QVERIFY(rig.waitFor([&]() { return rig.device->closed == 2; }));
    QCOMPARE(rig.backend.closedInFlight(), 0);
}

void TestUsbLayer::devicesListedOnRequestOnly()
{
    UsbRig rig;
    // The backend takes the vendor first, the reverse of UsbDeviceId, so the same device appears
    // below with its ids swapped.
    rig.backend.addOtherDevice(0x046D, 0xC52B);
    QSignalSpy devices(rig.usb.get(), &Usb::devices);
    rig.usb->start();
    QVERIFY(devices.wait(10000));
    TUsbDevicesId ids = devices.first().first().value<TUsbDevicesId>();
    QCOMPARE(ids, (TUsbDevicesId{UsbDeviceId(0xC52B, 0x046D), UsbDeviceId(0xEB93, 0x10CE)}));
    rig.device->open();
    QVERIFY(rig.waitFor([&]() { return rig.device->opened == 1; }));
    rig.backend.leave();
    QVERIFY(rig.waitFor([&]() { return rig.device->closed == 1; }));
    rig.backend.arrive();
    QVERIFY(rig.waitFor([&]() { return rig.device->opened == 2; }));
    // Still only the list from the start: unplugging and replugging reopen the device without
    // sending a new one.
    QCOMPARE(devices.count(), 1);
    rig.backend.setPresent(false);
    rig.usb->updateDevices();
    QVERIFY(rig.waitFor([&]() { return devices.count() == 2; }));
    QCOMPARE(devices.last().first().value<TUsbDevicesId>(), TUsbDevicesId{UsbDeviceId(0xC52B, 0x046D)});
}

void TestUsbLayer::failures_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("init") << "init" << "[rc] libusb_init failed -99";
    // -3 is the value of LIBUSB_ERROR_ACCESS, which the test sets as the result of opening.
    QTest::newRow("open") << "open" << "[rc] libusb_open failed -3 \"Fake failure\"";
    QTest::newRow("claim") << "claim" << "[rc] libusb_claim_interface failed";
}

void TestUsbLayer::failures()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    // Declared before the rig, so that it outlives it and still captures while the layer is torn
    // down.
    testsupport::MessageCapture log;
    UsbRig rig;
    if (what == QLatin1String("init"))
        rig.backend.initResult = -99;
    else if (what == QLatin1String("open"))
        rig.backend.openResult = LIBUSB_ERROR_ACCESS;
    else
        rig.backend.claimResult = LIBUSB_ERROR_BUSY;
    rig.usb->start();
    rig.device->open();
    QVERIFY(rig.waitFor([&]() { return log.contains(message); }));
    // Logged once, not again on repeated attempts.
    QVERIFY(log.criticals().filter(message).size() == 1);
    // This covers the claim row too: a device whose interface cannot be claimed is not reported as
    // opened.
    QCOMPARE(rig.device->opened.load(), 0);
    // The program goes on: the layer still stops at once.
    rig.usb->stop();
    QVERIFY(!rig.usb->isRunning());
}

void TestUsbLayer::failedReadIsLoggedAndReopens()
{
    testsupport::MessageCapture log;
    UsbRig rig;
    rig.usb->start();
    rig.device->open();
    QVERIFY(rig.waitFor([&]() { return rig.backend.readsInFlight() == 1; }));
    rig.backend.failNextRead();
    QVERIFY(rig.waitFor([&]() { return log.contains(QStringLiteral("LIBUSB_TRANSFER_ERROR")); }));
    QCOMPARE(log.criticals().filter(QStringLiteral("[rc] Transfer failed")).size(), 1);
    // The failed read is not submitted again on its own.
    QCOMPARE(rig.backend.readsInFlight(), 0);
    // Still registered: choosing it again reopens it and reads again.
    rig.device->open();
    QVERIFY(rig.waitFor([&]() { return rig.device->opened == 2 && rig.backend.readsInFlight() == 1; }));
}

void TestUsbLayer::quitWithStuckTransfersEnds()
{
    testsupport::MessageCapture log;
    UsbRig rig;
    // Short, so that the test does not sit through a long wait; set before the layer starts.
    rig.usb->setCancelTimeout(50);
    rig.usb->start();
    rig.device->open();
    QVERIFY(rig.waitFor([&]() { return rig.backend.readsInFlight() == 1; }));
    // From here a cancelled read never comes back, so stop() can end only by running into the
    // timeout.
    rig.backend.setCancelsHang(true);
    rig.usb->stop();
    QVERIFY(!rig.usb->isRunning());
    QVERIFY(log.contains(QStringLiteral("Cancelled transfers did not end in 50 ms")));
    // A device with a transfer in libusb's hands is not closed under it.
    QCOMPARE(rig.backend.closedInFlight(), 0);
}

QCNC_TEST(TestUsbLayer)
#include "TestUsbLayer.moc"
