#include "core/ExecutableWorkTime.h"
#include "core/SharedPtrDelayedDelete.h"
#include "execution/ActiveProgramHolder.h"
#include "execution/GCodeProgram.h"
#include "program/ProgramData.h"
#include "machine/MainProviderInheritable.h"
#include "settings/MainSettings.h"
#include "tests/execution/ProgramFixture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/TestRegistry.h"
#include "tests/visualizer/GLView.h"
#include "visualizer/OctantView.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"

#include <QPointer>
#include <QTest>

#include <memory>

using testsupport::ControllerBoard;
using testsupport::ProgramFixture;

namespace {

const QString kProgram = QStringLiteral("G21 G90\n"
                                        "G0 X0 Y0\n"
                                        "G1 X5 F500\n"
                                        "G1 Y5\n"
                                        "G1 X0\n"
                                        "G1 Y0\n"
                                        "M30");
constexpr int kLines = 7;

// A work time the test sets: it reads what the test put in and ticks on demand.
class ManualWorkTime : public ExecutableWorkTime
{
    Q_OBJECT
public:
    qint64 now = 0;
    qint64 runningElapsed() const override { return now; }
};

// The main window's services as far as the view uses them: only the holder.
class HolderOwner : public MainProviderInheritable
{
public:
    explicit HolderOwner(ActiveProgramHolder *holder) { setServices(nullptr, nullptr, nullptr, holder, nullptr); }
};

// What the overlay shows of a run.
struct Shown
{
    qint64 elapsed;
    int current;
    int total;
    bool operator==(const Shown &o) const { return elapsed == o.elapsed && current == o.current && total == o.total; }
};

} // namespace

namespace QTest {
template<>
char *toString(const Shown &s)
{
    return qstrdup(QStringLiteral("{%1 ms, %2/%3}").arg(s.elapsed).arg(s.current).arg(s.total).toLatin1().constData());
}
} // namespace QTest

// The 3D view's overlay following the active program's runs on the fake
// board: job time, current line and total; one executor at a time; the end
// of the following with the executor or with the view.
class TestOverlayFollowsRun : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followsARunToItsEnd();
    void failedRunKeepsTheLastDoneLine();
    void secondExecutorIsIgnoredUntilTheFirstIsGone();
    void viewGoingFirstLeavesTheRunAlone();

private:
    std::unique_ptr<VisualizerWidget> createView();
    Shown shown() const
    {
        TextOverlay *o = m_view->overlay();
        return {o->elapsed(), o->progressCurrent(), o->progressTotal()};
    }

    std::unique_ptr<ControllerBoard> m_rig;
    std::unique_ptr<MainSettings> m_settings;
    std::unique_ptr<OctantView> m_octant;
    std::unique_ptr<ProgramFixture> m_fixture;
    std::unique_ptr<ActiveProgramHolder> m_holder;
    std::unique_ptr<VisualizerWidget> m_view;
};

void TestOverlayFollowsRun::initTestCase()
{
    setDefaultGLFormat(0);
    m_rig = std::make_unique<ControllerBoard>();
    QVERIFY(m_rig->openReady());
}

void TestOverlayFollowsRun::init()
{
    m_rig->fake.clearRecord();
    QVERIFY(m_rig->report(QStringLiteral("Idle")));
    m_settings.reset(MainSettings::createDefault());
    m_octant = std::make_unique<OctantView>();
    m_fixture = std::make_unique<ProgramFixture>(kProgram);
    m_fixture->provider.controllerObject = m_rig->controller.get();
    m_fixture->provider.mainSettingsObject = m_settings.get();
    m_fixture->provider.octantViewObject = m_octant.get();
    QCOMPARE(m_fixture->data.lineCount(), kLines);
    m_holder = std::make_unique<ActiveProgramHolder>();
    m_holder->setActiveProgram(&m_fixture->program);
    m_view = std::make_unique<VisualizerWidget>();
    HolderOwner(m_holder.get()).handDownTo(m_view.get());
    // The job time estimate of the program is in; it leaves the run's time alone.
    QVERIFY(m_rig->waitPolls());
}

void TestOverlayFollowsRun::cleanup()
{
    m_rig->fake.clearHandlers();
    m_view.reset();
    m_holder.reset();
    m_fixture.reset();
    m_octant.reset();
    m_settings.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestOverlayFollowsRun::followsARunToItsEnd()
{
    QCOMPARE(m_view->overlay()->progressTotal(), 0);
    ProgramFixture &f = *m_fixture;
    // Connected after the view: each record sees what the view made of the signal.
    QList<Shown> atStart;
    QList<Shown> atDoneLine;
    QList<Shown> atTick;
    ManualWorkTime *clock = nullptr;
    QObject receiver;
    connect(m_holder->events(), &ActiveProgramEvents::mainExecutorChanged, &receiver, [&]() {
        ProgramExecutor::SPtr executor = f.program.mainExecutor();
        clock = new ManualWorkTime;
        clock->now = 1500;
        // Only the test ticks it.
        clock->setTickInterval(3600 * 1000);
        executor->setWorkTime(clock);
        connect(executor->executableSignals(), &ExecutableSignals::started, &receiver,
                [&]() { atStart << shown(); });
        connect(executor->executableSignals(), &ExecutableSignals::workElapsedTimeChanged, &receiver,
                [&]() { atTick << shown(); });
        connect(f.program.events(), &ProgramExecutionStateEvents::doneCommandIndexChanged, &receiver,
                [&](int index) {
                    if (index >= 0)
                        atDoneLine << shown();
                });
    });
    // The clock moves on while the board runs the third move.
    m_rig->fake.setHandler(QStringLiteral("^G1 Y5$"), [&](const QString &, const QRegularExpressionMatch &) {
        clock->now = 4200;
        emit clock->tick();
        return QStringList{QStringLiteral("ok")};
    });

    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(f.program.isCompleted());
    QCOMPARE(atStart, QList<Shown>({{1500, -1, kLines - 1}}));
    QCOMPARE(atTick.size(), 1);
    QCOMPARE(atTick.first().elapsed, qint64(4200));
    QCOMPARE(atTick.first().total, kLines - 1);
    QVERIFY(!atDoneLine.isEmpty());
    for (int i = 0; i < atDoneLine.size(); ++i) {
        QCOMPARE(atDoneLine.at(i).total, kLines - 1);
        QVERIFY(atDoneLine.at(i).current >= 0);
        if (i > 0)
            QVERIFY(atDoneLine.at(i).current > atDoneLine.at(i - 1).current);
    }
    QCOMPARE(atDoneLine.last().current, kLines - 1);
    // The end fills the bar; the time stays where the run stopped it.
    QCOMPARE(shown(), (Shown{4200, kLines - 1, kLines - 1}));
}

void TestOverlayFollowsRun::failedRunKeepsTheLastDoneLine()
{
    ProgramFixture &f = *m_fixture;
    m_rig->fake.setHandler(QStringLiteral("^M30$"), [](const QString &, const QRegularExpressionMatch &) {
        return QStringList{QStringLiteral("error:20")};
    });
    QVERIFY(m_rig->runToEnd(f.program));
    QVERIFY(!f.program.isCompleted());
    // The last line failed: the bar shows the line before it, and no
    // success fills it.
    QCOMPARE(f.program.doneCommandIndex(), kLines - 2);
    QCOMPARE(m_view->overlay()->progressTotal(), kLines - 1);
    QCOMPARE(m_view->overlay()->progressCurrent(), kLines - 2);
}

void TestOverlayFollowsRun::secondExecutorIsIgnoredUntilTheFirstIsGone()
{
    // A program that has an executor but no run yet is followed.
    GCodeProgram first;
    ProgramData firstData(nullptr, &first);
    QVERIFY(firstData.setText(QStringLiteral("G0 X1\nG0 X2\nG0 X3\nG0 X4\nG0 X5\nG0 X6\nG0 X7\nG0 X8\nG0 X9\nM30"))
                .isNull());
    first.setData(&firstData);
    QCOMPARE(firstData.lineCount(), 10);
    ProgramExecutor::SPtr idle = m_rig->stringExecutor({QStringLiteral("G0 X1")});
    first.setMainExecutor(idle);
    m_holder->setActiveProgram(&first);
    QCOMPARE(m_view->overlay()->progressTotal(), 9);
    QCOMPARE(m_view->overlay()->progressCurrent(), -1);

    // The main program runs while that executor exists: nothing of it shows.
    m_holder->setActiveProgram(&m_fixture->program);
    QVERIFY(m_rig->runToEnd(m_fixture->program));
    QVERIFY(m_fixture->program.isCompleted());
    QCOMPARE(m_view->overlay()->progressTotal(), 9);
    QCOMPARE(m_view->overlay()->progressCurrent(), -1);

    // With the first executor gone the next run is followed.
    idle.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(m_rig->runToEnd(m_fixture->program));
    QCOMPARE(m_view->overlay()->progressTotal(), kLines - 1);
    QCOMPARE(m_view->overlay()->progressCurrent(), kLines - 1);
}

void TestOverlayFollowsRun::viewGoingFirstLeavesTheRunAlone()
{
    ProgramFixture &f = *m_fixture;
    QPointer<QObject> executorAlive;
    connect(m_holder->events(), &ActiveProgramEvents::mainExecutorChanged, this,
            [&]() { executorAlive = f.program.mainExecutor().data(); });
    // The view closes while the board runs the second move; the run goes on
    // and reports its lines, its time and its end to nobody.
    m_rig->fake.setHandler(QStringLiteral("^G1 X5 F500$"), [&](const QString &, const QRegularExpressionMatch &) {
        m_view.reset();
        return QStringList{QStringLiteral("ok")};
    });
    QVERIFY(m_rig->runToEnd(f.program));
    disconnect(m_holder->events(), nullptr, this, nullptr);
    QVERIFY(!m_view);
    QVERIFY(f.program.isCompleted());
    QCOMPARE(f.program.doneCommandIndex(), kLines - 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!executorAlive);
}

QCNC_TEST(TestOverlayFollowsRun)
#include "TestOverlayFollowsRun.moc"
