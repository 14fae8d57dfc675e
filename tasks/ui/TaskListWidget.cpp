/*
 * Shows one task list in a table and carries the add, open and save actions on it. A list arrives
 * either as the holder's current one or through its newCreated signal, and both paths end in
 * setTaskList, which builds a new model and makes the connections again. Opening a file just asks
 * the holder for a list; the table follows when the holder announces it. A row the user picks is
 * passed on to the list, and a change of the loaded task comes back from the list as a selected
 * row. The panel at the end wraps this widget in a checkable box bound to a setting.
 */
#include "tasks/ui/TaskListWidget.h"

#include "ui_TaskListWidget.h"
#include "ui_TaskPanelWidget.h"

#include "settings/MainSettings.h"
#include "tasks/ProgramTaskList.h"
#include "tasks/TaskListHolder.h"
#include "tasks/TaskListSettings.h"
#include "tasks/ui/ProgramTaskItemWidget.h"
#include "tasks/ui/TaskListModel.h"
#include "tasks/ui/TasksResources.h"
#include "widgets/CheckBoxDelegate.h"
#include "widgets/CheckBoxHeaderView.h"
#include "widgets/FileDialog.h"
#include "widgets/TableView.h"

#include <QItemSelectionModel>

TaskListWidget::TaskListWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::TaskListWidget)
{
    initTasksResources();
    ui->setupUi(this);
    setupButtons();
    QTableView *table = ui->tv_taskList;
    table->setItemDelegateForColumn(1, new TaskListDelegate(table, this));
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setItemDelegateForColumn(0, new CheckBoxDelegate(table));
    // The resize and minimum size settings below belong to this header object, so they follow its
    // creation and do not carry over if another header is installed.
    auto *header = new CheckBoxHeaderView(Qt::Horizontal, table);
    table->setHorizontalHeader(header);
    header->setStretchLastSection(true);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Equal to the width setTaskList gives the checkbox column, so the user cannot drag a column
    // narrower than that one.
    header->setMinimumSectionSize(32);
    table->verticalHeader()->hide();
    // A finished move removes the source row (the stand-in the move left).
    table->setDragDropOverwriteMode(false);
    table->setDragEnabled(true);
}

TaskListWidget::~TaskListWidget()
{
    delete ui;
}

void TaskListWidget::setupButtons()
{
    ui->addTaskButton->setToolTip(tr("Add task"));
    ui->openTaskListButton->setToolTip(tr("Open task list"));
    ui->saveTaskListButton->setToolTip(tr("Save task list"));
}

void TaskListWidget::setTaskListHolder(TaskListHolder *holder)
{
    // A null holder is ignored and leaves the place free for a real one. Once a holder is kept,
    // later calls return before the connect, so newCreated is connected a single time.
    if (m_holder || !holder)
        return;
    m_holder = holder;
    connect(holder, &ATaskListHolder::newCreated, this, &TaskListWidget::onNewList);
    // A list created before this call will not be announced again, so it is taken over directly.
    if (ProgramTaskList *list = holder->taskList())
        setTaskList(list);
}

void TaskListWidget::onNewList(RepeatTaskListAttributes *list)
{
    // The signal carries the base type. Anything that is not a ProgramTaskList, null included,
    // leaves the current list on show.
    if (auto *taskList = qobject_cast<ProgramTaskList *>(list))
        setTaskList(taskList);
}

void TaskListWidget::setTaskList(ProgramTaskList *list)
{
    // The old list may live on after the switch. Without this, a change of its loaded task would
    // still move the selection in the table of the new list.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    // The view lets go of the model before the model is deleted.
    ui->tv_taskList->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_list = list;
    m_model = new TaskListModel(this);
    m_model->setTaskList(list);
    if (list)
        connect(list, &ProgramTaskList::loadedIndexChanged, this, &TaskListWidget::onLoadedIndexChanged,
                Qt::UniqueConnection);
    ui->tv_taskList->setModel(m_model);
    // Columns exist once the model is set, so the width cannot be given earlier and is given again
    // for each new model.
    ui->tv_taskList->setColumnWidth(0, 32);
    // setModel creates a new selection model, so this connection has to follow it and be repeated
    // for each list. When no row is current, the list receives -1.
    connect(ui->tv_taskList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (m_list)
                    m_list->setSelectedRow(current.row());
            });
}

void TaskListWidget::onLoadedIndexChanged(int previous, int current)
{
    Q_UNUSED(previous)
    if (!m_model)
        return;
    const QModelIndex index = m_model->index(current, 0);
    // A row the model has no index for leaves the scroll position and the selection untouched.
    if (!index.isValid())
        return;
    ui->tv_taskList->scrollTo(index, QAbstractItemView::EnsureVisible);
    // Selecting the row also makes it current, so the handler connected in setTaskList hands the
    // same row back to the list.
    ui->tv_taskList->selectRow(current);
}

void TaskListWidget::on_addTaskButton_clicked()
{
    if (!m_fileSelector || !m_list)
        return;
    const QStringList files = m_fileSelector(this);
    // The list is tested again because the selector can keep a dialog open for a while, and m_list
    // turns null if the list is destroyed meanwhile.
    if (!files.isEmpty() && m_list)
        m_list->setTasks(files, true);
}

void TaskListWidget::on_openTaskListButton_clicked()
{
    openTaskList();
}

void TaskListWidget::on_saveTaskListButton_clicked()
{
    saveCurrentList();
}

void TaskListWidget::openTaskList()
{
    const QString file = FileDialog::getOpenFileName(this, tr("Open"), TaskListSettings::taskListFolder(),
                                                     tr(".ini files (*.ini)"));
    if (file.isEmpty() || !m_holder)
        return;
    m_holder->createTaskList(file);
}

bool TaskListWidget::saveCurrentList()
{
    if (!m_list)
        return false;
    // Kept outside the callback to tell two false results apart: still empty means that no name
    // was chosen, filled means that a chosen file was not written.
    QString chosen;
    const bool saved = m_list->saveAs([this, &chosen](const QString &proposed) {
        chosen = FileDialog::getSaveFileName(this, tr("Save file as"), proposed, tr(".ini files (*.ini)"));
        return chosen;
    });
    // A name was chosen and the list still failed: the file could not be
    // written, which the operator must learn before believing it saved.
    if (!saved && !chosen.isEmpty())
        FileDialog::ask(this, QMessageBox::Critical, tr("Save task list"),
                        tr("The task list could not be written to the file %1").arg(chosen), QMessageBox::Ok);
    return saved;
}

void TaskListWidget::confirmSaveOnExit()
{
    if (!m_list || m_list->isEmpty() || m_list->isSaved())
        return;
    const QMessageBox::StandardButton answer =
        FileDialog::ask(this, QMessageBox::Warning, windowTitle(),
                        tr("Task list is not saved. Would like to save it before exit the program?"),
                        QMessageBox::Yes | QMessageBox::No);
    // The result of the save is not used: cancelling the file dialog does not bring the question
    // back.
    if (answer == QMessageBox::Yes)
        saveCurrentList();
}

QList<ui_binders::UIBinder *> settings_adapter::TaskPanelWidget::getBinders(Ui::TaskPanelWidget *form,
                                                                            MainSettings *settings)
{
    return {new ui_binders::Checked<QGroupBox>(form->gb_taskList, &settings->taskList)};
}

// The settings base is built before the ui member has a value, so it gets a function that reads ui
// when called instead of the pointer itself.
TaskPanelWidget::TaskPanelWidget(QWidget *parent)
    : QWidget(parent)
    , settings_adapter::TaskPanelWidget([this]() { return ui; })
    , ui(new Ui::TaskPanelWidget)
{
    ui->setupUi(this);
    // An empty name matches any child, so the table is found by its type among the direct
    // children.
    if (auto *table = ui->w_taskList->findChild<TableView *>(QString(), Qt::FindDirectChildrenOnly))
        table->setHintWidth(220);
    // Maximum makes the size hint the upper limit of the height, so the panel does not claim spare
    // height while the list is hidden.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

TaskPanelWidget::~TaskPanelWidget()
{
    delete ui;
}

TaskListWidget *TaskPanelWidget::taskListWidget() const
{
    return ui->w_taskList;
}

void TaskPanelWidget::on_gb_taskList_toggled(bool on)
{
    ui->w_taskList->setVisible(on);
}
