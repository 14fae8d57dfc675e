#include "controller/BackgroundTasks.h"
#include "controller/BoardOwner.h"
#include "controller/Controller.h"
#include "controller/ControllerSession.h"
#include "controller/connection/Connection.h"
#include "core/Executable.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace controller;

namespace {

// What the task runs: records its starts, ends at once with the work time it
// is told, succeeds or fails, and says when it is deleted.
struct RunLog
{
    QElapsedTimer clock;
    QMap<QString, QList<qint64>> starts; // by uuid
    QStringList made;
    QStringList deleted;
    int contexts = 0;

    RunLog() { clock.start(); }
    int count(const QString &uuid) const { return starts.value(uuid).size(); }
};

class RecordedRun : public Executable
{
public:
    RecordedRun(RunLog *log, const QString &uuid, qint64 workMs, bool fails)
        : m_log(log)
        , m_uuid(uuid)
        , m_fails(fails)
    {
        setWorkTimeOffset(workMs);
        log->made << uuid;
    }
    ~RecordedRun() override { m_log->deleted << m_uuid; }

protected:
    void doStart(ExecutionContext *) override
    {
        m_log->starts[m_uuid] << m_log->clock.elapsed();
        complete(!m_fails);
    }

private:
    RunLog *m_log;
    QString m_uuid;
    bool m_fails;
};

BackgroundTaskAttributes entry(const QString &uuid, int frequency, bool enabled = true)
{
    BackgroundTaskAttributes t;
    t.uuid.setValue(uuid);
    t.frequency.setValue(frequency);
    t.enabled.setValue(enabled);
    return t;
}

// Registers creators of recorded runs: "slow:<ms>" works that long, "fail" fails.
void registerRuns(BackgroundTasks *tasks, RunLog *log)
{
    tasks->executableFactory().registerCreator<Executable>(
        std::function<Executable *(QString)>([log](QString uuid) -> Executable * {
            const qint64 work = uuid.startsWith(QLatin1String("slow:")) ? uuid.mid(5).toLongLong() : 0;
            return new RecordedRun(log, uuid, work, uuid == QLatin1String("fail"));
        }));
    tasks->contextFactory().registerCreator<ExecutionContext>(std::function<ExecutionContext *()>([log]() {
        ++log->contexts;
        return new ExecutionContext;
    }));
}

} // namespace

// The background tasks of a session: which entries run, their period, the
// end of a failing task, and the tasks following the list and the session.
class TestBackgroundTasks : public QObject
{
    Q_OBJECT
private slots:
    void period_data();
    void period();
    void onlyCompleteEnabledEntriesRun();
    void failingRunStopsItsTask();
    void heldBoardSkipsTurns();
    void changedListRebuildsTheTasks();
    void missingCreatorMakesNoTask();
    void tasksRunDuringASession();
};

void TestBackgroundTasks::period_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("workMs");
    QTest::addColumn<int>("minGap");
    QTest::addColumn<int>("maxGap");
    // The gap between two starts: the period less the work, or none at all.
    QTest::newRow("10 per second, 30 ms of work") << 10 << 30 << 65 << 5000;
    QTest::newRow("work longer than the period") << 10 << 120 << 0 << 60;
    QTest::newRow("30 per second") << 30 << 0 << 30 << 5000;
    QTest::newRow("above 1000 per second") << 2000 << 0 << 0 << 500;
}

void TestBackgroundTasks::period()
{
    QFETCH(int, frequency);
    QFETCH(int, workMs);
    QFETCH(int, minGap);
    QFETCH(int, maxGap);
    Controller controller;
    const QString uuid = QStringLiteral("slow:%1").arg(workMs);
    controller.setBackgroundTasks({entry(uuid, frequency)});
    RunLog log;
    auto *tasks = new BackgroundTasks(&controller, &controller);
    registerRuns(tasks, &log);
    QCOMPARE(log.count(uuid), 0); // built on a later turn
    QTRY_VERIFY_WITH_TIMEOUT(log.count(uuid) >= 2, 15000);
    const qint64 gap = log.starts[uuid][1] - log.starts[uuid][0];
    QVERIFY2(gap >= minGap && gap <= maxGap, qPrintable(QString::number(gap)));
    // A new context for every run (the latest run may have its context and not have begun yet).
    QVERIFY(log.contexts == log.count(uuid) || log.contexts == log.count(uuid) + 1);
    delete tasks;
}

void TestBackgroundTasks::onlyCompleteEnabledEntriesRun()
{
    Controller controller;
    controller.setBackgroundTasks({entry(QStringLiteral("off"), 5, false), entry(QStringLiteral("never"), 0),
                                   entry(QStringLiteral("negative"), -1), entry(QString(), 5),
                                   entry(QStringLiteral("a"), 5), entry(QStringLiteral("b"), 5)});
    RunLog log;
    auto *tasks = new BackgroundTasks(&controller, &controller);
    registerRuns(tasks, &log);
    QTRY_COMPARE(tasks->tasks().size(), 2);
    QCOMPARE(log.made, (QStringList{"a", "b"}));
    QCOMPARE(tasks->tasks().at(0)->uuid.value(), QStringLiteral("a"));
    QTRY_VERIFY(log.count(QStringLiteral("a")) >= 1 && log.count(QStringLiteral("b")) >= 1);
    delete tasks;
    QCOMPARE(log.deleted, (QStringList{"a", "b"}));
}

void TestBackgroundTasks::failingRunStopsItsTask()
{
    Controller controller;
    controller.setBackgroundTasks({entry(QStringLiteral("fail"), 20), entry(QStringLiteral("good"), 20)});
    RunLog log;
    auto *tasks = new BackgroundTasks(&controller, &controller);
    registerRuns(tasks, &log);
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("good")) >= 5, 15000);
    QCOMPARE(log.count(QStringLiteral("fail")), 1);
    QCOMPARE(tasks->tasks().size(), 2); // the task stays, idle, until the list is made afresh
    delete tasks;
}

// At connection a frame of the program's own lines (the head's start-up
// offset) holds the board: a task's turns are skipped while it does, and
// the task runs once the board is free again.
void TestBackgroundTasks::heldBoardSkipsTurns()
{
    Controller controller;
    QPointer<BoardHold> frame = controller.boardOwner()->take(QStringLiteral("the head's offset"));
    QVERIFY(frame);
    controller.setBackgroundTasks({entry(QStringLiteral("good"), 50)});
    RunLog log;
    testsupport::MessageCapture messages;
    auto *tasks = new BackgroundTasks(&controller, &controller);
    registerRuns(tasks, &log);
    QTRY_VERIFY_WITH_TIMEOUT(messages.messages(QtDebugMsg).filter(QStringLiteral("skips a turn")).size() >= 2, 15000);
    QCOMPARE(log.count(QStringLiteral("good")), 0);
    frame->release();
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("good")) >= 2, 15000);
    delete tasks;
}

void TestBackgroundTasks::changedListRebuildsTheTasks()
{
    Controller controller;
    controller.setBackgroundTasks({entry(QStringLiteral("old"), 5)});
    RunLog log;
    auto *tasks = new BackgroundTasks(&controller, &controller);
    registerRuns(tasks, &log);
    QTRY_COMPARE(log.count(QStringLiteral("old")), 1);

    // An equal list changes nothing.
    controller.setBackgroundTasks({entry(QStringLiteral("old"), 5)});
    QCOMPARE(log.deleted, QStringList());

    controller.setBackgroundTasks({entry(QStringLiteral("new"), 5), entry(QStringLiteral("other"), 5)});
    QCOMPARE(log.deleted, QStringList{"old"});
    QCOMPARE(tasks->tasks().size(), 2);
    QTRY_VERIFY(log.count(QStringLiteral("new")) >= 1 && log.count(QStringLiteral("other")) >= 1);
    // The new tasks run on; the old one, gone, does not.
    const int oldRuns = log.count(QStringLiteral("old"));
    const int newRuns = log.count(QStringLiteral("new"));
    QTRY_VERIFY(log.count(QStringLiteral("new")) >= newRuns + 3);
    QCOMPARE(log.count(QStringLiteral("old")), oldRuns);

    // Reloads repeat, connected once: one change, one rebuild.
    controller.setBackgroundTasks({entry(QStringLiteral("last"), 5)});
    QCOMPARE(log.made.count(QStringLiteral("last")), 1);
    delete tasks;
}

void TestBackgroundTasks::missingCreatorMakesNoTask()
{
    Controller controller;
    controller.setBackgroundTasks({entry(QStringLiteral("a"), 5)});
    testsupport::MessageCapture log;
    ControllerSession *session = new ControllerSession(&controller); // nobody registered creators
    QTRY_VERIFY(log.contains(QStringLiteral("not made: Type does not registered")));
    QVERIFY(session->backgroundTasks()->tasks().isEmpty());
    delete session;
}

void TestBackgroundTasks::tasksRunDuringASession()
{
    testsupport::ControllerBoard board;
    RunLog log;
    board.controller->setBackgroundTasks({entry(QStringLiteral("poll"), 10)});
    // The creators are registered as the session is made, before its tasks are built.
    connect(board.controller.get(), &Controller::newSession, this,
            [&log](ControllerSession *session) { registerRuns(session->backgroundTasks(), &log); });
    QVERIFY(board.openTcp());
    QTRY_VERIFY_WITH_TIMEOUT(log.count(QStringLiteral("poll")) >= 3, 15000);

    // The session goes with the link, and its tasks with it.
    QPointer<ControllerSession> session = board.controller->session();
    QSignalSpy closed(board.controller->connection(), &connection::Connection::closed);
    board.fake.stopListening();
    board.fake.closeLink();
    QVERIFY(closed.wait(15000));
    QVERIFY(session.isNull());
    QCOMPARE(log.deleted, QStringList{"poll"});
    const int runs = log.count(QStringLiteral("poll"));
    testsupport::drainPostedEvents();
    QCOMPARE(log.count(QStringLiteral("poll")), runs);
}

QCNC_TEST(TestBackgroundTasks)
#include "TestBackgroundTasks.moc"
