#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "execution/IMainExecutor.h"
#include "machine/IControlFunctions.h"
#include "machine/MainProviderInheritable.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

namespace {

class FakeExecutor : public IMainExecutor
{
public:
    bool running = false;
    MainExecutorEvents eventsObject;
    bool isRunning() const override { return running; }
    MainExecutorEvents *events() const override { return const_cast<MainExecutorEvents *>(&eventsObject); }

    bool canRunMacro() const override { return false; }
    bool canToggleMacro() const override { return false; }
    void toggleMacro(int) override {}
    void runMacro(int) override {}
    void runMacro(const QString &) override {}
    void runMacro(const QUuid &) override {}
    void stopMacro() override {}
    bool isMacroRunning() const override { return false; }
    bool canTogglePause() const override { return false; }
    bool isProgramRunning() const override { return running; }
    bool isPaused() const override { return false; }
    void start(Executable *) override {}
    void abortImmediately() override {}
    void stop(bool) override {}
    void togglePause() override {}
    void startOrTogglePause() override {}
};

class FakeJog : public IJogController
{
public:
    bool jogging = false;
    bool isJogging() const override { return jogging; }
    void setJogging(bool on)
    {
        jogging = on;
        emit joggingChanged();
    }
};

class FakeControlFunctions : public IControlFunctions
{
public:
    FakeExecutor *executor = nullptr;
    FakeJog *jog = nullptr;
    IJogController *jogController() const override { return jog; }
    IMainExecutor *mainExecutor() const override { return executor; }
    IMainMacroExecutor *mainMacroExecutor() const override { return nullptr; }
    IToolControl *toolControl() const override { return nullptr; }
    IOverriding *overriding() const override { return nullptr; }
};

class FakeProvider : public MainProvider
{
public:
    controller::Controller *ctrl = nullptr;
    SettingsBase *settingsBase() const override { return nullptr; }
    controller::Controller *controller() const override { return ctrl; }
};

// An owner that fills its services itself, as the main window does.
class Owner : public MainProviderInheritable
{
public:
    Owner(IMainExecutor *e, IControlFunctions *c, IJogController *j)
    {
        setServices(e, c, j, reinterpret_cast<ActiveProgramHolder *>(0x10), reinterpret_cast<TaskListHolder *>(0x20));
    }
};

class Panel : public MainProviderInheritable
{
public:
    bool sawServicesInInit = false;

protected:
    void onInitDone() override
    {
        sawServicesInInit = mainExecutor() && controlFunctions() && jogController() && activeProgramHolder()
                            && taskListHolder();
    }
};

} // namespace

class TestMainProviderInheritable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void handDownCopiesAllThenCallsInit();
    void canRunCommands_data();
    void canRunCommands();
    void availabilityFollowsEventsUntilContextDies();

private:
    FakeProvider *m_provider = nullptr;
    FakeExecutor m_executor;
    FakeJog m_jog;
    FakeJog m_ownerJog;
    FakeControlFunctions m_functions;
};

void TestMainProviderInheritable::init()
{
    m_provider = new FakeProvider;
    m_provider->ctrl = new controller::Controller();
    m_functions.executor = &m_executor;
    m_functions.jog = &m_jog;
    m_executor.running = false;
    m_jog.jogging = false;
    m_ownerJog.jogging = false;
}

void TestMainProviderInheritable::cleanup()
{
    delete m_provider->ctrl;
    delete m_provider;
    m_provider = nullptr;
}

void TestMainProviderInheritable::handDownCopiesAllThenCallsInit()
{
    Owner owner(&m_executor, &m_functions, &m_ownerJog);
    Panel panel;
    QVERIFY(panel.mainExecutor() == nullptr);
    owner.handDownTo(&panel);
    QVERIFY(panel.sawServicesInInit);
    QCOMPARE(panel.mainExecutor(), static_cast<IMainExecutor *>(&m_executor));
    QCOMPARE(panel.jogController(), static_cast<IJogController *>(&m_ownerJog));
    QCOMPARE(panel.taskListHolder(), owner.taskListHolder());
}

void TestMainProviderInheritable::canRunCommands_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("functionsJogging");
    QTest::addColumn<bool>("ownerJogging");
    QTest::addColumn<bool>("canRun");
    // The controller is not connected here, so nothing may run; a connected
    // controller comes with the controller link's tests.
    QTest::newRow("idle, disconnected") << false << false << false << false;
    QTest::newRow("program running") << true << false << false << false;
    QTest::newRow("jogging") << false << true << false << false;
    QTest::newRow("field jog ignored") << false << false << true << false;
}

void TestMainProviderInheritable::canRunCommands()
{
    QFETCH(bool, running);
    QFETCH(bool, functionsJogging);
    QFETCH(bool, ownerJogging);
    QFETCH(bool, canRun);
    m_executor.running = running;
    m_jog.jogging = functionsJogging;
    m_ownerJog.jogging = ownerJogging;
    Owner owner(&m_executor, &m_functions, &m_ownerJog);
    QCOMPARE(owner.canRunCommands(), canRun);
    QCOMPARE(owner.canSendCommands(), false);
}

void TestMainProviderInheritable::availabilityFollowsEventsUntilContextDies()
{
    Owner owner(&m_executor, &m_functions, &m_ownerJog);
    int calls = 0;
    auto *context = new QObject;
    owner.connectAvailability(context, [&calls]() { ++calls; });
    emit m_executor.eventsObject.executionStarted(nullptr);
    emit m_executor.eventsObject.executionDone(nullptr);
    m_jog.setJogging(true);
    QCOMPARE(calls, 3);
    m_ownerJog.setJogging(true); // not the control functions' jog controller
    QCOMPARE(calls, 3);
    delete context;
    emit m_executor.eventsObject.executionStarted(nullptr);
    m_jog.setJogging(false);
    QCOMPARE(calls, 3);
}

QCNC_TEST(TestMainProviderInheritable)
#include "TestMainProviderInheritable.moc"
