#include "app/Application.h"
#include "tests/app/AppAgainstFake.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/ProgramsOrchestrator.h"
#include "execution/VisDataAccess.h"
#include "core/OverridingValue.h"
#include "machine/IControlFunctions.h"
#include "machine/IOverriding.h"
#include "program/EstimatedTimeUpdater.h"
#include "program/GCodeGeometry.h"
#include "program/ProgramData.h"
#include "settings/MainSettings.h"
#include "tasks/MainExecutor.h"
#include "tests/support/FakeController.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "ui/MainView.h"
#include "ui/frmMain.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using testsupport::waitFor;

// The built program's runs: every program it opens is parsed for the
// machine and estimated, and the main executor runs it on the board (here
// the fake board over TCP) with pause, resume and the graceful stop.
class TestProgramRuns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void openedProgramIsParsedForTheMachine_data();
    void openedProgramIsParsedForTheMachine();
    void estimateFollowsTheActiveProgram();
    void estimateFollowsTheFeedOverride();
    void runStreamsEveryLinePausesAndResumes();
    void stopIsGraceful();

private:
    // Opens the text as the window's program; false when it did not load.
    bool open(const QString &text);
    // Starts the window's program with its G4 line held by the board.
    bool startHeld();
    // The real-time bytes the board received since the mark, status requests left out.
    QByteArray realTimeSince(int mark) const;

    std::unique_ptr<apptest::AppAgainstFake> m_rig;
    Application *m_app = nullptr;
    testsupport::FakeController *m_fake = nullptr;
    testsupport::TempDir m_dir;
    int m_opened = 0;
    frmMain *m_window = nullptr;
    ActiveProgramHolder *m_holder = nullptr;
    MainExecutor *m_executor = nullptr;
};

namespace {
const QString heldProgram = QStringLiteral("G0 X1\nG1 X2 F100\nG4 P0.1\nG1 Y3\nM30\n");
const QStringList heldProgramLines = {"G0 X1", "G1 X2 F100", "G4 P0.1", "G1 Y3", "M30"};
} // namespace

void TestProgramRuns::initTestCase()
{
    m_rig = std::make_unique<apptest::AppAgainstFake>();
    QVERIFY(m_rig->start(nullptr, [](MainSettings &settings) { settings.safePositionOnGcodeAbort.setValue(true); }));
    m_app = m_rig->app.get();
    m_fake = m_rig->fake.get();
    m_window = m_app->mainWindow();
    m_holder = m_window->programHolder();
    m_executor = m_window->executor();
    QVERIFY(m_holder && m_executor);
}

void TestProgramRuns::cleanupTestCase()
{
    m_fake = nullptr;
    m_app = nullptr;
    m_rig.reset();
}

void TestProgramRuns::init()
{
    m_fake->clearRecord();
    m_fake->setState(QStringLiteral("Idle"));
    QVERIFY(waitFor([this]() { return m_app->controller()->cncStatus()->isIdle(); }));
}

void TestProgramRuns::cleanup()
{
    // The board answers what it still holds (also for lines the host has let
    // go) and empties its buffer before the next test.
    if (m_fake->isHolding())
        m_fake->release();
    m_fake->setState(QStringLiteral("Idle"));
    QVERIFY(waitFor([this]() { return !m_executor->isRunning() && m_fake->bufferUsed() == 0; }));
}

bool TestProgramRuns::open(const QString &text)
{
    const QString name = QStringLiteral("program%1.nc").arg(++m_opened);
    if (!m_dir.write(name, text.toLatin1())
        || !ProgramsOrchestrator::loadFile(m_holder->mainProgram(), m_dir.filePath(name)).isEmpty())
        return false;
    m_holder->setActiveProgram(nullptr);
    return true;
}

bool TestProgramRuns::startHeld()
{
    m_fake->holdReplies(1, QStringLiteral("G4"));
    if (!open(heldProgram) || !m_rig->framesWritten())
        return false;
    // The start/pause key with nothing running starts the active program.
    m_executor->startOrTogglePause();
    return waitFor([this]() { return m_fake->receivedCommands().contains(QStringLiteral("G4 P0.1")); })
        && m_executor->isProgramRunning();
}

QByteArray TestProgramRuns::realTimeSince(int mark) const
{
    // The status requests and the override walks (0x90 to 0x9D, which follow
    // the status reports at their own pace) are not what these tests look at.
    QByteArray bytes;
    for (const char byte : m_fake->realTimeBytes().mid(mark)) {
        const auto u = static_cast<unsigned char>(byte);
        if (u != '?' && !(u >= 0x90 && u <= 0x9d))
            bytes.append(byte);
    }
    return bytes;
}

void TestProgramRuns::openedProgramIsParsedForTheMachine_data()
{
    QTest::addColumn<bool>("lathe");
    QTest::addColumn<double>("arcDegree");
    QTest::addColumn<int>("segments");
    // A quarter circle after a rapid move: the arc in pieces of the
    // settings' angle.
    QTest::newRow("gantry, 45 degree pieces") << false << 45.0 << 1 + 2;
    QTest::newRow("gantry, 5 degree pieces") << false << 5.0 << 1 + 18;
    QTest::newRow("lathe") << true << 45.0 << -1;
}

void TestProgramRuns::openedProgramIsParsedForTheMachine()
{
    QFETCH(bool, lathe);
    QFETCH(double, arcDegree);
    QFETCH(int, segments);
    MainSettings *settings = m_app->mainSettings();
    settings->arcDegreeMode.setValue(true);
    settings->arcDegree.setValue(arcDegree);
    settings->machineType.setValue(lathe ? machine::Lathe : machine::Gantry);
    settings->showLatheRotaryPath.setValue(lathe);

    QVERIFY(open(QStringLiteral("G0 X10 Y0\nG2 X0 Y-10 I-10 J0 F100\n")));
    const VisDataAccess access(m_holder->mainProgram());
    QVERIFY(access.geometry());
    QCOMPARE(access.isLathe(), lathe);
    if (segments >= 0)
        QCOMPARE(access.geometry()->lines().count(), segments);
    settings->machineType.setValue(machine::Gantry);
    settings->showLatheRotaryPath.setValue(false);
}

void TestProgramRuns::estimateFollowsTheActiveProgram()
{
    EstimatedTimeUpdater *estimator = m_window->centralView()->visualizer()->estimator();
    QVERIFY(estimator);
    QCOMPARE(estimator->data(), m_holder->mainProgram()->programData());
    QSignalSpy estimates(estimator, &EstimatedTimeUpdater::timeUpdated);
    QVERIFY(open(QStringLiteral("G1 X100 F600\nG1 X0\n")));
    // The estimate of the loaded program (one made while it was loading
    // finds no lines).
    QVERIFY(waitFor([&estimates]() { return !estimates.isEmpty() && estimates.last().at(0).toLongLong() > 0; }));
    // 200 mm at 600 mm/min: 20 seconds and the accelerations.
    const qlonglong ms = estimates.last().at(0).toLongLong();
    QVERIFY2(ms >= 20000 && ms <= 30000, qPrintable(QString::number(ms)));

    m_holder->setProbeMode(true);
    QCOMPARE(estimator->data(), m_holder->probeProgram()->programData());
    m_holder->setProbeMode(false);
    QCOMPARE(estimator->data(), m_holder->mainProgram()->programData());
}

void TestProgramRuns::estimateFollowsTheFeedOverride()
{
    VisualizerWidget *view = m_window->centralView()->visualizer();
    EstimatedTimeUpdater *estimator = view->estimator();
    QVERIFY(estimator);
    AOverridingValue *feed = m_window->controlFunctions()->overriding()->feed();
    QVERIFY(feed);
    QVERIFY(!feed->isEnabled());
    QSignalSpy estimates(estimator, &EstimatedTimeUpdater::timeUpdated);
    // Feed moves only: 200 mm at 600 mm/min.
    QVERIFY(open(QStringLiteral("G1 X100 F600\nG1 X0\n")));
    QVERIFY(waitFor([&estimates]() { return !estimates.isEmpty() && estimates.last().at(0).toLongLong() > 0; }));
    const qint64 programmed = view->overlay()->estimate();
    QCOMPARE(programmed, estimates.last().at(0).toLongLong());

    // Half the feed: the moves take twice as long at full speed (the
    // accelerations, at the lower speed, less), on the overlay.
    feed->setEnabled(true);
    feed->setValue(50);
    QVERIFY(waitFor([view, programmed]() { return view->overlay()->estimate() > programmed; }));
    const qint64 halved = view->overlay()->estimate();
    QVERIFY2(halved >= programmed * 3 / 2 && halved <= programmed * 2,
             qPrintable(QStringLiteral("%1 then %2").arg(programmed).arg(halved)));

    // Switched off: the programmed feed again. The board is walked back to
    // it before the next test.
    feed->setEnabled(false);
    QVERIFY(waitFor([view, programmed]() { return view->overlay()->estimate() == programmed; }));
    feed->setValue(100);
    QVERIFY(waitFor([feed]() { return feed->cncValue() == 100; }));
}

void TestProgramRuns::runStreamsEveryLinePausesAndResumes()
{
    QSignalSpy done(m_executor->events(), &MainExecutorEvents::executionDone);
    QSignalSpy report(m_executor, &MainExecutor::showWorkReport);
    const int mark = m_fake->realTimeBytes().size();
    QVERIFY(startHeld());

    // Pause: the board holds; the key then resumes.
    m_executor->startOrTogglePause();
    QVERIFY(waitFor([this]() { return m_executor->isPaused(); }));
    QCOMPARE(realTimeSince(mark), QByteArray("!"));
    m_executor->startOrTogglePause();
    QVERIFY(waitFor([this]() { return !m_executor->isPaused(); }));
    QCOMPARE(realTimeSince(mark), QByteArray("!~"));
    QVERIFY(m_executor->isProgramRunning());

    // The board finishes the dwell: the run ends, a clean one.
    QVERIFY(waitFor([this]() { return m_fake->isHolding(); }));
    m_fake->release();
    QVERIFY(waitFor([&done]() { return !done.isEmpty(); }));
    QCOMPARE(report.count(), 1);
    // Every line, once and in order; the window's own commands (the parser
    // state, the spindle speed) may come between.
    QStringList lines;
    for (const QString &command : m_fake->receivedCommands()) {
        if (heldProgramLines.contains(command))
            lines << command;
    }
    QCOMPARE(lines, heldProgramLines);
    QVERIFY(m_holder->mainProgram()->isCompleted());
}

void TestProgramRuns::stopIsGraceful()
{
    QSignalSpy done(m_executor->events(), &MainExecutorEvents::executionDone);
    QSignalSpy report(m_executor, &MainExecutor::showWorkReport);
    QSignalSpy restore(m_executor, &MainExecutor::setRestoreOnAbort);
    QVERIFY(startHeld());
    m_executor->startOrTogglePause();
    QVERIFY(waitFor([this]() { return m_executor->isPaused(); }));

    const int bytesBefore = m_fake->receivedBytes().size();
    m_executor->stop(false);
    QCOMPARE(restore.count(), 1);
    // Held already: no second feed hold, the stop byte at once.
    QVERIFY(waitFor([this]() { return m_fake->realTimeBytes().contains(char(0x19)); }));
    QVERIFY(!m_fake->receivedBytes().mid(bytesBefore).contains('!'));
    // Nothing more is sent until the machine rests; then the way back. The
    // board, stopped, answers the lines it had (the host let them go).
    QVERIFY(done.isEmpty());
    m_fake->release();
    m_fake->setState(QStringLiteral("Idle"));
    QVERIFY(waitFor([&done]() { return !done.isEmpty(); }));
    QCOMPARE(report.count(), 0);
    const QByteArray after = m_fake->receivedBytes().mid(m_fake->receivedBytes().indexOf(char(0x19)));
    const QStringList safePosition = m_app->mainSettings()->abortSafePositionCommands();
    QCOMPARE(safePosition, (QStringList{"G21G90", "G53G0Z0"}));
    QVERIFY2(after.indexOf("G21G90") > 0 && after.indexOf("G21G90") < after.indexOf("G53G0Z0"), after.constData());
    QVERIFY(!m_holder->mainProgram()->isCompleted());
}

QCNC_TEST_NOAPP(TestProgramRuns)
#include "TestProgramRuns.moc"
