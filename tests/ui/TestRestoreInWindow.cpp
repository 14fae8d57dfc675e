#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "execution/ActiveProgramHolder.h"
#include "program/ProgramData.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/RestoreProgramState.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "program/GCodeTableModel.h"
#include "program/TableProgramData.h"
#include "tasks/MainExecutor.h"
#include "ui/MainView.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/StateFolder.h"
#include "tests/support/TempDir.h"
#include "ui_frmMain.h"

#include <QPointer>
#include <QSignalSpy>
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

private:
    QAction *restoreAction() const { return m_rig->window->form()->actProgramRestore; }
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
    ProgramState &record = keeper()->currentState();
    record.file = job;
    record.lastLine = 6;
    record.status = ProgramState::InProgress;
    record.tasklist = dir.filePath(QStringLiteral("job.ini"));
    record.tasklistIndex = 0;
    record.standaloneRun = true;
    record.toolNumber = 1;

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

QCNC_TEST(TestRestoreInWindow)
#include "TestRestoreInWindow.moc"
