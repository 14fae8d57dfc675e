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

    RestoreProgramState *keeper() const { return m_rig->window->restoreProgramState(); }

    std::unique_ptr<testsupport::StateFolder> m_folder;
    std::unique_ptr<WindowRig> m_rig;
    testsupport::RecordingUserInterface m_ui;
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
    QTest::addColumn<bool>("g55Lost");
    QTest::addColumn<QStringList>("offsets"); // the lines of the resume that set offsets
    // The board keeps its systems' offsets across the loss: G55 is selected
    // again and nothing is written at all.
    QTest::newRow("the board kept its offsets") << false << QStringList();
    // Its memory lost G55: only G55 is written, G54 never.
    QTest::newRow("the board lost G55") << true << QStringList{"G10 L2 P2 X-300Y-200Z-30"};
}

// A program in G55 (G54 at X-100 Y-50 Z-20, G55 at X-300 Y-200 Z-30) is cut
// off by a power loss of the board and resumed after homing: no "$G" was
// read while it streamed, and the record names G55 all the same, the
// resume selects G55 again, writes no offset into G54, and the rest of the
// program runs in G55 from the line the board last reported started.
void TestRestoreInWindow::powerLossInG55KeepsTheOperatorsG54()
{
    QFETCH(bool, g55Lost);
    QFETCH(QStringList, offsets);
    testsupport::FakeFirmware &fake = m_rig->board.fake;
    fake.setCoordinateSystems(true);
    fake.setSetting(22, QStringLiteral("1"));
    const QList<double> g54{-100, -50, -20, 0};
    const QList<double> g55{-300, -200, -30, 0};
    fake.setCoordinateOffset(QStringLiteral("G54"), g54);
    fake.setCoordinateOffset(QStringLiteral("G55"), g55);
    // The report's work offset is that of the system the program runs in.
    fake.setStatusField(QStringLiteral("WCO"), QStringLiteral("-300.000,-200.000,-30.000,0.000"));
    fake.setRunReports(true);
    fake.setRunReportLag(3);
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);

    testsupport::TempDir dir;
    const QStringList lines = cutLines({"G21 G90 G55"}, 30);
    QVERIFY(dir.write(QStringLiteral("g55.nc"), lines.join(QLatin1Char('\n')).toLatin1()));
    ProgramTaskList *list = openAsTask(dir.filePath(QStringLiteral("g55.nc")));
    QVERIFY(list);
    QString lastRun;
    auto cut = std::make_unique<QObject>();
    connect(&fake, &testsupport::FakeFirmware::commandReceived, cut.get(), [&](const QString &line) {
        if (line != QLatin1String("G1 X20 F1000"))
            return;
        cut.release()->deleteLater();
        // The power goes once the board has taken the line.
        QMetaObject::invokeMethod(
            &fake,
            [&]() {
                lastRun = fake.lastRunLine();
                fake.powerLoss();
                if (g55Lost)
                    fake.setCoordinateOffset(QStringLiteral("G55"), {0, 0, 0, 0});
            },
            Qt::QueuedConnection);
    });
    fake.clearRecord();
    m_rig->window->executor()->start(list->work());
    QVERIFY(WindowRig::waitFor([&lastRun]() { return !lastRun.isEmpty(); }));
    const int started = lines.indexOf(lastRun);
    QVERIFY(started > 3);
    // The lines that reached the board after it came back were refused
    // (Alarm): their message boxes are closed as they come.
    QVERIFY(WindowRig::waitFor([this]() {
        WindowRig::closeBoxes();
        return !m_rig->window->executor()->isRunning();
    }));
    // The record: the line the board last started, and the program's G55.
    QVERIFY2(WindowRig::waitFor([this, started]() { return keeper()->currentState().lastLine == started; }),
             qPrintable(QStringLiteral("%1, not %2").arg(keeper()->currentState().lastLine).arg(started)));
    QCOMPARE(keeper()->currentState().coordSystem, QStringLiteral("G55"));
    QCOMPARE(m_rig->board.controller->coordinateSystem()->currentCode(), QStringLiteral("G54"));

    // The board came back in G54, in Alarm: the offer, and Yes.
    QString systemAtResume;
    auto watch = std::make_unique<QObject>();
    connect(&fake, &testsupport::FakeFirmware::commandReceived, watch.get(), [&](const QString &line) {
        if (line == lastRun && systemAtResume.isEmpty())
            systemAtResume = fake.activeCoordinateSystem();
    });
    fake.clearRecord();
    QVERIFY(resumeOnOffer());
    const QStringList sent = fake.receivedCommands();
    const int homing = sent.indexOf(QStringLiteral("$H"));
    QVERIFY2(homing >= 0, qPrintable(sent.join('|')));
    const int g55Selected = sent.indexOf(QStringLiteral("G55"), homing);
    QVERIFY2(g55Selected > homing, qPrintable(sent.join('|')));
    QVERIFY2(!sent.contains(QStringLiteral("G54")), qPrintable(sent.join('|')));
    QStringList written;
    for (const QString &line : sent) {
        if (line.startsWith(QLatin1String("G10")))
            written << line;
    }
    QCOMPARE(written, offsets);
    // The run goes on in G55 from the line the board last started, once.
    QCOMPARE(systemAtResume, QStringLiteral("G55"));
    QCOMPARE(sent.count(lastRun), 1);
    QVERIFY2(!sent.contains(lines.at(started - 1)), qPrintable(sent.join('|')));
    QCOMPARE(sent.last(), QStringLiteral("M30"));
    QCOMPARE(keeper()->currentState().status, ProgramState::Completed);
    // The operator's G54 is as it was.
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G54")), g54);
    QCOMPARE(fake.coordinateOffset(QStringLiteral("G55")), g55);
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
    const QStringList sent = fake.receivedCommands();
    QCOMPARE(sent.count(lastRun), 1);
    QVERIFY2(!sent.contains(lines.at(started - 1)), qPrintable(sent.join('|')));
    QCOMPARE(sent.last(), QStringLiteral("M30"));
}

void TestRestoreInWindow::damagedRecordOffersNothing_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Once sent after "$H" as it stood: the board's defaults restored,
    // a move to the stored position, a torn text.
    QTest::newRow("a system that restores the defaults") << "gcodeProgramCoordSystem" << "$RST=*";
    QTest::newRow("a system that moves to G28") << "gcodeProgramCoordSystem" << "G28";
    QTest::newRow("a torn system") << "gcodeProgramCoordSystem" << "G55ueWcoY=-20.25";
    // Once "G10 L2 P1 X0", the operator's zero overwritten.
    QTest::newRow("an offset beyond a float") << "gcodeProgramValueWcoX" << "1e39";
    // Once "T1215752191".
    QTest::newRow("a tool beyond its range") << "gcodeProgramToolNumber" << "99999999999";
    QTest::newRow("a line beyond its range") << "gcodeProgramLastLine" << "99999999999";
    // Once dropped at the next write, and the file's change no longer asked about.
    QTest::newRow("a file size that is no number") << "gcodeProgramFileSize" << "big";
}

// A state.dat damaged by a disk fault, a torn write or a hand edit: the
// next session offers no resume, the window names the field, and nothing
// reaches the board.
void TestRestoreInWindow::damagedRecordOffersNothing()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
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
        file.setValue(key, value);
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
    QVERIFY2(m_ui.dialogs.first().text.contains(key) && m_ui.dialogs.first().text.contains(value),
             qPrintable(m_ui.dialogs.first().text));
    QVERIFY(!keeper()->hasUnfinishedProgram());
    QVERIFY(!restoreAction()->isEnabled());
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
