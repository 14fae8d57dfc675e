/*
 * Starts the complete application on prepared files beside the program, works the main window and
 * its panels, and then reads the files to see what was saved. Each test gets its application from
 * start(), which hands it over once the main window is visible. Where a file is checked, the
 * application lives in an inner scope, so that it has shut down and written its settings before
 * the file is read. The set of files is created once and shared by the tests.
 */
#include "app/Application.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/ControllerSession.h"
#include "logger/Logger.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"
#include "machine/AxisCalibration.h"
#include "machine/ControlFunctions.h"
#include "machine/JogController.h"
#include "machine/JogVector.h"
#include "machine/ui/JogWidget.h"
#include "machine/ui/OverridingPanel.h"
#include "machine/ui/ThcPanel.h"
#include "machine/ui/frmAxis.h"
#include "machine/ui/frmMoveTo.h"
#include "ui/MainView.h"
#include "ui/frmMain.h"
#include "widgets/ComboBoxKey.h"
#include "widgets/LogsWidget.h"

#include <QAction>
#include <QToolButton>
#include <QSettings>
#include <QTest>

#include <memory>

// What the main window offers today: the log viewer (which starts the
// logger's thread), the per-controller settings of the identified board, and
// windows that reopen where they were left, across a restart.
class TestMainWindowServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void logViewerStartsTheLoggerAndToggles();
    void identifiedBoardGetsItsOwnRecord();
    void windowsComeBackAfterARestart();
    void machineControlIsWired();

private:
    std::unique_ptr<Application> start();
    std::unique_ptr<testsupport::FilesBesideProgram> m_files;
};

void TestMainWindowServices::initTestCase()
{
    // The list type is spelled out because make_unique() cannot deduce a type from bare braces.
    m_files = std::make_unique<testsupport::FilesBesideProgram>(
        std::initializer_list<const char *>{"settings.ini", "config.db", "cnc_cfg.ini"});
}

void TestMainWindowServices::cleanupTestCase()
{
    m_files.reset();
}

// Returns null if the main window does not appear within the wait's time limit; the application is
// then destroyed here. Callers check the result before using it.
std::unique_ptr<Application> TestMainWindowServices::start()
{
    // Qt's application object keeps referring to argc and argv for as long as it lives, which is
    // longer than this call, so they are static.
    static char name[] = "tst_app";
    static char *argv[] = {name, nullptr};
    static int argc = 1;
    auto app = std::make_unique<Application>(argc, argv);
    // The wait runs the event loop, which lets startup work that is queued there finish. The
    // window pointer is tested first because it may not be set yet.
    if (!QTest::qWaitFor([&app]() { return app->mainWindow() && app->mainWindow()->isVisible(); }))
        return nullptr;
    return app;
}

void TestMainWindowServices::logViewerStartsTheLoggerAndToggles()
{
    std::unique_ptr<Application> app = start();
    QVERIFY(app);
    logger::LogsWidget *viewer = app->mainWindow()->logViewer();
    QVERIFY(viewer);
    // The logger must be running although the viewer has not been opened yet.
    QVERIFY(logger::Logger::current() && logger::Logger::current()->isStarted());
    QVERIFY(!viewer->isVisible());
    app->mainWindow()->journalAction()->trigger();
    QVERIFY(viewer->isVisible());
    // A window of its own, not a panel inside the main window.
    QVERIFY(viewer->isWindow());
    app->mainWindow()->journalAction()->trigger();
    QVERIFY(!viewer->isVisible());
}

void TestMainWindowServices::identifiedBoardGetsItsOwnRecord()
{
    // Written before the start. The section is the board's name and serial number, and the
    // backslash is how the INI format of QSettings separates groups within a key: the first entry
    // reads back as PAX-16x16_0042/AtcSettings/atcType.
    QVERIFY(m_files->write(QStringLiteral("cnc_cfg.ini"),
                           "[PAX-16x16_0042]\nAtcSettings\\atcType=1\nAtcSettings\\atcMacroName=M66\n"));
    {
        std::unique_ptr<Application> app = start();
        QVERIFY(app);
        controller::Controller *controller = app->controller();
        // Name and serial number must both be set before the session is announced, since together
        // they select the record.
        controller->cncInfo()->setDeviceId(controller::CncInfoState::PAX_16x16);
        controller->cncInfo()->setBoardSerial(QStringLiteral("0042"));
        std::unique_ptr<controller::ControllerSession> session(
            controller->sessionFactories().create<controller::ControllerSession>(controller));
        // The test announces the session itself, as no board is connected. The record's values are
        // expected in the window as soon as the emit returns.
        emit controller->newSession(session.get());
        QCOMPARE(app->mainWindow()->cncSettings().atcSettings.atcType, 1);
        QCOMPARE(app->mainWindow()->cncSettings().atcSettings.atcMacroName, QStringLiteral("M66"));
        app->mainWindow()->cncSettings().atcSettings.atcFastRateXY = 1500;
        QVERIFY(app->mainWindow()->saveCncSettings());
        // The session was created for the application's controller, so it goes before the
        // application does.
        session.reset();
    }
    QSettings file(m_files->path(QStringLiteral("cnc_cfg.ini")), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("PAX-16x16_0042/AtcSettings/atcFastRateXY")).toDouble(), 1500.0);
    // Saving the edited rate must keep the record's other values.
    QCOMPARE(file.value(QStringLiteral("PAX-16x16_0042/AtcSettings/atcType")).toInt(), 1);
}

void TestMainWindowServices::windowsComeBackAfterARestart()
{
    const QRect moved(150, 120, 500, 300);
    {
        std::unique_ptr<Application> app = start();
        QVERIFY(app);
        logger::LogsWidget *viewer = app->mainWindow()->logViewer();
        viewer->show();
        // The window system may choose a position when a window first appears, so the geometry is
        // set only once the viewer is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        viewer->setGeometry(moved);
        viewer->hide();
    }
    QSettings file(m_files->path(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // The key is the widget's class name with the colons of its namespace replaced:
    // logger::LogsWidget becomes logger__LogsWidget.
    QVERIFY(file.contains(QStringLiteral("WindowGeometry/logger__LogsWidget")));
    {
        std::unique_ptr<Application> app = start();
        QVERIFY(app);
        logger::LogsWidget *viewer = app->mainWindow()->logViewer();
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        QCOMPARE(viewer->geometry(), moved);
    }
}

void TestMainWindowServices::machineControlIsWired()
{
    {
        std::unique_ptr<Application> app = start();
        QVERIFY(app);
        frmMain *window = app->mainWindow();
        JogController *jog = window->jogController();
        // One jog controller: the facade's, the calibration's and the panels'.
        QVERIFY(jog);
        QCOMPARE(app->controlFunctions()->jogController(), jog);
        QCOMPARE(window->axisCalibration()->jogController(), jog);
        QCOMPARE(window->axisCalibration()->controller(), app->controller());
        // As a child of the controller, the jog controller is deleted with it and not with the
        // window.
        QCOMPARE(jog->parent(), app->controller());
        QCOMPARE(jog->feedList(controller::X), (QList<int>{100, 500, 1000, 2000, 3000, 5000, 12000}));
        // Millimetres and absolute positioning are set first, so that the rapid move to machine Z0
        // does not depend on the modes left active before.
        QCOMPARE(jog->safePositionCommands(), (QStringList{"G21G90", "G53G0Z0"}));

        // The panels stand in the central view.
        MainView *view = window->centralView();
        QVERIFY(view);
        auto *jogPanel = view->findChild<JogWidget *>(QStringLiteral("jogWidget"));
        QVERIFY(jogPanel);
        QVERIFY(!jogPanel->isHidden());
        auto *overriding = view->findChild<OverridingPanel *>(QStringLiteral("overridingWidget"));
        QVERIFY(overriding);
        QVERIFY(!overriding->isHidden());
        // No plasma board: the torch height panel stays hidden.
        auto *thc = view->findChild<ThcPanel *>(QStringLiteral("thcWidget"));
        QVERIFY(thc);
        QVERIFY(thc->isHidden());
        // The panel's selectors reach the jog controller.
        auto *step = jogPanel->findChild<ComboBoxKey *>(QStringLiteral("cboJogStepXYZ"));
        step->setCurrentText(QStringLiteral("5"));
        QCOMPARE(jog->linearVector()->storedParams().step[1], 5.0f);
        // Not connected: the arrows are off.
        const QList<QToolButton *> arrows = jogPanel->arrowButtons();
        // Without this check an empty list would pass the loop below.
        QVERIFY(!arrows.isEmpty());
        for (QToolButton *arrow : arrows)
            QVERIFY(!arrow->isEnabled());

        // Enabled by hand because no board is connected, and trigger() does nothing on a disabled
        // action.
        window->moveToAction()->setEnabled(true);
        window->moveToAction()->trigger();
        // The dialog is looked up after trigger() has returned, so opening it must not block until
        // it is closed.
        QVERIFY(window->findChild<frmMoveTo *>());
        window->findChild<frmMoveTo *>()->reject();
        auto *calibrate = window->findChild<QAction *>(QStringLiteral("actionAxis_Calibration"));
        calibrate->setEnabled(true);
        calibrate->trigger();
        auto *calibration = window->findChild<frmAxis *>();
        QVERIFY(calibration);
        QVERIFY(calibration->isVisible());
        calibration->close();
    }
    // The panels' selectors are saved with the main settings.
    QSettings file(m_files->path(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // The 5 chosen in the step selector above, read after the application has ended.
    QCOMPARE(file.value(QStringLiteral("jogStepXYZ")).toString(), QStringLiteral("5"));
}

// The tests construct their own Application, and Qt allows only one application object at a time.
QCNC_TEST_NOAPP(TestMainWindowServices)
#include "TestMainWindowServices.moc"
