/*
 * Builds the Application over a prepared "settings.ini" and follows the values into the
 * controller, the machine descriptor and the octant view. The first half checks what start-up
 * applied, the second changes the same settings at run time and checks the same objects again. The
 * file has to be written before the Application is built, and the controller is used only after
 * the event loop has created it.
 */
#include "app/Application.h"
#include "controller/Axes.h"
#include "controller/Controller.h"
#include "controller/connection/Connection.h"
#include "core/machine/MachineDescriptor.h"
#include "settings/MainSettings.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "visualizer/OctantView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

// The application object as the program builds it, reading the
// "settings.ini" that lies beside the program.
class TestApplicationSettings : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startUpAppliesFileAndFollowsChanges();

private:
    std::unique_ptr<testsupport::FilesBesideProgram> m_files;
    QString m_settingsPath;
};

void TestApplicationSettings::initTestCase()
{
    m_files = std::make_unique<testsupport::FilesBesideProgram>(
        std::initializer_list<const char *>{"settings.ini", "config.db"});
    m_settingsPath = m_files->path(QStringLiteral("settings.ini"));
}

void TestApplicationSettings::cleanupTestCase()
{
    m_files.reset();
}

void TestApplicationSettings::startUpAppliesFileAndFollowsChanges()
{
    {
        QFile file(m_settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\r\nconnProtocol=1\r\ntcpIP=10.1.2.3\r\ntcpPort=8080\r\nqueryStateTime=250\r\n"
                   "machineType=1\r\nlatheCutterOppositeSide=true\r\nlatheShowAxis=13\r\n");
    }
    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    auto app = std::make_unique<Application>(argc, argv);
    // Confirms that the program reads the very file written above; otherwise the later checks
    // would say nothing about it.
    QCOMPARE(MainSettings::settingsFilePath(), m_settingsPath);
    QCOMPARE(app->mainSettings()->queryStateTime.value(), 250);

    // The deferred start runs from the event loop.
    QTRY_VERIFY(app->controller() && app->mainWindow());
    controller::Controller *controller = app->controller();
    const controller::connection::Connection *link = controller->connection();
    QVERIFY(link->settingsAs<controller::connection::TcpSettings>());
    // The type of the link settings is checked at once, but their values are waited for.
    QTRY_COMPARE(link->settings()->toString(), QStringLiteral("{ 10.1.2.3, 8080 }"));
    QCOMPARE(controller->statusInterval(), 250);
    QCOMPARE(app->machineDescriptor()->machineType(), machine::Lathe);
    QCOMPARE(app->octantView()->octant(), 1);
    controller::Axes *axes = controller->axes();
    // With latheShowAxis at 13, which is 1 + 4 + 8, axes 0, 2 and 3 are enabled and axis 1 is not,
    // matching the set bits.
    QVERIFY(axes->axis(0)->isEnabled());
    QVERIFY(!axes->axis(1)->isEnabled());
    QVERIFY(axes->axis(2)->isEnabled());
    QVERIFY(axes->axis(3)->isEnabled());

    MainSettings *settings = app->mainSettings();
    settings->queryStateTime.setValue(100);
    // Compared without running the event loop, so the new interval has to arrive within
    // setValue().
    QCOMPARE(controller->statusInterval(), 100);
    settings->connProtocol.setValue(MainSettings::Serial);
    QVERIFY(link->settingsAs<controller::connection::SerialSettings>());
    // The file names no port, so COM1 comes from the defaults.
    QTRY_VERIFY(link->settings()->toString().startsWith(QStringLiteral("{ COM1, ")));
    // Leaving the lathe undoes its effects: the octant returns to 0, axis 1 comes back and axis 3
    // goes.
    settings->machineType.setValue(machine::Gantry);
    QCOMPARE(app->machineDescriptor()->machineType(), machine::Gantry);
    QCOMPARE(app->octantView()->octant(), 0);
    QVERIFY(axes->axis(1)->isEnabled());
    QVERIFY(!axes->axis(3)->isEnabled());
}

QCNC_TEST_NOAPP(TestApplicationSettings)
#include "TestApplicationSettings.moc"
