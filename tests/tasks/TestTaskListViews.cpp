/*
 * Checks the task table at three levels: the bare model over a list, a single row widget, and the
 * whole list widget with its buttons. Each test makes its own rig and creates lists through the
 * rig's holder; a widget attached to the holder shows the list created last. File dialogs and
 * questions are replaced by scripted answers, so no test waits for a user. Effects that travel
 * through the event loop, such as loads, deletions and change signals, are awaited or drained
 * before they are checked. The one thing shared by the tests is the folder for saved lists.
 */
#include "tests/support/TestRegistry.h"
#include "tests/support/TempDir.h"
#include "tests/tasks/TaskRig.h"

#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListSettings.h"
#include "tasks/TaskProgram.h"
#include "tasks/ui/ProgramTaskItemWidget.h"
#include "tasks/ui/TaskListModel.h"
#include "tasks/ui/TaskListWidget.h"
#include "tasks/ui/TaskSettingsWidget.h"
#include "ui_ProgramTaskItemWidget.h"
#include "ui_TaskListWidget.h"
#include "widgets/FileDialog.h"
#include "widgets/TableView.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>
#include <QTimer>

using testsupport::rowNames;
using testsupport::TaskRig;

namespace {

// A list of tasks named by the given files (not read).
ProgramTaskList *listOf(TaskRig &rig, const QStringList &files)
{
    // The new list becomes the holder's current one, so a second call in the same test puts
    // another list in front of the widget.
    ProgramTaskList *list = rig.taskLists.createTaskList();
    for (const QString &file : files)
        list->addTask(file);
    return list;
}

// What the file dialogs were asked and what they answer.
struct Dialogs
{
    // Captions, folders and filters get one entry per open or save dialog, so the same index in
    // all three belongs to the same call. For a save dialog the folder entry is the whole proposed
    // path.
    QStringList captions;
    QStringList folders;
    QStringList filters;
    // Title and text joined by a colon and a space; with an empty title the entry begins with ":
    // ". Runs parallel to the icons.
    QStringList questions;
    QList<QMessageBox::Icon> icons;
    // The three answer lists are queues taken from the front. An empty queue plays the cancelled
    // dialog: no files, an empty path, or NoButton.
    QStringList openAnswers;
    QStringList saveAnswers;
    QList<QMessageBox::StandardButton> answers;

    Dialogs()
    {
        // The functions are static state of FileDialog and capture this object, so only one
        // Dialogs may live at a time, and it must outlive every dialog call of its test.
        FileDialog::setOpenFunction([this](QWidget *, const QString &caption, const QString &folder,
                                           const QString &filter, QString *) {
            captions << caption;
            folders << folder;
            filters << filter;
            return openAnswers.isEmpty() ? QStringList() : QStringList{openAnswers.takeFirst()};
        });
        FileDialog::setSaveFunction([this](QWidget *, const QString &caption, const QString &folder,
                                           const QString &filter) {
            captions << caption;
            folders << folder;
            filters << filter;
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        });
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons) {
            icons << icon;
            questions << title + QStringLiteral(": ") + text;
            return answers.isEmpty() ? QMessageBox::NoButton : answers.takeFirst();
        });
    }
    ~Dialogs()
    {
        // Empty functions replace the lambdas, which would otherwise keep a pointer to a destroyed
        // object.
        FileDialog::setOpenFunction({});
        FileDialog::setSaveFunction({});
        FileDialog::setAskFunction({});
    }
};

} // namespace

// The task table: the model's data, header and flags, moving rows by drag
// and drop (also one real drag), the row widget, and the task list widget
// with its add, open and save buttons and the question at exit.
class TestTaskListViews : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void modelData();
    void headerAndFlags();
    void headerCheckBoxOnEmptyList();
    void mimeCarriesSourceRow();
    void dropMovesRow_data();
    void dropMovesRow();
    void insertRowsMakesEmptyTasks();
    void realDragMovesRow();
    void rowWidgetShowsAndLoadsTask();
    void addButtonAppendsFilesInOrder();
    void openReplacesList();
    void saveAlwaysAsksForFile();
    void questionAtExit_data();
    void questionAtExit();
    void failedSaveIsShown();
    void editButtonOpensDialogOnRow();
    void loadedRowIsSelected();

private:
    // Lives as long as the test object, so files written by one test are still there for the next;
    // the tests use different file names for that reason.
    testsupport::TempDir m_lists;
};

void TestTaskListViews::initTestCase()
{
    // Set before the first test, so that names proposed for new lists point into the temporary
    // folder.
    TaskListSettings::setFolder(m_lists.path());
}

// Qt Test calls this after each test function and after each data row, so events still queued do
// not spill into the next one.
void TestTaskListViews::cleanup()
{
    testsupport::drainPostedEvents();
}

void TestTaskListViews::modelData()
{
    TaskRig rig;
    ProgramTaskList *list = listOf(rig, {"/jobs/a.nc", "/jobs/b.nc"});
    // Disabled before the model is attached, so the two rows show both states: row 0 checked, row
    // 1 not.
    list->task(1)->setEnabled(false);
    TaskListModel model;
    model.setTaskList(list);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole), QVariant(true));
    // The type is checked on its own because a QVariant comparison can convert between bool and
    // numbers and let a Qt::CheckState value pass.
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).userType(), int(QMetaType::Bool));
    QCOMPARE(model.data(model.index(1, 0), Qt::CheckStateRole), QVariant(false));
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Cancel task execution"));
    QCOMPARE(model.data(model.index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("Add task for execution"));
    QCOMPARE(model.data(model.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("/jobs/b.nc"));
    // The task travels as a plain void pointer, so the receiver has to cast it back to exactly
    // ProgramTask.
    const QVariant pointer = model.data(model.index(1, 1), Qt::UserRole);
    QCOMPARE(pointer.userType(), int(QMetaType::VoidStar));
    QCOMPARE(static_cast<ProgramTask *>(pointer.value<void *>()), list->task(1));
    // Column 1 has no check state, and row 2 is past the end of a two-row list; both give an
    // invalid variant.
    QVERIFY(!model.data(model.index(0, 1), Qt::CheckStateRole).isValid());
    QVERIFY(!model.data(model.index(2, 1), Qt::DisplayRole).isValid());

    // A click on the box enables the task, and the row repaints through the
    // list's change signal.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1, 0), true, Qt::CheckStateRole));
    QVERIFY(list->task(1)->isEnabled());
    // The signal may come only from the event loop, so it is awaited. The spy has to exist before
    // setData, or an immediate signal would be missed.
    QVERIFY(testsupport::waitFor([&changed]() { return !changed.isEmpty(); }));
    // One change covers the whole row, from column 0 to column 1, although only the box was set.
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1, 0));
    QCOMPARE(changed.first().at(1).toModelIndex(), model.index(1, 1));
    // Refused for the wrong column and then for the wrong role; neither call may touch the task,
    // which is still enabled afterwards.
    QVERIFY(!model.setData(model.index(1, 1), false, Qt::CheckStateRole));
    QVERIFY(!model.setData(model.index(1, 0), false, Qt::EditRole));
    QVERIFY(list->task(1)->isEnabled());
}

void TestTaskListViews::headerAndFlags()
{
    TaskRig rig;
    ProgramTaskList *list = listOf(rig, {"/jobs/a.nc"});
    TaskListModel model;
    model.setTaskList(list);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Task"));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Cancel all tasks execution"));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::CheckStateRole), QVariant(true));
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::UserRole + 1), QVariant(true));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::UserRole + 1), QVariant(false));
    // For the check state the orientation makes no difference: section 0 answers true here as
    // well.
    QCOMPARE(model.headerData(0, Qt::Vertical, Qt::CheckStateRole), QVariant(true));
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    // Sums of Qt::ItemFlag values. The invalid index has 12 = 4 drag + 8 drop; the box cell 55 = 1
    // selectable + 2 editable + 4 drag + 16 checkable + 32 enabled; the task cell 35 = 1 + 2 + 32.
    // Neither cell has the 8, so a drop can land between rows but not on one.
    QCOMPARE(int(model.flags(QModelIndex())), 12);
    QCOMPARE(int(model.flags(model.index(0, 0))), 55);
    QCOMPARE(int(model.flags(model.index(0, 1))), 35);
    QCOMPARE(model.supportedDropActions(), Qt::DropActions(Qt::MoveAction));

    // The header box is the model's own flag: off disables every task.
    QVERIFY(model.setHeaderData(0, Qt::Horizontal, false, Qt::CheckStateRole));
    QVERIFY(!list->task(0)->isEnabled());
    // The tip names what the next click would do, so it is the opposite of the current flag.
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Add all tasks for execution"));
    // Enabling the task alone leaves the flag as it was.
    list->task(0)->setEnabled(true);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::CheckStateRole), QVariant(false));
}

void TestTaskListViews::headerCheckBoxOnEmptyList()
{
    TaskRig rig;
    ProgramTaskList *list = rig.taskLists.createTaskList();
    TaskListModel model;
    model.setTaskList(list);
    // With no tasks there is nothing to read the state from, so this passes only if the model
    // stores the flag itself.
    QVERIFY(model.setHeaderData(0, Qt::Horizontal, false, Qt::CheckStateRole));
    QCOMPARE(model.allEnabled(), false);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Add all tasks for execution"));
    QCOMPARE(list->count(), 0);
}

void TestTaskListViews::mimeCarriesSourceRow()
{
    TaskRig rig;
    ProgramTaskList *list = listOf(rig, {"a", "b", "c"});
    TaskListModel model;
    model.setTaskList(list);
    // The caller owns the object returned by mimeData.
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(2, 0)}));
    QVERIFY(data);
    // The row number as a four-byte big-endian integer, so row 2 is 00 00 00 02.
    QCOMPARE(data->data(QStringLiteral("resource/source_row")), QByteArray::fromHex("00000002"));
    // Qt's own item format must stay beside the added one.
    QVERIFY(data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")));
}

void TestTaskListViews::dropMovesRow_data()
{
    // The target is a gap, counted while the source row is still in place: 0 is above the first
    // row and 4 below the last of four. Moving 0 to gap 2 in a, b, c, d means between b and c,
    // which gives b, a, c, d.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("from below to above row 0: the first") << 3 << 0 << QStringList{"d", "a", "b", "c"} << true;
    QTest::newRow("to the lower edge of the last row: the last") << 0 << 4 << QStringList{"b", "c", "d", "a"} << true;
    QTest::newRow("down by one") << 0 << 2 << QStringList{"b", "a", "c", "d"} << true;
    // Gaps 1 and 2 both border row 1, so the order stays the same, yet the drop counts as accepted
    // and the source row is still removed afterwards.
    QTest::newRow("into its own upper gap") << 1 << 1 << QStringList{"a", "b", "c", "d"} << true;
    QTest::newRow("into its own lower gap") << 1 << 2 << QStringList{"a", "b", "c", "d"} << true;
    // Qt passes row -1 when the drop is not between two rows.
    QTest::newRow("onto a row or under the rows") << 1 << -1 << QStringList{"a", "b", "c", "d"} << false;
}

void TestTaskListViews::dropMovesRow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    QFETCH(bool, accepted);
    TaskRig rig;
    ProgramTaskList *list = listOf(rig, {"a", "b", "c", "d"});
    ProgramTask *moved = list->task(from);
    TaskListModel model;
    model.setTaskList(list);
    std::unique_ptr<QMimeData> data(model.mimeData({model.index(from, 0)}));
    // As the view does: the source row is removed after an accepted move.
    const QPersistentModelIndex source(model.index(from, 0));
    // The persistent index follows the source row if the drop inserts above it. From 3 to 0, an
    // insertion at the top shifts the source to row 4; removing a remembered row 3 would take out
    // c instead.
    QCOMPARE(model.dropMimeData(data.get(), Qt::MoveAction, to, 0, QModelIndex()), accepted);
    if (accepted)
        QVERIFY(model.removeRows(source.row(), 1));
    QCOMPARE(rowNames(list), order);
    QCOMPARE(model.rowCount(), 4);
    // The list must still hold the same task object, not a copy with the same file name.
    QVERIFY(list->rowOfTask(moved) >= 0);
    // Another insertion after the drop makes empty tasks again.
    QVERIFY(model.insertRows(0, 1));
    // Checked after the refused drop too: a source row remembered from the drag must not turn this
    // insertion into a move.
    QCOMPARE(list->task(0)->gcodeFile(), QString());
}

void TestTaskListViews::insertRowsMakesEmptyTasks()
{
    TaskRig rig;
    ProgramTaskList *list = listOf(rig, {"a"});
    TaskListModel model;
    model.setTaskList(list);
    // Row 1 equals the count of the one-task list, so this appends two rows at once.
    QVERIFY(model.insertRows(1, 2));
    QCOMPARE(rowNames(list), (QStringList{"a", "", ""}));
    // A request for zero rows returns false and leaves the three tasks alone.
    QVERIFY(!model.removeRows(0, 0));
    QCOMPARE(list->count(), 3);
}

void TestTaskListViews::realDragMovesRow()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QSKIP("the offscreen platform refuses every drag; this runs under Xvfb");
    TaskRig rig;
    ProgramTaskList *list = listOf(rig, {"a", "b", "c"});
    TaskListWidget widget;
    widget.setTaskListHolder(&rig.taskLists);
    widget.resize(400, 600);
    widget.show();
    // The row rectangles are read only once the window is on screen and pending layout events have
    // been handled.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    testsupport::drainPostedEvents();
    QTableView *table = widget.form()->tv_taskList;
    QCOMPARE(table->model(), widget.model());
    QCOMPARE(widget.taskList(), list);
    QWidget *viewport = table->viewport();
    const QRect first = table->visualRect(widget.model()->index(0, 0));
    const QRect last = table->visualRect(widget.model()->index(2, 0));
    QVERIFY(first.isValid() && last.isValid());
    // Row "c" by its box cell, dropped at the top edge of row 0; the drag's
    // own loop takes the moves and the release from the timer.
    // Pressed beside the box: a press on a box takes no drag.
    const QPoint start(last.right() - 2, last.center().y());
    // One pixel below the top edge of row 0, so the drop falls in the gap above it and not on the
    // row.
    const QPoint target(first.center().x(), first.top() + 1);
    // Moves with the button held, sent as the window system would deliver
    // them (QTest's widget moves only warp the pointer, without a button).
    auto move = [viewport](const QPoint &pos) {
        // The real pointer and the sent event are given the same position, so code reading either
        // one agrees.
        QCursor::setPos(viewport->mapToGlobal(pos));
        // A move has no causing button, hence NoButton, but reports the left one as held; without
        // that the view would start no drag.
        QMouseEvent event(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    bool dropped = false;
    // Armed before the press, because the move that starts the drag does not return until the drag
    // ends. The timer fires inside that nested loop, walks to the target in eight equal steps and
    // releases there.
    QTimer::singleShot(100, viewport, [&]() {
        for (int i = 1; i <= 8; ++i)
            move(start + (target - start) * i / 8);
        QMouseEvent release(QEvent::MouseButtonRelease, target, viewport->mapToGlobal(target), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        dropped = true;
    });
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    // Moves one to four drag distances upwards, enough to pass the threshold. The flag stops the
    // loop once the drag has run, so no stray moves follow the drop.
    for (int i = 1; i <= 4 && !dropped; ++i)
        move(start + QPoint(0, -i * QApplication::startDragDistance()));
    QVERIFY(testsupport::waitFor([&dropped]() { return dropped; }));
    testsupport::drainPostedEvents();
    QCOMPARE(rowNames(list), (QStringList{"c", "a", "b"}));
    QTest::qWait(10);
}

void TestTaskListViews::rowWidgetShowsAndLoadsTask()
{
    TaskRig rig;
    testsupport::TempDir dir;
    // These files have to exist, because here a task is really loaded.
    QVERIFY(dir.write(QStringLiteral("first.nc"), "G0 X1\n"));
    QVERIFY(dir.write(QStringLiteral("second.nc"), "G0 X2\n"));
    ProgramTaskList *list = listOf(rig, {dir.filePath("first.nc"), dir.filePath("second.nc")});
    TaskListModel model;
    model.setTaskList(list);
    ProgramTaskItemWidget row(&model, nullptr, nullptr);
    row.setIndex(model.index(1, 1));
    QCOMPARE(row.task(), list->task(1));
    // The label counts from 1, so row 1 shows "2", and the file label drops the folder.
    QCOMPARE(row.form()->taskNumberLabel->text(), QStringLiteral("2"));
    QCOMPARE(row.form()->taskFileLabel->text(), QStringLiteral("second.nc"));
    QVERIFY(!row.form()->taskFileLabel->font().bold());

    // A right double click does nothing; a left one loads the task.
    QTest::mouseDClick(&row, Qt::RightButton);
    testsupport::drainPostedEvents();
    QVERIFY(!list->task(1)->isLoaded());
    // Shows that no load was started, not merely that none has finished yet.
    QCOMPARE(TaskProgram::loadsInProgress(), 0);
    QTest::mouseDClick(&row, Qt::LeftButton);
    QVERIFY(testsupport::waitFor([list]() { return list->task(1)->isLoaded(); }));
    // Refreshes the fonts directly, so the checks below do not depend on when the row would update
    // by itself.
    row.updateView();
    for (QLabel *label : {row.form()->taskFileLabel, row.form()->taskNumberLabel}) {
        QVERIFY(label->font().bold());
        QVERIFY(label->font().italic());
        QVERIFY(label->font().underline());
    }
    // A disabled row (a run) takes no double click.
    row.setIndex(model.index(0, 1));
    row.setEnabled(false);
    QTest::mouseDClick(&row, Qt::LeftButton);
    testsupport::drainPostedEvents();
    QVERIFY(!list->task(0)->isLoaded());
    // The widget was bold for the loaded row 1; moved to row 0 it must take that back.
    QVERIFY(!row.form()->taskFileLabel->font().bold());

    // Delete posts the request to the list, which removes nothing itself
    // until the main view answers; here a filter answers for it.
    int requests = 0;
    // Installed on the list, since that is where the row posts its request. Returning true ends
    // the event's handling here.
    InplaceFilter::create(list)->setFilter(
        [&requests](QEvent *event) {
            ++requests;
            static_cast<TaskDeleteEvent *>(event)->removeTask();
            return true;
        },
        {TaskDeleteEvent::eventType()});
    row.setEnabled(true);
    row.form()->deleteTaskButton->click();
    // The click only posts the event, so the task is not removed while the button's click handler
    // is still running.
    QCOMPARE(requests, 0);
    testsupport::drainPostedEvents();
    QCOMPARE(requests, 1);
    QCOMPARE(rowNames(list), (QStringList{dir.filePath("second.nc")}));
}

void TestTaskListViews::addButtonAppendsFilesInOrder()
{
    TaskRig rig;
    ProgramTaskList *list = listOf(rig, {"/jobs/old.nc"});
    TaskListWidget widget;
    widget.setTaskListHolder(&rig.taskLists);
    QWidget *parentSeen = nullptr;
    // Stands in for the file dialog and records which widget would be its parent.
    widget.setFileSelector([&parentSeen](QWidget *parent) {
        parentSeen = parent;
        return QStringList{"/jobs/3.nc", "/jobs/1.nc", "/jobs/2.nc"};
    });
    widget.form()->addTaskButton->click();
    QCOMPARE(parentSeen, &widget);
    // The chosen files are out of alphabetical order on purpose of the check: they must follow the
    // old task as given, unsorted.
    QCOMPARE(rowNames(list), (QStringList{"/jobs/old.nc", "/jobs/3.nc", "/jobs/1.nc", "/jobs/2.nc"}));
    QCOMPARE(widget.model()->rowCount(), 4);
    // A cancelled dialog changes nothing.
    widget.setFileSelector([](QWidget *) { return QStringList(); });
    widget.form()->addTaskButton->click();
    QCOMPARE(list->count(), 4);
}

void TestTaskListViews::openReplacesList()
{
    TaskRig rig;
    Dialogs dialogs;
    ProgramTaskList *saved = listOf(rig, {"/jobs/x.nc", "/jobs/y.nc"});
    saved->setFileName(m_lists.filePath("two.ini"));
    QVERIFY(saved->save());
    // Becomes the current list in place of the saved one, of which only the file is needed from
    // here on. The QPointer turns null when the list is destroyed.
    QPointer<ProgramTaskList> current = listOf(rig, {"/jobs/changed.nc"});
    TaskListWidget widget;
    widget.setTaskListHolder(&rig.taskLists);
    QCOMPARE(widget.taskList(), current);
    dialogs.openAnswers << m_lists.filePath("two.ini");
    widget.form()->openTaskListButton->click();
    QCOMPARE(dialogs.captions, QStringList{"Open"});
    QCOMPARE(dialogs.filters, QStringList{".ini files (*.ini)"});
    QVERIFY(dialogs.folders.first().endsWith('/'));
    QVERIFY2(dialogs.questions.isEmpty(), "the list is replaced without asking");
    ProgramTaskList *opened = rig.taskLists.taskList();
    QVERIFY(opened);
    // The old list may be deleted through the event loop, so its end is checked only after
    // draining.
    testsupport::drainPostedEvents();
    QVERIFY2(!current, "the holder let the list before go");
    QCOMPARE(widget.taskList(), opened);
    QCOMPARE(rowNames(opened), (QStringList{"/jobs/x.nc", "/jobs/y.nc"}));
    QCOMPARE(widget.model()->rowCount(), 2);
    QCOMPARE(widget.model()->allEnabled(), true);
    // Cancelled: the list stays.
    widget.openTaskList();
    // The single scripted answer was used up by the button, so this second call got no file.
    QCOMPARE(rig.taskLists.taskList(), opened);
}

void TestTaskListViews::saveAlwaysAsksForFile()
{
    TaskRig rig;
    Dialogs dialogs;
    ProgramTaskList *list = listOf(rig, {"/jobs/a.nc"});
    TaskListWidget widget;
    widget.setTaskListHolder(&rig.taskLists);
    // Unnamed: a numbered name in the task list folder is proposed.
    QVERIFY(!widget.saveCurrentList());
    // No save answer was queued, so the dialog counted as cancelled and the call returned false.
    QCOMPARE(dialogs.captions, QStringList{"Save file as"});
    QVERIFY2(QFileInfo(dialogs.folders.last()).fileName().startsWith("tasklist_"), qPrintable(dialogs.folders.last()));
    QVERIFY(!list->isSaved());
    const QString path = m_lists.filePath("saved.ini");
    dialogs.saveAnswers << path;
    QVERIFY(widget.saveCurrentList());
    QVERIFY(list->isSaved());
    QCOMPARE(list->fileName(), path);
    // A list with its own file still shows the dialog, proposing that file.
    widget.form()->saveTaskListButton->click();
    // Three dialogs so far: the cancelled one, the accepted one and this click, which is cancelled
    // again.
    QCOMPARE(dialogs.captions.size(), 3);
    QCOMPARE(dialogs.folders.last(), path);
    QVERIFY(dialogs.questions.isEmpty());
    // An empty list asks nothing.
    ProgramTaskList *empty = rig.taskLists.createTaskList();
    // The widget follows the holder to the new list without being attached again.
    QCOMPARE(widget.taskList(), empty);
    QVERIFY(!widget.saveCurrentList());
    QCOMPARE(dialogs.captions.size(), 3);
}

void TestTaskListViews::questionAtExit_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("asked");
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("opened and unchanged") << "saved" << false;
    QTest::newRow("changed after opening") << "changed" << true;
    QTest::newRow("never saved") << "new" << true;
}

void TestTaskListViews::questionAtExit()
{
    QFETCH(QString, state);
    QFETCH(bool, asked);
    TaskRig rig;
    Dialogs dialogs;
    // The empty list has never been saved either, but with no tasks there is nothing to ask about.
    ProgramTaskList *list = listOf(rig, state == "empty" ? QStringList() : QStringList{"/jobs/a.nc"});
    if (state == "saved" || state == "changed") {
        list->setFileName(m_lists.filePath("exit.ini"));
        QVERIFY(list->save());
    }
    // Has to come after the save, so that the list differs from its file.
    if (state == "changed")
        list->task(0)->setToolNumber(4);
    TaskListWidget widget;
    widget.setTaskListHolder(&rig.taskLists);
    // Yes, then the save dialog is cancelled: nothing is written.
    dialogs.answers << QMessageBox::Yes;
    widget.confirmSaveOnExit();
    // The question has no title, hence the leading colon. The queued Yes stays unused in the cases
    // that do not ask.
    QCOMPARE(dialogs.questions,
             asked ? QStringList{": Task list is not saved. Would like to save it before exit the program?"}
                   : QStringList());
    if (asked) {
        QCOMPARE(dialogs.icons.first(), QMessageBox::Warning);
        QCOMPARE(dialogs.captions, QStringList{"Save file as"});
        if (state == "changed")
            QCOMPARE(dialogs.folders.first(), m_lists.filePath("exit.ini"));
    } else {
        QVERIFY(dialogs.captions.isEmpty());
    }
}

void TestTaskListViews::failedSaveIsShown()
{
    TaskRig rig;
    Dialogs dialogs;
    listOf(rig, {"/jobs/a.nc"});
    TaskListWidget widget;
    widget.setTaskListHolder(&rig.taskLists);
    // A folder that cannot be made: a file stands in its place.
    QVERIFY(m_lists.write(QStringLiteral("plain"), "x"));
    const QString unwritable = m_lists.filePath("plain/list.ini");
    dialogs.saveAnswers << unwritable;
    widget.form()->saveTaskListButton->click();
    // Error messages go through the same ask function as questions, and so take an answer from the
    // queue as well.
    QCOMPARE(dialogs.icons, QList<QMessageBox::Icon>{QMessageBox::Critical});
    QVERIFY2(dialogs.questions.first().contains(unwritable), qPrintable(dialogs.questions.first()));
    // At exit: Yes, the same failure, shown; the exit goes on.
    dialogs.answers << QMessageBox::Yes;
    // Queued only after the first failure: a Yes queued earlier would have been taken by that
    // error message, leaving none for the question at exit.
    dialogs.saveAnswers << unwritable;
    widget.confirmSaveOnExit();
    // The list adds up over the test: the error from the button, the question at exit, then the
    // error from the second attempt.
    QCOMPARE(dialogs.icons, (QList<QMessageBox::Icon>{QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Critical}));
    QVERIFY(dialogs.questions.last().contains(unwritable));
}

void TestTaskListViews::editButtonOpensDialogOnRow()
{
    TaskRig rig;
    ProgramTaskList *list = listOf(rig, {"/jobs/a.nc", "/jobs/b.nc"});
    TaskListWidget widget;
    widget.setTaskListHolder(&rig.taskLists);
    widget.setFileSelector([](QWidget *) { return QStringList{"/jobs/other.nc"}; });
    ProgramTaskItemWidget row(widget.model(), nullptr, &widget);
    row.setIndex(widget.model()->index(1, 1));
    row.form()->editTaskButton->click();
    // The dialog is looked up as a direct child of the list widget, although the click came from
    // the row.
    auto *dialog = widget.findChild<TaskSettingsWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // The dialog works on its own copy of the list, so its current task is compared with the
    // copy's task and not with the one in the list.
    QCOMPARE(dialog->currentTask(), dialog->workingCopy()->task(1));
    // The second click reuses the dialog.
    row.setIndex(widget.model()->index(0, 1));
    row.form()->editTaskButton->click();
    QCOMPARE(widget.findChildren<TaskSettingsWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    QCOMPARE(dialog->currentTask(), dialog->workingCopy()->task(0));
    QCOMPARE(dialog->workingCopy()->count(), list->count());
    // Closing deletes the dialog, so the pointer must not be used after this line.
    dialog->close();
    testsupport::drainPostedEvents();
}

void TestTaskListViews::loadedRowIsSelected()
{
    TaskRig rig;
    testsupport::TempDir dir;
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("t%1.nc").arg(i);
        QVERIFY(dir.write(name, "G0 X1\n"));
        files << dir.filePath(name);
    }
    ProgramTaskList *list = listOf(rig, files);
    TaskListWidget widget;
    widget.setTaskListHolder(&rig.taskLists);
    // Kept low for six rows, so that the visibility check on row 4 below also covers scrolling to
    // it.
    widget.resize(300, 120);
    widget.show();
    QTableView *table = widget.form()->tv_taskList;
    // Nothing is selected at first, so the selection found later comes from the load.
    QVERIFY(table->selectionModel()->selectedRows().isEmpty());
    list->loadTask(4);
    QVERIFY(testsupport::waitFor([list]() { return list->loadedRow() == 4; }));
    const QModelIndexList selected = table->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().row(), 4);
    QVERIFY(table->viewport()->rect().intersects(table->visualRect(widget.model()->index(4, 0))));
    // The operator's current row reaches the list.
    table->setCurrentIndex(widget.model()->index(2, 1));
    // The opposite direction: the table's current row is passed on to the list.
    QCOMPARE(list->selectedRow(), 2);
    // Back to row 4, so that the last check can tell a kept selection from one that was cleared or
    // left on row 2.
    table->selectRow(4);
    // No loaded task any more: the selection stays.
    list->resetLoadedIndex();
    testsupport::drainPostedEvents();
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 4);
}

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after it.
QCNC_TEST(TestTaskListViews)
#include "TestTaskListViews.moc"
