#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/StateFolder.h"
#include "tests/support/TempDir.h"
#include "ui_frmMain.h"

#include <QMessageBox>
#include <QTest>

using uitest::WindowRig;

// The window's task list against the fake board: files opened become its
// tasks, and its run sends the enabled ones and reports them.
class TestTaskListInWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void disabledTaskIsNeitherSentNorReported();

private:
    std::unique_ptr<testsupport::StateFolder> m_folder;
};

void TestTaskListInWindow::initTestCase()
{
    m_folder = std::make_unique<testsupport::StateFolder>(QStringLiteral("TestTaskListInWindow"));
}

void TestTaskListInWindow::disabledTaskIsNeitherSentNorReported()
{
    testsupport::RecordingUserInterface ui;
    WindowRig rig;
    rig.provider.userInterfaceObject = &ui;
    rig.settings->showGcodeResult.setValue(true);
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(false);
    rig.create();
    QVERIFY(rig.open());
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("first.nc"), "G0 X11\nG0 Y12\nM30\n"));
    QVERIFY(dir.write(QStringLiteral("second.nc"), "G0 X21\nG0 Y22\nM30\n"));
    rig.openNames = QStringList{dir.filePath(QStringLiteral("first.nc")), dir.filePath(QStringLiteral("second.nc"))};
    rig.window->form()->actFileOpen->trigger();

    ProgramTaskList *list = rig.window->taskLists()->taskList();
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QVERIFY(WindowRig::waitFor([list]() { return list->loadedRow() == 0 && TaskProgram::loadsInProgress() == 0; }));
    for (int row = 0; row < list->count(); ++row) {
        list->task(row)->setPauseBeforeTaskStart(false);
        QVERIFY2(!list->task(row)->selectedExecutors().isEmpty(), "a new task runs on the active head");
    }
    list->task(1)->setEnabled(false);

    int done = 0;
    QObject receiver;
    QObject::connect(rig.window->executor()->events(), &MainExecutorEvents::executionDone, &receiver,
                     [&done]() { ++done; });
    rig.window->executor()->start(list->work());
    QVERIFY2(WindowRig::waitFor([&done, &ui]() { return done > 0 || !ui.dialogs.isEmpty(); }, 20000),
             qPrintable(ui.texts()));
    WindowRig::drain();
    QVERIFY2(ui.dialogs.isEmpty(), qPrintable(ui.texts()));

    const QStringList sent = rig.board.fake.receivedCommands();
    QVERIFY2(sent.contains(QStringLiteral("G0 X11")) && sent.contains(QStringLiteral("G0 Y12")), qPrintable(sent.join('|')));
    QVERIFY2(!sent.contains(QStringLiteral("G0 X21")) && !sent.contains(QStringLiteral("G0 Y22")),
             qPrintable(sent.join('|')));

    QVERIFY(WindowRig::waitFor([]() { return !WindowRig::boxes().isEmpty(); }));
    const QString report = WindowRig::boxes().last()->text();
    QVERIFY2(report.contains(QStringLiteral("\nTask 1: ")), qPrintable(report));
    QVERIFY2(!report.contains(QStringLiteral("Task 2")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("\nRepeated: 1\nTotal: ")), qPrintable(report));
}

QCNC_TEST(TestTaskListInWindow)
#include "TestTaskListInWindow.moc"
