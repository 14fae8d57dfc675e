#include "controller/CoordinateSystem.h"
#include "controller/config/Config.h"
#include "tasks/ProgramState.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/RunErrorPolicy.h"
#include "tasks/TaskProgram.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/LineOrder.h"
#include "tests/support/StateFolder.h"
#include "tests/tasks/TaskRig.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using testsupport::inOrder;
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
    void recordedSystemIsTheProgramsAtItsLine_data();
    void recordedSystemIsTheProgramsAtItsLine();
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
    void resumeHomesFirstAndStopsAtTheFirstError_data();
    void resumeHomesFirstAndStopsAtTheFirstError();
    void resumeSelectsTheSystemAndKeepsTheOperatorsZero_data();
    void resumeSelectsTheSystemAndKeepsTheOperatorsZero();
    void resumeRefusesABadRecord_data();
    void resumeRefusesABadRecord();
    void resumeOfAnEditedFileAsksFirst_data();
    void resumeOfAnEditedFileAsksFirst();
    void resumeWithoutToolpathMovesNothing();
    void rememberedLineStaysUntilTheFirstLineRuns();
    void newRunDoesNotKeepAnEarlierRunsLine();
    void errorAnswerLeavesTheRunOffered();
    void resumeSelectsTheToolSelectedAhead();
    void offerNamesTheOffsetsItWrites_data();
    void offerNamesTheOffsetsItWrites();

private:
    // A saved list of one task of the text (node 1, no pause) and a record of
    // its run cut at the line: tool 4, the board's offsets, milling.
    ProgramState cutRun(const QString &text, int lastLine);
    // A record of a run alone of the file, in progress, in G54 with the
    // offsets the board has: offered without writing any.
    static ProgramState resumable(const QString &file);
    // Resumes the current record; the reloaded list's task gets its toolpath.
    void resumeWithToolpath(bool toolpath = true);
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
    // A machine with homing: a resume homes it.
    m_rig->board.fake.setSetting(22, QStringLiteral("1"));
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
    m_rig->board.fake.setState(QStringLiteral("Idle"));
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
        task->setSelectedExecutors(QList<int>{1});
        task->setPauseBeforeTaskStart(false);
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
    QCOMPARE(s.file, task->gcodeFile());
    QCOMPARE(s.toolNumber, 4);
    QCOMPARE(s.wco, Vector4D(-120.5, -80.25, -35, 0));
    QCOMPARE(s.mode, QStringLiteral("milling"));
    QCOMPARE(s.tasklistIndex, 1);
    QCOMPARE(s.tasklistEnableStates, QByteArray("\x00\x01", 2));
    QCOMPARE(s.tasksSpentTime, QStringList{QStringLiteral("0")});
    QVERIFY(s.standaloneRun);
    // The system from the board's "$G", the stored offset of each system
    // the run uses and the shifts from its "$#" (not the status report's
    // work offset), where the machine stood, and the file as it was.
    QCOMPARE(s.coordSystem, QStringLiteral("G54"));
    QVERIFY(s.offsetsKnown);
    QCOMPARE(s.storedOffsets.keys(), QStringList{QStringLiteral("G54")});
    QCOMPARE(s.storedOffsets.value(QStringLiteral("G54")), Vector4D(0, 0, 0, 0));
    QCOMPARE(s.g92, Vector4D(0, 0, 0, 0));
    QCOMPARE(s.tlo, 0.0f);
    QCOMPARE(s.startPosition, Vector4D(120.5, 80.25, 35, 0));
    const QFileInfo file(task->gcodeFile());
    QCOMPARE(s.fileSize, file.size());
    QCOMPARE(s.fileModified, file.lastModified().toMSecsSinceEpoch());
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

void TestRestoreProgramState::recordedSystemIsTheProgramsAtItsLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("system");
    // No "$G" is read while the run streams: the board's answer from before
    // the run (G54) is not the system the program's own line selected.
    QTest::newRow("the program's G55") << QStringLiteral("G55\nG0 X1\nG1 X2 F100\nG4 P0.1\nG1 Y3\nM30\n") << "G55";
    QTest::newRow("the program's G59 with other words")
        << QStringLiteral("G21 G90 G59 G0 X1\nG0 X1\nG1 X2 F100\nG4 P0.1\nM30\n") << "G59";
    QTest::newRow("a system after the line does not count")
        << QStringLiteral("G0 X0\nG0 X1\nG1 X2 F100\nG4 P0.1\nG56\nM30\n") << "G54";
    QTest::newRow("none named: the board's") << program << "G54";
}

void TestRestoreProgramState::recordedSystemIsTheProgramsAtItsLine()
{
    QFETCH(QString, program);
    QFETCH(QString, system);
    ProgramTask *task = newList({program})->task(0);
    QVERIFY(startHeld(task));
    // Held at its G4: the board last reported G1 X2 (line 2) running.
    QVERIFY(waitSaved([](const ProgramState &s) { return s.lastLine == 2; }));
    QCOMPARE(saved().coordSystem, system);
    QCOMPARE(m_rig->board.controller->coordinateSystem()->currentCode(), QStringLiteral("G54"));
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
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
    QCOMPARE(saved().file, task->gcodeFile());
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

    ProgramState record = resumable(file(QStringLiteral("job.nc"), program));
    record.status = status;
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
        // Yes homes the machine and runs: asked before motion, Cancel by default.
        QVERIFY(m_rig->ui.last->guardsMotion());
        QCOMPARE(m_rig->ui.last->defaultAction(), ADialog::Cancel);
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
    const ProgramState record = resumable(QStringLiteral("/jobs/a.nc"));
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
    ProgramState record = resumable(QStringLiteral("/jobs/remembered.nc"));
    record.status = ProgramState::TerminatedRemembered;
    m_keeper->currentState() = record;
    QVERIFY(m_keeper->saveState());

    ProgramTask *task = newList({QStringLiteral("G0 X1\nM30\n")})->task(0);
    m_rig->executor.start(task->executable());
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QVERIFY(m_rig->ui.last->guardsMotion());
    QCOMPARE(m_rig->ui.last->defaultAction(), ADialog::Cancel);
    QVERIFY(answerNext(forgetQuestion.arg(record.file), ADialog::Action(answer)));
    QVERIFY(m_rig->waitDone());
    QCOMPARE(task->executable()->isCompleted(), runs);
    if (runs) {
        QVERIFY(m_rig->board.fake.receivedCommands().contains("G0 X1"));
        QCOMPARE(saved().file, task->gcodeFile());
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
    record.file = list->task(2)->gcodeFile();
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
    record.coordSystem = QStringLiteral("G54");
    record.offsetsKnown = true;
    record.storedOffsets = {{QStringLiteral("G54"), Vector4D(-120.5, -80.25, -35, 0)}};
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
    QVERIFY2(inOrder(sent, {"$#", "$32=1", "$H", "T3", "G10 L2 P1 X-120.5Y-80.25Z-35", "$G", "G1 X24", "G1 X25",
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
    list->task(1)->setToolNumber(9);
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
    QCOMPARE(reloaded->task(1)->toolNumber(), 9);
    QCOMPARE(execute.executables, QList<Executable *>{reloaded->task(1)->executable()});
    QVERIFY(m_rig->waitDone());
    // The resume sent homing, the tool and the run's system before the
    // program; the board holds the run's offsets (the status report's work
    // offset is no system's): none is written.
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QVERIFY2(inOrder(sent, {"$H", "T4", "G54", "M30"}), qPrintable(sent.join('|')));
    for (const QString &line : sent)
        QVERIFY2(!line.startsWith(QLatin1String("G10")), qPrintable(sent.join('|')));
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

ProgramState TestRestoreProgramState::cutRun(const QString &text, int lastLine)
{
    ProgramTaskList *list = newList({text});
    list->setFileName(file(QStringLiteral("list.ini"), QString()));
    list->save();
    ProgramState record;
    record.file = list->task(0)->gcodeFile();
    record.lastLine = lastLine;
    record.mode = QStringLiteral("milling");
    record.wco = Vector4D(-120.5, -80.25, -35, 0);
    record.toolNumber = 4;
    record.status = ProgramState::InProgress;
    record.tasklist = list->fileName();
    record.tasklistIndex = 0;
    record.tasklistEnableStates = QByteArray(1, '\x01');
    record.standaloneRun = true;
    record.coordSystem = QStringLiteral("G54");
    // The run's G54, which the board (at 0) lost.
    record.offsetsKnown = true;
    record.storedOffsets = {{QStringLiteral("G54"), Vector4D(-120.5, -80.25, -35, 0)}};
    return record;
}

ProgramState TestRestoreProgramState::resumable(const QString &file)
{
    ProgramState record;
    record.file = file;
    record.coordSystem = QStringLiteral("G54");
    record.status = ProgramState::InProgress;
    record.standaloneRun = true;
    record.toolNumber = 4;
    // As the board holds them.
    record.offsetsKnown = true;
    record.storedOffsets = {{QStringLiteral("G54"), Vector4D(0, 0, 0, 0)}};
    return record;
}

void TestRestoreProgramState::resumeWithToolpath(bool toolpath)
{
    m_keeper->resume();
    ProgramTaskList *reloaded = m_rig->taskLists.taskList();
    if (toolpath) {
        prepare(reloaded);
    } else {
        for (int row = 0; row < reloaded->count(); ++row) {
            TaskProgram *program = reloaded->task(row)->taskProgram();
            QObject::connect(program, &TaskProgram::loaded, program,
                             [this, program]() { m_rig->holder.setActiveProgram(program); });
        }
    }
}

void TestRestoreProgramState::resumeHomesFirstAndStopsAtTheFirstError_data()
{
    QTest::addColumn<QString>("failing"); // the command the board refuses
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("notSent");
    // After a power loss the board is in Alarm: the tool word alone would be
    // refused, so the machine is homed first.
    QTest::newRow("board in Alarm") << QString()
                                    << QStringList{"$#", "$H", "T4", "G10 L2 P1 X-120.5Y-80.25Z-35", "$G", "G1 X3", "M30"}
                                    << QStringList();
    // Nothing behind a refused command reaches the board.
    QTest::newRow("homing fails") << "^\\$H$" << QStringList{"$#", "$H"}
                                  << QStringList{"T4", "G10 L2 P1 X-120.5Y-80.25Z-35", "$G", "G1 X3"};
    QTest::newRow("tool refused") << "^T4$" << QStringList{"$#", "$H", "T4"}
                                  << QStringList{"G10 L2 P1 X-120.5Y-80.25Z-35", "$G", "G1 X3"};
}

void TestRestoreProgramState::resumeHomesFirstAndStopsAtTheFirstError()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, notSent);
    m_keeper->currentState() = cutRun(QStringLiteral("G0 X1\nG1 X2 F100\nG1 X3\nM30\n"), 2);
    QVERIFY(m_rig->board.report(QStringLiteral("Alarm")));
    if (!failing.isEmpty())
        m_rig->board.fake.failCommands(failing == QLatin1String("^T4$") ? 20 : 9, 1, failing);
    m_rig->board.fake.clearRecord();
    resumeWithToolpath();
    QVERIFY(m_rig->waitDone());

    const QStringList received = m_rig->board.fake.receivedCommands();
    QVERIFY2(inOrder(received, sent), qPrintable(received.join('|')));
    for (const QString &line : notSent)
        QVERIFY2(!received.contains(line), qPrintable(received.join('|')));
    QCOMPARE(m_rig->taskLists.taskList()->task(0)->executable()->isCompleted(), failing.isEmpty());
}

void TestRestoreProgramState::resumeSelectsTheSystemAndKeepsTheOperatorsZero_data()
{
    QTest::addColumn<Vector4D>("g92");        // the run's G92 shift
    QTest::addColumn<QStringList>("offsets"); // the board's "$#" offsets
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("notSent");
    const QStringList g55{"[G54:0.000,0.000,0.000,0.000]", "[G55:-120.500,-80.250,-35.000,0.000]",
                          "[G92:0.000,0.000,0.000,0.000]", "[TLO:0.000]"};
    // The run was in G55: G55 is selected again; the board still has its
    // offsets, so none is written and G54 is never touched.
    QTest::newRow("the board kept the offsets") << Vector4D() << g55 << QStringList{"$H", "T4", "G55", "$G", "G1 X3"}
                                                << QStringList{"G10 L2 P1 X-120.5Y-80.25Z-35",
                                                               "G10 L2 P2 X-120.5Y-80.25Z-35"};
    // The program's G92 shift (5, 0, 1) went with the power: it is set again
    // from where homing left the machine (0, 0, 0), not written into G55.
    QTest::newRow("G92 shift lost") << Vector4D(5, 0, 1, 0) << g55
                                    << QStringList{"$H", "T4", "G55", "G92 X115.5Y80.25Z34", "$G", "G1 X3"}
                                    << QStringList{"G10 L2 P2 X-120.5Y-80.25Z-35"};
    QTest::newRow("G55 lost") << Vector4D()
                              << QStringList{"[G54:0.000,0.000,0.000,0.000]", "[G55:0.000,0.000,0.000,0.000]",
                                             "[G92:0.000,0.000,0.000,0.000]", "[TLO:0.000]"}
                              << QStringList{"$H", "T4", "G55", "G10 L2 P2 X-120.5Y-80.25Z-35", "$G", "G1 X3"}
                              << QStringList{"G10 L2 P1 X-120.5Y-80.25Z-35"};
}

void TestRestoreProgramState::resumeSelectsTheSystemAndKeepsTheOperatorsZero()
{
    QFETCH(Vector4D, g92);
    QFETCH(QStringList, offsets);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, notSent);
    ProgramState record = cutRun(QStringLiteral("G0 X1\nG1 X2 F100\nG1 X3\nM30\n"), 2);
    record.coordSystem = QStringLiteral("G55");
    record.storedOffsets = {{QStringLiteral("G54"), Vector4D(0, 0, 0, 0)},
                            {QStringLiteral("G55"), Vector4D(-120.5, -80.25, -35, 0)}};
    record.g92 = g92;
    m_keeper->currentState() = record;
    const QStringList offsetsBefore = m_rig->board.fake.offsets();
    m_rig->board.fake.setOffsets(offsets);
    m_rig->board.fake.clearRecord();
    resumeWithToolpath();
    QVERIFY(m_rig->waitDone());
    m_rig->board.fake.setOffsets(offsetsBefore);

    const QStringList received = m_rig->board.fake.receivedCommands();
    QVERIFY2(inOrder(received, sent), qPrintable(received.join('|')));
    for (const QString &line : notSent)
        QVERIFY2(!received.contains(line), qPrintable(received.join('|')));
    QVERIFY(m_rig->taskLists.taskList()->task(0)->executable()->isCompleted());
}

void TestRestoreProgramState::resumeRefusesABadRecord_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("told");
    // Once: nothing cut, and the record then said completed.
    QTest::newRow("a line beyond the program's end") << "lastLine" << QVariant(40)
                                                     << "gcodeProgramLastLine is 40, beyond the last line";
    // Once "T300", "T-1".
    QTest::newRow("tool 300") << "toolNumber" << QVariant(300) << "gcodeProgramToolNumber is 300";
    QTest::newRow("tool -1") << "toolNumber" << QVariant(-1) << "gcodeProgramToolNumber is -1";
    QTest::newRow("an offset beyond the travel") << "storedZ" << QVariant(-1300.0)
                                                 << "gcodeProgramStoredOffsetG54 holds -1300.000 mm in Z";
    QTest::newRow("a record of an older version") << "offsetsKnown" << QVariant(false) << "older version";
}

// A record whose field holds what the program or the board cannot take:
// the resume says which, before anything is sent but the read of "$#".
void TestRestoreProgramState::resumeRefusesABadRecord()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, told);
    ProgramState record = cutRun(QStringLiteral("G0 X1\nG1 X2 F100\nG1 X3\nM30\n"), 2);
    if (field == QLatin1String("lastLine"))
        record.lastLine = value.toInt();
    else if (field == QLatin1String("toolNumber"))
        record.toolNumber = value.toInt();
    else if (field == QLatin1String("storedZ"))
        record.storedOffsets[QStringLiteral("G54")][2] = value.toFloat();
    else
        record.offsetsKnown = value.toBool();
    m_keeper->currentState() = record;
    m_rig->board.fake.clearRecord();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[restore_exec\\] The interrupted run cannot be resumed")));
    resumeWithToolpath();
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Critical));
    QVERIFY2(m_rig->ui.dialogs.last().text.contains(told) && m_rig->ui.dialogs.last().text.contains("Nothing was sent"),
             qPrintable(m_rig->ui.dialogs.last().text));
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(m_rig->waitDone());
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList{"$#"});
    // Still unfinished: offered again, to be told again.
    QVERIFY(m_keeper->hasUnfinishedProgram());
}

void TestRestoreProgramState::resumeOfAnEditedFileAsksFirst_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("resumed");
    QTest::newRow("unchanged: no question") << false << -1 << true;
    QTest::newRow("edited, No: nothing moves") << true << int(ADialog::No) << false;
    QTest::newRow("edited, closed: nothing moves") << true << int(ADialog::None) << false;
    QTest::newRow("edited, Yes: resumed") << true << int(ADialog::Yes) << true;
}

void TestRestoreProgramState::resumeOfAnEditedFileAsksFirst()
{
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, resumed);
    ProgramState record = cutRun(QStringLiteral("G0 X1\nG1 X2 F100\nG1 X3\nM30\n"), 2);
    const QFileInfo info(record.file);
    record.fileSize = info.size();
    record.fileModified = info.lastModified().toMSecsSinceEpoch();
    m_keeper->currentState() = record;
    if (edited) {
        // Lines added at the top: line 2 is another line now.
        QFile f(record.file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("G0 X7\nG0 X8\nG0 X1\nG1 X2 F100\nG1 X3\nM30\n");
    }
    Started started(m_keeper.get());
    if (edited)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("changed since the interrupted run")));
    m_keeper->resume();
    if (edited) {
        QCOMPARE(started.executables.size(), 0);
        QCOMPARE(m_rig->ui.dialogs.size(), 1);
        QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Warning));
        QCOMPARE(m_rig->ui.last->actions(), (QList<ADialog::Action>{ADialog::Yes, ADialog::No}));
        QVERIFY(m_rig->ui.last->guardsMotion());
        QCOMPARE(m_rig->ui.last->defaultAction(), ADialog::No);
        QVERIFY2(m_rig->ui.dialogs.last().text.contains(QStringLiteral("has changed since the interrupted run")),
                 qPrintable(m_rig->ui.dialogs.last().text));
        QVERIFY2(m_rig->ui.dialogs.last().text.contains(QStringLiteral("from line 3")),
                 qPrintable(m_rig->ui.dialogs.last().text));
        m_rig->ui.dialogs.clear();
        m_rig->ui.last->answer(ADialog::Action(answer));
    }
    QCOMPARE(started.executables.size(), resumed ? 1 : 0);
    if (resumed) {
        prepare(m_rig->taskLists.taskList());
        QVERIFY(m_rig->waitDone());
        QVERIFY(m_rig->board.fake.receivedCommands().contains(QStringLiteral("$H")));
    } else {
        testsupport::drainPostedEvents();
        QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList());
        // The record stays, to be offered again.
        QVERIFY(m_keeper->hasUnfinishedProgram());
    }
}

void TestRestoreProgramState::resumeWithoutToolpathMovesNothing()
{
    m_keeper->currentState() = cutRun(QStringLiteral("G0 X1\nG1 X2 F100\nG1 X3\nM30\n"), 2);
    QVERIFY(m_keeper->saveState());
    m_rig->board.fake.clearRecord();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[restore_exec\\] The toolpath of the "
                                                                         "program was not built")));
    resumeWithToolpath(false);
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QCOMPARE(m_rig->ui.dialogs.last().type, int(ADialog::Critical));
    QVERIFY2(m_rig->ui.dialogs.last().text.startsWith(QStringLiteral("The toolpath of the program was not built")),
             qPrintable(m_rig->ui.dialogs.last().text));
    QVERIFY(m_rig->ui.dialogs.last().text.contains(QStringLiteral("line 3")));
    m_rig->ui.last->answer(ADialog::Ok);
    QVERIFY(m_rig->waitDone());
    // Only the parameters were read: no homing, tool, offsets or program.
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList{"$#"});
    QVERIFY(!m_rig->taskLists.taskList()->task(0)->executable()->isCompleted());
    QCOMPARE(saved().lastLine, 2);
}

// A resumed run whose first lines wait behind the moves that lead to them (a
// slow approach) is saved meanwhile: the remembered line stays in the file.
void TestRestoreProgramState::rememberedLineStaysUntilTheFirstLineRuns()
{
    m_keeper->currentState() = cutRun(QStringLiteral("G0 X1\nG1 X2 F100\nG1 X3\nG1 X4\nM30\n"), 2);
    // The board holds the line the run goes on from, as a board still busy
    // with the moves before it does: no line of the program has run yet.
    m_rig->board.fake.holdReplies(1, QStringLiteral("^G1 X3$"));
    resumeWithToolpath();
    QVERIFY(ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); }));
    QVERIFY(m_rig->waitRunning());
    // Saves happen while it waits: the work time moves on, the line stays.
    const qint64 before = saved().timeSpent;
    QVERIFY(waitSaved([before](const ProgramState &s) { return s.timeSpent > before; }));
    QCOMPARE(saved().lastLine, 2);
    QCOMPARE(saved().status, ProgramState::InProgress);
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
    QCOMPARE(saved().status, ProgramState::Completed);
}

void TestRestoreProgramState::newRunDoesNotKeepAnEarlierRunsLine()
{
    ProgramState earlier;
    earlier.file = QStringLiteral("/jobs/earlier.nc");
    earlier.lastLine = 250;
    earlier.status = ProgramState::Completed;
    m_keeper->currentState() = earlier;
    QVERIFY(m_keeper->saveState());
    ProgramTask *task = newList({QStringLiteral("G4 P0.1\nG0 X1\nM30\n")})->task(0);
    QVERIFY(startHeld(task));
    QVERIFY(waitSaved([](const ProgramState &s) { return s.status == ProgramState::InProgress; }));
    // Its first line has not run yet: the line is none, not the earlier 250.
    QCOMPARE(saved().lastLine, -1);
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
}


// A line the board refuses: the box, answered, stops the run; the run was
// not ended by the operator's choice, so it stays offered for a resume.
void TestRestoreProgramState::errorAnswerLeavesTheRunOffered()
{
    RunErrorPolicy errors(&m_rig->executor, &m_rig->holder, m_rig->board.controller.get(),
                          m_rig->board.controller.get());
    errors.setUserInterface(&m_rig->ui);
    ProgramTask *task = newList({program})->task(0);
    m_rig->board.fake.failCommands(20, 1, QStringLiteral("^G1 Y3"));
    m_rig->executor.start(task->executable());
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QVERIFY2(m_rig->ui.dialogs.last().text.startsWith(QStringLiteral("Error message(s) received:")),
             qPrintable(m_rig->ui.dialogs.last().text));
    m_rig->ui.last->answer(ADialog::Abort);
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    QVERIFY(m_rig->waitDone());
    QVERIFY(!task->executable()->isCompleted());
    QVERIFY2(saved().isUnfinished(), qPrintable(saved().status));
    QVERIFY(m_keeper->hasUnfinishedProgram());
    // The next session offers it.
    m_rig->ui.dialogs.clear();
    m_keeper->checkOnStartup();
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    QCOMPARE(m_rig->ui.dialogs.last().text, attention.arg(task->gcodeFile()));
}

// Tool 4 in the spindle, tool 5 selected for the program's next change: the
// resume selects 5 again, after the board's selection of the tool in the
// spindle, so that the program's M6 changes to 5.
void TestRestoreProgramState::resumeSelectsTheToolSelectedAhead()
{
    m_keeper->currentState() =
        cutRun(QStringLiteral("T4 M6\nG0 X1\nT5\nG1 X2 F100\nG1 X3\nM6\nG1 X4\nM30\n"), 4);
    m_rig->board.fake.clearRecord();
    resumeWithToolpath();
    QVERIFY(m_rig->waitDone());
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QVERIFY2(inOrder(sent, {"$H", "T4", "G54", "T5", "G1 X3", "M6", "G1 X4"}), qPrintable(sent.join('|')));
    QCOMPARE(sent.count(QStringLiteral("T5")), 1);
    QVERIFY2(sent.lastIndexOf(QStringLiteral("T4")) < sent.indexOf(QStringLiteral("T5")), qPrintable(sent.join('|')));
    QVERIFY(m_rig->taskLists.taskList()->task(0)->executable()->isCompleted());
}

void TestRestoreProgramState::offerNamesTheOffsetsItWrites_data()
{
    QTest::addColumn<double>("recordedZ"); // the record's G54 Z; the board's is -13
    QTest::addColumn<QString>("told");     // added to the offer, or the warning; empty: none
    QTest::addColumn<bool>("offered");
    QTest::newRow("the board holds the run's") << -13.0 << QString() << true;
    // One digit more than the board's: said, with both values, before Yes.
    QTest::newRow("a value the board does not hold")
        << -130.0
        << "The controller does not hold these work offsets of the run (in mm); they are written before it goes "
           "on:\nthe stored offset of G54: Z -13.000 \u2192 -130.000"
        << true;
    QTest::newRow("a value beyond the travel")
        << -1300.0
        << "cannot be continued: gcodeProgramStoredOffsetG54 holds -1300.000 mm in Z, beyond the machine's travel "
           "of 200.000 mm on that axis ($132).\nNothing was sent to the controller."
        << false;
}

void TestRestoreProgramState::offerNamesTheOffsetsItWrites()
{
    QFETCH(double, recordedZ);
    QFETCH(QString, told);
    QFETCH(bool, offered);
    const QStringList offsetsBefore = m_rig->board.fake.offsets();
    m_rig->board.fake.setOffsets({"[G54:-10.000,-11.000,-13.000,0.000]", "[G92:0.000,0.000,0.000,0.000]",
                                  "[TLO:0.000]"});
    ProgramState record = resumable(file(QStringLiteral("job.nc"), program));
    record.storedOffsets[QStringLiteral("G54")] = Vector4D(-10, -11, float(recordedZ), 0);
    m_keeper->currentState() = record;
    m_rig->board.fake.clearRecord();
    if (!offered)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be continued")));
    m_keeper->checkOnStartup();
    QVERIFY(ControllerBoard::waitFor([this]() { return !m_rig->ui.dialogs.isEmpty(); }));
    m_rig->board.fake.setOffsets(offsetsBefore);
    const QString text = m_rig->ui.dialogs.last().text;
    QCOMPARE(m_rig->ui.dialogs.last().type, int(offered ? ADialog::Question : ADialog::Warning));
    if (offered)
        QCOMPARE(text, attention.arg(record.file) + (told.isEmpty() ? QString() : QStringLiteral("\n\n") + told));
    else
        QVERIFY2(text.contains(told), qPrintable(text));
    // Only the board's offsets were read.
    QCOMPARE(m_rig->board.fake.receivedCommands(), QStringList{"$#"});
}

QCNC_TEST(TestRestoreProgramState)
#include "TestRestoreProgramState.moc"
