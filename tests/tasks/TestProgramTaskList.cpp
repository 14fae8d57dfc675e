/*
 * Checks the task list from two sides. The row tests build a list in a local TaskListHolder, using
 * short strings as file names, and compare rows, run steps and the signals logged by RowLog. The
 * run tests share one TaskRig: runnableList writes small G-code files, the executor runs the
 * list's work, and the commands the fake board received show which tasks ran. Deletion and
 * replacement happen on a later event loop turn, so many tests check once right after a call and
 * again after draining posted events.
 */
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskProgram.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "tests/tasks/TaskRig.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QRegularExpression>
#include <QTest>

using testsupport::ControllerBoard;
using testsupport::rowNames;
using testsupport::TaskRig;

namespace {

// The file names of the tasks whose programs are the run's steps, in order.
QStringList stepNames(const ProgramTaskList *list)
{
    QStringList names;
    for (Executable *step : list->runSequence()->children()) {
        // A step that is no TaskProgram, or has no task, gives "?". The result so keeps one entry
        // per step, and a comparison with the row names fails there instead of following a null
        // pointer.
        auto *program = dynamic_cast<TaskProgram *>(step);
        names << (program && program->task() ? program->task()->gcodeFile() : QStringLiteral("?"));
    }
    return names;
}

// Row n of the new list holds files[n]. The list belongs to the holder, so callers do not delete
// it, and calling this again on the same holder makes another list the current one.
ProgramTaskList *listOf(TaskListHolder &holder, const QStringList &files)
{
    ProgramTaskList *list = holder.createTaskList();
    for (const QString &file : files)
        list->addTask(file);
    return list;
}

// Records the list's row signals by name.
struct RowLog
{
    // The receiver is the context of each connection, so they all end with the log and no lambda
    // can run on a destroyed one. Create the log after the list is filled, or the setup's own
    // inserts are recorded too.
    explicit RowLog(ProgramTaskList *list)
    {
        QObject::connect(list, &ProgramTaskList::taskInsertBegin, &receiver,
                         [this](int a, int b) { names << QStringLiteral("insert %1 %2").arg(a).arg(b); });
        QObject::connect(list, &ProgramTaskList::taskInsertEnd, &receiver, [this]() { names << "insert end"; });
        QObject::connect(list, &ProgramTaskList::taskRemoveBegin, &receiver,
                         [this](int a, int b) { names << QStringLiteral("remove %1 %2").arg(a).arg(b); });
        QObject::connect(list, &ProgramTaskList::taskRemoveEnd, &receiver, [this]() { names << "remove end"; });
        // The row is looked up while the signal is being handled, so the entry shows whether the
        // task had its row by then; -1 means not yet.
        QObject::connect(list, &ProgramTaskList::newTaskCreated, &receiver, [this, list](ProgramTask *task) {
            names << QStringLiteral("new %1 row %2").arg(task->gcodeFile()).arg(list->rowOfTask(task));
        });
        QObject::connect(list, &ProgramTaskList::loadedIndexChanged, &receiver,
                         [this](int a, int b) { names << QStringLiteral("loaded %1 %2").arg(a).arg(b); });
    }
    QObject receiver;
    QStringList names;
};

} // namespace

// The task list as a model of rows whose run follows them: rows inserted,
// moved and removed with their signals and run steps, enable states, the
// copy for editing, the job report, the holder that replaces an emptied list,
// and runs of the list against the fake board.
class TestProgramTaskList : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once, and init and cleanup around each test slot. The rig lives
    // through all of them, so whatever a test changes in it must be put back by one of these two.
    void initTestCase();
    void init();
    void cleanup();

    void addTaskAnnouncesBeforeTheRow();
    void insertEmptyTasksOnce();
    void removeTasksKeepsTheOthers();
    void invalidRowsChangeNothing();
    void moveThenRemoveKeepsRowsAndStepsInOrder();
    void enabledStates();
    void assignTasksNeedsEqualCounts();
    void cloneIsForEditingOnly();
    void jobReportListsEnabledTasks();
    void emptiedListIsReplacedOnALaterTurn();
    void taskDeleteIsPostedToTheList();

    void runSkipsDisabledTasksAndStartTaskOnce();
    void loadTaskDoesNothingWhileTheWorkRuns();
    void removedLoadedTaskLeavesItsRowAtOnce();
    void listStaysWhileItsWorkRuns();
    void unsavedListSavesWhenItsWorkStarts();

private:
    QString file(const QString &name, const QString &text);
    ProgramTaskList *runnableList(const QStringList &texts);
    bool startHeld(Executable *executable);

    std::unique_ptr<TaskRig> m_rig;
    // Numbers the files made so far across all tests, so two files of the same name get different
    // paths, such as 1task.nc and 2task.nc.
    int m_files = 0;
};

void TestProgramTaskList::initTestCase()
{
    m_rig = std::make_unique<TaskRig>();
    QVERIFY(m_rig->open());
    auto *node = new executivenode::ExecutiveNode(QStringLiteral("spindle"), controller::Tool::Milling);
    // The same id is passed to setSelectedExecutors in runnableList; change both together.
    node->setId(1);
    m_rig->nodes.addNode(node);
    // The spindle is the active head: a task of it changes no range or offset.
    m_rig->nodes.setActiveNode(node);
}

void TestProgramTaskList::init()
{
    // Empties the record of received commands, so a test that compares it sees just its own run.
    m_rig->board.fake.clearRecord();
    m_rig->forgetRuns();
    QVERIFY(m_rig->board.report(QStringLiteral("Idle")));
    m_rig->settings->gCodeCheckLimitsBeforeStart.setValue(false);
    m_rig->settings->autoLine.setValue(false);
    m_rig->ui.dialogs.clear();
}

void TestProgramTaskList::cleanup()
{
    // A failed check returns from its test at once and can leave a run going. It is ended here so
    // that the next test can start its own.
    if (m_rig->executor.isRunning()) {
        m_rig->executor.abortImmediately();
        // A run stopped at a held reply is still waiting for the board, so the reply is let go
        // before waiting for the end.
        if (m_rig->board.fake.isHolding())
            m_rig->board.fake.release();
        QVERIFY(m_rig->waitDone());
    }
    // The loaded handler set in runnableList may have made a program of this test's list active.
    // The next createTaskList replaces that list, so the holder must not go on pointing at its
    // program.
    m_rig->holder.setActiveProgram(nullptr);
}

QString TestProgramTaskList::file(const QString &name, const QString &text)
{
    // The counter goes up on each call, even if the file cannot be opened; the path is returned in
    // that case too.
    const QString path = m_rig->files.filePath(QString::number(++m_files) + name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toUtf8());
    return path;
}

ProgramTaskList *TestProgramTaskList::runnableList(const QStringList &texts)
{
    // Made in the rig's own holder, so it takes the place of the list left by the previous test.
    ProgramTaskList *list = m_rig->taskLists.createTaskList();
    for (const QString &text : texts) {
        ProgramTask *task = list->addTask(file(QStringLiteral("task.nc"), text));
        task->setSelectedExecutors(QList<int>{1});
        // Without the pause the run goes from task to task with nobody there to confirm.
        task->setPauseBeforeTaskStart(false);
        TaskProgram *program = task->taskProgram();
        TaskRig::withToolpath(program->programData());
        // The program is also the context object, so the connection ends with it and the captured
        // pointer cannot outlive it. As the run loads one task after another, the active program
        // follows.
        QObject::connect(program, &TaskProgram::loaded, program,
                         [this, program]() { m_rig->holder.setActiveProgram(program); });
    }
    return list;
}

// Starts a run and returns once it is stuck at its G4 line, which gives the test a moment when the
// work is surely running. The hold is set before the start, since otherwise the G4 could be
// answered first. The program needs a G4 line, or the wait fails and this returns false. The test
// has to release the board before it waits for the end.
bool TestProgramTaskList::startHeld(Executable *executable)
{
    m_rig->board.fake.holdReplies(1, QStringLiteral("G4"));
    m_rig->executor.start(executable);
    return m_rig->waitRunning() && ControllerBoard::waitFor([this]() { return m_rig->board.fake.isHolding(); });
}

void TestProgramTaskList::addTaskAnnouncesBeforeTheRow()
{
    TaskListHolder holder;
    ProgramTaskList *list = holder.createTaskList();
    RowLog log(list);
    QSignalSpy enabled(list, &ProgramTaskList::hasEnabledTasksChanged);
    ProgramTask *task = list->addTask(QStringLiteral("a"));
    // The new task is announced while it has no row yet, hence -1, and only then come the begin
    // and end of the insert.
    QCOMPARE(log.names, (QStringList{"new a row -1", "insert 0 0", "insert end"}));
    QCOMPARE(list->rowOfTask(task), 0);
    QCOMPARE(task->parent(), list);
    QVERIFY(list->hasEnabledTasks());
    // The first enabled task turns the flag from false to true, which is one change.
    QCOMPARE(enabled.count(), 1);
    // The row's item carries the task.
    QCOMPARE(list->model()->item(0)->data(Qt::UserRole).value<ProgramTask *>(), task);
    QVERIFY(!task->isLoaded());
}

void TestProgramTaskList::insertEmptyTasksOnce()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b"});
    RowLog log(list);
    // Three tasks from row 1 take rows 1 to 3 and push "b" from row 1 to row 4. They are announced
    // as one range, not as three inserts.
    list->insertEmptyTasks(3, 1);
    QCOMPARE(log.names.filter(QStringLiteral("insert")), (QStringList{"insert 1 3", "insert end"}));
    QCOMPARE(rowNames(list), (QStringList{"a", "", "", "", "b"}));
    QCOMPARE(stepNames(list), rowNames(list));
    // The three empty names look alike, so the order of the steps is also compared by pointer.
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->runSequence()->children().at(row), list->task(row)->executable());
}

void TestProgramTaskList::removeTasksKeepsTheOthers()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b", "c", "d"});
    // The guarded pointer turns null when the task is deleted, which lets the test tell removal
    // from deletion.
    QPointer<ProgramTask> b = list->task(1);
    RowLog log(list);
    // The arguments are the first and the last row, not a row and a count: of a, b, c, d, rows 1
    // and 2 go.
    list->removeTasks(1, 2);
    QCOMPARE(log.names, (QStringList{"remove 1 2", "remove end"}));
    QCOMPARE(rowNames(list), (QStringList{"a", "d"}));
    QCOMPARE(stepNames(list), (QStringList{"a", "d"}));
    // Rowless at once, deleted on a later turn.
    QVERIFY(b);
    QCOMPARE(list->rowOfTask(b), -1);
    testsupport::drainPostedEvents();
    QVERIFY(!b);
}

void TestProgramTaskList::invalidRowsChangeNothing()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b"});
    RowLog log(list);
    // With two rows the valid ones are 0 and 1. A range that ends before it starts (1, 0) or runs
    // past the end (0, 2) is refused as a whole, not cut to fit, and an insert of zero tasks sends
    // no signals.
    list->removeTasks(2);
    list->removeTasks(-1);
    list->removeTasks(1, 0);
    list->removeTasks(0, 2);
    list->moveTask(2, 0);
    list->insertEmptyTasks(0, 0);
    list->loadTask(5);
    QVERIFY(log.names.isEmpty());
    QCOMPARE(rowNames(list), (QStringList{"a", "b"}));
    QVERIFY(!list->task(2));
    QVERIFY(!list->task(-1));
}

void TestProgramTaskList::moveThenRemoveKeepsRowsAndStepsInOrder()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"1", "2", "3"});
    ProgramTask *moved = list->task(0);
    // A drop: the task goes to the end, the view then removes its old row.
    list->moveTask(0, 3);
    // The move adds a row for the task and keeps the old one, so there are four rows for three
    // tasks until the old row is removed. That removal must not take the moved task with it.
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->rowOfTask(moved), 3);
    QCOMPARE(stepNames(list), rowNames(list));
    list->removeTasks(0);
    QCOMPARE(rowNames(list), (QStringList{"2", "3", "1"}));
    QCOMPARE(stepNames(list), (QStringList{"2", "3", "1"}));

    // Into the middle.
    list->moveTask(2, 1);
    // The task went in at row 1, above its old row 2, so the old row is now row 3. In the drop to
    // the end the new row came below, and the old one stayed at 0.
    list->removeTasks(3);
    QCOMPARE(rowNames(list), (QStringList{"2", "1", "3"}));
    QCOMPARE(stepNames(list), rowNames(list));
}

void TestProgramTaskList::enabledStates()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b", "c"});
    // One byte per row with the value 0 or 1, not the digits. The length is passed because a zero
    // byte would otherwise end the string.
    QCOMPARE(list->enabledStates(), QByteArray("\1\1\1", 3));
    list->setEnabledStates(QByteArray("\0\1", 2)); // one short: nothing
    QCOMPARE(list->enabledStates(), QByteArray("\1\1\1", 3));
    list->setEnabledStates(QByteArray("\0\1\0", 3));
    QCOMPARE(list->enabledStates(), QByteArray("\0\1\0", 3));
    QVERIFY(list->hasEnabledTasks());
    // Watched only from here, so the count covers just the switching off of the last enabled task.
    QSignalSpy changed(list, &ProgramTaskList::hasEnabledTasksChanged);
    list->task(1)->setEnabled(false);
    QVERIFY(!list->hasEnabledTasks());
    QCOMPARE(changed.count(), 1);
    list->setAllEnabled(true);
    QVERIFY(list->hasEnabledTasks());
}

void TestProgramTaskList::assignTasksNeedsEqualCounts()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b"});
    ProgramTaskList *copy = list->clone();
    copy->task(1)->setToolNumber(7);
    copy->setRepeatCount(4);
    copy->addTask(QStringLiteral("c"));
    // The copy has three rows and the list two, so nothing is taken over, not even the repeat
    // count, which does not depend on rows.
    list->assignTasks(*copy);
    QCOMPARE(list->task(1)->toolNumber(), 1);
    QCOMPARE(list->repeatCount(), 1);

    copy->removeTasks(2);
    list->assignTasks(*copy);
    QCOMPARE(list->task(1)->toolNumber(), 7);
    QCOMPARE(list->repeatCount(), 4);
    delete copy;
}

void TestProgramTaskList::cloneIsForEditingOnly()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b"});
    list->setFileName(QStringLiteral("/lists/l.ini"));
    list->task(0)->setToolNumber(3);
    list->task(1)->setEnabled(false);
    list->setGridSizeX(2);
    list->setSelectedRow(1);
    // Declared after the holder, so the copy is destroyed first; a QObject leaves its parent when
    // deleted, so it is not deleted twice.
    std::unique_ptr<ProgramTaskList> copy(list->clone());
    QCOMPARE(copy->parent(), list->parent());
    QCOMPARE(rowNames(copy.get()), rowNames(list));
    QCOMPARE(copy->task(0)->toolNumber(), 3);
    QVERIFY(copy->task(1)->isEnabled()); // the enable state is no option
    QCOMPARE(copy->fileName(), list->fileName());
    QCOMPARE(copy->gridSizeX(), 2);
    QCOMPARE(copy->selectedRow(), 1);
    QVERIFY(copy->task(0) != list->task(0));
    // The copy has rows but no run steps, so its tasks are not part of any run.
    QVERIFY(copy->runSequence()->children().isEmpty());
    // Editing the copy leaves the list alone.
    copy->task(0)->setToolNumber(9);
    QCOMPARE(list->task(0)->toolNumber(), 3);
}

void TestProgramTaskList::jobReportListsEnabledTasks()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b", "c"});
    // Times are milliseconds as text, one per row: 65000 becomes 00:01:05 in the report.
    list->setTaskWorkTimes({QStringLiteral("5000"), QStringLiteral("3000"), QStringLiteral("65000")});
    list->task(1)->setEnabled(false);
    list->setIteration(1);
    QCOMPARE(list->taskWorkTimes(5), (QStringList{"5000", "3000", "65000"}));
    // Task 2 is disabled and left out, but the third keeps its row number, so the report goes from
    // Task 1 to Task 3. The total comes from the base class text through a qualified call, so the
    // test expects no fixed time.
    QCOMPARE(list->work()->executionTimeText(),
             QStringLiteral("\nTask 1: 00:00:05\nTask 3: 00:01:05\nRepeated: 1\nTotal: %1")
                 .arg(list->work()->Executable::executionTimeText()));
}

void TestProgramTaskList::emptiedListIsReplacedOnALaterTurn()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b"});
    QPointer<ProgramTaskList> guard(list);
    QSignalSpy empty(list, &ProgramTaskList::becomesEmpty);
    QSignalSpy created(&holder, &ATaskListHolder::newCreated);
    list->removeTasks(0, 1);
    QCOMPARE(empty.count(), 1);
    // The emptied list stays current until posted events are handled, so code still working with
    // it in this turn keeps a valid pointer.
    QCOMPARE(holder.taskList(), list);
    testsupport::drainPostedEvents();
    QCOMPARE(created.count(), 1);
    QVERIFY(!guard);
    QVERIFY(holder.taskList());
    QVERIFY(holder.taskList()->isEmpty());
    QVERIFY(holder.taskList()->fileName().isEmpty());

    // A task back in the list before that turn keeps it.
    ProgramTaskList *second = listOf(holder, {"a"});
    // Drops what making the second list signalled, so the count below covers the refill alone.
    created.clear();
    second->removeTasks(0);
    second->addTask(QStringLiteral("b"));
    testsupport::drainPostedEvents();
    QCOMPARE(created.count(), 0);
    QCOMPARE(holder.taskList(), second);
}

void TestProgramTaskList::taskDeleteIsPostedToTheList()
{
    TaskListHolder holder;
    ProgramTaskList *list = listOf(holder, {"a", "b"});
    struct Filter : QObject
    {
        QList<ProgramTask *> tasks;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != TaskDeleteEvent::eventType())
                return false;
            auto *e = static_cast<TaskDeleteEvent *>(event);
            tasks << e->task();
            // The event does the removal itself. Returning true then keeps it from the list's own
            // handler, so the row is gone because of this call.
            e->removeTask();
            return true;
        }
    } filter;
    list->installEventFilter(&filter);
    ProgramTask *b = list->task(1);
    postTaskDelete(b);
    // A null task posts nothing: after delivery the filter has seen b alone.
    postTaskDelete(nullptr);
    QVERIFY(filter.tasks.isEmpty());
    QCOMPARE(list->count(), 2);
    // Delivers just the events posted to this list. Until then the row count stays at two.
    QCoreApplication::sendPostedEvents(list);
    QCOMPARE(filter.tasks, QList<ProgramTask *>{b});
    QCOMPARE(rowNames(list), QStringList{"a"});
    list->removeEventFilter(&filter);
}

void TestProgramTaskList::runSkipsDisabledTasksAndStartTaskOnce()
{
    ProgramTaskList *list = runnableList({"G0 X1\nM30\n", "G0 X2\nM30\n", "G0 X3\nM30\n"});
    list->task(1)->setEnabled(false);
    m_rig->executor.start(list->work());
    QVERIFY(m_rig->waitDone());
    // Keeps the X moves only. Each program has its own X value, so the moves tell which tasks ran
    // and in what order.
    QStringList moves = m_rig->board.fake.receivedCommands().filter(QRegularExpression(QStringLiteral("^G0 X")));
    QCOMPARE(moves, (QStringList{"G0 X1", "G0 X3"}));
    QCOMPARE(list->iteration(), 1);
    const QString report = list->work()->executionTimeText();
    QVERIFY2(report.contains(QStringLiteral("\nTask 1: ")) && report.contains(QStringLiteral("\nTask 3: "))
                 && !report.contains(QStringLiteral("Task 2")) && report.contains(QStringLiteral("\nRepeated: 1\nTotal: ")),
             qPrintable(report));

    // The start task skips rows once.
    list->task(1)->setEnabled(true);
    // Rows count from zero, so 2 is the third task and the run sends G0 X3 alone.
    list->setStartTask(2);
    m_rig->board.fake.clearRecord();
    m_rig->executor.start(list->work());
    QVERIFY(m_rig->waitDone());
    moves = m_rig->board.fake.receivedCommands().filter(QRegularExpression(QStringLiteral("^G0 X")));
    QCOMPARE(moves, QStringList{"G0 X3"});
    // The next run starts at the top again, and counts its pass afresh.
    m_rig->board.fake.clearRecord();
    m_rig->executor.start(list->work());
    QVERIFY(m_rig->waitDone());
    moves = m_rig->board.fake.receivedCommands().filter(QRegularExpression(QStringLiteral("^G0 X")));
    QCOMPARE(moves, (QStringList{"G0 X1", "G0 X2", "G0 X3"}));
    // Still 1 after the third run, so passes are not added up from one run to the next.
    QCOMPARE(list->iteration(), 1);
}

void TestProgramTaskList::loadTaskDoesNothingWhileTheWorkRuns()
{
    ProgramTaskList *list = runnableList({"G4 P0.1\nM30\n", "G0 X2\nM30\n"});
    QVERIFY(startHeld(list->work()));
    QCOMPARE(list->loadedRow(), 0);
    QSignalSpy aboutToLoad(list, &ProgramTaskList::taskAboutToLoad);
    list->loadTask(1, true);
    // Gives a load that was merely postponed the chance to show up before the count is checked.
    testsupport::drainPostedEvents();
    QCOMPARE(aboutToLoad.count(), 0);
    QVERIFY(!list->task(1)->isLoaded() || list->loadedRow() == 0);
    QCOMPARE(list->loadedRow(), 0);
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
}

void TestProgramTaskList::removedLoadedTaskLeavesItsRowAtOnce()
{
    ProgramTaskList *list = runnableList({"G0 X1\nM30\n", "G0 X2\nM30\n", "G0 X3\nM30\n"});
    list->loadTask(1);
    // Waits for the row change and for the end of the load, so no late load signal gets into the
    // log created next.
    QVERIFY(ControllerBoard::waitFor([list]() { return list->loadedRow() == 1 && TaskProgram::loadsInProgress() == 0; }));
    RowLog log(list);
    QPointer<ProgramTask> loaded = list->task(1);
    loaded->remove();
    // Out of its row at once; the loaded row is told gone once it unloaded.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->rowOfTask(loaded), -1);
    QCOMPARE(log.names, (QStringList{"remove 1 1", "remove end"}));
    // The task has lost its row but is still alive, as it has to unload first.
    QVERIFY(loaded);
    QVERIFY(ControllerBoard::waitFor([&loaded]() { return loaded.isNull(); }));
    // The old row comes first and the new one second; -1 means that no task is loaded.
    QCOMPARE(log.names, (QStringList{"remove 1 1", "remove end", "loaded 1 -1"}));
    QCOMPARE(list->loadedRow(), -1);
    QCOMPARE(stepNames(list).size(), 2);
}

void TestProgramTaskList::listStaysWhileItsWorkRuns()
{
    ProgramTaskList *list = runnableList({"G4 P0.1\nM30\n"});
    QVERIFY(startHeld(list->work()));
    QSignalSpy created(&m_rig->taskLists, &ATaskListHolder::newCreated);
    // Has to come before the call that warns. Qt Test also fails the test if the expected message
    // never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("while it runs")));
    // While the work runs the holder returns null, keeps its list and signals nothing. After the
    // run the same call succeeds.
    QCOMPARE(m_rig->taskLists.createTaskList(), nullptr);
    QCOMPARE(m_rig->taskLists.taskList(), list);
    QCOMPARE(created.count(), 0);
    m_rig->board.fake.release();
    QVERIFY(m_rig->waitDone());
    QVERIFY(m_rig->taskLists.createTaskList());
}

void TestProgramTaskList::unsavedListSavesWhenItsWorkStarts()
{
    ProgramTaskList *list = runnableList({"G0 X1\nM30\n"});
    // The list has a path but has not been written yet. Starting the work is what creates the
    // file, as nothing here calls save.
    list->setFileName(m_rig->files.filePath(QStringLiteral("started.ini")));
    QVERIFY(!list->isSaved());
    m_rig->executor.start(list->work());
    QVERIFY(m_rig->waitDone());
    QVERIFY(list->isSaved());
    QVERIFY(QFileInfo::exists(list->fileName()));
}

QCNC_TEST(TestProgramTaskList)
#include "TestProgramTaskList.moc"
