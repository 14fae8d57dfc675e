#include "app/Application.h"
#include "app/Managers.h"
#include "controller/ControllerAccessors.h"
#include "core/machine/MachineDescriptor.h"
#include "execution/ProgramsOrchestrator.h"
#include "input/GamepadManager.h"
#include "input/remote_control/RemoteControl.h"
#include "macros/CommandBindingManager.h"
#include "macros/MacroManager.h"
#include "widgets/ThemeManager.h"
#include "settings/MainSettings.h"
#include "settings/SettingsBase.h"
#include "tests/support/SignalRecorder.h"
#include "tests/support/TestRegistry.h"
#include "ui/MainView.h"
#include "ui/frmAbout.h"
#include "ui/frmMain.h"
#include "visualizer/OctantView.h"
#include "visualizer/Renderer.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/SoftwareKeyboardEnvironment.h"
#include "widgets/SwipeScroller.h"
#include "widgets/ScreenFit.h"
#include "widgets/Swiper.h"
#include "widgets/VirtualKeyboard.h"

#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Records what exists at each step of the start-up.
class RecordingApplication : public Application
{
public:
    RecordingApplication(int &argc, char **argv, QStringList *log)
        : Application(argc, argv)
        , m_log(log)
    {
        m_log->append(QStringLiteral("constructed"));
        // Queued after the deferred start, which must run first.
        postToObject(this, [this]() { m_log->append(QStringLiteral("posted after construction")); });
    }

protected:
    void startUp() override
    {
        m_log->append(QStringLiteral("startUp: descriptor=%1 controller=%2 octant=%3 orchestrator=%4 "
                                     "managers=%5 window=%6 starting=%7")
                          .arg(machineDescriptor() != nullptr)
                          .arg(controller() != nullptr)
                          .arg(octantView() != nullptr)
                          .arg(programsOrchestrator() != nullptr)
                          .arg(managers() != nullptr)
                          .arg(mainWindow() != nullptr)
                          .arg(isStarting()));
        Application::startUp();
        m_log->append(QStringLiteral("startUp done: managers=%1 window=%2 ui=%3 remote=%4 actions=%5")
                          .arg(managers() != nullptr)
                          .arg(mainWindow() != nullptr)
                          .arg(userInterface() != nullptr)
                          .arg(remoteControl() != nullptr)
                          .arg(actions() != nullptr));
    }

    void showUi() override
    {
        m_log->append(QStringLiteral("showUi: starting=%1").arg(isStarting()));
        Application::showUi();
    }

private:
    QStringList *m_log;
};

} // namespace

// Builds the real application object; runs without a test-runner application.
class TestApplication : public QObject
{
    Q_OBJECT
private slots:
    void inputMethodIsSetBeforeTheApplication();
    void startUpAndShutDownOrder();
};

void TestApplication::inputMethodIsSetBeforeTheApplication()
{
    qputenv("QT_IM_MODULE", "ibus");
    software_keyboard::setVirtualKeyboardImModule();
    QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("qtvirtualkeyboard"));
}

void TestApplication::startUpAndShutDownOrder()
{
    QVERIFY(MainProvider::instance() == nullptr);

    int argc = 1;
    char name[] = "QuorvelCNC";
    char *argv[] = {name, nullptr};
    QStringList log;
    auto *app = new RecordingApplication(argc, argv, &log);

    // Constructed: settings and database exist, nothing of the deferred start does.
    QCOMPARE(MainProvider::instance(), static_cast<MainProvider *>(app));
    QVERIFY(appMainSettings() != nullptr);
    QVERIFY(appController() == nullptr);
    QVERIFY(appCncDataProvider() == nullptr);
    QVERIFY(appRemoteControl() == nullptr);
    QVERIFY(appActions() == nullptr);
    QVERIFY(appUserInterface() == nullptr);
    QVERIFY(app->isStarting());
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Quorvel Millrook"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("4.4"));

    QTRY_VERIFY(app->mainWindow() && app->mainWindow()->isVisible());
    QTRY_COMPARE(log.size(), 5);
    QCOMPARE(log,
             QStringList({
                 "constructed",
                 "startUp: descriptor=1 controller=1 octant=1 orchestrator=1 managers=0 window=0 starting=1",
                 "startUp done: managers=1 window=1 ui=1 remote=1 actions=1",
                 "posted after construction",
                 "showUi: starting=0",
             }));

    // The accessors now reach the objects of the deferred start and the hook.
    QCOMPARE(appController(), app->controller());
    QVERIFY(appCncDataProvider() != nullptr);
    QCOMPARE(appMachineDescriptor(), app->machineDescriptor());
    QCOMPARE(appMacroManager(), app->managers()->macroManager());
    QCOMPARE(appGamepadManager(), app->managers()->gamepadManager());
    QVERIFY(appUserInterface() != nullptr);
    QVERIFY(app->controller()->sessionFactories().isRegistered<controller::ControllerSession>());

    // The About box names the build: the version with the number of the
    // build, and the revision it was built from (a commit of the source's
    // history, when it was built from a git work tree).
    {
        frmAbout about;
        const frmAbout::BuildInfo build = frmAbout::buildInfo();
        QProcess git;
        git.setWorkingDirectory(QStringLiteral(QCNC_SOURCE_DIR));
        git.start(QStringLiteral("git"), {QStringLiteral("cat-file"), QStringLiteral("-t"), build.revision});
        QVERIFY(git.waitForFinished(30000));
        const bool workTree = QDir(QStringLiteral(QCNC_SOURCE_DIR)).exists(QStringLiteral(".git"));
        if (workTree) {
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+$")).match(build.buildNumber).hasMatch(),
                     qPrintable(build.buildNumber));
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{7}$")).match(build.revision).hasMatch(),
                     qPrintable(build.revision));
            QCOMPARE(QString::fromLatin1(git.readAllStandardOutput()).trimmed(), QStringLiteral("commit"));
            QVERIFY(about.aboutText().contains(QStringLiteral("Version: 4.4.%1<br/>Revision: %2").arg(build.buildNumber, build.revision)));
        }
        QVERIFY2(!about.aboutText().contains(QStringLiteral("Undefined")) || !workTree, qPrintable(about.aboutText()));
    }

    // Every scroll area the program shows swipes by finger: the filter sits on
    // the application object, put there before the on-screen keyboard.
    const QObjectList children = app->children();
    auto *swiper = app->findChild<Swiper *>(QString(), Qt::FindDirectChildrenOnly);
    auto *keyboard = app->findChild<software_keyboard::VirtualKeyboard *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(swiper && keyboard);
    QVERIFY(children.indexOf(swiper) < children.indexOf(keyboard));
    {
        QListWidget list;
        list.show();
        QVERIFY(list.findChild<SwipeScroller *>());
    }

    // The main window's central view shows the 3D view, which turns with the
    // application's octant; without a display it simply has drawn nothing yet.
    // It lies in the holder that keeps the window on its screen, which never
    // takes a finger's touches from the view.
    auto *holder = qobject_cast<ScreenFitArea *>(app->mainWindow()->centralWidget());
    QVERIFY(holder);
    auto *central = qobject_cast<MainView *>(holder->widget());
    QVERIFY(central);
    QCOMPARE(central, app->mainWindow()->centralView());
    QVERIFY(!holder->findChild<SwipeScroller *>(QString(), Qt::FindDirectChildrenOnly));
    VisualizerWidget *view = central->visualizer();
    QVERIFY(view);
    QCOMPARE(view->renderer()->octantView(), app->octantView());
    QCOMPARE(view->renderer()->targetFps(), app->mainSettings()->fps.value());

    // Managers reload the macros, then the bindings that refer to them, and
    // say so once at the end.
    QStringList order;
    QObject watcher;
    connect(app->managers()->macroManager(), &MacroManager::macrosLoaded, &watcher,
            [&order]() { order << QStringLiteral("macros"); });
    connect(app->managers()->commandBindingManager(), &CommandBindingManager::bindingsLoaded, &watcher,
            [&order]() { order << QStringLiteral("bindings"); });
    connect(app->managers(), &Managers::buindingsLoaded, &watcher, [&order]() { order << QStringLiteral("done"); });
    app->managers()->loadBindings();
    QCOMPARE(order, (QStringList{QStringLiteral("macros"), QStringLiteral("bindings"), QStringLiteral("done")}));

    // Shut-down: window, managers, settings and database go before the
    // controller and the machine descriptor, then the inner objects.
    auto *recorder = new testsupport::SignalRecorder();
    recorder->watchDestroyed(app->mainWindow(), "frmMain");
    recorder->watchDestroyed(app->managers(), "Managers");
    recorder->watchDestroyed(app->managers()->themeManager(), "ThemeManager");
    recorder->watchDestroyed(app->managers()->gamepadManager(), "GamepadManager");
    recorder->watchDestroyed(app->mainSettings(), "MainSettings");
    recorder->watchDestroyed(app->settingsBase(), "SettingsBase");
    recorder->watchDestroyed(app->controller(), "Controller");
    recorder->watchDestroyed(app->machineDescriptor(), "MachineDescriptor");
    recorder->watchDestroyed(app->octantView(), "OctantView");
    recorder->watchDestroyed(app->programsOrchestrator(), "ProgramsOrchestrator");
    recorder->watchDestroyed(app->remoteControl(), "RemoteControl");
    delete app;
    QCOMPARE(recorder->events(),
             QStringList({"~RemoteControl", "~frmMain", "~Managers", "~ThemeManager", "~GamepadManager",
                          "~MainSettings", "~SettingsBase", "~Controller", "~MachineDescriptor", "~OctantView",
                          "~ProgramsOrchestrator"}));
    delete recorder;
    QVERIFY(MainProvider::instance() == nullptr);
}

QCNC_TEST_NOAPP(TestApplication)
#include "TestApplication.moc"
