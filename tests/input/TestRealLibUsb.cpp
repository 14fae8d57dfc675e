#include "input/remote_control/Usb.h"
#include "input/remote_control/XhcWhb04bDevice.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace remote_control;

namespace {

// The pendant's descriptors as the kernel gives them: device, configuration,
// interface (HID), HID and the interrupt IN endpoint 0x81.
const char pendantDescriptors[] = "1201000200000040ce1093eb000101020001"
                                  "09022200010100803209040000010300000009211001000122200007058103080002";

// A umockdev testbed of one pendant on bus 1, address 2.
QByteArray testbed()
{
    const QByteArray descriptors(pendantDescriptors);
    return "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
           "N: bus/usb/001/002=" + descriptors.toUpper() + "\n"
           "E: DEVNAME=/dev/bus/usb/001/002\n"
           "E: DEVTYPE=usb_device\n"
           "E: DRIVER=usb\n"
           "E: PRODUCT=10ce/eb93/100\n"
           "E: TYPE=0/0/0\n"
           "E: BUSNUM=001\n"
           "E: DEVNUM=002\n"
           "E: SUBSYSTEM=usb\n"
           "A: bConfigurationValue=1\n"
           "A: bDeviceClass=00\n"
           "A: bNumConfigurations=1\n"
           "A: busnum=1\n"
           "A: devnum=2\n"
           "A: idProduct=eb93\n"
           "A: idVendor=10ce\n"
           "A: speed=12\n"
           "H: descriptors=" + descriptors.toUpper() + "\n\n";
}

} // namespace

// The USB layer over libusb itself: where the machine has no usbfs (a
// container, CI) it says so and the program goes on; inside umockdev-run
// with a testbed of one pendant libusb lists the pendant and opens it.
class TestRealLibUsb : public QObject
{
    Q_OBJECT
private slots:
    void withoutUsbfsTheProgramGoesOn();
    void pendantUnderUmockdev();
    // Runs only inside umockdev-run, started by pendantUnderUmockdev.
    void insideTestbed();
};

void TestRealLibUsb::withoutUsbfsTheProgramGoesOn()
{
    if (QDir(QStringLiteral("/dev/bus/usb")).exists() || !qEnvironmentVariableIsEmpty("UMOCKDEV_DIR"))
        QSKIP("this machine has usbfs");
    testsupport::MessageCapture log;
    auto usb = std::make_unique<Usb>(nullptr);
    auto pendant = std::make_unique<XhcWhb04bDevice>(usb.get());
    QSignalSpy devices(usb.get(), &Usb::devices);
    usb->start();
    // Some libusb builds refuse to start without usbfs, others start and
    // list nothing: either way the layer says what it found and goes on.
    QVERIFY(testsupport::waitFor([&]() { return log.contains(QStringLiteral("[rc] libusb_init failed")) || !devices.isEmpty(); },
                                 10000));
    if (!devices.isEmpty())
        QVERIFY(devices.first().first().value<TUsbDevicesId>().isEmpty());
    else
        QVERIFY(!log.criticals().filter(QStringLiteral("[rc] libusb_init failed")).isEmpty());
    // Requests are taken and do nothing harmful; the quit is at once.
    pendant->open();
    usb->updateDevices();
    usb->stop();
    QVERIFY(!usb->isRunning());
    QVERIFY(log.criticals().filter(QStringLiteral("libusb_open")).isEmpty());
}

void TestRealLibUsb::pendantUnderUmockdev()
{
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("umockdev-run"));
    if (runner.isEmpty())
        QSKIP("needs umockdev-run (scripts/install-deps.sh installs it)");
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("pendant.umockdev"), testbed()));
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QCNC_INSIDE_TESTBED"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(runner, {QStringLiteral("--device"), dir.filePath(QStringLiteral("pendant.umockdev")), QStringLiteral("--"),
                         QCoreApplication::applicationFilePath(), QStringLiteral("TestRealLibUsb"),
                         QStringLiteral("insideTestbed")});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("PASS   : TestRealLibUsb::insideTestbed()")), qPrintable(output));
}

void TestRealLibUsb::insideTestbed()
{
    if (qEnvironmentVariableIsEmpty("QCNC_INSIDE_TESTBED"))
        QSKIP("runs inside umockdev-run only");
    testsupport::MessageCapture log;
    auto usb = std::make_unique<Usb>(nullptr);
    auto pendant = std::make_unique<XhcWhb04bDevice>(usb.get());
    QSignalSpy devices(usb.get(), &Usb::devices);
    usb->start();
    QVERIFY2(devices.wait(10000), qPrintable(log.all()));
    const TUsbDevicesId ids = devices.first().first().value<TUsbDevicesId>();
    QVERIFY2(ids.contains(UsbDeviceId(0xEB93, 0x10CE)), qPrintable(log.all()));
    // Opened: libusb opens the device node; the testbed answers no usbfs
    // request beyond that, so the set-up after the open may fail and says
    // so. Either way the open gets that far, and says something.
    pendant->open();
    QVERIFY2(testsupport::waitFor([&]() { return !log.startingWith(QStringLiteral("[rc]")).isEmpty(); }, 10000),
             qPrintable(log.all()));
    QVERIFY2(!log.contains(QStringLiteral("libusb_open failed")), qPrintable(log.all()));
    usb->stop();
    pendant.reset();
}

QCNC_TEST(TestRealLibUsb)
#include "TestRealLibUsb.moc"
