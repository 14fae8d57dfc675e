/*
 * Drives the task settings dialog through its form's widgets and compares what it shows with what
 * the task list behind it holds. Most tests build a DialogRig, call start() to store the heads and
 * fill the list, and only then hand the list to the dialog, which edits a working copy. Message
 * boxes go through the function set on FileDialog, so they are recorded instead of waiting for a
 * user. The last tests cover a dialog with no board behind it and a saved picture of the blade
 * page.
 */
#include "tests/nodes/NodeRig.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include "nodes/ExecutiveNode.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/ui/RepeatSettingsWidget.h"
#include "tasks/ui/TaskSettingsWidget.h"
#include "tasks/ui/TaskToolSelector.h"
#include "nodes/ui/ToolBar.h"
#include "ui_RepeatSettingsWidget.h"
#include "ui_TaskSettingsWidget.h"
#include "ui_ToolBar.h"
#include "ui_ToolSelector.h"
#include "widgets/FileDialog.h"

#include <QDir>
#include <QTest>

using testsupport::NodeRig;

namespace {

// The dialog over a list of tasks on the fake board's heads; the boxes it
// shows are recorded.
struct DialogRig
{
    // Declared first, so it is destroyed last, after the holder and the temporary directory.
    NodeRig nodes;
    TaskListHolder holder;
    testsupport::TempDir dir;
    // Stays null until start() has passed its open and session checks, so a test must verify
    // start() before using it.
    ProgramTaskList *list = nullptr;
    QStringList boxes;
    // Head ids, -1 until start() has stored or looked up the heads.
    int milling = -1;
    int laser = -1;
    int blade = -1;
    int stepperBlade = -1;

    DialogRig()
    {
        // The function captures this rig, so the destructor has to replace it; otherwise a later
        // box would write into a destroyed object. The setting is shared, so two rigs alive at
        // once would disturb each other.
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons) {
            // Joined as "title / text", the form in which refusedChanges_data() gives the expected
            // boxes.
            boxes << title + QStringLiteral(" / ") + text;
            return QMessageBox::Ok;
        });
    }
    ~DialogRig() { FileDialog::setAskFunction({}); }

    // Blade heads are kept only in the advanced mode, of the advanced boards.
    bool start(const QStringList &files)
    {
        nodes.board.fake.setModelId(controller::CncInfoState::SERA_4E);
        nodes.settings->advancedMode.setValue(true);
        if (!nodes.open() || !nodes.session())
            return false;
        // A pneumatic blade, and one on a stepper.
        blade = nodes.storeNode(QStringLiteral("Blade"), controller::Tool::TangentialBlade, QStringLiteral("1;"),
                                QStringLiteral("2;"));
        // A local node: only its id is kept after start() returns, and the tests find the head
        // again by that id.
        executivenode::ExecutiveNode stepper(QStringLiteral("Blade S"), controller::Tool::TangentialBlade);
        stepper.setToolDriver(new executivenode::ToolDriverStepper);
        nodes.nodes.saveNode(&stepper);
        stepperBlade = stepper.id();
        // The nodes are loaded again and pending events delivered before the lookups below.
        nodes.nodes.loadNodes();
        testsupport::drainPostedEvents();
        // first() needs a non-empty list, so this relies on a milling and a laser head existing
        // besides the two blades stored above.
        milling = nodes.nodes.nodesByToolType(controller::Tool::Milling).first()->id();
        laser = nodes.nodes.nodesByToolType(controller::Tool::Laser).first()->id();
        list = holder.createTaskList();
        // Every task starts as a milling task with one head. Only paths are given here; nothing in
        // this loop writes the files themselves.
        for (const QString &file : files) {
            ProgramTask *task = list->addTask(dir.filePath(file));
            task->setMode(controller::Tool::Milling);
            task->setSelectedExecutors(QList<int>{milling});
        }
        // The name must be set before save(), and Apply later writes to the same file.
        list->setFileName(dir.filePath(QStringLiteral("list.ini")));
        return list->save();
    }
};

} // namespace

// The task settings dialog on a copy of a task list: its pages, edits kept
// between pages and applied only on Apply or OK after the checks, the
// controls each task shows, and the rates it stores.
class TestTaskSettingsDialog : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void pages();
    void editsReachListOnlyOnApply();
    // Qt Test pairs this slot with refusedChanges() by its _data suffix and runs that test once
    // for each row.
    void refusedChanges_data();
    void refusedChanges();
    void okAndCancel();
    void bladeTask();
    void commonSettings();
    void opensBeforeAnyBoard();
    void screenshot();
};

void TestTaskSettingsDialog::cleanup()
{
    // Runs after each test function and each data row, so events still queued by one do not reach
    // the next.
    testsupport::drainPostedEvents();
}

void TestTaskSettingsDialog::pages()
{
    DialogRig rig;
    QVERIFY(rig.start({"a.nc", "b.nc", "c.nc"}));
    TaskSettingsWidget dialog;
    dialog.setTaskList(rig.list);
    QAbstractItemModel *model = dialog.form()->taskListView->model();
    // One row for the common settings plus three tasks, so a task's row is its index plus one.
    QCOMPARE(model->rowCount(), 4);
    QStringList names;
    for (int row = 0; row < 4; ++row)
        names << model->index(row, 0).data().toString();
    QCOMPARE(names, (QStringList{"Common settings", "Task 1", "Task 2", "Task 3"}));
    // An exact comparison: an extra flag, such as editable or draggable, fails it too.
    QCOMPARE(int(model->flags(model->index(1, 0))), int(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    // selectTask() counts tasks from 0 and takes -1 for the common page. The stacked pages are the
    // other way round from the list: page 1 is common, page 0 is the task page.
    dialog.selectTask(-1);
    QCOMPARE(dialog.form()->stackedWidget->currentIndex(), 1);
    QVERIFY(!dialog.currentTask());
    dialog.selectTask(0);
    QCOMPARE(dialog.form()->stackedWidget->currentIndex(), 0);
    // The current task belongs to the working copy, not to rig.list, which is what keeps edits
    // away from the list until Apply.
    QCOMPARE(dialog.currentTask(), dialog.workingCopy()->task(0));
    QCOMPARE(dialog.form()->filenameLabel->text(), QStringLiteral("a.nc"));
    // The dialog is never shown here, so isVisible() would be false for every widget;
    // isVisibleTo() tells whether it would appear with the dialog.
    QVERIFY(dialog.form()->toolChangeWidget->isVisibleTo(&dialog));
    QVERIFY(!dialog.form()->laserHeightCheckboxWidget->isVisibleTo(&dialog));
    QVERIFY(!dialog.form()->tangentialKnifeWidget->isVisibleTo(&dialog));
}

void TestTaskSettingsDialog::editsReachListOnlyOnApply()
{
    DialogRig rig;
    QVERIFY(rig.start({"a.nc", "b.nc"}));
    TaskSettingsWidget dialog;
    dialog.setTaskList(rig.list);
    dialog.selectTask(0);
    auto *ui = dialog.form();
    ui->toolNumberSpinBox->setValue(7);
    ui->pauseBeforeTaskStartCheckbox->setChecked(true);
    dialog.selectTask(1);
    // All tasks share one set of widgets, so a switch has to store the 7 in the copy of the first
    // task and load the second task's 1.
    QCOMPARE(ui->toolNumberSpinBox->value(), 1);
    dialog.selectTask(0);
    QCOMPARE(ui->toolNumberSpinBox->value(), 7);
    QVERIFY(ui->pauseBeforeTaskStartCheckbox->isChecked());
    QCOMPARE(rig.list->task(0)->toolNumber(), 1);
    ui->applyTaskButton->click();
    QVERIFY2(rig.boxes.isEmpty(), qPrintable(rig.boxes.join('\n')));
    QCOMPARE(rig.list->task(0)->toolNumber(), 7);
    QVERIFY(rig.list->task(0)->pauseBeforeTaskStart());
    // Apply wrote the list's file.
    QVERIFY(rig.list->isSaved());
    // Reads the file into a second list, which proves that the 7 is on disk and not only in
    // memory.
    ProgramTaskList *reread = rig.holder.createTaskList(rig.list->fileName());
    QCOMPARE(reread->task(0)->toolNumber(), 7);
}

void TestTaskSettingsDialog::refusedChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("box");
    QTest::newRow("a task added meanwhile")
        << "add" << "Can't apply task list changes / Task list size has changed";
    // Box texts count tasks from 1: "task 3" is the task at index 2.
    QTest::newRow("task 3 with a new tool number and no head")
        << "no head" << "Can't apply task list changes / At least one executor should be selected for task 3";
    QTest::newRow("a grid of more than a million cells")
        << "grid" << "Can't apply task list changes / The grid has more than 1000000 cells";
}

void TestTaskSettingsDialog::refusedChanges()
{
    QFETCH(QString, change);
    QFETCH(QString, box);
    DialogRig rig;
    QVERIFY(rig.start({"a.nc", "b.nc", "c.nc"}));
    // A task whose heads were empty all along is not checked.
    rig.list->task(1)->setSelectedExecutors(QList<int>());
    // On the heap because WA_DeleteOnClose deletes the dialog when it closes; the QPointer turns
    // null once that has happened.
    auto *dialog = new TaskSettingsWidget;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TaskSettingsWidget> guard(dialog);
    dialog->setTaskList(rig.list);
    dialog->show();
    auto *ui = dialog->form();
    dialog->selectTask(0);
    // A valid edit made in every row. It must not reach the list either, since one refused change
    // holds back all of them.
    ui->toolNumberSpinBox->setValue(5);
    if (change == "add") {
        // The list grows to four tasks while the dialog's copy still has three.
        rig.list->addTask(rig.dir.filePath("d.nc"));
    } else if (change == "no head") {
        dialog->selectTask(2);
        ui->toolNumberSpinBox->setValue(9);
        // The single milling head's row is hidden: its box unchecked directly.
        ui->w_mode->rows().first()->form()->chb_activate->click();
        QVERIFY(ui->w_mode->activatedNodes().isEmpty());
    } else {
        dialog->selectTask(-1);
        // Mode 2 is the grid mode. 1001 x 1000 gives 1001000 cells, just over the limit of
        // 1000000.
        ui->w_repeatList->setRepeatMode(2);
        ui->w_repeatList->setGridSizeX(1001);
        ui->w_repeatList->setGridSizeY(1000);
    }
    ui->okButton->click();
    QCOMPARE(rig.boxes, QStringList{box});
    QCOMPARE(rig.list->task(0)->toolNumber(), 1);
    // Deletion on close is deferred, so a dialog wrongly closed by OK would be gone after this;
    // guard is tested first to avoid touching it.
    testsupport::drainPostedEvents();
    QVERIFY2(guard && dialog->isVisible(), "OK with an error leaves the dialog open");
    QVERIFY(!rig.list->isRepeatByGrid());
    dialog->close();
}

void TestTaskSettingsDialog::okAndCancel()
{
    DialogRig rig;
    QVERIFY(rig.start({"a.nc"}));
    // Cancel goes first, while the list still holds the initial 1; after OK it would hold 4 and
    // the expected value would no longer fit.
    for (bool ok : {false, true}) {
        auto *dialog = new TaskSettingsWidget;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TaskSettingsWidget> guard(dialog);
        dialog->setTaskList(rig.list);
        dialog->show();
        dialog->selectTask(0);
        dialog->form()->toolNumberSpinBox->setValue(ok ? 4 : 3);
        (ok ? dialog->form()->okButton : dialog->form()->cancelButton)->click();
        testsupport::drainPostedEvents();
        QVERIFY(!guard);
        QCOMPARE(rig.list->task(0)->toolNumber(), ok ? 4 : 1);
    }
}

void TestTaskSettingsDialog::bladeTask()
{
    DialogRig rig;
    QVERIFY(rig.start({"cut.dxf", "mill.nc"}));
    ProgramTask *drawing = rig.list->task(0);
    drawing->setMode(controller::Tool::TangentialBlade);
    drawing->setSelectedExecutors(QList<int>{rig.blade});
    // Set to true on purpose, so that the false read back after Apply shows a change made by the
    // dialog.
    drawing->setOverrideXYFeedRate(true);
    drawing->setTanBladeFeedRate(250);
    drawing->setTanBladeTurnRate(90);
    TaskSettingsWidget dialog;
    dialog.setTaskList(rig.list);
    dialog.show();
    dialog.selectTask(0);
    auto *ui = dialog.form();
    QVERIFY(ui->tangentialKnifeWidget->isVisible());
    QCOMPARE(ui->tangentialKnifeWidget->title(), QStringLiteral("DXF to G Code generate settings"));
    QVERIFY(!ui->DoubleSpinBoxCutDepth->isVisible());
    QVERIFY(!ui->lbl_boxSaveZ->isVisible());
    QVERIFY(ui->DoubleSpinBoxActivationAngle->isVisible());
    QCOMPARE(ui->DoubleSpinBoxFeedRate->value(), 250.0);
    QCOMPARE(ui->DoubleSpinBoxToolRotationRate->value(), 90.0);
    // A drawing takes no XY feed override: hidden and unchecked.
    QVERIFY(!ui->w_overrideXYFeedRate->isVisible());
    QVERIFY(!ui->cb_overrideXYFeedRate->isChecked());

    // The stepper head shows the depth rows.
    ToolBar *stepperRow = nullptr;
    for (ToolBar *row : ui->w_mode->rows()) {
        // A row may have no node, so that is checked before its id is read.
        if (row->node() && row->node()->id() == rig.stepperBlade)
            stepperRow = row;
    }
    QVERIFY(stepperRow);
    // Takes the blade rows to be exactly two: the plain head is whichever end of the list the
    // stepper is not.
    ToolBar *plainRow = ui->w_mode->rows().first() == stepperRow ? ui->w_mode->rows().last() : ui->w_mode->rows().first();
    // The task starts with the plain blade active. Turning the stepper on and then the plain one
    // off leaves the stepper as the only selected head.
    stepperRow->form()->chb_activate->click();
    plainRow->form()->chb_activate->click();
    QCOMPARE(ui->w_mode->selectedIds(), QList<int>{rig.stepperBlade});
    // Off and on again: the selection ends as it was, and the depth rows must be visible after the
    // toggling.
    stepperRow->form()->chb_activate->click();
    stepperRow->form()->chb_activate->click();
    QVERIFY(ui->DoubleSpinBoxCutDepth->isVisible());
    QVERIFY(ui->lbl_workpieceSurfaceZ->isVisible());

    // Rates entered, then Apply on the common page: they are kept.
    ui->DoubleSpinBoxFeedRate->setValue(120);
    ui->DoubleSpinBoxToolRotationRate->setValue(70);
    // Leaving the task page has to store both rates in the copy, because the button pressed next
    // is on the other page.
    dialog.selectTask(-1);
    ui->applyCommonButton->click();
    QVERIFY2(rig.boxes.isEmpty(), qPrintable(rig.boxes.join('\n')));
    QCOMPARE(rig.list->task(0)->tanBladeFeedRate(), 120.0);
    QCOMPARE(rig.list->task(0)->tanBladeTurnRate(), 70.0);
    QVERIFY(!rig.list->task(0)->overrideXYFeedRate());
    QCOMPARE(rig.list->task(0)->selectedExecutors(), QList<int>{rig.stepperBlade});

    // The G-code task never shows the group: its rates are stored as unset.
    rig.list->task(1)->setTanBladeFeedRate(800);
    dialog.setTaskList(rig.list);
    dialog.selectTask(1);
    QVERIFY(!ui->tangentialKnifeWidget->isVisible());
    QVERIFY(ui->w_overrideXYFeedRate->isVisible());
    ui->applyTaskButton->click();
    QCOMPARE(rig.list->task(1)->tanBladeFeedRate(), -1.0);
    QCOMPARE(rig.list->task(1)->tanBladeTurnRate(), -1.0);
}

void TestTaskSettingsDialog::commonSettings()
{
    DialogRig rig;
    QVERIFY(rig.start({"a.nc"}));
    rig.list->setRepeatTaskListMode(1);
    rig.list->setRepeatCount(3);
    rig.list->setIgnoreM6TCommand(true);
    TaskSettingsWidget dialog;
    dialog.setTaskList(rig.list);
    dialog.selectTask(-1);
    auto *ui = dialog.form();
    QCOMPARE(ui->w_repeatList->form()->lbl_repeatMode->text(), QStringLiteral("Repeat task list mode"));
    QVERIFY(ui->ignoreM6TCommandCheckBox->isChecked());
    QCOMPARE(ui->w_repeatList->repeatMode(), 1);
    QCOMPARE(ui->w_repeatList->repeatCount(), 3);
    ui->w_repeatList->setRepeatMode(2);
    ui->w_repeatList->setGridSizeX(2);
    ui->w_repeatList->setGridSizeY(3);
    ui->ignoreM6TCommandCheckBox->setChecked(false);
    ui->applyCommonButton->click();
    QVERIFY2(rig.boxes.isEmpty(), qPrintable(rig.boxes.join('\n')));
    QCOMPARE(rig.list->repeatTaskListMode(), 2);
    // The count follows the grid, 2 x 3 = 6, and replaces the 3 set at the start.
    QCOMPARE(rig.list->repeatCount(), 6);
    QCOMPARE(rig.list->gridSizeY(), 3);
    QVERIFY(!rig.list->ignoreM6TCommand());
}

void TestTaskSettingsDialog::opensBeforeAnyBoard()
{
    // No board, no configuration keys, no heads or profiles: the form's own
    // ranges, and nothing thrown.
    testsupport::TestMainProvider provider;
    testsupport::ControllerBoard board;
    // The dialog is built only after the provider has its controller, here one that was never
    // opened.
    provider.controllerObject = board.controller.get();
    // Removed before the dialog is built, so it finds no values for these keys and the maximums
    // checked below have to come from the form.
    for (int key : {110, 111, 130, 131, 376})
        board.controller->config()->remove(key);
    TaskListHolder holder;
    ProgramTaskList *list = holder.createTaskList();
    list->addTask(QStringLiteral("/jobs/a.nc"));
    TaskSettingsWidget dialog;
    dialog.setTaskList(list);
    dialog.selectTask(0);
    QCOMPARE(dialog.form()->DoubleSpinBoxFeedRate->maximum(), 5000.0);
    QCOMPARE(dialog.form()->DoubleSpinBoxToolRotationRate->maximum(), 5000.0);
    QCOMPARE(dialog.form()->w_repeatList->form()->dsb_originX->maximum(), 1000000.0);
    // With no heads there is no tool to choose, so the current tool type is empty.
    QVERIFY(!dialog.form()->w_mode->currentToolType());
}

void TestTaskSettingsDialog::screenshot()
{
    DialogRig rig;
    QVERIFY(rig.start({"cut.dxf", "mill.nc"}));
    rig.list->task(0)->setMode(controller::Tool::TangentialBlade);
    rig.list->task(0)->setSelectedExecutors(QList<int>{rig.stepperBlade});
    TaskSettingsWidget dialog;
    dialog.setTaskList(rig.list);
    dialog.show();
    dialog.selectTask(0);
    // The picture is taken only once the window is on screen; a timeout fails the test.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    testsupport::drainPostedEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath() also succeeds when the folder exists, so repeated runs work and overwrite the
    // picture. Its content is not compared; only a failed save is an error.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/task-settings-blade.png")));
}

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a source
// file; without it the class's meta-object code would be missing at link time.
QCNC_TEST(TestTaskSettingsDialog)
#include "TestTaskSettingsDialog.moc"
