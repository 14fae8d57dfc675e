/*
 * Edits a task list through a clone: setTaskList copies the given list, the pages read and write
 * that copy, and applyChanges hands it back with assignTasks once the checks pass. Row 0 of the
 * list view stands for the settings of the whole list and each further row for one task, so moving
 * the selection chooses the page and also triggers writing the task that was left. Which fields
 * show, and how far their values may go, depends on the tool, the kind of file, the work profile
 * and the advanced mode; loading code and widget signals share the update methods that work this
 * out.
 */
#include "tasks/ui/TaskSettingsWidget.h"

#include "ui_TaskSettingsWidget.h"

#include "controller/AdvancedMode.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "core/MainProvider.h"
#include "macros/Macro.h"
#include "macros/MacroManager.h"
#include "nodes/ExecutiveNode.h"
#include "nodes/WorkProfile.h"
#include "nodes/WorkProfileManager.h"
#include "nodes/WorkProfileSettings.h"
#include "settings/ui/WindowGeometryManager.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "widgets/FileDialog.h"
#include "widgets/UserInteractionBlocker.h"

#include <cmath>
#include <exception>

namespace {

// Null when the provider, the controller or its configuration does not exist, so callers test the
// result. The controller is asked for only after the provider is known to exist.
controller::config::Config *currentConfig()
{
    controller::Controller *c = MainProvider::instance() ? appController() : nullptr;
    return c ? c->config() : nullptr;
}

WorkProfileManager *profileManager()
{
    return WorkProfileManager::instance();
}

// Null both for an unknown id and when there is no manager; the callers here then keep the maximum
// they already have.
WorkProfile *profileById(int id)
{
    if (WorkProfileManager *manager = profileManager()) {
        for (WorkProfile *profile : manager->profiles()) {
            if (profile->id() == id)
                return profile;
        }
    }
    return nullptr;
}

// The order of the ids counts: 1 and 2 give "1,2" while 2 and 1 give "2,1", so validateChanges
// sees a reordered selection as a changed one.
QString joinIds(const QList<int> &ids)
{
    QStringList texts;
    for (int id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

// Item data is compared as text because fillMacroCombo stores the macro ids as strings.
void selectComboItemByData(QComboBox *combo, const QString &data)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == data) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

TaskSettingsListModel::TaskSettingsListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int TaskSettingsListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // One row more than there are tasks, for the common settings: three tasks give four rows, and
    // no list still gives one.
    return (m_list ? m_list->count() : 0) + 1;
}

QVariant TaskSettingsListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    // The row number doubles as the task number shown, while the task index is one less: row 3
    // reads "Task 3" and stands for task(2).
    if (role == Qt::DisplayRole)
        return index.row() == 0 ? tr("Common settings") : tr("Task %1").arg(index.row());
    // The pointer travels as void*, so the reader must know its type from the row: row 0 holds the
    // list and the others hold a ProgramTask. onCurrentRowChanged deals with row 0 before it
    // casts.
    if (role == Qt::UserRole) {
        if (index.row() == 0)
            return QVariant::fromValue(static_cast<void *>(m_list.data()));
        return QVariant::fromValue(static_cast<void *>(m_list ? m_list->task(index.row() - 1) : nullptr));
    }
    return QVariant();
}

Qt::ItemFlags TaskSettingsListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return QAbstractListModel::flags(index);
}

TaskSettingsWidget::TaskSettingsWidget(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TaskSettingsWidget)
{
    ui->setupUi(this);
    fillToolChangeTypes();
    fillMacroCombo(ui->toolChangeMacroComboBox);
    fillMacroCombo(ui->toolMeasureMacroComboBox);
    // Before the first board the configuration may lack the rates: the
    // form's own maxima stay then.
    if (controller::config::Config *config = currentConfig()) {
        try {
            if (config->contains(110) && config->contains(111))
                ui->DoubleSpinBoxFeedRate->setMaximum(config->maxXYRate());
        } catch (const std::exception &) {
        }
        // Guarded separately, so that an exception while reading the feed limit does not keep the
        // rotation limit from being read.
        try {
            if (config->contains(376))
                ui->DoubleSpinBoxToolRotationRate->setMaximum(config->rotaryAxisMaxRate());
        } catch (const std::exception &) {
        }
    }
    // The slots that show the first two run only when their box changes, so the starting state has
    // to be set by hand.
    ui->toolChangeContentWidget->hide();
    ui->laserHeightWidget->hide();
    ui->tangentialKnifeWidget->hide();
    connect(ui->w_mode, &ToolSelector::toolTypeChanged, this, &TaskSettingsWidget::updateToolTypeWidgets);
    // Selecting a node reloads the profile and resets the blade rates, whereas disabling one,
    // connected below, just recomputes the limits.
    connect(ui->w_mode, &TaskToolSelector::selectedNodeChanged, this, &TaskSettingsWidget::onSelectedNodeChanged);
    connect(ui->w_mode, &TaskToolSelector::selectedNodeDisabled, this, &TaskSettingsWidget::updateBladeRateLimits);
    updateOverrideWidgets();
    // Filling the combo makes its first profile current and so runs the index slot. No task is set
    // yet, so nothing is written to one.
    fillWorkProfiles();
    ui->w_repeatList->setScope(0);
    if (WindowGeometryManager *geometry = WindowGeometryManager::instance())
        geometry->add(this);
    blockWheelOnInputs(this);
}

TaskSettingsWidget::~TaskSettingsWidget()
{
    delete ui;
}

void TaskSettingsWidget::fillToolChangeTypes()
{
    qRegisterMetaType<TaskAttributes::ToolChange>("ProgramTask::ToolChange");
    // The order of the entries matters: loadTaskSettings picks one by int(toolChangeType()), so
    // the position of an entry has to equal its enum value.
    ui->toolChangeTypeComboBox->addItem(tr("Manual"), QVariant::fromValue(TaskAttributes::Manual));
    ui->toolChangeTypeComboBox->addItem(tr("Auto"), QVariant::fromValue(TaskAttributes::Auto));
}

// The id in the item data is what a task stores, so macros that share a name stay distinct.
// Without a manager the combo offers just "None".
void TaskSettingsWidget::fillMacroCombo(QComboBox *combo)
{
    combo->clear();
    combo->addItem(tr("None"), QString());
    if (MacroManager *manager = MacroManager::instance()) {
        for (Macro *macro : manager->userMacros())
            combo->addItem(macro->name(), macro->id().toString());
    }
    combo->setCurrentIndex(0);
}

// The id is stored as item data, which selectWorkProfile searches and applyTaskSettings reads
// back.
void TaskSettingsWidget::fillWorkProfiles()
{
    ui->cb_workProfile->clear();
    if (WorkProfileManager *manager = profileManager()) {
        for (WorkProfile *profile : manager->profiles())
            ui->cb_workProfile->addItem(profile->name(), profile->id());
    }
}

void TaskSettingsWidget::setTaskList(ProgramTaskList *list)
{
    m_taskList = list;
    // Cleared before the view changes, because onCurrentRowChanged writes the page into this task;
    // the widgets of the old list must not be applied while the new one is being set up.
    m_currentTask = nullptr;
    if (!list)
        return;
    // A dialog given another list drops the copy, the pages and the
    // selection of the one before, once the view shows the new ones.
    QItemSelectionModel *previousSelection = ui->taskListView->selectionModel();
    if (previousSelection)
        disconnect(previousSelection, nullptr, this, nullptr);
    QAbstractItemModel *previousModel = ui->taskListView->model();
    ProgramTaskList *previousCopy = m_workingCopy.data();
    m_workingCopy = list->clone();
    // Makes the dialog the owner of the copy, so the copy goes with the dialog if no other list
    // replaces it first.
    m_workingCopy->setParent(this);
    auto *model = new TaskSettingsListModel(this);
    model->setTaskList(m_workingCopy);
    ui->taskListView->setModel(model);
    // setModel leaves the old selection model and the old model to the caller. They go in order of
    // dependence: the selection refers to the model, and the model to the copy. On the first call
    // there was no model and no copy, and deleting null does nothing.
    delete previousSelection;
    delete previousModel;
    delete previousCopy;
    // The selection model is the one setModel has just created, so the connection cannot be made
    // earlier.
    connect(ui->taskListView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TaskSettingsWidget::onCurrentRowChanged);
    loadCommonSettings();
}

void TaskSettingsWidget::selectTask(int index)
{
    // Row 0 is taken by the common settings: index 0 selects row 1, and -1 selects the common
    // page. Before setTaskList there is no model and the call does nothing.
    if (QAbstractItemModel *model = ui->taskListView->model())
        ui->taskListView->setCurrentIndex(model->index(index + 1, 0));
}

void TaskSettingsWidget::onCurrentRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (!current.isValid())
        return;
    // Page 1 holds the common settings and page 0 those of a task. m_currentTask is kept here, so
    // edits left on the task page are still written by the next applyTaskSettings.
    if (current.row() == 0) {
        if (ui->stackedWidget->currentIndex() != 1)
            ui->stackedWidget->setCurrentIndex(1);
        return;
    }
    if (ui->stackedWidget->currentIndex() != 0)
        ui->stackedWidget->setCurrentIndex(0);
    // The widgets still show the task being left, so they are written before m_currentTask moves
    // on. In the other order its values would land in the newly selected task.
    applyTaskSettings();
    const QVariant value = current.data(Qt::UserRole);
    m_currentTask = value.userType() == QMetaType::VoidStar ? static_cast<ProgramTask *>(value.value<void *>())
                                                             : nullptr;
    if (m_currentTask)
        loadTaskSettings(m_currentTask);
}

bool TaskSettingsWidget::isDxfTask() const
{
    return m_currentTask && m_currentTask->isDxfSource();
}

WorkProfile *TaskSettingsWidget::taskProfile() const
{
    return m_currentTask ? WorkProfileSettings::profileFor(m_currentTask.data()) : nullptr;
}

// Falls back to 1000 when there is no profile or its rate is not positive: a rate of 0 gives 1000,
// a rate of 2500 gives 2500.
int TaskSettingsWidget::profileFeedRate() const
{
    WorkProfile *profile = taskProfile();
    return profile && profile->xyFeedRate() > 0 ? profile->xyFeedRate() : 1000;
}

// m_currentTask must already be this task, because the update methods called here look at
// m_currentTask and not at the argument.
void TaskSettingsWidget::loadTaskSettings(ProgramTask *task)
{
    ui->macroBeforeTableWidget->clear();
    ui->macroAfterTableWidget->clear();
    ui->filenameLabel->setText(task->fileName());
    ui->toolChangeCheckBox->setChecked(task->toolChange());
    ui->toolNumberSpinBox->setValue(task->toolNumber());
    ui->w_mode->setSelection(task->mode(), task->selectedExecutors());
    // Called directly, since the visible fields also depend on the kind of file, which can differ
    // between two tasks that use the same tool.
    updateToolTypeWidgets();
    // Limits come before values: a spin box cuts a value to its maximum, so the rates set further
    // down would otherwise be held to the range of the previous task.
    updateBladeRateLimits();
    ui->macroAfterCheckbox->setChecked(task->macroCallAfter());
    ui->macroBeforeCheckbox->setChecked(task->macroCallBefore());
    // The checkbox slots run only on a change of state, so the tables are also set here for a task
    // whose boxes match those of the one before.
    ui->macroAfterTableWidget->setVisible(ui->macroAfterCheckbox->isChecked());
    ui->macroBeforeTableWidget->setVisible(ui->macroBeforeCheckbox->isChecked());
    ui->macroBeforeTableWidget->setMacros(task->macroBefore());
    ui->macroAfterTableWidget->setMacros(task->macroAfter());
    ui->setLaserHeightCheckbox->setChecked(task->setLaserHeight());
    ui->laserHeight->setValue(task->laserHeight());
    ui->pauseBeforeTaskStartCheckbox->setChecked(task->pauseBeforeTaskStart());
    ui->toolChangeTypeComboBox->setCurrentIndex(int(task->toolChangeType()));
    ui->moveToToolChangePosCheckbox->setChecked(task->moveToToolChangePosition());
    selectComboItemByData(ui->toolChangeMacroComboBox, task->toolChangeMacro());
    selectComboItemByData(ui->toolMeasureMacroComboBox, task->toolMeasureMacro());
    // A stored -1 means that the task has no rate of its own, and the rate of the profile is shown
    // instead. Fractions are dropped first, so 1250.7 shows as 1250.
    const int feed = int(std::trunc(task->tanBladeFeedRate()));
    ui->DoubleSpinBoxFeedRate->setValue(feed == -1 ? profileFeedRate() : feed);
    const int turn = int(std::trunc(task->tanBladeTurnRate()));
    // Here -1 stands for the highest rate allowed, which is why updateBladeRateLimits has to have
    // set the maximum by now.
    ui->DoubleSpinBoxToolRotationRate->setValue(turn == -1 ? ui->DoubleSpinBoxToolRotationRate->maximum() : turn);
    ui->DoubleSpinBoxActivationAngle->setValue(task->tanBladeActivationAngle());
    ui->DoubleSpinBoxTollerance->setValue(task->arcTollerance());
    ui->chb_overrideWorkProfile->setChecked(task->overrideWorkProfile());
    // Comes before the feed rate override is filled in, because it sets the maximum which that
    // value is cut to.
    selectWorkProfile(task->workProfile());
    ui->cb_overrideXYFeedRate->setChecked(task->overrideXYFeedRate());
    ui->sb_overrideXYFeedRate->setValue(task->xyFeedRate());
    ui->DoubleSpinBoxWorkpieceSurfaceZ->setValue(task->workpieceSurfaceZCoord());
    ui->DoubleSpinBoxCutDepth->setValue(task->cutDepth());
    ui->DoubleSpinBoxDivingRate->setValue(task->divingRate());
    ui->DoubleSpinBoxSaveZ->setValue(task->safeZ());
    // The file's label changes only with another name: a drawing loaded
    // after a drawing, or a stored override on a drawing, would keep the
    // override row of the page before.
    updateOverrideWidgets();
}

void TaskSettingsWidget::applyTaskSettings()
{
    ProgramTask *task = m_currentTask.data();
    // Without a selected task the widgets belong to none, so applying from the common page leaves
    // the tasks as they were cloned.
    if (!task)
        return;
    task->setToolChange(ui->toolChangeCheckBox->isChecked());
    task->setToolNumber(ui->toolNumberSpinBox->value());
    task->setMacroCallAfter(ui->macroAfterCheckbox->isChecked());
    task->setMacroCallBefore(ui->macroBeforeCheckbox->isChecked());
    task->setMacroBefore(ui->macroBeforeTableWidget->macroList());
    task->setMacroAfter(ui->macroAfterTableWidget->macroList());
    task->setSetLaserHeight(ui->setLaserHeightCheckbox->isChecked());
    task->setLaserHeightValue(ui->laserHeight->value());
    task->setPauseBeforeTaskStart(ui->pauseBeforeTaskStartCheckbox->isChecked());
    const QVariant type = ui->toolChangeTypeComboBox->currentData();
    // An entry without usable data, such as when nothing is selected, counts as Manual.
    task->setToolChangeType(type.canConvert<TaskAttributes::ToolChange>() ? type.value<TaskAttributes::ToolChange>()
                                                                         : TaskAttributes::Manual);
    task->setMoveToToolChangePosition(ui->moveToToolChangePosCheckbox->isChecked());
    task->setToolChangeMacro(ui->toolChangeMacroComboBox->currentData().toString());
    task->setToolMeasureMacro(ui->toolMeasureMacroComboBox->currentData().toString());
    task->setOverrideWorkProfile(ui->chb_overrideWorkProfile->isChecked());
    // Without the override the id goes back to 0, because the index slot of the combo stores the
    // shown profile in the task whether or not the box is checked.
    task->setWorkProfile(ui->chb_overrideWorkProfile->isChecked() ? ui->cb_workProfile->currentData().toInt() : 0);
    task->setOverrideXYFeedRate(ui->cb_overrideXYFeedRate->isChecked());
    // With the override off, the rate the task already had is kept, so it is there again when the
    // box is checked later.
    if (ui->cb_overrideXYFeedRate->isChecked())
        task->setXyFeedRate(ui->sb_overrideXYFeedRate->value());
    // Hidden blade fields may hold values left from another task, so -1 is stored instead;
    // loadTaskSettings turns it back into the default rates.
    task->setTanBladeFeedRate(m_bladeShown ? ui->DoubleSpinBoxFeedRate->value() : -1.0);
    task->setTanBladeTurnRate(m_bladeShown ? ui->DoubleSpinBoxToolRotationRate->value() : -1.0);
    task->setTanBladeActivationAngle(ui->DoubleSpinBoxActivationAngle->value());
    task->setArcTollerance(ui->DoubleSpinBoxTollerance->value());
    task->setWorkpieceSurfaceZCoord(ui->DoubleSpinBoxWorkpieceSurfaceZ->value());
    task->setCutDepth(ui->DoubleSpinBoxCutDepth->value());
    task->setDivingRate(ui->DoubleSpinBoxDivingRate->value());
    task->setSafeZ(ui->DoubleSpinBoxSaveZ->value());
    // With no tool type chosen, the task keeps both its mode and its executors.
    if (const std::optional<controller::Tool::ToolType> mode = ui->w_mode->currentToolType()) {
        task->setMode(*mode);
        task->setSelectedExecutors(ui->w_mode->activatedNodes());
    }
}

// Changing rows does not call this, so unapplied edits on the common page survive a visit to a
// task.
void TaskSettingsWidget::loadCommonSettings()
{
    ProgramTaskList *copy = m_workingCopy.data();
    if (!copy)
        return;
    ui->ignoreM6TCommandCheckBox->setChecked(copy->ignoreM6TCommand());
    RepeatSettingsWidget *repeat = ui->w_repeatList;
    repeat->setRepeatMode(copy->repeatTaskListMode());
    repeat->setRepeatCount(copy->repeatCount());
    repeat->setPauseAfterIteration(copy->pauseAfterIteration());
    repeat->setGridSizeX(copy->gridSizeX());
    repeat->setGridSizeY(copy->gridSizeY());
    repeat->setCellSizeX(copy->cellSizeX());
    repeat->setCellSizeY(copy->cellSizeY());
    repeat->setGridOriginX(copy->gridOriginXMpos());
    repeat->setGridOriginY(copy->gridOriginYMpos());
    repeat->setStrategy(copy->strategy());
}

void TaskSettingsWidget::applyCommonSettings()
{
    ProgramTaskList *copy = m_workingCopy.data();
    if (!copy)
        return;
    copy->setIgnoreM6TCommand(ui->ignoreM6TCommandCheckBox->isChecked());
    const RepeatSettingsWidget *repeat = ui->w_repeatList;
    copy->setRepeatTaskListMode(repeat->repeatMode());
    copy->setRepeatCount(repeat->repeatCount());
    copy->setPauseAfterIteration(repeat->pauseAfterIteration());
    copy->setGridSizeX(repeat->gridSizeX());
    copy->setGridSizeY(repeat->gridSizeY());
    copy->setCellSizeX(repeat->cellSizeX());
    copy->setCellSizeY(repeat->cellSizeY());
    copy->setGridOriginXMpos(repeat->gridOriginX());
    copy->setGridOriginYMpos(repeat->gridOriginY());
    copy->setStrategy(repeat->strategy());
}

// Returns the message to show, or an empty string when the copy may be applied.
QString TaskSettingsWidget::validateChanges() const
{
    const ProgramTaskList *list = m_taskList.data();
    const ProgramTaskList *copy = m_workingCopy.data();
    // Tasks are matched by index, so the two lists must be equally long. The original can change
    // while the dialog is open.
    if (!list || !copy || list->count() != copy->count())
        return tr("Task list size has changed");
    for (int i = 0; i < list->count(); ++i) {
        const ProgramTask *original = list->task(i);
        const ProgramTask *edited = copy->task(i);
        // A task whose tool number and executors are unchanged is not checked, so one that already
        // had no executor does not block other edits. If the second task has none and its tool
        // number goes from 1 to 3, the message names task 2.
        if (original->toolNumber() == edited->toolNumber()
            && joinIds(original->selectedExecutors()) == joinIds(edited->selectedExecutors()))
            continue;
        if (edited->selectedExecutors().isEmpty())
            return tr("At least one executor should be selected for task %1").arg(i + 1);
    }
    // The run would visit every cell: a grid that large is refused here,
    // as the list builds none.
    if (copy->isRepeatByGrid() && qint64(copy->gridSizeX()) * qint64(copy->gridSizeY()) > maxGridCells)
        return tr("The grid has more than %1 cells").arg(maxGridCells);
    return QString();
}

// On false the given list is untouched, but the copy already holds the edits of the current task,
// so the user can correct the input and apply again.
bool TaskSettingsWidget::applyChanges()
{
    // One task is enough here: the others were written to the copy when the selection moved away
    // from them.
    applyTaskSettings();
    const QString error = [this]() {
        // The grid is checked before it reaches the copy, whose repeat
        // settings would otherwise try to build it.
        const RepeatSettingsWidget *repeat = ui->w_repeatList;
        // The sizes are widened before they are multiplied: 100000 by 100000 is 10000000000, which
        // does not fit into a 32-bit int.
        if (repeat->repeatMode() == RepeatTaskListAttributes::ByGrid
            && qint64(repeat->gridSizeX()) * qint64(repeat->gridSizeY()) > maxGridCells)
            return tr("The grid has more than %1 cells").arg(maxGridCells);
        applyCommonSettings();
        return validateChanges();
    }();
    if (!error.isEmpty()) {
        FileDialog::ask(this, QMessageBox::Critical, tr("Can't apply task list changes"), error, QMessageBox::Ok);
        return false;
    }
    // Neither pointer can be null here, since validateChanges reports an error when either list is
    // gone.
    m_taskList->assignTasks(*m_workingCopy);
    return true;
}

// Both apply buttons take in both pages, so edits on the page that is not showing are applied as
// well.
void TaskSettingsWidget::on_applyTaskButton_clicked()
{
    applyChanges();
}

void TaskSettingsWidget::on_applyCommonButton_clicked()
{
    applyChanges();
}

void TaskSettingsWidget::on_okButton_clicked()
{
    // After an error the dialog stays open with the edits still in its fields.
    if (applyChanges())
        close();
}

void TaskSettingsWidget::on_cancelButton_clicked()
{
    // Nothing has to be undone: unapplied edits exist just in the widgets and the working copy.
    // Changes applied earlier stay in the list.
    close();
}

void TaskSettingsWidget::updateToolTypeWidgets()
{
    // With no tool chosen the optional is empty, and each of the three tool sections is hidden.
    const std::optional<controller::Tool::ToolType> type = ui->w_mode->currentToolType();
    ui->toolChangeWidget->setVisible(type && *type == controller::Tool::Milling);
    ui->laserHeightCheckboxWidget->setVisible(type && *type == controller::Tool::Laser);
    // Kept as a flag because a widget's own visibility also depends on its parents, so it would
    // read false while the common page is showing. applyTaskSettings relies on it to decide
    // between the entered rates and -1.
    m_bladeShown = type && *type == controller::Tool::TangentialBlade && isDxfTask();
    ui->tangentialKnifeWidget->setVisible(m_bladeShown);
    updateBladeDepthFields();
}

void TaskSettingsWidget::updateBladeDepthFields()
{
    const executivenode::ExecutiveNode *node = ui->w_mode->firstSelectedNode();
    // The depth fields need both a drawing as the source and a first selected node whose tool
    // driver is a stepper; a missing node or driver hides them.
    const bool stepper = node && node->toolDriver()
                         && node->toolDriver()->type() == executivenode::ToolDriver::Stepper && isDxfTask();
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it from labels and spin boxes together.
    for (QWidget *widget :
         {static_cast<QWidget *>(ui->lbl_workpieceSurfaceZ), static_cast<QWidget *>(ui->DoubleSpinBoxWorkpieceSurfaceZ),
          static_cast<QWidget *>(ui->lbl_cutDepth), static_cast<QWidget *>(ui->DoubleSpinBoxCutDepth),
          static_cast<QWidget *>(ui->lbl_divingRate), static_cast<QWidget *>(ui->DoubleSpinBoxDivingRate),
          static_cast<QWidget *>(ui->lbl_boxSaveZ), static_cast<QWidget *>(ui->DoubleSpinBoxSaveZ)})
        widget->setVisible(stepper);
}

void TaskSettingsWidget::updateOverrideWidgets()
{
    AdvancedMode *advanced = AdvancedMode::instance();
    WorkProfileManager *manager = profileManager();
    // With one profile there is nothing to choose from, so the row needs at least two, besides the
    // advanced mode.
    ui->w_overrideWorkProfile->setVisible(advanced && advanced->isEnabled() && manager
                                          && manager->profiles().size() > 1);
    ui->w_workProfile->setVisible(ui->chb_overrideWorkProfile->isChecked());
    const bool dxf = isDxfTask();
    // Unchecked and not merely hidden, because applyTaskSettings reads the box whether or not its
    // row is visible.
    if (dxf)
        ui->cb_overrideXYFeedRate->setChecked(false);
    ui->w_xyFeedRate->setVisible(ui->cb_overrideXYFeedRate->isChecked());
    ui->w_overrideXYFeedRate->setVisible(!dxf);
}

void TaskSettingsWidget::on_toolChangeCheckBox_toggled(bool on)
{
    ui->toolChangeContentWidget->setVisible(on);
}

void TaskSettingsWidget::on_setLaserHeightCheckbox_toggled(bool on)
{
    ui->laserHeightWidget->setVisible(on);
}

void TaskSettingsWidget::on_cb_overrideXYFeedRate_toggled(bool on)
{
    ui->w_xyFeedRate->setVisible(on);
}

void TaskSettingsWidget::on_macroBeforeCheckbox_stateChanged(int state)
{
    ui->macroBeforeTableWidget->setVisible(state == Qt::Checked);
}

void TaskSettingsWidget::on_macroAfterCheckbox_stateChanged(int state)
{
    ui->macroAfterTableWidget->setVisible(state == Qt::Checked);
}

void TaskSettingsWidget::on_chb_overrideWorkProfile_toggled(bool on)
{
    ui->w_workProfile->setVisible(on);
    // Written at once and not just on apply, because taskProfile() looks the profile up from the
    // task and not from the widgets.
    if (m_currentTask)
        m_currentTask->setOverrideWorkProfile(on);
}

void TaskSettingsWidget::on_chb_overrideWorkProfile_stateChanged(int state)
{
    Q_UNUSED(state)
    updateBladeRateLimits();
}

void TaskSettingsWidget::on_toolChangeTypeComboBox_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    const QVariant data = ui->toolChangeTypeComboBox->currentData();
    const TaskAttributes::ToolChange type =
        data.canConvert<TaskAttributes::ToolChange>() ? data.value<TaskAttributes::ToolChange>() : TaskAttributes::Manual;
    ui->handMoveToolWidget->setVisible(type == TaskAttributes::Manual);
    ui->autoMoveToolWidget->setVisible(type == TaskAttributes::Auto);
}

void TaskSettingsWidget::on_cb_workProfile_currentIndexChanged(int index)
{
    // An emptied combo reports index -1, whose missing data reads as id 0.
    const int id = ui->cb_workProfile->itemData(index).toInt();
    // Stored before the limits are recomputed below, since they are worked out through the task.
    if (m_currentTask)
        m_currentTask->setWorkProfile(id);
    if (WorkProfile *profile = profileById(id))
        ui->sb_overrideXYFeedRate->setMaximum(profile->xyMaxRate());
    updateBladeRateLimits();
}

void TaskSettingsWidget::selectWorkProfile(int id)
{
    int index = ui->cb_workProfile->findData(id);
    // An id that is not in the combo falls back to the base profile, and without one the combo and
    // the maximum stay as they are.
    if (index < 0) {
        WorkProfileManager *manager = profileManager();
        WorkProfile *base = manager ? manager->baseProfile() : nullptr;
        if (!base)
            return;
        id = base->id();
        index = ui->cb_workProfile->findData(id);
    }
    if (index >= 0)
        ui->cb_workProfile->setCurrentIndex(index);
    // Set here as well as in the index slot, because choosing the entry that is already current
    // emits no signal.
    if (WorkProfile *profile = profileById(id))
        ui->sb_overrideXYFeedRate->setMaximum(profile->xyMaxRate());
}

void TaskSettingsWidget::updateBladeRateLimits()
{
    WorkProfile *profile = taskProfile();
    // With no task, or no profile found for it, the base profile supplies the limits; failing that
    // too, the present maxima stay.
    if (!profile) {
        WorkProfileManager *manager = profileManager();
        profile = manager ? manager->baseProfile() : nullptr;
    }
    if (!profile)
        return;
    ui->DoubleSpinBoxFeedRate->setMaximum(profile->maxAxisRate());
    const executivenode::ExecutiveNode *node = ui->w_mode->firstSelectedNode();
    // The turning limit comes from the rotary axis of the node, looked up in the profile by name.
    // A node without such an axis leaves the maximum unchanged.
    if (node && node->rotaryAxis())
        ui->DoubleSpinBoxToolRotationRate->setMaximum(profile->maxRate(node->rotaryAxis()->name()));
}

// A newly selected node starts from default rates, so the values entered for the previous one are
// replaced. The profile and the limits are settled first, because the feed rate is cut to the new
// maximum and the turn rate is set equal to it.
void TaskSettingsWidget::onSelectedNodeChanged(ToolSelector::Node *node)
{
    if (!node)
        return;
    updateToolTypeWidgets();
    selectWorkProfile(node->workProfileId());
    updateBladeRateLimits();
    ui->DoubleSpinBoxFeedRate->setValue(profileFeedRate());
    ui->DoubleSpinBoxToolRotationRate->setValue(ui->DoubleSpinBoxToolRotationRate->maximum());
}

void TaskSettingsWidget::on_selectFileButton_clicked()
{
    if (!m_fileSelector)
        return;
    const QStringList files = m_fileSelector(this);
    // Tested after the selector returns, as the task may have gone while it was open. If several
    // files were chosen, the first is used.
    if (files.isEmpty() || !m_currentTask)
        return;
    // The task belongs to the working copy, so the given list keeps its file until the changes are
    // applied.
    m_currentTask->setGcodeFile(files.first());
    ui->filenameLabel->setText(m_currentTask->fileName());
}

// Another file can change whether the source is a drawing, so the dependent fields are worked out
// again and the feed rate returns to that of the profile. This can also run during
// loadTaskSettings, which sets the label early so that the stored feed rate, set later, replaces
// this default.
void TaskSettingsWidget::on_filenameLabel_textChanged(const QString &text)
{
    Q_UNUSED(text)
    updateToolTypeWidgets();
    updateOverrideWidgets();
    ui->DoubleSpinBoxFeedRate->setValue(profileFeedRate());
}
