/*
 * Ties settings to the objects they steer through the connect functions of Application, then
 * checks that a value arrives both when the tie is made and when the setting changes later. init()
 * gives each test fresh default settings and a fresh controller; the tests make the ties they
 * need, write settings and read the target object. Values for the link arrive through the event
 * loop, so those checks poll or process events, while the other targets are compared straight
 * after the write.
 */
#include "app/Application.h"
#include "controller/Axes.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "core/machine/MachineDescriptor.h"
#include "settings/MainSettings.h"
#include "tests/support/TestRegistry.h"
#include "visualizer/OctantView.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using controller::connection::SerialSettings;
using controller::connection::TcpSettings;

namespace {
// The kind and values of the link's settings: "tcp { host, port }".
QString linkSettings(const controller::Controller &controller)
{
    const controller::connection::Connection *link = controller.connection();
    if (!link->settings())
        return QString();
    // Settings that are not TcpSettings are labelled serial. A link without settings has already
    // returned an empty string, so a polling compare simply tries again.
    const QString kind = link->settingsAs<TcpSettings>() ? QStringLiteral("tcp ") : QStringLiteral("serial ");
    return kind + link->settings()->toString();
}

// Which axes are enabled, as a mask with bit 0 for X.
int enabledMask(const controller::Controller &controller)
{
    int mask = 0;
    for (int i = 0; i < 6; ++i) {
        // X and Z enabled give 1 | 4 = 5; X, Y and Z give 7.
        if (controller.axes()->axis(i)->isEnabled())
            mask |= 1 << i;
    }
    return mask;
}
} // namespace

// The ties between settings and the objects they steer, on the real settings,
// controller, machine descriptor and view octant.
class TestSettingsWiring : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void connectionAppliedNowAndOnEveryChange();
    void statusIntervalFollowsSetting();
    void shownAxesFollowMachineKind();
    void rotaryAxisADirection_data();
    void rotaryAxisADirection();
    void machineKindFollowsSetting();
    void octantFollowsMachineKindAndCutterSide();
    void controllerGoneEndsItsWiring();

private:
    std::unique_ptr<MainSettings> m_settings;
    std::unique_ptr<controller::Controller> m_controller;
};

void TestSettingsWiring::init()
{
    m_settings.reset(MainSettings::createDefault());
    m_controller = std::make_unique<controller::Controller>();
}

void TestSettingsWiring::cleanup()
{
    // The controller goes first, while the settings it is tied to still exist. After a test that
    // has already reset it, this does nothing.
    m_controller.reset();
    m_settings.reset();
}

void TestSettingsWiring::connectionAppliedNowAndOnEveryChange()
{
    MainSettings &s = *m_settings;
    // Written before the tie is made, so these values can reach the link only if connecting
    // applies the current settings.
    s.connProtocol.setValue(MainSettings::TCP);
    s.tcpIP.setValue(QStringLiteral("192.168.0.5"));
    s.tcpPort.setValue(23);
    Application::connectControllerSettings(&s, m_controller.get());
    // The kind is switched at once, the values reach the link on a later turn.
    QVERIFY(m_controller->connection()->settingsAs<TcpSettings>());
    QTRY_COMPARE(linkSettings(*m_controller), QStringLiteral("tcp { 192.168.0.5, 23 }"));
    QCOMPARE(m_controller->statusInterval(), 40);

    // A serial setting re-applies the whole TCP choice, unchanged.
    s.port.setValue(QStringLiteral("/dev/ttyACM0"));
    s.baud.setValue(57600);
    // The expected text is already in place, so a polling compare would pass at once; the queued
    // work has to run before the check means anything.
    QCoreApplication::processEvents();
    QCOMPARE(linkSettings(*m_controller), QStringLiteral("tcp { 192.168.0.5, 23 }"));

    s.connProtocol.setValue(MainSettings::Serial);
    // The port and baud rate written while TCP was in use take effect now.
    QTRY_COMPARE(linkSettings(*m_controller), QStringLiteral("serial { /dev/ttyACM0, 57600 }"));

    // Any protocol number other than serial counts as TCP.
    s.connProtocol.setValue(MainSettings::ConnectionType(5));
    QTRY_COMPARE(linkSettings(*m_controller), QStringLiteral("tcp { 192.168.0.5, 23 }"));
    // 70000 % 65536 is 4464, which fits a 16-bit port number.
    s.tcpPort.setValue(70000 % 65536);
    QTRY_COMPARE(linkSettings(*m_controller), QStringLiteral("tcp { 192.168.0.5, %1 }").arg(70000 % 65536));
}

void TestSettingsWiring::statusIntervalFollowsSetting()
{
    Application::connectControllerSettings(m_settings.get(), m_controller.get());
    QCOMPARE(m_controller->statusInterval(), 40);
    // No event loop turn follows, so the interval must reach the controller within setValue().
    m_settings->queryStateTime.setValue(250);
    QCOMPARE(m_controller->statusInterval(), 250);
}

void TestSettingsWiring::shownAxesFollowMachineKind()
{
    MainSettings &s = *m_settings;
    s.machineType.setValue(machine::Lathe);
    Application::connectControllerSettings(&s, m_controller.get());
    QCOMPARE(enabledMask(*m_controller), 5); // X and Z; Y, A, B and C off
    controller::Axes *axes = m_controller->axes();
    QCOMPARE(axes->a()->baseAxis(), axes->z());

    s.machineType.setValue(machine::Gantry);
    QCOMPARE(enabledMask(*m_controller), 7);
    // 7 | 8 | 32 is 47: X, Y, Z, A and C are on, and B (16) stays off.
    s.gantryShowAxis.setValue(7 | 8 | 32);
    QCOMPARE(enabledMask(*m_controller), 7 | 8 | 32);
    s.latheShowAxis.setValue(1); // not the mask in use
    QCOMPARE(enabledMask(*m_controller), 7 | 8 | 32);
    // The lathe mask written while the gantry was in use counts from now on: 1 leaves only X.
    s.machineType.setValue(machine::Lathe);
    QCOMPARE(enabledMask(*m_controller), 1);
}

void TestSettingsWiring::rotaryAxisADirection_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("z");
    QTest::newRow("by Y") << int(MainSettings::RotaryByY) << 0.f << 1.f << 0.f;
    QTest::newRow("by Z") << int(MainSettings::RotaryByZ) << 0.f << 0.f << 1.f;
    // This vector equals the one A starts with, so the row checks that the blade type keeps A on
    // X.
    QTest::newRow("blade") << int(MainSettings::RotaryTanBlade) << 1.f << 0.f << 0.f;
}

void TestSettingsWiring::rotaryAxisADirection()
{
    QFETCH(int, type);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, z);
    Application::connectControllerSettings(m_settings.get(), m_controller.get());
    controller::Axis *a = m_controller->axes()->a();
    QCOMPARE(a->rotationVector()[0], 1.f);
    QCOMPARE(a->rotationVector()[1], 0.f);
    m_settings->aAxisType.setValue(MainSettings::RotaryAxisType(type));
    QCOMPARE(a->rotationVector()[0], x);
    QCOMPARE(a->rotationVector()[1], y);
    QCOMPARE(a->rotationVector()[2], z);
}

void TestSettingsWiring::machineKindFollowsSetting()
{
    machine::MachineDescriptor descriptor;
    m_settings->machineType.setValue(machine::Lathe);
    // The spy listens before the tie is made, so applying the current kind counts as the first
    // signal and the later change as the second.
    QSignalSpy changed(&descriptor, &machine::MachineDescriptor::changed);
    Application::connectMachineType(m_settings.get(), &descriptor);
    QCOMPARE(descriptor.machineType(), machine::Lathe);
    QCOMPARE(changed.count(), 1);
    m_settings->machineType.setValue(machine::Gantry);
    QCOMPARE(descriptor.machineType(), machine::Gantry);
    QCOMPARE(changed.count(), 2);
}

void TestSettingsWiring::octantFollowsMachineKindAndCutterSide()
{
    machine::MachineDescriptor descriptor;
    OctantView octant;
    // Declared last, so it is destroyed first, before the octant and the descriptor it was tied
    // with.
    QObject context;
    Application::connectMachineType(m_settings.get(), &descriptor);
    // A value that no machine kind in this test gives, so the 0 below can come only from the tie.
    octant.setOctant(5);
    Application::connectOctant(m_settings.get(), &descriptor, &octant, &context);
    QCOMPARE(octant.octant(), 0);

    m_settings->machineType.setValue(machine::Lathe);
    QCOMPARE(octant.octant(), 2); // cutter not on the opposite side
    m_settings->latheCutterOppositeSide.setValue(true);
    QCOMPARE(octant.octant(), 1);
    // For the gantry the cutter side makes no difference: the octant is 0 with the setting on and
    // off.
    m_settings->machineType.setValue(machine::Gantry);
    QCOMPARE(octant.octant(), 0);
    m_settings->latheCutterOppositeSide.setValue(false);
    QCOMPARE(octant.octant(), 0);
}

void TestSettingsWiring::controllerGoneEndsItsWiring()
{
    Application::connectControllerSettings(m_settings.get(), m_controller.get());
    m_controller.reset();
    // The controller was the context of every handler: nothing runs on it now.
    m_settings->queryStateTime.setValue(10);
    // No controller is left to read, so nothing is compared: the test passes when these writes
    // return without reaching the destroyed object.
    m_settings->port.setValue(QStringLiteral("COM8"));
    m_settings->machineType.setValue(machine::Lathe);
}

QCNC_TEST(TestSettingsWiring)
#include "TestSettingsWiring.moc"
