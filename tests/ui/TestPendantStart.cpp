#include "input/remote_control/IXhcWhb04b.h"
#include "input/remote_control/RemoteControl.h"
#include "input/remote_control/XhcWhb04bDevice.h"
#include "tests/input/FakeUsbBackend.h"
#include "tests/input/InputFakes.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QTest>

#include <memory>
#include <utility>

using testsupport::ControllerBoard;
using namespace remote_control;

namespace {

const QString program = QStringLiteral("G0 X1\nG1 X2 F100\nG4 P0.1\nG1 Y3\nM30\n");
const QStringList programLines = {"G0 X1", "G1 X2 F100", "G4 P0.1", "G1 Y3", "M30"};

// The raw code of the pendant's START key, and the knobs' P10 and X.
constexpr int rawStart = 3;
constexpr int feedP10 = 0x0F;
constexpr int axisX = 0x11;
constexpr int axisZ = 0x13;

QByteArray report(int key, int axis)
{
    static int counter = 0;
    QByteArray bytes(8, '\0');
    bytes[0] = 0x04;
    bytes[1] = char(0x20 + (++counter % 0x40));
    bytes[2] = char(key);
    bytes[4] = char(feedP10);
    bytes[5] = char(axis);
    return bytes;
}

// The command facade of the window as far as the pendant's START reaches
// it: the real main executor.
class ExecutorControls : public inputtest::SpyControls
{
public:
    IMainExecutor *real = nullptr;
    IMainExecutor *mainExecutor() const override { return real; }
};

// The pendant with a fake device, the main executor against the fake
// board, and the dialogs recorded for the test to answer.
struct PendantRig
{
    testsupport::TaskRig tasks;
    inputtest::FakeUsbBackend backend;
    ExecutorControls controls;
    std::unique_ptr<RemoteControl> remote;

    bool open()
    {
        controls.real = &tasks.executor;
        tasks.provider.controlFunctionsObject = &controls;
        tasks.settings->remoteControlDevice.setValue(QStringLiteral("XHC WHB04B"));
        if (!tasks.open() || !tasks.board.report(QStringLiteral("Idle")) || !tasks.loadMain(program))
            return false;
        tasks.board.fake.clearRecord();
        remote = std::make_unique<RemoteControl>(nullptr, &backend);
        testsupport::drainPostedEvents();
        return ControllerBoard::waitFor([this]() { return backend.readsInFlight() == 1; });
    }

    ~PendantRig()
    {
        remote.reset();
        tasks.provider.controlFunctionsObject = nullptr;
    }

    // START pressed and let go: the key acts on its release.
    void pressStart()
    {
        backend.queueReport(report(rawStart, axis));
        backend.queueReport(report(0, axis));
    }

    // The next question asked, taken for the test to answer; null when none comes.
    testsupport::RecordingUserInterface::Dialog *nextQuestion()
    {
        if (!ControllerBoard::waitFor([this]() { return tasks.ui.last != nullptr; }))
            return nullptr;
        return std::exchange(tasks.ui.last, nullptr);
    }

    // Nothing more comes: the axis knob turned, alone, has been told (so
    // every report before it has been), and a few polls have passed.
    bool settled()
    {
        axis = axis == axisX ? axisZ : axisX;
        const IXhcWhb04b::Axis told = axis == axisX ? IXhcWhb04b::X : IXhcWhb04b::Z;
        bool seen = false;
        QObject context;
        QObject::connect(remote->pendant(), &IXhcWhb04b::axisChanged, &context,
                         [&seen, told](IXhcWhb04b::Axis a) { seen = seen || a == told; });
        backend.queueReport(report(0, axis));
        return ControllerBoard::waitFor([&seen]() { return seen; }) && tasks.board.waitPolls(2);
    }

    int axis = axisX;
};

} // namespace

// The pendant's START against the fake board: with nothing running it asks
// as the start key does, and only Yes reaches the board; our own held run
// it resumes at once; on a moving machine it starts nothing.
class TestPendantStart : public QObject
{
    Q_OBJECT
private slots:
    void startAsksFirst_data();
    void startAsksFirst();
    void startResumesOurHeldRun();
    void startOnAMovingMachineStartsNothing();
};

void TestPendantStart::startAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("runs");
    QTest::newRow("No") << int(ADialog::No) << false;
    QTest::newRow("closed") << int(ADialog::None) << false;
    QTest::newRow("Yes") << int(ADialog::Yes) << true;
}

void TestPendantStart::startAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, runs);
    PendantRig rig;
    QVERIFY(rig.open());
    rig.pressStart();
    auto *question = rig.nextQuestion();
    QVERIFY(question);
    QCOMPARE(rig.tasks.ui.dialogs.size(), 1);
    QCOMPARE(rig.tasks.ui.dialogs.first().text,
             QStringLiteral("Run G code program %1?").arg(rig.tasks.holder.activeProgramData()->fileName()));
    QVERIFY(question->guardsMotion());
    // Asked, nothing has gone to the board yet.
    QVERIFY(rig.settled());
    QCOMPARE(rig.tasks.board.fake.receivedCommands(), QStringList());

    question->answer(ADialog::Action(answer));
    if (runs) {
        QVERIFY(rig.tasks.waitDone());
        QCOMPARE(rig.tasks.board.fake.receivedCommands(), programLines);
    } else {
        QVERIFY(rig.settled());
        QVERIFY(!rig.tasks.executor.isRunning());
        QCOMPARE(rig.tasks.board.fake.receivedCommands(), QStringList());
    }
}

void TestPendantStart::startResumesOurHeldRun()
{
    PendantRig rig;
    QVERIFY(rig.open());
    rig.tasks.board.fake.holdReplies(1, QStringLiteral("G4"));
    rig.tasks.executor.start(rig.tasks.holder.activeProgram());
    QVERIFY(rig.tasks.waitRunning());
    QVERIFY(ControllerBoard::waitFor([&]() { return rig.tasks.board.fake.isHolding(); }));
    QVERIFY(rig.tasks.board.report(QStringLiteral("Hold:0")));
    const int resumes = rig.tasks.board.fake.realTimeBytes().count('~');

    rig.pressStart();
    QVERIFY(ControllerBoard::waitFor([&]() { return rig.tasks.board.fake.realTimeBytes().count('~') == resumes + 1; }));
    QCOMPARE(rig.tasks.ui.dialogs.size(), 0);
    QVERIFY(rig.tasks.executor.isProgramRunning());

    rig.tasks.board.fake.release();
    QVERIFY(rig.tasks.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.tasks.waitDone());
    QCOMPARE(rig.tasks.board.fake.receivedCommands(), programLines);
}

void TestPendantStart::startOnAMovingMachineStartsNothing()
{
    PendantRig rig;
    QVERIFY(rig.open());
    QVERIFY(rig.tasks.board.report(QStringLiteral("Jog")));
    rig.pressStart();
    QVERIFY(rig.settled());
    QVERIFY(rig.tasks.board.report(QStringLiteral("Idle")));
    QVERIFY(rig.tasks.board.waitPolls(2));
    QCOMPARE(rig.tasks.ui.dialogs.size(), 0);
    QVERIFY(!rig.tasks.executor.isRunning());
    QCOMPARE(rig.tasks.board.fake.receivedCommands(), QStringList());
}

QCNC_TEST(TestPendantStart)
#include "TestPendantStart.moc"
