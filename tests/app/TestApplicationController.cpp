#include "app/Application.h"
#include "app/CncSession.h"
#include "controller/BackgroundTasks.h"
#include "controller/Controller.h"
#include "controller/run/ControllerExecutionContext.h"
#include "macros/MacroProgram.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "tests/support/FakeController.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// Only against a hang: every wait below ends with its event.
constexpr int eventLimitMs = 240000;
} // namespace

// The application's controller as the program sets it up: connected with
// the settings of "settings.ini", the background tasks of "config.db", the
// identification of the execution library and the application's session
// whose background tasks are macro programs.
class TestApplicationController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sessionRunsTheStoredBackgroundTasks();

private:
    std::unique_ptr<testsupport::FilesBesideProgram> m_files;
    QString m_dir;
};

void TestApplicationController::initTestCase()
{
    m_files = std::make_unique<testsupport::FilesBesideProgram>(
        std::initializer_list<const char *>{"settings.ini", "config.db"});
    m_dir = m_files->folder();
}

void TestApplicationController::cleanupTestCase()
{
    m_files.reset();
}

void TestApplicationController::sessionRunsTheStoredBackgroundTasks()
{
    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    int argc = 1;
    // The fake board needs the event loop of the application object.
    auto app = std::make_unique<Application>(argc, argv);
    testsupport::FakeController fake;
    QVERIFY(fake.listenTcp());
    {
        QFile file(m_dir + QStringLiteral("/settings.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[General]\r\nconnProtocol=1\r\ntcpIP=127.0.0.1\r\ntcpPort=%1\r\n")
                       .arg(fake.tcpPort())
                       .toLatin1());
    }
    app->mainSettings()->load();
    app->settingsBase()->execute(QStringLiteral(
        "INSERT INTO background_tasks (uuid, frequency, enabled, description) "
        "VALUES ('{2f1c4a8e-0000-4000-8000-000000000001}', 2, 1, 'coolant watch'), ('{off}', 5, 0, 'off')"));

    // The waits are for the events themselves: on a loaded machine the start,
    // the identification and the runs take what they take. The limits only
    // keep a broken build from hanging.
    QVERIFY(testsupport::waitFor([&app]() { return app->controller() && app->mainWindow(); }, eventLimitMs));
    controller::Controller *controller = app->controller();
    QCOMPARE(controller->backgroundTasks().size(), 2);
    QCOMPARE(controller->backgroundTasks().at(0).description.value(), QStringLiteral("coolant watch"));

    QVERIFY(testsupport::waitFor([controller]() { return controller->session() != nullptr; }, eventLimitMs));
    // A query answered late on a loaded machine is asked again: the
    // identification that succeeded is the last one.
    const QStringList received = fake.receivedCommands();
    QCOMPARE(received.mid(received.lastIndexOf(QStringLiteral("$458")), 4), (QStringList{"$458", "$459", "$I", "$$"}));
    auto *session = qobject_cast<AppCncSession *>(controller->session());
    QVERIFY(session);
    controller::BackgroundTasks *tasks = session->backgroundTasks();
    QVERIFY(testsupport::waitFor([tasks]() { return tasks->tasks().size() == 1; }, eventLimitMs));
    auto *macro = dynamic_cast<MacroProgram *>(tasks->tasks().at(0)->executable());
    QVERIFY(macro);
    QCOMPARE(macro->macroId(), QStringLiteral("{2f1c4a8e-0000-4000-8000-000000000001}"));
    // It runs, again and again, while the session lasts.
    QSignalSpy runs(macro->executableSignals(), &ExecutableSignals::doneSuccessfully);
    QVERIFY(testsupport::waitFor([&runs]() { return runs.count() >= 2; }, eventLimitMs));
    // No one starts its runs: what in them can move the machine asks first
    // whether the machine is free for it.
    std::unique_ptr<ExecutionContext> context(tasks->contextFactory().create<ExecutionContext>());
    auto *gated = qobject_cast<ControllerExecutionContext *>(context.get());
    QVERIFY(gated);
    QVERIFY(gated->hasMotionGate());
    // The fake board goes first, then the application.
}

QCNC_TEST_NOAPP(TestApplicationController)
#include "TestApplicationController.moc"
