/*
 * Checks the connection page on its own and then wired to a controller and a fake TCP board.
 * Values go from MainSettings into the widgets when the page is made, and back only on saveAll(),
 * from where the wiring carries them to the controller's link. The tests therefore prepare the
 * settings first, call makePage(), edit the widgets found by object name, and save. The list of
 * serial ports is supplied by the test, so the results do not depend on the machine.
 */
#include "app/Application.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "settings/MainSettings.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "ui/settings/ConnectionSettingsPage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <memory>

using controller::connection::SerialSettings;
using controller::connection::TcpSettings;

// The connection page with its adapter as the root, over a real MainSettings;
// end to end with the application's wiring, the real controller and the fake
// board listening on TCP.
class TestConnectionPage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row too, so every row starts from default
    // settings without a page.
    void init();
    void cleanup();
    void protocolShowsItsRows_data();
    void protocolShowsItsRows();
    void portsAndBaud();
    void checkInput_data();
    void checkInput();
    void storedSettingsReachTheController();

private:
    // Returns null when no descendant has both this type and this object name.
    template<typename W>
    W *child(const char *name) const
    {
        return m_page->findChild<W *>(QLatin1String(name));
    }
    // Settings meant to show in the page must be stored before this call, since loadAll() reads
    // them here.
    void makePage()
    {
        m_page = std::make_unique<ConnectionSettingsPage>();
        m_page->setup(m_settings.get());
        m_page->loadAll();
    }

    // Read through the port function at the time of the call, so a test can change the list while
    // the page exists.
    QStringList m_ports;
    std::unique_ptr<MainSettings> m_settings;
    // Declared after the settings it was given a pointer to, and so destroyed before them.
    std::unique_ptr<ConnectionSettingsPage> m_page;
};

void TestConnectionPage::init()
{
    m_ports = QStringList{"P1", "P2", "P3", "P4"};
    // The lambda captures this test object, which is why cleanup() replaces it with an empty
    // function.
    ConnectionSettingsPage::setPortNamesFunction([this]() { return m_ports; });
    m_settings.reset(MainSettings::createDefault());
}

void TestConnectionPage::cleanup()
{
    // The page goes first because it was set up with a raw pointer to the settings.
    m_page.reset();
    m_settings.reset();
    ConnectionSettingsPage::setPortNamesFunction({});
}

void TestConnectionPage::protocolShowsItsRows_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<bool>("serial");
    QTest::newRow("serial") << int(MainSettings::Serial) << true;
    QTest::newRow("tcp") << int(MainSettings::TCP) << false;
}

void TestConnectionPage::protocolShowsItsRows()
{
    QFETCH(int, protocol);
    QFETCH(bool, serial);
    m_settings->connProtocol.setValue(MainSettings::ConnectionType(protocol));
    makePage();
    auto *type = child<QComboBox>("cboConnectionType");
    QCOMPARE(type->count(), 2);
    QCOMPARE(type->itemText(0), QStringLiteral("Serial"));
    QCOMPARE(type->itemText(1), QStringLiteral("TCP"));
    QCOMPARE(type->currentIndex(), protocol);
    // The page is never shown, so isVisible() would be false for both parts; isVisibleTo() tells
    // whether a part would show along with the page.
    QCOMPARE(child<QWidget>("serialWidget")->isVisibleTo(m_page.get()), serial);
    QCOMPARE(child<QWidget>("tcpWidget")->isVisibleTo(m_page.get()), !serial);
    // Switching shows the other part; both keep their values and are saved.
    type->setCurrentIndex(serial ? 1 : 0);
    QCOMPARE(child<QWidget>("serialWidget")->isVisibleTo(m_page.get()), !serial);
    // An incomplete address is saved as it stands: saveAll() does not refuse what checkInput()
    // would report.
    child<QLineEdit>("txtTCPIP")->setText(QStringLiteral("10.0"));
    child<QComboBox>("cboBaud")->setCurrentText(QStringLiteral("57600"));
    m_page->saveAll();
    QCOMPARE(m_settings->tcpIP.value(), QStringLiteral("10.0"));
    QCOMPARE(m_settings->baud.value(), 57600);
    QCOMPARE(int(m_settings->connProtocol.value()), serial ? 1 : 0);
}

void TestConnectionPage::portsAndBaud()
{
    m_settings->port.setValue(QStringLiteral("/dev/gone"));
    makePage();
    auto *port = child<QComboBox>("cboPort");
    QStringList items;
    for (int i = 0; i < port->count(); ++i)
        items << port->itemText(i);
    // The names P1 to P4 are listed in reverse order.
    QCOMPARE(items, (QStringList{"P4", "P3", "P2", "P1"}));
    // A stored port the system does not report still shows.
    QCOMPARE(port->currentText(), QStringLiteral("/dev/gone"));
    // Refreshing replaces the unknown port with P1, the last entry of the list, but only in the
    // widget; the stored setting changes with saveAll().
    child<QToolButton>("cmdRefresh")->click();
    QCOMPARE(port->currentText(), QStringLiteral("P1"));
    QCOMPARE(m_settings->port.value(), QStringLiteral("/dev/gone"));

    auto *baud = child<QComboBox>("cboBaud");
    baud->setCurrentText(QString());
    // Typed key by key, as a user enters a rate of their own.
    QTest::keyClicks(baud, QStringLiteral("250000"));
    m_page->saveAll();
    QCOMPARE(m_settings->port.value(), QStringLiteral("P1"));
    QCOMPARE(m_settings->baud.value(), 250000);

    // No port at all: an empty list, and a name may still be typed.
    m_ports.clear();
    child<QToolButton>("cmdRefresh")->click();
    QCOMPARE(port->count(), 0);
    QCOMPARE(port->currentText(), QString());
}

void TestConnectionPage::checkInput_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("field");
    // The empty baud is accepted here because only the fields of the chosen protocol are checked;
    // the serial row with half an address shows the reverse.
    QTest::newRow("whole address") << int(MainSettings::TCP) << "192.168.1.10" << "" << "";
    QTest::newRow("three octets") << int(MainSettings::TCP) << "192.168.1" << "115200" << "IP address";
    QTest::newRow("empty address") << int(MainSettings::TCP) << "" << "115200" << "IP address";
    QTest::newRow("serial with a half address") << int(MainSettings::Serial) << "192.168" << "115200" << "";
    QTest::newRow("empty baud") << int(MainSettings::Serial) << "" << "" << "Baud";
    QTest::newRow("zero baud") << int(MainSettings::Serial) << "" << "0" << "Baud";
}

void TestConnectionPage::checkInput()
{
    QFETCH(int, protocol);
    QFETCH(QString, address);
    QFETCH(QString, baud);
    QFETCH(QString, field);
    makePage();
    // The list index equals the enum value, 0 for Serial and 1 for TCP.
    child<QComboBox>("cboConnectionType")->setCurrentIndex(protocol);
    child<QLineEdit>("txtTCPIP")->setText(address);
    child<QComboBox>("cboBaud")->setCurrentText(baud);
    const QString message = m_page->checkInput();
    // An empty field stands for input that must pass; otherwise the message has to begin with the
    // name of the offending field.
    if (field.isEmpty())
        QCOMPARE(message, QString());
    else
        QVERIFY2(message.startsWith(field), qPrintable(message));
}

void TestConnectionPage::storedSettingsReachTheController()
{
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    // Listens before anything can connect, so its count covers every client of the test.
    QSignalSpy clients(&fake, &testsupport::FakeController::clientConnected);
    controller::Controller controller;
    // A port name that should not exist on the system; it also identifies the serial settings at
    // the end of the test.
    m_settings->port.setValue(QStringLiteral("/dev/nothing-here"));
    // The wiring is a static function, so it can be tested without building an Application.
    Application::connectControllerSettings(m_settings.get(), &controller);
    makePage();

    // Nothing reaches the link while the page is edited.
    child<QComboBox>("cboConnectionType")->setCurrentIndex(MainSettings::TCP);
    child<QLineEdit>("txtTCPIP")->setText(QStringLiteral("127.0.0.1"));
    child<QSpinBox>("txtTCPPort")->setValue(fake.tcpPort());
    // Anything the edits had queued would be delivered here, which makes the check that follows
    // meaningful.
    testsupport::drainPostedEvents();
    QVERIFY(!controller.connection()->settingsAs<TcpSettings>());

    m_page->saveAll();
    QVERIFY(testsupport::waitFor([&clients]() { return clients.count() == 1; }));
    QVERIFY(controller.connection()->settingsAs<TcpSettings>());

    // Stored again unchanged: no new connection.
    m_page->saveAll();
    // Gives an unwanted reconnection the chance to happen before the clients are counted again.
    testsupport::drainPostedEvents();
    QCOMPARE(clients.count(), 1);
    QVERIFY(fake.hasTcpClient());

    // Only the protocol changed: the serial settings are applied again.
    child<QComboBox>("cboConnectionType")->setCurrentIndex(MainSettings::Serial);
    m_page->saveAll();
    QVERIFY(testsupport::waitFor([&controller]() {
        // settingsAs() gives null while the link holds settings of another type, so the pointer is
        // tested before its text is read.
        const SerialSettings *serial = controller.connection()->settingsAs<SerialSettings>();
        return serial && serial->toString().contains(QLatin1String("/dev/nothing-here"));
    }));
}

// Widgets need an application object and these tests build none, hence a different macro from the
// tests that create their own Application.
QCNC_TEST(TestConnectionPage)
#include "TestConnectionPage.moc"
