#include "controller/CoordinateSystem.h"
#include "controller/config/Config.h"
#include "tasks/ProgramState.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/TaskProgram.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/StateFolder.h"
#include "tests/tasks/TaskRig.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using testsupport::ControllerBoard;
using testsupport::StateFolder;
using testsupport::TaskRig;

namespace {

const QString program = QStringLiteral("T4 M6\nG0 X1\nG1 X2 F100\nG4 P0.1\nG1 Y3\nM30\n");
const QString attention = QStringLiteral("Attention!\nIncorrectly terminated G code program found %1.\n"
                                         "Perform homing and continue the program?");
const QString remembered = QStringLiteral("Interrupted and remembered G code program found %1.\n"
                                          "Would you like to perform homing and continue the program?");
const QString forgetQuestion = QStringLiteral("Interrupted and remembered G code program found %1.\n"
                                              "Would you like to forget it and start a new program? "
                                              "Information about remembered program will be lost permanently.");

// True when the expected lines come in this order in the list (others may
// come between them).
bool inOrder(const QStringList &lines, const QStringList &expected)
{
    int at = 0;
    for (const QString &line : lines) {
        if (at < expected.size() && line == expected.at(at))
            ++at;
    }
    return at == expected.size();
}

// What the keeper asked the main executor to start.
struct Started
{
    explicit Started(RestoreProgramState *keeper)
    {
        QObject::connect(keeper, &RestoreProgramState::execute, &receiver,
                         [this](Executable *e) { executables << e; });
    }
    QObject receiver;
    QList<Executable *> executables;
};

} // namespace

// The keeper of interrupted programs against the fake board: how it records
// a task run, the status a run leaves, the offer at start-up and its
// answers, the question before a new run, and the resume that puts the
// machine back and goes on from the remembered line.
class TestRestoreProgramState : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void followedRunIsRecordedEverySaveTick();
    void statusLeftByTheEndOfARun_data();
    void statusLeftByTheEndOfARun();
    void failedWriteIsWrittenAtTheNextTick();
    void offerAtStartup_data();
    void offerAtStartup();
    void newSessionOffersTheRecord();
    void rememberedRunIsAskedAboutBeforeANewOne_data();
    void rememberedRunIsAskedAboutBeforeANewOne();
    void resumedListRunRestoresAndGoesOnFromTheLine();
    void resumeOfAnUnsavedListReloadsIt();
    void resumeOfAMissingTaskRunsNothing();

private:
    QString file(const QString &name, const QString &text);
    // A new unnamed list with one task per text, each naming node 1, no
    // pause before it; the task program is made active when it runs.
    ProgramTaskList *newList(const QStringList &texts);
    // Each task's program gets its toolpath from its load on, and becomes
    // the active program once loaded, as in the window.
    void prepare(ProgramTaskList *list);
    // The record of this connection as the file holds it now.
    ProgramState saved() const;
    bool waitSaved(const std::function<bool(const ProgramState &)> &condition);
    // Starts the task with the reply of its G4 line held (and the lines
    // behind it waiting), so that it keeps running with G1 X2 (line 2) the
    // last line the board runs.
    bool startHeld(ProgramTask *task);
    bool answerNext(const QString &text, ADialog::Action action);
    QString key() const { return m_rig->board.link()->settingsText(); }

    std::unique_ptr<StateFolder> m_folder;
    std::unique_ptr<TaskRig> m_rig;
    std::unique_ptr<RestoreProgramState> m_keeper;
    int m_files = 0;
};

void TestRestoreProgramState::initTestCase()
{
    m_folder = std::make_unique<StateFolder>(QStringLiteral("TestRestoreProgramState"));
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
    auto *node = new executivenode::ExecutiveNode(QStringLiteral("spindle"), controller::Tool::Milling);
    node->setId(1);
    m_rig->nodes.addNode(node);
    m_rig->board.fake.setRunReports(true);
    m_rig->board.fake.setStatusField(QStringLiteral("WCO"), QStringLiteral("-120.500,-80.250,-35.000,0.000"));
}

void TestRestoreProgramState::init()
{
    m_folder->clear();
    m_rig->forgetRuns();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.status()->workOffset()[0] == -120.5f; }));
    // The board's parser state names G54: offsets are restored to P1.
    m_rig->board.controller->requestParserState();
    QVERIFY(ControllerBoard::waitFor([this]() {
        return m_rig->board.controller->coordinateSystem()->current() == controller::CoordinateSystem::G54;
    }));
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.queue()->sentCount() == 0; }));
    m_rig->board.fake.clearRecord();
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    m_rig->settings->autoLine.setValue(false);
    m_rig->ui.dialogs.clear();
    m_rig->vars.setTool(4);
    m_keeper = std::make_unique<RestoreProgramState>(m_rig->board.controller.get());
    m_keeper->setSaveInterval(20);
    connectRestoreProgramState(m_keeper.get(), &m_rig->executor, &m_rig->holder, &m_rig->taskLists, &m_rig->vars,
                               m_rig->board.controller.get());
    QCOMPARE(m_keeper->key(), QStringLiteral("{ 127.0.0.1, %1 }").arg(m_rig->board.fake.tcpPort()));
}

void TestRestoreProgramState::cleanup()
{
    if (m_rig->executor.isRunning()) {
        m_rig->executor.abortImmediately();
        if (m_rig->board.fake.isHolding())
            m_rig->board.fake.release();
        QVERIFY(m_rig->waitDone());
    }
    m_rig->holder.setActiveProgram(nullptr);
    m_keeper.reset();
}

QString TestRestoreProgramState::file(const QString &name, const QString &text)
{
    const QString path = m_rig->files.filePath(QString::number(++m_files) + name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return path;
}

ProgramTaskList *TestRestoreProgramState::newList(const QStringList &texts)
{
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    for (const QString &text : texts) {
        ProgramTask *task = list->addTask(file(QStringLiteral("task.nc"), text));
        task->attributes.selectedExecutors = {1};
        task->attributes.pauseBeforeTaskStart = false;
    }
    prepare(list);
    return list;
}

void TestRestoreProgramState::prepare(ProgramTaskList *list)
{
    for (int row = 0; row < list->count(); ++row) {
        TaskProgram *program = list->task(row)->taskProgram();
        TaskRig::withToolpath(program->programData());
        QObject::connect(program, &TaskProgram::loaded, program,
                         [this, program]() { m_rig->holder.setActiveProgram(program); });
    }
}

ProgramState TestRestoreProgramState::saved() const
{
    return ProgramStateFile::read(m_folder->statePath()).states.value(key());
}

bool TestRestoreProgramState::waitSaved(const std::function<bool(const ProgramState &)> &condition)
{
    return ControllerBoard::waitFor([&]() { return condition(saved()); });
}

bool TestRestoreProgramState::startHeld(ProgramTask *task)
{
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
    m_rig->executor.start(task->executable());
    return m_rig->waitRunning() && ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); });
}

bool TestRestoreProgramState::answerNext(const QString &text, ADialog::Action action)
{
    if (!ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }))
        return false;
    if (m_rig->ui.dialogs.last().text != text) {
        qWarning() << "question:" << m_rig->ui.dialogs.last().text;
        return false;
    }
    m_rig->ui.dialogs.clear();
    m_rig->ui.last->answer(action);
    return true;
}

void TestRestoreProgramState::followedRunIsRecordedEverySaveTick()
{
    ProgramTaskList *list = newList({program, program});
    list->task(0)->setEnabled(false);
    ProgramTask *task = list->task(1);
    QVERIFY(startHeld(task));

    // The G4 line is held: the board last reported G1 X2 (line 2) running.
    QVERIFY(waitSaved([](const ProgramState &s) { return s.lastLine == 2; }));
    ProgramState s = saved();
    QCOMPARE(s.status, ProgramState::InProgress);
    QCOMPARE(s.file, task->attributes.gcodeFile);
    QCOMPARE(s.toolNumber, 4);
    QCOMPARE(s.wco, Vector4D(-120.5, -80.25, -35, 0));
    QCOMPARE(s.mode, QStringLiteral("milling"));
    QCOMPARE(s.tasklistIndex, 1);
    QCOMPARE(s.tasklistEnableStates, QByteArray("\x00\x01", 2));
    QCOMPARE(s.tasksSpentTime, QStringList{QStringLiteral("0")});
    QVERIFY(s.standaloneRun);
    // The unnamed list was written for the run and the record names it.
    QCOMPARE(s.tasklist, m_keeper->unsavedListPath());
    QVERIFY(QFile::exists(m_keeper->unsavedListPath()));
    QVERIFY(list->fileName().isEmpty());
    QVERIFY(m_keeper->hasUnfinishedProgram());

    QVERIFY(m_rig->board.report(QStringLiteral("Hold:0")));
    QVERIFY(waitSaved([](const ProgramState &s) { return s.status == ProgramState::Paused; }));
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
    QVERIFY(task->executable()->isCompleted());
    QCOMPARE(saved().status, ProgramState::Completed);
    QVERIFY(!m_keeper->hasUnfinishedProgram());
    QVERIFY(saved().timeSpent >= 0);
}

void TestRestoreProgramState::statusLeftByTheEndOfARun_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("status");
    QTest::newRow("stop remembering it") << "stop remember" << ProgramState::TerminatedRemembered;
    QTest::newRow("stop forgetting it") << "stop" << ProgramState::Completed;
    QTest::newRow("immediate abort") << "abort" << ProgramState::InProgress;
    QTest::newRow("immediate abort in feed hold") << "abort in hold" << ProgramState::Paused;
    QTest::newRow("error answer") << "error" << ProgramState::InProgress;
}

void TestRestoreProgramState::statusLeftByTheEndOfARun()
{
    QFETCH(QString, end);
    QFETCH(QString, status);
    ProgramTask *task = newList({program})->task(0);
    if (end == QLatin1String("error")) {
        m_rig->board.fake.failCommands(20, 1, QStringLiteral("G4"));
        m_rig->executor.start(task->executable());
    } else {
        QVERIFY(startHeld(task));
        QVERIFY(waitSaved([](const ProgramState &s) { return s.status == ProgramState::InProgress; }));
        if (end.startsWith(QLatin1String("stop"))) {
            m_rig->executor.stop(end.endsWith(QLatin1String("remember")));
        } else {
            if (end.endsWith(QLatin1String("hold")))
                QVERIFY(m_rig->board.report(QStringLiteral("Hold:0")));
            m_rig->executor.abortImmediately();
        }
        // The line held by the board is answered at last.
        m_rig->board.fake.release();
    }
    QVERIFY(m_rig->waitDone());
    QCOMPARE(saved().status, status);
    QCOMPARE(saved().file, task->attributes.gcodeFile);
}

void TestRestoreProgramState::failedWriteIsWrittenAtTheNextTick()
{
    ProgramTask *task = newList({program})->task(0);
    QVERIFY(startHeld(task));
    QVERIFY(waitSaved([](const ProgramState &s) { return s.status == ProgramState::InProgress; }));

    // From now on the file cannot be replaced.
    const QString blocker = m_folder->statePath() + QStringLiteral(".tmp");
    QVERIFY(QDir().mkpath(blocker + QStringLiteral("/inside")));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("\\[restore_prog\\] .*not saved")));
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
    // The end of the run could not be written: the file still says it runs.
    QCOMPARE(saved().status, ProgramState::InProgress);

    QVERIFY(QDir(blocker).removeRecursively());
    QVERIFY(waitSaved([](const ProgramState &s) { return s.status == ProgramState::Completed; }));
}

void TestRestoreProgramState::offerAtStartup_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("resumed");

    const int none = -1;
    QTest::newRow("in progress, Yes") << ProgramState::InProgress << attention << int(ADialog::Yes) << true << true;
    QTest::newRow("paused, Cancel") << ProgramState::Paused << attention << int(ADialog::Cancel) << true << false;
    QTest::newRow("paused, closed") << ProgramState::Paused << attention << int(ADialog::None) << true << false;
    QTest::newRow("remembered, Forget") << ProgramState::TerminatedRemembered << remembered << int(ADialog::Forget)
                                        << false << false;
    QTest::newRow("completed: no offer") << ProgramState::Completed << QString() << none << true << false;
    QTest::newRow("never filled: no offer") << QString() << QString() << none << true << false;
}

void TestRestoreProgramState::offerAtStartup()
{
    QFETCH(QString, status);
    QFETCH(QString, question);
    QFETCH(int, answer);
    QFETCH(bool, kept);
    QFETCH(bool, resumed);

    ProgramState record;
    record.file = file(QStringLiteral("job.nc"), program);
    record.status = status;
    record.standaloneRun = true;
    m_keeper->currentState() = record;
    QVERIFY(m_keeper->saveState());
    Started execute(m_keeper.get());

    m_keeper->checkOnStartup();
    if (question.isEmpty()) {
        testsupport::drainPostedEvents();
        QCOMPARE(m_rig->ui.dialogs.size(), 0);
    } else {
        QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
        QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Question));
        QCOMPARE(m_rig->ui.last->actions(), (QList<ADialog::Action>{ADialog::Yes, ADialog::Cancel, ADialog::Forget}));
        // One offer at a time.
        m_keeper->checkOnStartup();
        QCOMPARE(m_rig->ui.dialogs.size(), 1);
        QVERIFY(answerNext(question.arg(record.file), ADialog::Action(answer)));
    }
    QCOMPARE(ProgramStateFile::read(m_folder->statePath()).states.contains(key()), kept);
    QCOMPARE(execute.executables.size(), resumed ? 1 : 0);
    if (resumed) {
        // A task alone: its program starts as a resume with the record.
        Executable *executable = execute.executables.first();
        QVERIFY(executable);
        QVERIFY(RestoreProgramState::isRestoredRun(executable));
        QCOMPARE(RestoreProgramState::stateOf(executable)->file, record.file);
        // The new task names no node: its run ends at the first check.
        QVERIFY(answerNext(QStringLiteral("At least one executor should be selected"), ADialog::Ok));
        QVERIFY(m_rig->waitDone());
    }
    if (kept && !question.isEmpty() && !resumed) {
        // Not answered Yes or Forget: offered again the next time.
        m_keeper->checkOnStartup();
        QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    }
}

void TestRestoreProgramState::newSessionOffersTheRecord()
{
    ProgramState record;
    record.file = QStringLiteral("/jobs/a.nc");
    record.status = ProgramState::InProgress;
    m_keeper->currentState() = record;
    // The board resets: a new session, and the offer on a later turn.
    m_rig->board.fake.sendBanner();
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }, 20000));
    QCOMPARE(m_rig->ui.dialogs.last().text, attention.arg(record.file));
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
}

void TestRestoreProgramState::rememberedRunIsAskedAboutBeforeANewOne_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("runs");
    QTest::newRow("Yes forgets it and runs") << int(ADialog::Yes) << true;
    QTest::newRow("Cancel keeps it, nothing runs") << int(ADialog::Cancel) << false;
    QTest::newRow("closed keeps it, nothing runs") << int(ADialog::None) << false;
}

void TestRestoreProgramState::rememberedRunIsAskedAboutBeforeANewOne()
{
    QFETCH(int, answer);
    QFETCH(bool, runs);
    ProgramState record;
    record.file = QStringLiteral("/jobs/remembered.nc");
    record.status = ProgramState::TerminatedRemembered;
    m_keeper->currentState() = record;
    QVERIFY(m_keeper->saveState());

    ProgramTask *task = newList({QStringLiteral("G0 X1\nM30\n")})->task(0);
    m_rig->executor.start(task->executable());
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QCOMPARE(m_rig->ui.last->defaultAction(), ADialog::Cancel);
    QVERIFY(answerNext(forgetQuestion.arg(record.file), ADialog::Action(answer)));
    QVERIFY(m_rig->waitDone());
    QCOMPARE(task->executable()->isCompleted(), runs);
    if (runs) {
        QVERIFY(m_rig->board.fake.receivedCommands().contains("G0 X1"));
        QCOMPARE(saved().file, task->attributes.gcodeFile);
        QCOMPARE(saved().status, ProgramState::Completed);
    } else {
        // Asked before anything reached the board.
        QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
        QCOMPARE(saved().status, ProgramState::TerminatedRemembered);
        QCOMPARE(saved().file, record.file);
    }
}

void TestRestoreProgramState::resumedListRunRestoresAndGoesOnFromTheLine()
{
    // A list of four tasks was run; the third (row 2) was cut at its line 3.
    const QString first = QStringLiteral("G0 X11\nM30\n");
    const QString cut = QStringLiteral("G0 X21\nG0 X22\nG1 X23 F200\nG1 X24\nG1 X25\nM30\n");
    ProgramTaskList *list = newList({first, first, cut, QStringLiteral("G0 X41\nM30\n")});
    list->setFileName(file(QStringLiteral("list.ini"), QString()));
    QVERIFY(list->save());
    const QString listFile = list->fileName();

    ProgramState record;
    record.file = list->task(2)->attributes.gcodeFile;
    record.lastLine = 3;
    record.mode = QStringLiteral("laser");
    record.wco = Vector4D(-120.5, -80.25, -35, 0);
    record.toolNumber = 3;
    record.timeSpent = 60000;
    record.tasksSpentTime = QStringList{QStringLiteral("11000"), QStringLiteral("22000")};
    record.status = ProgramState::InProgress;
    record.tasklist = listFile;
    record.tasklistIndex = 2;
    record.tasklistEnableStates = QByteArray("\x00\x01\x01\x01", 4);
    record.standaloneRun = false;
    record.cloneCurrentStep = 2;
    m_keeper->currentState() = record;
    m_rig->board.controller->config()->setToolMode(controller::Tool::Milling);
    m_rig->board.fake.clearRecord();

    QPointer<ProgramTaskList> before(list);
    Started started(m_keeper.get());
    m_keeper->resume();
    QCOMPARE(started.executables, QList<Executable *>{nullptr});
    // The list was read again from its file in place of the one there was.
    QVERIFY(before.isNull());
    ProgramTaskList *reloaded = m_rig->taskLists.taskList();
    QCOMPARE(reloaded->count(), 4);
    QCOMPARE(reloaded->fileName(), listFile);
    QCOMPARE(reloaded->enabledStates(), record.tasklistEnableStates);
    prepare(reloaded);
    QVERIFY(m_rig->waitDone());

    Executable *resumed = reloaded->task(2)->executable();
    QVERIFY(reloaded->work()->isCompleted());
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QVERIFY2(inOrder(sent, {"$#", "$32=1", "T3", "$H", "G10 L2 P1 X-120.5Y-80.25Z-35", "$G", "G1 X24", "G1 X25",
                            "M30", "$#", "$G", "G0 X41"}),
             qPrintable(sent.join('|')));
    // Rows 0 and 1 were skipped, and the cut task went on from its line.
    for (const char *line : {"G0 X11", "G0 X21", "G0 X22"})
        QVERIFY2(!sent.contains(QLatin1String(line)), line);
    // The tool, homing and offsets only once: the last task is no resume.
    QCOMPARE(sent.count("$H"), 1);
    QCOMPARE(reloaded->task(0)->executable()->workElapsedTime(), 11000);
    QCOMPARE(reloaded->task(1)->executable()->workElapsedTime(), 22000);
    QVERIFY(resumed->workElapsedTime() >= 60000);
    QCOMPARE(reloaded->iteration(), 2);
    QVERIFY(!RestoreProgramState::isRestoredRun(resumed));
    QCOMPARE(m_rig->ui.dialogs.size(), 0);
    QCOMPARE(saved().status, ProgramState::Completed);
}

void TestRestoreProgramState::resumeOfAnUnsavedListReloadsIt()
{
    ProgramTaskList *list = newList({program, program});
    list->task(1)->attributes.toolNumber = 9;
    QVERIFY(startHeld(list->task(1)));
    QVERIFY(waitSaved([](const ProgramState &s) { return s.lastLine >= 0; }));
    m_rig->executor.abortImmediately();
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
    ProgramState record = saved();
    QCOMPARE(record.tasklist, m_keeper->unsavedListPath());
    QVERIFY(record.standaloneRun);

    Started execute(m_keeper.get());
    m_keeper->resume();
    ProgramTaskList *reloaded = m_rig->taskLists.taskList();
    prepare(reloaded);
    QCOMPARE(reloaded->count(), 2);
    // Reloaded, it still counts as unsaved.
    QVERIFY(reloaded->fileName().isEmpty());
    QCOMPARE(reloaded->task(1)->attributes.toolNumber, 9);
    QCOMPARE(execute.executables, QList<Executable *>{reloaded->task(1)->executable()});
    QVERIFY(m_rig->waitDone());
    // The resume sent the tool, homing and offsets before the program.
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QVERIFY2(inOrder(sent, {"T4", "$H", "G10 L2 P1 X-120.5Y-80.25Z-35", "M30"}), qPrintable(sent.join('|')));
}

void TestRestoreProgramState::resumeOfAMissingTaskRunsNothing()
{
    ProgramState record;
    record.file = QStringLiteral("/jobs/gone.nc");
    record.status = ProgramState::InProgress;
    record.tasklist = m_rig->files.filePath(QStringLiteral("no such list.ini"));
    record.tasklistIndex = 0;
    m_keeper->currentState() = record;
    Started execute(m_keeper.get());
    m_keeper->resume();
    QCOMPARE(execute.executables.size(), 0);
    QCOMPARE(m_rig->ui.dialogs.size(), 0);
}

QCNC_TEST(TestRestoreProgramState)
#include "TestRestoreProgramState.moc"
