/*
 * Opens G-code files in a complete main window, where they become task list rows, and then runs,
 * edits, deletes or reloads those tasks. The checks look at the commands the fake board received,
 * the questions asked and the files on disk. WindowRig answers file dialogs and message boxes from
 * openNames, saveNames and answers, and collects the texts in questions; a RecordingUserInterface
 * catches the dialogs of a run. Loads and runs go on in the event loop, so tests wait for the
 * loaded row, the count of running loads or executionDone before they check.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "tasks/MainExecutor.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "program/GCodeGeometry.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/StateFolder.h"
#include "tests/support/TempDir.h"
#include "tasks/TaskListRepeaterInfo.h"
#include "tasks/TaskListSettings.h"
#include "ui/MainView.h"
#include "ui/ProgramControlPanel.h"
#include "tasks/ui/ProgramTaskItemWidget.h"
#include "tasks/ui/TaskListModel.h"
#include "tasks/ui/TaskListWidget.h"
#include "tasks/ui/TaskSettingsWidget.h"
#include "ui_ProgramControlPanel.h"
#include "ui_ProgramTaskItemWidget.h"
#include "ui_TaskListWidget.h"
#include "ui_TaskPanelWidget.h"
#include "ui_TaskSettingsWidget.h"
#include "ui_frmMain.h"

#include <QFileInfo>
#include <QSettings>
#include <QTableView>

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
    void panelDialogAndRun();
    void deleteAsksForUnsavedProgram();
    void loadingAnotherTaskAsksForUnsavedProgram_data();
    void loadingAnotherTaskAsksForUnsavedProgram();
    void runAsksAboutChangedProgramWithoutStopping();
    void unsavedListAskedAtExit();
    void panelStateKeptOverRestart();
    void repeatAndCheckModeReachRepeater();

private:
    // Set up once and kept by the test object, so it outlasts every rig, each of which is local to
    // a test.
    std::unique_ptr<testsupport::StateFolder> m_folder;
};

namespace {

// Opens the folder's files through File > Open: the window's task list once
// its first task is loaded and no load runs, null when that never came.
ProgramTaskList *openAsTasks(WindowRig &rig, const testsupport::TempDir &dir, const QStringList &names)
{
    // Names left over from an earlier call would otherwise be opened again.
    rig.openNames.clear();
    for (const QString &name : names)
        rig.openNames << dir.filePath(name);
    rig.window->form()->actFileOpen->trigger();
    ProgramTaskList *list = rig.window->taskLists()->taskList();
    // Both conditions are needed: the row tells which task is loaded, the counter that no other
    // load is still running. The null check stands first because the lambda uses the list.
    if (!list || !WindowRig::waitFor([list]() { return list->loadedRow() == 0 && TaskProgram::loadsInProgress() == 0; }))
        return nullptr;
    return list;
}

} // namespace

void TestTaskListInWindow::initTestCase()
{
    m_folder = std::make_unique<testsupport::StateFolder>(QStringLiteral("TestTaskListInWindow"));
}

void TestTaskListInWindow::disabledTaskIsNeitherSentNorReported()
{
    // Declared before the rig, so it is destroyed after it: the rig's provider keeps its address.
    testsupport::RecordingUserInterface ui;
    WindowRig rig;
    rig.provider.userInterfaceObject = &ui;
    // The result box is wanted here, since its text is where a skipped task could still turn up.
    rig.settings->showGcodeResult.setValue(true);
    // Off, so that no question about the limits comes between start() and the first line.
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
        // A pause would stop the run at a dialog that nobody answers.
        list->task(row)->setPauseBeforeTaskStart(false);
        QVERIFY2(!list->task(row)->selectedExecutors().isEmpty(), "a new task runs on the active head");
    }
    list->task(1)->setEnabled(false);

    int done = 0;
    // The connection lives as long as this object. Declared after the counter, it is destroyed
    // first, so the lambda never writes to a counter that is gone.
    QObject receiver;
    QObject::connect(rig.window->executor()->events(), &MainExecutorEvents::executionDone, &receiver,
                     [&done]() { ++done; });
    rig.window->executor()->start(list->work());
    // Ends on an unexpected dialog too, so such a run fails at once with the dialog's text and not
    // after 20 seconds without a reason.
    QVERIFY2(WindowRig::waitFor([&done, &ui]() { return done > 0 || !ui.dialogs.isEmpty(); }, 20000),
             qPrintable(ui.texts()));
    // Lets events still queued at the end of the run come through, so that a late dialog is seen
    // by the next check.
    WindowRig::drain();
    QVERIFY2(ui.dialogs.isEmpty(), qPrintable(ui.texts()));

    const QStringList sent = rig.board.fake.receivedCommands();
    QVERIFY2(sent.contains(QStringLiteral("G0 X11")) && sent.contains(QStringLiteral("G0 Y12")), qPrintable(sent.join('|')));
    // Both lines of the second file are looked for, so a task that was started and then cut short
    // is noticed as well.
    QVERIFY2(!sent.contains(QStringLiteral("G0 X21")) && !sent.contains(QStringLiteral("G0 Y22")),
             qPrintable(sent.join('|')));

    // The result box may come after executionDone, hence a second wait.
    QVERIFY(WindowRig::waitFor([]() { return !WindowRig::boxes().isEmpty(); }));
    const QString report = WindowRig::boxes().last()->text();
    QVERIFY2(report.contains(QStringLiteral("\nTask 1: ")), qPrintable(report));
    // The disabled task is left out altogether, not listed with an empty time.
    QVERIFY2(!report.contains(QStringLiteral("Task 2")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("\nRepeated: 1\nTotal: ")), qPrintable(report));
}

namespace {

// Null when the window's task panel is of another type, so callers test the result before they
// rely on it.
TaskListWidget *taskPanelList(WindowRig &rig)
{
    MainView *view = rig.window->centralView();
    auto *panel = qobject_cast<TaskPanelWidget *>(view->panels()->tasksWidget);
    return panel ? panel->taskListWidget() : nullptr;
}

// The row widget of a row, as the table's cell shows it.
std::unique_ptr<ProgramTaskItemWidget> rowWidget(TaskListWidget *tasks, int row)
{
    // The caller owns the widget although the task list is its parent: a child deleted first takes
    // itself off its parent, so it is not deleted twice. Used as a temporary it lives to the end
    // of the statement, long enough for a click on one of its buttons.
    auto widget = std::make_unique<ProgramTaskItemWidget>(tasks->model(), nullptr, tasks);
    widget->setIndex(tasks->model()->index(row, 1));
    return widget;
}

} // namespace

// Follows the operator's path in order: add, save, edit, apply, close, run. Each step needs the
// one before; Apply, for example, can write the list's file without asking only because the list
// was saved under a name first.
void TestTaskListInWindow::panelDialogAndRun()
{
    testsupport::RecordingUserInterface ui;
    WindowRig rig;
    rig.provider.userInterfaceObject = &ui;
    rig.settings->showGcodeResult.setValue(false);
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(false);
    rig.create();
    QVERIFY(rig.open());
    TaskListWidget *tasks = taskPanelList(rig);
    QVERIFY(tasks);
    QVERIFY(tasks->isEnabled());
    testsupport::TempDir dir;
    // Kept outside the list and the window, so it is set back at the end of the test.
    TaskListSettings::setFolder(dir.path());
    QVERIFY(dir.write(QStringLiteral("first.nc"), "G0 X31\nM30\n"));
    QVERIFY(dir.write(QStringLiteral("second.nc"), "G0 X41\nM30\n"));

    // The add button shows the window's program file dialog.
    rig.openNames = QStringList{dir.filePath(QStringLiteral("first.nc")), dir.filePath(QStringLiteral("second.nc"))};
    tasks->form()->addTaskButton->click();
    ProgramTaskList *list = rig.window->taskLists()->taskList();
    // The panel and the window must work on one and the same list, or the rows added here would
    // not be the ones that run.
    QCOMPARE(tasks->taskList(), list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(rig.settings->recentFiles.value().last(), dir.filePath(QStringLiteral("second.nc")));
    // The answer for the save dialog that the next click opens.
    rig.saveNames << dir.filePath(QStringLiteral("run.ini"));
    tasks->form()->saveTaskListButton->click();
    QCOMPARE(list->fileName(), dir.filePath(QStringLiteral("run.ini")));

    // The dialog from the first row's edit button: no pause before either
    // task; Apply writes the list's file.
    rowWidget(tasks, 0)->form()->editTaskButton->click();
    // The dialog is a direct child of the list widget and not of the row widget, which is gone by
    // now.
    auto *dialog = tasks->findChild<TaskSettingsWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(dialog);
    for (int task = 0; task < 2; ++task) {
        // The check box belongs to the selected task, so the task is chosen first and the box
        // cleared afterwards.
        dialog->selectTask(task);
        dialog->form()->pauseBeforeTaskStartCheckbox->setChecked(false);
    }
    dialog->form()->applyTaskButton->click();
    // The list already has a file name, so Apply must not ask for one.
    QVERIFY2(rig.questions.isEmpty(), qPrintable(rig.questions.join('\n')));
    {
        QSettings file(list->fileName(), QSettings::IniFormat);
        // Groups are numbered by row, from 0 and with four digits: the second task is task0001.
        QCOMPARE(file.value(QStringLiteral("task0000/pauseBeforeTaskStart")).toString(), QStringLiteral("false"));
        QCOMPARE(file.value(QStringLiteral("task0001/pauseBeforeTaskStart")).toString(), QStringLiteral("false"));
    }
    dialog->form()->okButton->click();
    // The closed dialog is deleted later from the event loop; without this it would still be found
    // below.
    WindowRig::drain();
    QVERIFY(!tasks->findChild<TaskSettingsWidget *>(QString(), Qt::FindDirectChildrenOnly));

    // The list runs; the panel is disabled exactly while it does. The
    // board holds its answer to the first program line meanwhile.
    rig.board.fake.holdReplies(1, QStringLiteral("G0 X31"));
    // With the answer to G0 X31 held back the run cannot finish, so the disabled panel can be
    // observed however fast the machine is.
    rig.window->executor()->start(list->work());
    QVERIFY(WindowRig::waitFor([&]() { return (rig.window->executor()->isRunning() && !tasks->isEnabled()) || !ui.dialogs.isEmpty(); }));
    QVERIFY2(ui.dialogs.isEmpty(), qPrintable(ui.texts()));
    // Once the board is holding, the run is certain to be in the middle of the first program, and
    // the panel is checked again there.
    QVERIFY(WindowRig::waitFor([&rig]() { return rig.board.fake.isHolding(); }));
    QVERIFY(!tasks->isEnabled());
    rig.board.fake.release();
    QVERIFY(WindowRig::waitFor([&]() { return !rig.window->executor()->isRunning() || !ui.dialogs.isEmpty(); }, 20000));
    QVERIFY2(ui.dialogs.isEmpty(), qPrintable(ui.texts()));
    // The panel may come back a little after the executor has stopped, so this is waited for as
    // well.
    QVERIFY(WindowRig::waitFor([tasks]() { return tasks->isEnabled(); }));
    const QStringList sent = rig.board.fake.receivedCommands();
    QVERIFY2(sent.contains(QStringLiteral("G0 X31")) && sent.contains(QStringLiteral("G0 X41")), qPrintable(sent.join('|')));
    TaskListSettings::setFolder(QString());
}

void TestTaskListInWindow::deleteAsksForUnsavedProgram()
{
    WindowRig rig;
    rig.create();
    TaskListWidget *tasks = taskPanelList(rig);
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("a.nc"), "G0 X1\nG0 X2\n"));
    QVERIFY(dir.write(QStringLiteral("b.nc"), "G0 X3\n"));
    ProgramTaskList *list = openAsTasks(rig, dir, {QStringLiteral("a.nc"), QStringLiteral("b.nc")});
    QVERIFY(list);
    // The loaded program changed in the table.
    MainView *view = rig.window->centralView();
    view->selectLine(0);
    // Enough to make the program unsaved, whatever the new line contains.
    view->insertLine();

    rig.answers = {QMessageBox::Cancel};
    rowWidget(tasks, 0)->form()->deleteTaskButton->click();
    // Gives a deletion that went ahead despite Cancel the time to show.
    WindowRig::drain();
    QCOMPARE(rig.questions, QStringList{"G-code program file was changed. Save?"});
    QCOMPARE(list->count(), 2);
    rig.answers = {QMessageBox::No};
    rowWidget(tasks, 0)->form()->deleteTaskButton->click();
    QVERIFY(WindowRig::waitFor([list]() { return list->count() == 1; }));
    // The list of questions is not cleared, so it counts both deletions: one cancelled, one
    // confirmed.
    QCOMPARE(rig.questions.size(), 2);
    // b.nc has moved up to row 0, so the click after this one deletes the last task.
    QCOMPARE(list->task(0)->fileName(), QStringLiteral("b.nc"));
    // An unchanged program goes without a question.
    rowWidget(tasks, 0)->form()->deleteTaskButton->click();
    QVERIFY(WindowRig::waitFor([&rig]() {
        // Asked for anew on every pass, with a null check, so that the test does not depend on the
        // old list object living on once it is empty.
        ProgramTaskList *current = rig.window->taskLists()->taskList();
        return current && current->count() == 0;
    }));
    QCOMPARE(rig.questions.size(), 2);
}

void TestTaskListInWindow::loadingAnotherTaskAsksForUnsavedProgram_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("loadedAfter"); // the loaded row once the answer is given
    QTest::addColumn<QByteArray>("fileAfter"); // the first task's file then
    // The answer Yes writes the edited text with \r\n line ends, though the file was written with
    // \n.
    QTest::newRow("Yes saves the changed program first") << int(QMessageBox::Yes) << 1
                                                         << QByteArray("G0 X9\r\nG0 X2\r\n");
    // The bytes are the same as at the start, line ends included, so a save that changes nothing
    // but those would be caught.
    QTest::newRow("No loads the other task, the file as it was") << int(QMessageBox::No) << 1
                                                                 << QByteArray("G0 X1\nG0 X2\n");
    // Row 0 stays loaded with its edit in memory, while the file keeps the old X1.
    QTest::newRow("Cancel keeps the changed program loaded") << int(QMessageBox::Cancel) << 0
                                                             << QByteArray("G0 X1\nG0 X2\n");
}

namespace {

// The toolpath of a loaded task program has been built for its text.
bool toolpathShown(const ProgramData *data)
{
    // No data, no toolpath object, an unfinished load or missing geometry all count as not shown,
    // and so does a geometry without a single line.
    const VisualizerProgramData *toolpath = data ? VisualizerProgramData::of(data) : nullptr;
    return toolpath && toolpath->isLoaded() && toolpath->geometry() && toolpath->geometry()->lines().count() > 0;
}

} // namespace

// A program changed in the table is unloaded when another task loads: the
// changes are asked about once, before the load starts, and Cancel keeps
// them loaded. The edit's toolpath rebuild is still pending when the load
// comes (as after a quick double click), so the load meets it under way.
// A file opened into the task list asks once too.
void TestTaskListInWindow::loadingAnotherTaskAsksForUnsavedProgram()
{
    QFETCH(int, answer);
    QFETCH(int, loadedAfter);
    QFETCH(QByteArray, fileAfter);
    WindowRig rig;
    rig.create();
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("a.nc"), "G0 X1\nG0 X2\n"));
    QVERIFY(dir.write(QStringLiteral("b.nc"), "G0 X3\n"));
    QVERIFY(dir.write(QStringLiteral("c.nc"), "G0 X4\n"));
    ProgramTaskList *list = openAsTasks(rig, dir, {QStringLiteral("a.nc"), QStringLiteral("b.nc")});
    QVERIFY(list);
    // The first toolpath has to be finished, so that the rebuild pending later is the one caused
    // by the edit.
    QVERIFY(WindowRig::waitFor([list]() { return toolpathShown(list->task(0)->programData()); }));
    MainView *view = rig.window->centralView();
    ProgramData *data = list->task(0)->programData();
    QVERIFY(data);
    // No events are processed between this and loadTask(), which keeps the rebuild pending when
    // the load begins.
    data->setLineText(0, QStringLiteral("G0 X9"));
    QVERIFY(!data->contentSaved());

    rig.answers = {QMessageBox::StandardButton(answer)};
    list->loadTask(1);
    // After Cancel row 0 may satisfy this at once. The drain that follows gives a load that should
    // not happen the time to do so, and the row is checked again.
    QVERIFY(WindowRig::waitFor([list, loadedAfter]() {
        return list->loadedRow() == loadedAfter && TaskProgram::loadsInProgress() == 0;
    }));
    WindowRig::drain();
    QCOMPARE(rig.questions, QStringList{"G-code program file was changed. Save?"});
    QCOMPARE(dir.read(QStringLiteral("a.nc")), fileAfter);
    QCOMPARE(list->loadedRow(), loadedAfter);
    // 1 - loadedAfter is the other row: 0 when task 1 was loaded, 1 when Cancel kept task 0. That
    // row must hold no program.
    QCOMPARE(list->task(1 - loadedAfter)->programData(), nullptr);
    ProgramData *loaded = list->task(loadedAfter)->programData();
    QVERIFY(loaded);
    // After Cancel the edited G0 X9 is still there, not the text reread from the file.
    QCOMPARE(loaded->line(0)->toString(), loadedAfter == 0 ? QStringLiteral("G0 X9") : QStringLiteral("G0 X3"));
    QVERIFY(WindowRig::waitFor([loaded]() { return toolpathShown(loaded); }));

    // Changed (again), then a file opened into the loaded task: one
    // question, before the open; the rebuild of the edit is again under way.
    const QString before = list->task(loadedAfter)->gcodeFile();
    // Kept from before the edit, to compare after the answer No.
    const QByteArray beforeText = dir.read(QFileInfo(before).fileName());
    loaded->setLineText(0, QStringLiteral("G0 X8"));
    rig.questions.clear();
    rig.answers = {QMessageBox::No};
    view->openFile(dir.filePath(QStringLiteral("c.nc")));
    QVERIFY(WindowRig::waitFor([list]() {
        return list->loadedRow() >= 0 && list->task(list->loadedRow())->fileName() == QLatin1String("c.nc")
            && TaskProgram::loadsInProgress() == 0;
    }));
    WindowRig::drain();
    QCOMPARE(rig.questions, QStringList{"G-code program file was changed. Save?"});
    // The loaded row is the selected one: the file went into the loaded task.
    QCOMPARE(list->loadedRow(), loadedAfter);
    // No means that the edit to G0 X8 is dropped and the replaced file is untouched.
    QCOMPARE(dir.read(QFileInfo(before).fileName()), beforeText);
    ProgramData *opened = list->task(list->loadedRow())->programData();
    QVERIFY(opened);
    QCOMPARE(opened->line(0)->toString(), QStringLiteral("G0 X4"));
    // The opened program starts as saved; the unsaved mark of the one it replaced must not pass to
    // it.
    QVERIFY(opened->contentSaved());
    // The new text is drawn, not left without a toolpath by the rebuild the
    // open cut short.
    QVERIFY(WindowRig::waitFor([opened]() { return toolpathShown(opened); }));
}

// A list run loads each task in turn: the program changed in the table is
// asked about when the next task's load unloads it. The run cannot be
// refused there: Cancel is taken as No and the run goes on.
void TestTaskListInWindow::runAsksAboutChangedProgramWithoutStopping()
{
    testsupport::RecordingUserInterface ui;
    WindowRig rig;
    rig.provider.userInterfaceObject = &ui;
    rig.settings->showGcodeResult.setValue(false);
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(false);
    rig.create();
    QVERIFY(rig.open());
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("a.nc"), "G0 X11\nM30\n"));
    QVERIFY(dir.write(QStringLiteral("b.nc"), "G0 X21\nM30\n"));
    ProgramTaskList *list = openAsTasks(rig, dir, {QStringLiteral("a.nc"), QStringLiteral("b.nc")});
    QVERIFY(list);
    for (int row = 0; row < list->count(); ++row)
        list->task(row)->setPauseBeforeTaskStart(false);
    // Edited in memory only: the file still says X11, which tells apart what was run and what was
    // stored.
    list->task(0)->programData()->setLineText(0, QStringLiteral("G0 X12"));
    WindowRig::drain();

    // One answer for the one question, which comes when the load of b.nc unloads a.nc in the
    // middle of the run.
    rig.answers = {QMessageBox::Cancel};
    int done = 0;
    QObject receiver;
    QObject::connect(rig.window->executor()->events(), &MainExecutorEvents::executionDone, &receiver,
                     [&done]() { ++done; });
    rig.window->executor()->start(list->work());
    QVERIFY2(WindowRig::waitFor([&done, &ui]() { return done > 0 || !ui.dialogs.isEmpty(); }, 20000),
             qPrintable(ui.texts()));
    WindowRig::drain();
    QVERIFY2(ui.dialogs.isEmpty(), qPrintable(ui.texts()));
    QCOMPARE(rig.questions, QStringList{"G-code program file was changed. Save?"});
    const QStringList sent = rig.board.fake.receivedCommands();
    // X12 shows that the edited text was run and not the file's; X21 shows that the run went on
    // after Cancel.
    QVERIFY2(sent.contains(QStringLiteral("G0 X12")) && sent.contains(QStringLiteral("G0 X21")), qPrintable(sent.join('|')));
    QCOMPARE(list->loadedRow(), 1);
    // Cancel taken as No: the edit was run but not written.
    QCOMPARE(dir.read(QStringLiteral("a.nc")), QByteArray("G0 X11\nM30\n"));
}

void TestTaskListInWindow::unsavedListAskedAtExit()
{
    WindowRig rig;
    rig.create();
    ProgramTaskList *list = rig.window->taskLists()->taskList();
    // Adding a task is enough to make the list unsaved; no file is opened through the window for
    // it.
    list->addTask(QStringLiteral("/jobs/none.nc"));
    rig.answers = {QMessageBox::No};
    // close() returns true only when the window did close, so the answer No must not hold it back.
    QVERIFY(rig.window->close());
    QCOMPARE(rig.questions, QStringList{"Task list is not saved. Would like to save it before exit the program?"});
}

void TestTaskListInWindow::panelStateKeptOverRestart()
{
    WindowRig rig;
    rig.create();
    auto *panel = qobject_cast<TaskPanelWidget *>(rig.window->centralView()->panels()->tasksWidget);
    QVERIFY(panel);
    // The box starts checked, so clearing it below is a real change that has to be stored.
    QVERIFY(panel->form()->gb_taskList->isChecked());
    panel->form()->gb_taskList->setChecked(false);
    QVERIFY(panel->taskListWidget()->isHidden());
    rig.window.reset();
    // Read back from the file, so the check does not rest on the value still in memory from the
    // first window.
    rig.settings->load(MainSettings::settingsFilePath());
    QCOMPARE(rig.settings->taskList.value(), false);
    rig.create();
    // The earlier pointer went with the first window, so the panel is looked up again in the new
    // one.
    panel = qobject_cast<TaskPanelWidget *>(rig.window->centralView()->panels()->tasksWidget);
    QVERIFY(!panel->form()->gb_taskList->isChecked());
    QVERIFY(panel->taskListWidget()->isHidden());
}

// Runs the same list twice, first with repeat alone and then with check mode added. The counter of
// finished runs goes on from the first part to the second; the dialogs and the totals are cleared
// between them.
void TestTaskListInWindow::repeatAndCheckModeReachRepeater()
{
    testsupport::RecordingUserInterface ui;
    WindowRig rig;
    rig.provider.userInterfaceObject = &ui;
    rig.settings->showGcodeResult.setValue(false);
    rig.settings->gCodeCheckLimitsBeforeStart.setValue(false);
    rig.create();
    QVERIFY(rig.open());
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("pass.nc"), "G0 X51\nM30\n"));
    ProgramTaskList *list = openAsTasks(rig, dir, {QStringLiteral("pass.nc")});
    QVERIFY(list);
    list->task(0)->setPauseBeforeTaskStart(false);
    TaskListRepeater *repeater = findTaskListRepeater(list);
    QVERIFY(repeater);
    QList<int> totals;
    // Notes the total given with each pass, one entry per pass; 0 means no limit.
    QObject::connect(repeater, &TaskListRepeater::iteration, repeater, [&totals](int, int total) { totals << total; });
    Ui::ProgramControlPanel *strip = rig.window->centralView()->programControlPanel()->form();
    int done = 0;
    QObject receiver;
    QObject::connect(rig.window->executor()->events(), &MainExecutorEvents::executionDone, &receiver,
                     [&done]() { ++done; });

    // Repeat: the pass counts without a limit and the operator is asked
    // before the next pass.
    strip->chkRepeat->setChecked(true);
    rig.window->executor()->start(list->work());
    // Here the dialog is what is waited for: with repeat on the run does not end by itself after
    // the pass.
    QVERIFY2(WindowRig::waitFor([&ui]() { return !ui.dialogs.isEmpty(); }, 20000), "no question after the pass");
    QCOMPARE(ui.dialogs.last().title, QStringLiteral("Pause after iteration"));
    QCOMPARE(totals, QList<int>{0});
    // Refusing the next pass ends the run, and only then does the counter reach 1.
    ui.last->answer(ADialog::Abort);
    QVERIFY(WindowRig::waitFor([&done]() { return done == 1; }, 20000));

    // Repeat in check mode: one pass and no question.
    rig.window->updateControlsState();
    WindowRig::drain();
    // click() on a disabled box would do nothing, and the wait for "$C" would run out with no hint
    // at the cause.
    QVERIFY(strip->chkTestMode->isEnabled());
    // click() acts as the operator does and emits clicked() as well, which setChecked() would not.
    strip->chkTestMode->click();
    QVERIFY(findTaskListRepeaterInfo(rig.window->taskLists())->testMode());
    // "$C" switches the board to check mode; the second run starts only after it has arrived.
    QVERIFY(WindowRig::waitFor([&rig]() { return rig.board.fake.receivedCommands().contains(QStringLiteral("$C")); }));
    WindowRig::drain();
    ui.dialogs.clear();
    totals.clear();
    rig.window->executor()->start(list->work());
    // Two, as the first run already counted one.
    QVERIFY(WindowRig::waitFor([&done, &ui]() { return done == 2 || !ui.dialogs.isEmpty(); }, 20000));
    WindowRig::drain();
    QVERIFY2(ui.dialogs.isEmpty(), qPrintable(ui.texts()));
    QCOMPARE(done, 2);
    // A single entry means a single pass, though repeat is still checked and the total is still
    // without a limit.
    QCOMPARE(totals, QList<int>{0});
}

QCNC_TEST(TestTaskListInWindow)
#include "TestTaskListInWindow.moc"
