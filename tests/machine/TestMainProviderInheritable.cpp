/*
 * Exercises how services are handed from an owner to a panel, and how the owner's answers and
 * notices depend on them. Owner fills its services through setServices, handDownTo passes them to
 * Panel, and Panel notes in onInitDone what it can see by then. The executor and jog fakes are
 * shared by the tests: their flags steer canRunCommands, and their events drive the callback given
 * to connectAvailability.
 */
#include "controller/Controller.h"
#include "core/MainProvider.h"
#include "execution/IMainExecutor.h"
#include "execution/ScriptVars.h"
#include "machine/ControlFunctions.h"
#include "machine/MainProviderInheritable.h"
#include "tests/machine/MachineFakes.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

namespace {

using machinetest::FakeExecutor;
using machinetest::FakeJog;

class FakeProvider : public MainProvider
{
public:
    // Not owned by the provider: init creates the controller and cleanup deletes it.
    controller::Controller *ctrl = nullptr;
    SettingsBase *settingsBase() const override { return nullptr; }
    controller::Controller *controller() const override { return ctrl; }
};

// An owner that fills its services itself, as the main window does.
class Owner : public MainProviderInheritable
{
public:
    Owner(IMainExecutor *e, IControlFunctions *c, ScriptVars *v)
    {
        // The two holder addresses are made up. They serve to be non-null and comparable, and must
        // not be dereferenced.
        setServices(e, c, v, reinterpret_cast<ActiveProgramHolder *>(0x10), reinterpret_cast<ATaskListHolder *>(0x20));
    }
};

class Panel : public MainProviderInheritable
{
public:
    bool sawServicesInInit = false;

protected:
    // Runs inside handDownTo. The flag becomes true just when all five services are already in
    // place, so a hand-down that called this before copying would leave it false.
    void onInitDone() override
    {
        sawServicesInInit = mainExecutor() && controlFunctions() && scriptVars() && activeProgramHolder()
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
    void missingServicesAreNoFault();

private:
    FakeProvider *m_provider = nullptr;
    FakeExecutor m_executor;
    FakeJog m_jog;
    // A jog controller that is not the control functions' one.
    FakeJog m_otherJog;
    // Keeps the address of m_jog, which is declared earlier and so is destroyed later.
    ControlFunctions m_functions{&m_jog};
    ScriptVars m_vars;
};

void TestMainProviderInheritable::init()
{
    m_provider = new FakeProvider;
    m_provider->ctrl = new controller::Controller();
    // The fakes are members that live on from test to test, so a flag left set by one data row
    // must not reach the next.
    m_executor.running = false;
    m_jog.jogging = false;
    m_otherJog.jogging = false;
}

void TestMainProviderInheritable::cleanup()
{
    // The controller is reached through the provider, so it has to be deleted first.
    delete m_provider->ctrl;
    delete m_provider;
    m_provider = nullptr;
}

void TestMainProviderInheritable::handDownCopiesAllThenCallsInit()
{
    Owner owner(&m_executor, &m_functions, &m_vars);
    Panel panel;
    QVERIFY(panel.mainExecutor() == nullptr);
    owner.handDownTo(&panel);
    QVERIFY(panel.sawServicesInInit);
    QCOMPARE(panel.mainExecutor(), static_cast<IMainExecutor *>(&m_executor));
    QCOMPARE(panel.scriptVars(), &m_vars);
    // Compared with the owner's own pointer, since the holder is just the made-up address and
    // there is no object to look at.
    QCOMPARE(panel.taskListHolder(), owner.taskListHolder());
}

void TestMainProviderInheritable::canRunCommands_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("functionsJogging");
    QTest::addColumn<bool>("otherJogging");
    QTest::addColumn<bool>("canRun");
    // The controller is not connected here, so nothing may run; a connected
    // controller comes with the controller link's tests.
    QTest::newRow("idle, disconnected") << false << false << false << false;
    QTest::newRow("program running") << true << false << false << false;
    QTest::newRow("jogging") << false << true << false << false;
    QTest::newRow("other jog ignored") << false << false << true << false;
}

void TestMainProviderInheritable::canRunCommands()
{
    QFETCH(bool, running);
    QFETCH(bool, functionsJogging);
    QFETCH(bool, otherJogging);
    QFETCH(bool, canRun);
    m_executor.running = running;
    m_jog.jogging = functionsJogging;
    m_otherJog.jogging = otherJogging;
    Owner owner(&m_executor, &m_functions, &m_vars);
    QCOMPARE(owner.canRunCommands(), canRun);
    QCOMPARE(owner.canSendCommands(), false);
}

void TestMainProviderInheritable::availabilityFollowsEventsUntilContextDies()
{
    Owner owner(&m_executor, &m_functions, &m_vars);
    int calls = 0;
    auto *context = new QObject;
    // The callback holds a reference to the local counter; the connection is bound to the context,
    // whose deletion must end it.
    owner.connectAvailability(context, [&calls]() { ++calls; });
    emit m_executor.eventsObject.executionStarted(nullptr);
    emit m_executor.eventsObject.executionDone(nullptr);
    // Goes through setJogging, where canRunCommands writes the flag directly, because the count
    // needs the notice. Two executor events and this one make 3.
    m_jog.setJogging(true);
    QCOMPARE(calls, 3);
    m_otherJog.setJogging(true); // not the control functions' jog controller
    QCOMPARE(calls, 3);
    // From here on neither the executor nor the jog controller may reach the callback, so one more
    // event from each leaves the count at 3.
    delete context;
    emit m_executor.eventsObject.executionStarted(nullptr);
    m_jog.setJogging(false);
    QCOMPARE(calls, 3);
}

void TestMainProviderInheritable::missingServicesAreNoFault()
{
    // An owner without executor or facade, and a facade without a jog
    // controller: the tests and the wiring skip what is missing.
    ControlFunctions withoutJog{nullptr};
    // Two passes: first no control functions at all, then control functions whose jog controller
    // is null. The casts give both entries the one type that the list needs.
    for (IControlFunctions *functions : {static_cast<IControlFunctions *>(nullptr),
                                         static_cast<IControlFunctions *>(&withoutJog)}) {
        Owner owner(nullptr, functions, nullptr);
        QCOMPARE(owner.canRunCommands(), false);
        QCOMPARE(owner.canSendCommands(), false);
        QObject context;
        // Passing means that connecting with absent sources returns normally; the callback itself
        // has nothing to do.
        owner.connectAvailability(&context, []() {});
    }
}

QCNC_TEST(TestMainProviderInheritable)
#include "TestMainProviderInheritable.moc"
