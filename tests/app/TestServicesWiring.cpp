#include "app/Application.h"
#include "app/CncSession.h"
#include "app/Managers.h"
#include "app/ToolConsistency.h"
#include "controller/AdvancedMode.h"
#include "controller/Controller.h"
#include "controller/Tool.h"
#include "controller/config/Config.h"
#include "core/machine/MachineDescriptor.h"
#include "core/UserInterface.h"
#include "macros/CommandBindingManager.h"
#include "nodes/ExecutiveNodeManager.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "ui/frmMain.h"
#include "widgets/WidgetsInterface.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

// The application's own session, tool-consistency watcher, advanced mode and
// user interface, as the start-up wires them.
class TestServicesWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void startUpWiresSessionWatcherModeAndInterface();

private:
    std::unique_ptr<testsupport::FilesBesideProgram> m_files;
    QString m_settingsPath;
};

void TestServicesWiring::initTestCase()
{
    m_files = std::make_unique<testsupport::FilesBesideProgram>(
        std::initializer_list<const char *>{"settings.ini", "config.db"});
    m_settingsPath = m_files->path(QStringLiteral("settings.ini"));
}

void TestServicesWiring::cleanupTestCase()
{
    m_files.reset();
}

void TestServicesWiring::startUpWiresSessionWatcherModeAndInterface()
{
    {
        QFile file(m_settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\r\nmachineType=1\r\nadvancedMode=true\r\n");
    }
    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    auto app = std::make_unique<Application>(argc, argv);
    QTRY_VERIFY(app->controller() && app->mainWindow());
    controller::Controller *controller = app->controller();

    // A lathe: the default milling mode was corrected at start.
    QCOMPARE(app->machineDescriptor()->machineType(), machine::Lathe);
    QVERIFY(controller->findChild<ToolConsistency *>(QString(), Qt::FindDirectChildrenOnly));
    QCOMPARE(controller->config()->toolMode(), controller::Tool::Lathe);

    // Every identified connection gets the application's session.
    std::unique_ptr<controller::ControllerSession> session(
        controller->sessionFactories().create<controller::ControllerSession>(controller));
    auto *appSession = qobject_cast<AppCncSession *>(session.get());
    QVERIFY(appSession);
    QCOMPARE(appSession->settings(), app->mainSettings());
    QVERIFY(appSession->findChild<SessionToolConsistency *>());

    // No board: the setting alone does not switch the advanced mode on.
    QCOMPARE(AdvancedMode::instance(), app->managers()->advancedMode());
    QVERIFY(!AdvancedMode::instance()->isEnabled());

    // Program runs reach the node axes and the command bindings (none yet: a
    // line is never replaced) through the application.
    QCOMPARE(app->executiveNodeAxes(), static_cast<IExecutiveNodeAxes *>(app->managers()->executiveNodeManager()));
    QCOMPARE(app->executiveNodeAxes()->nodeAxes(12345), std::nullopt);
    QVERIFY(app->commandBindings());
    QVERIFY(!app->commandBindings()->bindExecutor(QStringLiteral("M6 T1"), {}, nullptr));

    QVERIFY(qobject_cast<WidgetsInterface *>(AUserInterface::instance()));
    QCOMPARE(AUserInterface::instance()->parent(), static_cast<QObject *>(app->mainWindow()));
}

QCNC_TEST_NOAPP(TestServicesWiring)
#include "TestServicesWiring.moc"
