#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "controller/CoordinateSystem.h"
#include "execution/ActiveProgramHolder.h"
#include "program/ProgramData.h"
#include "tasks/ProgramState.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "program/GCodeTableModel.h"
#include "program/TableProgramData.h"
#include "machine/IControlFunctions.h"
#include "tasks/MainExecutor.h"
#include "controller/CncStatus.h"
#include "ui/ControlPanel.h"
#include "ui/MainView.h"
#include "ui_ControlPanel.h"
#include "ui/ProgramControlPanel.h"
#include "ui_ProgramControlPanel.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/StateFolder.h"
#include "tests/support/TempDir.h"
#include "tests/support/FakeFirmware.h"
#include "execution/ProgramWithData.h"
#include "ui_frmMain.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using uitest::WindowRig;

// The keeper of interrupted programs in the main window: the "Restore
// program" action follows the remembered run and asks about it, and a
// task's program becomes the program shown once its file is loaded.
class TestRestoreInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restoreActionFollowsTheRecord_data();
    void restoreActionFollowsTheRecord();
    void restoreActionAsksAndForgets();
    void loadedTaskIsTheActiveProgram();
    void resumedRunShowsEarlierLinesDone();
    void linkLostWhileAnswersComeFast();
    void alarmInARunEndsItForTheUnlock_data();
    void alarmInARunEndsItForTheUnlock();
    void runFromALineOnAnArcGoesToItsEnd_data();
    void runFromALineOnAnArcGoesToItsEnd();
    void powerLossInG55KeepsTheOperatorsG54_data();
    void powerLossInG55KeepsTheOperatorsG54();
    void systemChangeReadAheadIsNoOffsetOfTheRun();
    void ownShiftsAreSetAgain();
    void selfResetResumesAtTheLastLineBeforeItsBanner();
    void resetCountsTheReportsBeforeTheBanner();
    void damagedRecordOffersNothing_data();
    void damagedRecordOffersNothing();

private:
    QAction *restoreAction() const { return m_rig->window->form()->actProgramRestore; }
    // Opens the file through File > Open as the window's task list; null
    // when its task never loaded.
    ProgramTaskList *openAsTask(const QString &path);
    // A program of cuts along X, from X1 to X<count>, after its setup lines.
    static QStringList cutLines(const QStringList &setup, int count);
    // Waits for the offer of the interrupted run and answers it Yes; then
    // for the resumed run's end. False when no offer came or the run did
    // not end.
    bool resumeOnOffer();

    // The board of the power-loss tests: homing on, the offsets given kept
    // in its memory and followed by its parser, run reports lagging that
    // many lines behind its answers.
    void boardKeepsOffsets(const QMap<QString, QList<double>> &offsets, int lag);
    // Opens the lines as the window's task and runs it; once the board has
    // taken the line at, atLoss runs (on the board's side) and the board
    // loses its power; then waits for the run's end, closing the boxes of
    // the lines it refused meanwhile. The last line the board started;
    // empty when a step failed.
    QString cutByPowerLoss(const QStringList &lines, const QString &at, const std::function<void()> &atLoss = {});
    // f runs the first time the board receives the line, while the result lives.
    std::unique_ptr<QObject> onFirstReceived(const QString &line, std::function<void()> f);
    // The G10 lines among those sent.
    static QStringList offsetWrites(const QStringList &sent);
    // The resume sent the program on from the line the board last started,
    // that line once, none before it, to its end. Says what it found wrong.
    static bool wentOnFrom(const QStringList &sent, const QStringList &lines, const QString &lastRun);

    RestoreProgramState *keeper() const { return m_rig->window->restoreProgramState(); }

    std::unique_ptr<testsupport::StateFolder> m_folder;
    std::unique_ptr<WindowRig> m_rig;
    testsupport::RecordingUserInterface m_ui;
    std::unique_ptr<testsupport::TempDir> m_jobs;
};

void TestRestoreInWindow::initTestCase()
{
    m_folder = std::make_unique<testsupport::StateFolder>(QStringLiteral("TestRestoreInWindow"));
}

void TestRestoreInWindow::init()
{
    m_folder->clear();
    m_rig = std::make_unique<WindowRig>();
    m_rig->provider.userInterfaceObject = &m_ui;
    m_rig->create();
    QVERIFY(m_rig->open());
    m_ui.dialogs.clear();
}

void TestRestoreInWindow::cleanup()
{
    m_rig.reset();
    m_jobs.reset();
}

void TestRestoreInWindow::restoreActionFollowsTheRecord_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("in progress") << ProgramState::InProgress << true;
    QTest::newRow("paused") << ProgramState::Paused << true;
    QTest::newRow("remembered") << ProgramState::TerminatedRemembered << true;
    QTest::newRow("completed") << ProgramState::Completed << false;
    QTest::newRow("none") << QString() << false;
}

void TestRestoreInWindow::restoreActionFollowsTheRecord()
{
    QFETCH(QString, status);
    QFETCH(bool, enabled);
    // The record of the link just opened.
    QCOMPARE(keeper()->key(), m_rig->board.link()->settingsText());
    keeper()->currentState().file = QStringLiteral("/jobs/a.nc");
    keeper()->currentState().status = status;
    m_rig->window->updateControlsState();
    WindowRig::drain();
    QCOMPARE(restoreAction()->isEnabled(), enabled);

    // Not while the link is down.
    m_rig->board.link()->close();
    QVERIFY(WindowRig::waitFor([this]() { return !m_rig->board.controller->isConnected(); }));
    m_rig->window->updateControlsState();
    WindowRig::drain();
    QVERIFY(!restoreAction()->isEnabled());
}

void TestRestoreInWindow::restoreActionAsksAndForgets()
{
    keeper()->currentState().file = QStringLiteral("/jobs/a.nc");
    keeper()->currentState().status = ProgramState::Paused;
    // In G54 with the offset the board holds.
    keeper()->currentState().coordSystem = QStringLiteral("G54");
    keeper()->currentState().toolNumber = 1;
    keeper()->currentState().offsetsKnown = true;
    keeper()->currentState().storedOffsets = {{QStringLiteral("G54"), Vector4D()}};
    m_rig->window->updateControlsState();
    WindowRig::drain();
    QVERIFY(restoreAction()->isEnabled());

    restoreAction()->trigger();
    QVERIFY(WindowRig::waitFor([this]() { return !m_ui.dialogs.isEmpty(); }));
    QCOMPARE(m_ui.dialogs.last().text,
             QStringLiteral("Attention!\nIncorrectly terminated G code program found /jobs/a.nc.\n"
                            "Perform homing and continue the program?"));
    QCOMPARE(m_ui.last->actions(), (QList<ADialog::Action>{ADialog::Yes, ADialog::Cancel, ADialog::Forget}));
    // Yes homes and runs: Cancel is the default, and a held key never answers.
    QVERIFY(m_ui.last->guardsMotion());
    QCOMPARE(m_ui.last->defaultAction(), ADialog::Cancel);
    m_ui.last->answer(ADialog::Forget);
    WindowRig::drain();
    QVERIFY(!keeper()->states().contains(keeper()->key()));
    m_rig->window->updateControlsState();
    WindowRig::drain();
    QVERIFY(!restoreAction()->isEnabled());
}

void TestRestoreInWindow::loadedTaskIsTheActiveProgram()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("a.nc"), "G0 X1\nM30\n"));
    ProgramTaskList *list = m_rig->window->taskLists()->taskList();
    QVERIFY(list);
    ProgramTask *task = list->addTask(dir.filePath(QStringLiteral("a.nc")));
    ActiveProgramHolder *holder = m_rig->window->programHolder();
    ProgramWithData *main = holder->activeProgram();

    task->load();
    QVERIFY(WindowRig::waitFor([task]() { return task->taskProgram()->isLoaded(); }));
    QCOMPARE(holder->activeProgram(), static_cast<ProgramWithData *>(task->taskProgram()));
    task->taskProgram()->unload();
    QVERIFY(WindowRig::waitFor([task]() { return !task->taskProgram()->isLoaded(); }));
    QCOMPARE(holder->activeProgram(), main);
}

void TestRestoreInWindow::resumedRunShowsEarlierLinesDone()
{
    testsupport::TempDir dir;
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines << QStringLiteral("G1 X%1 F1000").arg(i);
    lines << QStringLiteral("M30");
    QVERIFY(dir.write(QStringLiteral("job.nc"), lines.join(QLatin1Char('\n')).toLatin1()));
    const QString job = dir.filePath(QStringLiteral("job.nc"));
    QVERIFY(dir.write(QStringLiteral("job.ini"),
                      QStringLiteral("[task0000]\ngcodeFile=%1\nselectedExecutors=1\npauseBeforeTaskStart=false\n")
                          .arg(job)
                          .toUtf8()));
    ProgramState record;
    record.file = job;
    record.lastLine = 6;
    record.coordSystem = QStringLiteral("G54");
    record.offsetsKnown = true;
    record.storedOffsets = {{QStringLiteral("G54"), Vector4D()}};
    record.status = ProgramState::InProgress;
    record.tasklist = dir.filePath(QStringLiteral("job.ini"));
    record.tasklistIndex = 0;
    record.standaloneRun = true;
    record.toolNumber = 1;
    keeper()->currentState() = record;

    QSignalSpy done(m_rig->window->executor()->events(), &MainExecutorEvents::executionDone);
    keeper()->resume();
    QVERIFY(WindowRig::waitFor([&done]() { return !done.isEmpty(); }, 20000));
    WindowRig::drain();
    QVERIFY2(m_ui.dialogs.isEmpty(), qPrintable(m_ui.texts()));
    const QStringList sent = m_rig->board.fake.receivedCommands();
    QVERIFY2(!sent.contains(lines.at(5)) && sent.contains(lines.at(6)), qPrintable(sent.join('|')));
    // The lines before the remembered one were done by the interrupted run.
    const TableProgramData *table = m_rig->window->centralView()->tableModel()->tableData();
    for (int row = 0; row < lines.size(); ++row)
        QCOMPARE(table->state(row), int(TableProgramData::Completed));

    // Resumed again while the task shown belongs to the list the resume
    // replaces: the new list's task takes its place.
    QPointer<ProgramWithData> shown = m_rig->window->programHolder()->activeProgram();
    keeper()->currentState() = record;
    done.clear();
    m_rig->board.fake.clearRecord();
    keeper()->resume();
    QVERIFY(WindowRig::waitFor([&done]() { return !done.isEmpty(); }, 20000));
    WindowRig::drain();
    QVERIFY(shown.isNull());
    QVERIFY(m_rig->window->programHolder()->activeProgram());
    QVERIFY(m_rig->board.fake.receivedCommands().contains(lines.at(6)));
}

ProgramTaskList *TestRestoreInWindow::openAsTask(const QString &path)
{
    m_rig->openNames = QStringList{path};
    m_rig->window->form()->actFileOpen->trigger();
    ProgramTaskList *list = m_rig->window->taskLists()->taskList();
    if (!list || !WindowRig::waitFor([list]() { return list->loadedRow() == 0 && TaskProgram::loadsInProgress() == 0; }))
        return nullptr;
    for (int row = 0; row < list->count(); ++row)
        list->task(row)->setPauseBeforeTaskStart(false);
    return list;
}

// The board answers every line the moment it enters its planner and reports
// it as started three lines later, as a board running a program does; the
// link goes while it cuts. What the window remembers is the line the board
// last reported started, never one it only took: the message names it, the
// table shows none of the lines behind it done, and the resume comes back
// to the start of that line and cuts it again.
void TestRestoreInWindow::linkLostWhileAnswersComeFast()
{
    testsupport::TempDir dir;
    QStringList lines{"G21 G90", "G0 Z5", "G0 X0 Y0", "G1 Z-0.5 F300"};
    for (int x = 1; x <= 30; ++x)
        lines << QStringLiteral("G1 X%1 F1000").arg(x);
    lines << "G0 Z5"
          << "M30";
    QVERIFY(dir.write(QStringLiteral("cut.nc"), lines.join(QLatin1Char('\n')).toLatin1()));
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    ProgramTaskList *list = openAsTask(dir.filePath(QStringLiteral("cut.nc")));
    QVERIFY(list);
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    fake.setRunReports(true);
    fake.setRunReportLag(3);
    // The link goes the moment X20 reaches the board: X17 to X19 have been
    // answered, X16 is the last line it reported started.
    QString lastRun;
    auto cut = std::make_unique<QObject>();
    connect(&fake, &testsupport::FakeFirmware::commandReceived, cut.get(), [&](const QString &line) {
        if (line != QLatin1String("G1 X20 F1000"))
            return;
        lastRun = fake.lastRunLine();
        fake.closeLink();
        cut.release()->deleteLater();
    });
    fake.clearRecord();
    m_rig->window->executor()->start(list->work());
    QVERIFY(WindowRig::waitFor([&lastRun]() { return !lastRun.isEmpty(); }));
    QCOMPARE(lastRun, QStringLiteral("G1 X16 F1000"));
    const int started = lines.indexOf(lastRun);

    QVERIFY(WindowRig::waitFor([]() { return !WindowRig::boxes().isEmpty(); }));
    QCOMPARE(WindowRig::boxes().first()->text(),
             QStringLiteral("Job interrupted: link lost at line %1").arg(started + 1));
    QVERIFY(WindowRig::waitFor([this]() { return !m_rig->window->executor()->isRunning(); }));
    const TableProgramData *table = m_rig->window->centralView()->tableModel()->tableData();
    for (int row = 0; row < started; ++row)
        QCOMPARE(table->state(row), int(TableProgramData::Completed));
    for (int row = started; row < lines.size(); ++row)
        QVERIFY2(table->state(row) != int(TableProgramData::Completed), qPrintable(QString::number(row)));
    WindowRig::closeBoxes();

    // The link comes back; the run is offered, and Yes resumes it.
    QVERIFY(WindowRig::waitFor([this]() { return !m_ui.dialogs.isEmpty(); }, 30000));
    QCOMPARE(keeper()->currentState().lastLine, started);
    QVERIFY2(m_ui.dialogs.last().text.startsWith(QStringLiteral("Attention!")), qPrintable(m_ui.texts()));
    fake.clearRecord();
    QSignalSpy done(m_rig->window->executor()->events(), &MainExecutorEvents::executionDone);
    m_ui.last->answer(ADialog::Yes);
    QVERIFY(WindowRig::waitFor([&done]() { return !done.isEmpty(); }, 30000));
    WindowRig::drain();
    QCOMPARE(keeper()->currentState().status, ProgramState::Completed);
    // Up at the end of X15, down to the cut's depth there, and X16 cut
    // again, X15 not.
    const QStringList sent = m_rig->board.fake.receivedCommands();
    const int approach = sent.indexOf(QStringLiteral("G21 G90 G0 X15 Y0"));
    QVERIFY2(approach > 0, qPrintable(sent.join('|')));
    QCOMPARE(sent.value(approach + 1), QStringLiteral("G1 Z-0.5 F300"));
    const int first = sent.indexOf(QStringLiteral("G1 X16 F1000"));
    QVERIFY2(first > approach + 1 && !sent.contains(QStringLiteral("G1 X15 F1000")), qPrintable(sent.join('|')));
    QCOMPARE(sent.last(), QStringLiteral("M30"));
}

void TestRestoreInWindow::runFromALineOnAnArcGoesToItsEnd_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sent");
    // The line goes on along the arc of the line before it.
    QTest::newRow("start from a line relying on G2") << false << "X2448.954 Y1.075 I1.000 J0.000"
                                                     << "G2 X2448.954 Y1.075 I1.000 J0.000";
    QTest::newRow("resume at a line relying on G2") << true << "X2448.954 Y1.075 I1.000 J0.000"
                                                    << "G2 X2448.954 Y1.075 I1.000 J0.000";
    QTest::newRow("resume at a line with its own G2") << true << "G2 X2448.954 Y1.075 I1.000 J0.000"
                                                      << "G2 X2448.954 Y1.075 I1.000 J0.000";
}

// A run from a line that continues an arc, started from the table or
// resumed: the board (which, as a stock board, refuses an arc word without
// axis words) takes every line before it, and the run goes on to its end.
void TestRestoreInWindow::runFromALineOnAnArcGoesToItsEnd()
{
    QFETCH(bool, resume);
    QFETCH(QString, line);
    QFETCH(QString, sent);
    testsupport::TempDir dir;
    const QStringList lines{"G21 G90",
                            "G0 X2444.954 Y1.075 Z5",
                            "G1 Z-0.782 F1200",
                            "G2 X2446.954 Y1.075 I1.000 J0.000",
                            line,
                            "G2 X2450.954 Y1.075 I1.000 J0.000",
                            "G0 Z5",
                            "M30"};
    const int start = 4;
    QVERIFY(dir.write(QStringLiteral("arc.nc"), lines.join(QLatin1Char('\n')).toLatin1()));
    const QString job = dir.filePath(QStringLiteral("arc.nc"));
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    QSignalSpy done(m_rig->window->executor()->events(), &MainExecutorEvents::executionDone);
    fake.clearRecord();
    if (resume) {
        QVERIFY(dir.write(QStringLiteral("arc.ini"),
                          QStringLiteral("[task0000]\ngcodeFile=%1\nselectedExecutors=1\npauseBeforeTaskStart=false\n")
                              .arg(job)
                              .toUtf8()));
        ProgramState record;
        record.file = job;
        record.lastLine = start;
        record.coordSystem = QStringLiteral("G54");
        record.offsetsKnown = true;
        record.storedOffsets = {{QStringLiteral("G54"), Vector4D()}};
        record.status = ProgramState::InProgress;
        record.tasklist = dir.filePath(QStringLiteral("arc.ini"));
        record.tasklistIndex = 0;
        record.standaloneRun = true;
        record.toolNumber = 1;
        keeper()->currentState() = record;
        keeper()->resume();
    } else {
        QVERIFY(openAsTask(job));
        MainView *view = m_rig->window->centralView();
        view->panels()->tblProgram->setCurrentIndex(view->tableModel()->index(start, GCodeTableModel::CommandColumn));
        view->startFromCurrentLine();
        // The commands before the line are shown first; Ok sends them.
        QVERIFY(WindowRig::waitFor([this]() { return !m_ui.dialogs.isEmpty(); }));
        QVERIFY2(m_ui.dialogs.last().text.startsWith(QStringLiteral("Following commands will be sent")),
                 qPrintable(m_ui.texts()));
        m_ui.last->answer(ADialog::Ok);
    }
    QVERIFY(WindowRig::waitFor([&done]() { return !done.isEmpty(); }, 30000));
    WindowRig::drain();
    const QStringList received = fake.receivedCommands();
    QVERIFY2(WindowRig::boxes().isEmpty() || !WindowRig::boxes().first()->text().contains(QLatin1String("error")),
             qPrintable(WindowRig::boxes().first()->text()));
    // The approach goes to the end of the arc before the line, down to the
    // cut's depth; the modal line sets no arc; the line carries its G2.
    const int approach = received.indexOf(QStringLiteral("G21 G90 G0 X2446.954 Y1.075"));
    QVERIFY2(approach >= 0, qPrintable(received.join('|')));
    QCOMPARE(received.value(approach + 1), QStringLiteral("G1 Z-0.782 F1200"));
    QCOMPARE(received.value(approach + 2), QStringLiteral("G21 G90 F1200"));
    QCOMPARE(received.value(approach + 3), sent);
    QCOMPARE(received.mid(approach + 4),
             QStringList({"G2 X2450.954 Y1.075 I1.000 J0.000", "G0 Z5", "M30"}));
    QVERIFY2(!received.contains(lines.at(3)), qPrintable(received.join('|')));
}

QStringList TestRestoreInWindow::cutLines(const QStringList &setup, int count)
{
    QStringList lines = setup;
    lines << "G0 Z5"
          << "G0 X0 Y0"
          << "G1 Z-0.5 F300";
    for (int x = 1; x <= count; ++x)
        lines << QStringLiteral("G1 X%1 F1000").arg(x);
    lines << "G0 Z5"
          << "M30";
    return lines;
}

bool TestRestoreInWindow::resumeOnOffer()
{
    if (!WindowRig::waitFor([this]() {
            WindowRig::closeBoxes();
            return !m_ui.dialogs.isEmpty() && m_ui.dialogs.last().text.startsWith(QLatin1String("Attention!"));
        }, 30000)) {
        qWarning() << "no offer:" << m_ui.texts();
        return false;
    }
    QSignalSpy done(m_rig->window->executor()->events(), &MainExecutorEvents::executionDone);
    m_ui.last->answer(ADialog::Yes);
    if (!WindowRig::waitFor([&done]() { return !done.isEmpty(); }, 30000))
        return false;
    WindowRig::drain();
    return true;
}

void TestRestoreInWindow::powerLossInG55KeepsTheOperatorsG54_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<bool>("lost");
    QTest::addColumn<QStringList>("offsets"); // the lines of the resume that set offsets
    // The board keeps its systems' offsets across the loss: the system is
    // selected again and nothing is written at all.
    QTest::newRow("the board kept G55") << "G55" << false << QStringList();
    // Its memory lost G55: only G55 is written, G54 never.
    QTest::newRow("the board lost G55") << "G55" << true << QStringList{"G10 L2 P2 X-150Y-120Z-30"};
    // A board that has G59.1 (P7) resumes in it.
    QTest::newRow("the board kept G59.1") << "G59.1" << false << QStringList();
    QTest::newRow("the board lost G59.1") << "G59.1" << true << QStringList{"G10 L2 P7 X-150Y-120Z-30"};
}

// A program in G55 or G59.1 (G54 at X-100 Y-50 Z-20, the program's system
// at X-150 Y-120 Z-30, within the board's travel of 200 mm) is cut off by a
// power loss of the board and resumed after homing: no "$G" was read while
// it streamed, and the record names the program's system all the same; the
// resume selects it again, writes no offset into G54, and the rest of the
// program runs in its system from the line the board last reported started.
void TestRestoreInWindow::boardKeepsOffsets(const QMap<QString, QList<double>> &offsets, int lag)
{
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    fake.setCoordinateSystems(true);
    fake.setWorkOffsetModel(true);
    // Homing on: it comes up in Alarm after the loss.
    fake.setSetting(22, QStringLiteral("1"));
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it)
        fake.setCoordinateOffset(it.key(), it.value());
    fake.setRunReports(true);
    fake.setRunReportLag(lag);
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
}

QString TestRestoreInWindow::cutByPowerLoss(const QStringList &lines, const QString &at,
                                            const std::function<void()> &atLoss)
{
    // The file stays for the resume, until the test's end.
    m_jobs = std::make_unique<testsupport::TempDir>();
    if (!m_jobs->write(QStringLiteral("job.nc"), lines.join(QLatin1Char('\n')).toLatin1()))
        return QString();
    ProgramTaskList *list = openAsTask(m_jobs->filePath(QStringLiteral("job.nc")));
    if (!list)
        return QString();
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    QString lastRun;
    auto cut = std::make_unique<QObject>();
    connect(&fake, &testsupport::FakeFirmware::commandReceived, cut.get(), [&](const QString &line) {
        if (line != at)
            return;
        cut.release()->deleteLater();
        // The power goes once the board has taken the line.
        QMetaObject::invokeMethod(
            &fake,
            [&]() {
                lastRun = fake.lastRunLine();
                if (atLoss)
                    atLoss();
                fake.powerLoss();
            },
            Qt::QueuedConnection);
    });
    fake.clearRecord();
    m_rig->window->executor()->start(list->work());
    if (!WindowRig::waitFor([&lastRun]() { return !lastRun.isEmpty(); }))
        return QString();
    // The lines that reached the board after it came back were refused
    // (Alarm): their message boxes are closed as they come.
    if (!WindowRig::waitFor([this]() {
            WindowRig::closeBoxes();
            return !m_rig->window->executor()->isRunning();
        }))
        return QString();
    return lastRun;
}

std::unique_ptr<QObject> TestRestoreInWindow::onFirstReceived(const QString &line, std::function<void()> f)
{
    auto watch = std::make_unique<QObject>();
    auto seen = std::make_shared<bool>(false);
    connect(&m_rig->board.fake, &testsupport::FakeFirmware::commandReceived, watch.get(),
            [line, f, seen](const QString &received) {
                if (received == line && !*seen) {
                    *seen = true;
                    f();
                }
            });
    return watch;
}

void TestRestoreInWindow::powerLossInG55KeepsTheOperatorsG54()
{
    QFETCH(QString, system);
    QFETCH(bool, lost);
    QFETCH(QStringList, offsets);
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    const QList<double> g54{-100, -50, -20, 0};
    const QList<double> own{-150, -120, -30, 0};
    boardKeepsOffsets({{QStringLiteral("G54"), g54}, {system, own}}, 3);
    const QStringList lines = cutLines({QStringLiteral("G21 G90 ") + system}, 30);
    const QString lastRun = cutByPowerLoss(lines, QStringLiteral("G1 X20 F1000"), [&]() {
        if (lost)
            QMetaObject::invokeMethod(
                &fake, [&]() { fake.setCoordinateOffset(system, {0, 0, 0, 0}); }, Qt::QueuedConnection);
    });
    const int started = lines.indexOf(lastRun);
    QVERIFY(started > 3);
    // The record: the line the board last started, the program's system,
    // and the offsets as "$#" gave them before the run.
    QVERIFY2(WindowRig::waitFor([this, started]() { return keeper()->currentState().lastLine == started; }),
             qPrintable(QStringLiteral("%1, not %2").arg(keeper()->currentState().lastLine).arg(started)));
    QCOMPARE(keeper()->currentState().coordSystem, system);
    QCOMPARE(keeper()->currentState().storedOffsets.value(system), Vector4D(-150, -120, -30, 0));
    QCOMPARE(m_rig->board.controller->coordinateSystem()->currentCode(), QStringLiteral("G54"));

    // The board came back in G54, in Alarm: the offer, and Yes.
    QString systemAtResume;
    const auto watch = onFirstReceived(lastRun, [&]() { systemAtResume = fake.activeCoordinateSystem(); });
    fake.clearRecord();
    QVERIFY(resumeOnOffer());
    const QStringList sent = fake.receivedCommands();
    const int homing = sent.indexOf(QStringLiteral("$H"));
    QVERIFY2(homing >= 0, qPrintable(sent.join('|')));
    QVERIFY2(sent.indexOf(system, homing) > homing, qPrintable(sent.join('|')));
    QVERIFY2(!sent.contains(QStringLiteral("G54")), qPrintable(sent.join('|')));
    QCOMPARE(offsetWrites(sent), offsets);
    // The run goes on in its system from the line the board last started, once.
    QCOMPARE(systemAtResume, system);
    QVERIFY(wentOnFrom(sent, lines, lastRun));
    QCOMPARE(keeper()->currentState().status, ProgramState::Completed);
    // The operator's G54 is as it was.
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G54")), g54);
    QCOMPARE(fake.coordinateOffset(system), own);
}

bool TestRestoreInWindow::wentOnFrom(const QStringList &sent, const QStringList &lines, const QString &lastRun)
{
    const int started = lines.indexOf(lastRun);
    if (started > 0 && sent.count(lastRun) == 1 && !sent.contains(lines.at(started - 1))
        && sent.value(sent.size() - 1) == QLatin1String("M30"))
        return true;
    qWarning().noquote() << "not gone on from" << lastRun << "alone:" << sent.join('|');
    return false;
}

QStringList TestRestoreInWindow::offsetWrites(const QStringList &sent)
{
    QStringList written;
    for (const QString &line : sent) {
        if (line.startsWith(QLatin1String("G10")))
            written << line;
    }
    return written;
}

// A program cuts in G54, then selects G55. The power goes during its G54
// section after the board has read the "G55" line: its planner runs ahead
// of its motion, and the work offset of its reports (G55's) is its
// parser's. The resume writes no offset (the board kept both), selects
// G54, and the rest of the G54 section is cut at G54's origin.
void TestRestoreInWindow::systemChangeReadAheadIsNoOffsetOfTheRun()
{
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    const QList<double> g54{-100, -50, -20, 0};
    const QList<double> g55{-300, -200, -30, 0};
    // The board starts a line only once twelve more were answered.
    boardKeepsOffsets({{QStringLiteral("G54"), g54}, {QStringLiteral("G55"), g55}}, 12);
    QStringList lines = cutLines({"G21 G90 G54"}, 12);
    lines.removeLast(); // M30
    lines << "G55" << "G0 X0 Y0" << "G1 Z-0.5 F300";
    for (int y = 1; y <= 12; ++y)
        lines << QStringLiteral("G1 Y%1 F1000").arg(y);
    lines << "G0 Z5" << "M30";
    // The power goes once the board has read the "G55" line.
    QString wcoAtLoss;
    const QString lastRun = cutByPowerLoss(lines, QStringLiteral("G55"),
                                           [&]() { wcoAtLoss = fake.fieldValue(QStringLiteral("WCO")); });
    const int started = lines.indexOf(lastRun);
    // Cut in the G54 section, the board's parser in G55.
    QVERIFY2(started > 0 && started < lines.indexOf(QStringLiteral("G55")), qPrintable(lastRun));
    QCOMPARE(wcoAtLoss, QStringLiteral("-300.000,-200.000,-30.000,0.000"));
    QVERIFY(WindowRig::waitFor([this, started]() { return keeper()->currentState().lastLine == started; }));
    const ProgramState record = keeper()->currentState();
    QCOMPARE(record.coordSystem, QStringLiteral("G54"));
    QCOMPARE(record.storedOffsets.value(QStringLiteral("G54")), Vector4D(-100, -50, -20, 0));
    QCOMPARE(record.storedOffsets.value(QStringLiteral("G55")), Vector4D(-300, -200, -30, 0));

    QString systemAtResume;
    const auto watch = onFirstReceived(lastRun, [&]() { systemAtResume = fake.activeCoordinateSystem(); });
    fake.clearRecord();
    QVERIFY(resumeOnOffer());
    // The offer adds nothing to its text: nothing to write.
    QCOMPARE(m_ui.dialogs.last().text.count(QLatin1Char('\n')), 2);
    const QStringList sent = fake.receivedCommands();
    QCOMPARE(offsetWrites(sent), QStringList());
    QCOMPARE(systemAtResume, QStringLiteral("G54"));
    QVERIFY(wentOnFrom(sent, lines, lastRun));
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G54")), g54);
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G55")), g55);
}

// A G55 program sets its own G92 shift at X20 (Y where the run found it)
// and a tool length offset before the line it is cut at. Neither is a
// system's offset: no G10 is written, and the resume sets both again as the
// program had them.
void TestRestoreInWindow::ownShiftsAreSetAgain()
{
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    const QList<double> g55{-150, -120, -30, 0};
    boardKeepsOffsets({{QStringLiteral("G54"), {-100, -50, -20, 0}}, {QStringLiteral("G55"), g55}}, 3);
    const QStringList lines = cutLines({"G21 G90 G55", "G0 Z5", "G0 X20", "G92 X0 Y0", "G43.1 Z-5"}, 30);
    QList<double> shiftAtLoss;
    double lengthAtLoss = 0.0;
    const QString lastRun = cutByPowerLoss(lines, QStringLiteral("G1 X20 F1000"), [&]() {
        shiftAtLoss = fake.g92Shift();
        lengthAtLoss = fake.toolLengthOffset();
    });
    const int started = lines.indexOf(lastRun);
    QVERIFY(started > lines.indexOf(QStringLiteral("G43.1 Z-5")));
    QCOMPARE(lengthAtLoss, -5.0);
    QCOMPARE(shiftAtLoss.mid(0, 2), (QList<double>{20, 120}));
    QVERIFY(WindowRig::waitFor([this, started]() { return keeper()->currentState().lastLine == started; }));
    QCOMPARE(keeper()->currentState().g92, Vector4D(20, 120, 0, 0));
    QCOMPARE(keeper()->currentState().tlo, -5.0f);
    QCOMPARE(keeper()->currentState().storedOffsets.value(QStringLiteral("G55")), Vector4D(-150, -120, -30, 0));
    // Gone with the power.
    QCOMPARE(fake.toolLengthOffset(), 0.0);

    QList<double> shiftAtResume;
    double lengthAtResume = 0.0;
    const auto watch = onFirstReceived(lastRun, [&]() {
        shiftAtResume = fake.g92Shift();
        lengthAtResume = fake.toolLengthOffset();
    });
    fake.clearRecord();
    QVERIFY(resumeOnOffer());
    // The offer named what it writes.
    const QString offer = m_ui.dialogs.last().text;
    QVERIFY2(offer.contains(QStringLiteral("the tool length offset: Z 0.000 \u2192 -5.000")), qPrintable(offer));
    QVERIFY2(offer.contains(QStringLiteral("the G92 shift: X 0.000 \u2192 20.000, Y 0.000 \u2192 120.000")),
             qPrintable(offer));
    const QStringList sent = fake.receivedCommands();
    QCOMPARE(offsetWrites(sent), QStringList());
    QCOMPARE(lengthAtResume, -5.0);
    QCOMPARE(shiftAtResume.mid(0, 3), shiftAtLoss.mid(0, 3));
    QVERIFY(wentOnFrom(sent, lines, lastRun));
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G55")), g55);
}

// The board resets by itself in a run (its banner, the program still open):
// the lines the link still writes it after its banner and their reports are
// not the run's. The resume goes on from the last line the board started
// before its banner.
void TestRestoreInWindow::selfResetResumesAtTheLastLineBeforeItsBanner()
{
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    fake.setRunReports(true);
    fake.setRunReportLag(3);
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    const QStringList lines = cutLines({"G21 G90"}, 40);
    // Its watchdog: no homing on this machine, Idle after it.
    const QString lastRun = cutByPowerLoss(lines, QStringLiteral("G1 X20 F1000"));
    const int started = lines.indexOf(lastRun);
    QVERIFY(started > 3);
    QVERIFY(WindowRig::waitFor([this]() { return m_rig->board.controller->session() != nullptr; }));
    testsupport::drainPostedEvents();
    QVERIFY2(keeper()->currentState().lastLine == started,
             qPrintable(QStringLiteral("%1, not %2").arg(keeper()->currentState().lastLine).arg(started)));

    fake.clearRecord();
    QVERIFY(resumeOnOffer());
    QVERIFY(wentOnFrom(fake.receivedCommands(), lines, lastRun));
}

// The operator resets the board (0x18) while a run streams, the board
// answering every line as it takes it and reporting it started three lines
// later. The reports it sent before the reset reached it, read after the
// program wrote it, still count: the record keeps the last line it started,
// and the resume goes on from exactly that line, no line twice.
void TestRestoreInWindow::resetCountsTheReportsBeforeTheBanner()
{
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    fake.setRunReports(true);
    fake.setRunReportLag(3);
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    testsupport::TempDir dir;
    const QStringList lines = cutLines({"G21 G90"}, 30);
    QVERIFY(dir.write(QStringLiteral("reset.nc"), lines.join(QLatin1Char('\n')).toLatin1()));
    ProgramTaskList *list = openAsTask(dir.filePath(QStringLiteral("reset.nc")));
    QVERIFY(list);
    QString reportedBefore;
    QString lastRun;
    auto cut = std::make_unique<QObject>();
    connect(&fake, &testsupport::FakeFirmware::commandReceived, cut.get(), [&](const QString &line) {
        if (line != QLatin1String("G1 X20 F1000"))
            return;
        QMetaObject::invokeMethod(
            &fake,
            [&]() {
                reportedBefore = fake.lastRunLine();
                // The reset goes to the link; before it reaches the board,
                // the board starts the lines it took and says so.
                m_rig->window->controlFunctions()->reset();
                fake.startWaitingRuns();
            },
            Qt::QueuedConnection);
    });
    // The last line the board reported started before it took the reset.
    connect(&fake, &testsupport::FakeFirmware::realTimeReceived, cut.get(), [&](int byte) {
        if (byte == 0x18 && !reportedBefore.isEmpty() && lastRun.isEmpty()) {
            lastRun = fake.lastRunLine();
            cut.release()->deleteLater();
        }
    });
    fake.clearRecord();
    m_rig->window->executor()->start(list->work());
    QVERIFY(WindowRig::waitFor([&lastRun]() { return !lastRun.isEmpty(); }));
    // Lines were reported started after the reset was written.
    QVERIFY2(lines.indexOf(lastRun) > lines.indexOf(reportedBefore), qPrintable(reportedBefore + " " + lastRun));
    const int started = lines.indexOf(lastRun);
    QVERIFY(WindowRig::waitFor([this]() {
        WindowRig::closeBoxes();
        return !m_rig->window->executor()->isRunning();
    }));
    QVERIFY(WindowRig::waitFor([this]() { return m_rig->board.controller->session() != nullptr; }));
    QCOMPARE(keeper()->currentState().lastLine, started);

    fake.clearRecord();
    QVERIFY(resumeOnOffer());
    QVERIFY(wentOnFrom(fake.receivedCommands(), lines, lastRun));
}

void TestRestoreInWindow::damagedRecordOffersNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown"); // what the window says of it; empty: the value
    // Kept: the file holds a good record, which this board cannot take; the
    // Restore action says so again. Otherwise the file's record is left out.
    QTest::addColumn<bool>("kept");
    // Once sent after "$H" as it stood: the board's defaults restored,
    // a move to the stored position, a torn text.
    QTest::newRow("a system that restores the defaults") << "gcodeProgramCoordSystem" << "$RST=*" << QString() << false;
    QTest::newRow("a system that moves to G28") << "gcodeProgramCoordSystem" << "G28" << QString() << false;
    QTest::newRow("a torn system") << "gcodeProgramCoordSystem" << "G55ueWcoY=-20.25" << QString() << false;
    // Once "G10 L2 P1 X0", the operator's zero overwritten.
    QTest::newRow("an offset beyond a float") << "gcodeProgramValueWcoX" << "1e39" << QString() << false;
    // Once "T1215752191".
    QTest::newRow("a tool beyond its range") << "gcodeProgramToolNumber" << "99999999999" << QString() << false;
    QTest::newRow("a line beyond its range") << "gcodeProgramLastLine" << "99999999999" << QString() << false;
    // Once dropped at the next write, and the file's change no longer asked about.
    QTest::newRow("a file size that is no number") << "gcodeProgramFileSize" << "big" << QString() << false;
    // Once "G10 L2 P2 X1000000015047466219876688855040".
    QTest::newRow("an offset of 1e30") << "gcodeProgramStoredOffsetG55" << "1e30,-200,-30,0" << QString() << false;
    // Finite, and beyond the machine's travel (200 mm): once "G10 L2 P2 Z-300".
    QTest::newRow("an offset beyond the travel") << "gcodeProgramStoredOffsetG55" << "0,0,-300,0"
                                                 << "gcodeProgramStoredOffsetG55 holds -300.000 mm in Z, beyond the "
                                                    "machine's travel of 200.000 mm on that axis ($132)"
                                                 << true;
    QTest::newRow("a tool length of 1e20") << "gcodeProgramValueTlo" << "1e20" << QString() << false;
}

// A state.dat damaged by a disk fault, a torn write or a hand edit: the
// next session offers no resume, the window names the field, and nothing
// reaches the board.
void TestRestoreInWindow::damagedRecordOffersNothing()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(bool, kept);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("job.nc"), "G0 X1\nG1 X2 F100\nM30\n"));
    QVERIFY(dir.write(QStringLiteral("job.ini"),
                      QStringLiteral("[task0000]\ngcodeFile=%1\nselectedExecutors=1\npauseBeforeTaskStart=false\n")
                          .arg(dir.filePath(QStringLiteral("job.nc")))
                          .toUtf8()));
    ProgramState record;
    record.file = dir.filePath(QStringLiteral("job.nc"));
    record.lastLine = 1;
    record.mode = QStringLiteral("milling");
    record.wco = Vector4D(-120.5, -80.25, -35, 0);
    record.coordSystem = QStringLiteral("G55");
    // As the board holds them.
    record.offsetsKnown = true;
    record.storedOffsets = {{QStringLiteral("G55"), Vector4D()}};
    record.toolNumber = 2;
    record.status = ProgramState::InProgress;
    record.tasklist = dir.filePath(QStringLiteral("job.ini"));
    record.tasklistIndex = 0;
    record.standaloneRun = true;
    record.fileSize = QFileInfo(record.file).size();
    record.fileModified = QFileInfo(record.file).lastModified().toMSecsSinceEpoch();
    QString error;
    QVERIFY(ProgramStateFile::write(keeper()->statePath(), {{keeper()->key(), record}}, &error));
    // The field as the damage left it.
    {
        QSettings file(keeper()->statePath(), QSettings::IniFormat);
        file.beginGroup(file.childGroups().value(0));
        // A list of numbers as the writer writes one.
        file.setValue(key, value.contains(QLatin1Char(',')) ? QVariant(value.split(QLatin1Char(','))) : QVariant(value));
        file.endGroup();
    }
    keeper()->loadState();
    m_ui.dialogs.clear();
    m_rig->board.fake.clearRecord();
    // The board restarts: a new session, the time of the offer.
    m_rig->board.fake.sendBanner();
    QVERIFY(WindowRig::waitFor([this]() { return !m_ui.dialogs.isEmpty(); }, 30000));
    WindowRig::drain();
    QCOMPARE(m_ui.dialogs.size(), 1);
    QCOMPARE(m_ui.dialogs.first().type, int(ADialog::Warning));
    QVERIFY2(m_ui.dialogs.first().text.contains(key)
                 && m_ui.dialogs.first().text.contains(shown.isEmpty() ? value : shown),
             qPrintable(m_ui.dialogs.first().text));
    QCOMPARE(keeper()->hasUnfinishedProgram(), kept);
    m_rig->window->updateControlsState();
    WindowRig::drain();
    QCOMPARE(restoreAction()->isEnabled(), kept);
    const QStringList sent = m_rig->board.fake.receivedCommands();
    for (const QString &line : sent)
        QVERIFY2(!line.startsWith(QLatin1String("$H")) && !line.startsWith(QLatin1String("G10"))
                     && !line.startsWith(QLatin1String("T")) && line != value,
                 qPrintable(sent.join('|')));
}

void TestRestoreInWindow::alarmInARunEndsItForTheUnlock_data()
{
    QTest::addColumn<QString>("how");
    // The board refuses the line after it ("error:9"): the run's message waits.
    QTest::newRow("the next line refused, nothing answered") << "refused";
    QTest::newRow("the next line refused, the message answered and Abort pressed") << "answered";
    // The board forgot the line the alarm cut: no answer, no error.
    QTest::newRow("the line cut unanswered") << "cut";
}

// The board raises an alarm mid-run (a hard limit): the run ends at once, as
// at a lost link, so that the operator can home from the alarm box and
// unlock from the panel; the record stays for the resume.
void TestRestoreInWindow::alarmInARunEndsItForTheUnlock()
{
    QFETCH(QString, how);
    testsupport::TempDir dir;
    const QStringList lines = cutLines({"G21 G90"}, 30);
    QVERIFY(dir.write(QStringLiteral("cut.nc"), lines.join(QLatin1Char('\n')).toLatin1()));
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    ProgramTaskList *list = openAsTask(dir.filePath(QStringLiteral("cut.nc")));
    QVERIFY(list);
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    // A machine that homes.
    fake.setSetting(22, QStringLiteral("1"));
    bool read = false;
    m_rig->board.controller->readConfig([&read](controller::config::Config *) { read = true; }, m_rig->window.get());
    QVERIFY(WindowRig::waitFor([&read]() { return read; }));
    QVERIFY(m_rig->window->controlFunctions()->canHomeAll());
    fake.setRunReports(true);
    const QString cut = QStringLiteral("G1 X10 F1000");
    if (how == QLatin1String("cut"))
        fake.holdReplies(1, QStringLiteral("^") + cut + QStringLiteral("$"));
    else if (how == QLatin1String("answered"))
        fake.failCommands(9, 1, QStringLiteral("^") + cut + QStringLiteral("$"));
    auto limit = std::make_unique<QObject>();
    connect(&fake, &testsupport::FakeFirmware::commandReceived, limit.get(), [&](const QString &line) {
        if (line != cut || how != QLatin1String("refused"))
            return;
        fake.limitAlarm(1);
        fake.sendLine(fake.statusReport());
        limit.release()->deleteLater();
    });
    fake.clearRecord();
    QPointer<QMessageBox> refusal;
    m_rig->window->executor()->start(list->work());
    if (how == QLatin1String("cut")) {
        QVERIFY(WindowRig::waitFor([&fake]() { return fake.isHolding(); }));
        fake.limitAlarm(1);
        fake.sendLine(fake.statusReport());
    }
    if (how == QLatin1String("answered")) {
        // The run's message about the refused line comes first; the alarm
        // while it waits for its answer.
        QVERIFY(WindowRig::waitFor([this]() {
            return m_rig->window->lastMessage() && m_rig->window->lastMessage()->text().contains(QStringLiteral("error:9"));
        }));
        refusal = m_rig->window->lastMessage();
        fake.limitAlarm(1);
        fake.sendLine(fake.statusReport());
    }
    QVERIFY(WindowRig::waitFor([this]() { return m_rig->board.status()->isAlarm(); }));
    if (how == QLatin1String("answered")) {
        QVERIFY(refusal);
        refusal->done(QMessageBox::Abort);
        WindowRig::drain();
        QTest::mouseClick(m_rig->window->centralView()->programControlPanel()->form()->cmdFileAbort, Qt::LeftButton);
    }
    QVERIFY(WindowRig::waitFor([this]() { return !m_rig->window->executor()->isRunning(); }));
    Ui::ControlPanel *panel = m_rig->window->centralView()->controlPanel()->form();
    QVERIFY(WindowRig::waitFor([panel]() { return panel->cmdUnlock->isEnabled(); }));
    QVERIFY(m_rig->window->controlFunctions()->canRunCommands());
    QVERIFY(keeper()->hasUnfinishedProgram());
    QVERIFY(restoreAction()->isEnabled());

    // Home from the alarm box, then Unlock from the panel: both reach the board.
    QMessageBox *alarm = nullptr;
    QVERIFY(WindowRig::waitFor([&alarm]() {
        for (QMessageBox *box : WindowRig::boxes()) {
            if (box->windowTitle().startsWith(QStringLiteral("Alarm 1")))
                alarm = box;
        }
        return alarm != nullptr;
    }));
    QAbstractButton *home = nullptr;
    for (QAbstractButton *button : alarm->buttons()) {
        if (button->text() == QLatin1String("&Home"))
            home = button;
    }
    QVERIFY(home);
    fake.clearRecord();
    QTest::mouseClick(home, Qt::LeftButton);
    QVERIFY(WindowRig::waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("$H")); }));
    QVERIFY(WindowRig::waitFor([panel]() { return panel->cmdUnlock->isEnabled(); }));
    QTest::mouseClick(panel->cmdUnlock, Qt::LeftButton);
    QVERIFY(WindowRig::waitFor([&fake]() { return fake.receivedCommands().contains(QStringLiteral("$X")); }));
    WindowRig::closeBoxes();
    QVERIFY(keeper()->hasUnfinishedProgram());
}

QCNC_TEST(TestRestoreInWindow)
#include "TestRestoreInWindow.moc"
