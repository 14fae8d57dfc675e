/*
 * Shows one task of the table as a row widget and turns clicks on it into loading, deleting or
 * editing. TaskListDelegate creates the widget and hands it an index through setIndex, which
 * refreshes the labels. Loading and deleting look the task up through that index at the moment of
 * the click, and editing passes on its row, so no task pointer is kept between events.
 */
#include "tasks/ui/ProgramTaskItemWidget.h"

#include "ui_ProgramTaskItemWidget.h"

#include "core/ObjectHelpers.h"
#include "tasks/ProgramTask.h"
#include "tasks/ui/TaskListModel.h"
#include "tasks/ui/TaskListWidget.h"
#include "tasks/ui/TaskSettingsWidget.h"
#include "tasks/ui/TasksResources.h"
#include "widgets/ThemeManager.h"

#include <QMouseEvent>

ProgramTaskItemWidget::ProgramTaskItemWidget(QAbstractItemModel *model, QWidget *parent,
                                             TaskListWidget *taskListWidget)
    : QWidget(parent)
    , ui(new Ui::ProgramTaskItemWidget)
    , m_model(model)
    , m_taskListWidget(taskListWidget)
{
    initTasksResources();
    ui->setupUi(this);
    ui->deleteTaskButton->setToolTip(tr("Delete task"));
    ui->editTaskButton->setToolTip(tr("Edit task"));
    if (ThemeManager *themes = ThemeManager::instance()) {
        themes->setWidgetClass(ui->deleteTaskButton, QStringLiteral("btn"));
        themes->setWidgetClass(ui->editTaskButton, QStringLiteral("btn"));
    }
    InplaceFilter::create(this)->setFilter(
        [this](QEvent *event) {
            if (!isEnabled())
                return false;
            // The cast relies on the filter being set for MouseButtonDblClick alone, which Qt
            // delivers as a QMouseEvent.
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton || !m_index.isValid() || !m_index.model())
                return false;
            if (ProgramTask *current = task())
                current->load(false);
            return true;
        },
        {QEvent::MouseButtonDblClick});
    connect(ui->deleteTaskButton, &QToolButton::clicked, this, [this]() { postTaskDelete(task()); });
    connect(ui->editTaskButton, &QToolButton::clicked, this, &ProgramTaskItemWidget::openSettings);
}

ProgramTaskItemWidget::~ProgramTaskItemWidget()
{
    // The form object is no QObject, so no parent frees it; the widgets it points to are children
    // of this widget and go with it.
    delete ui;
}

void ProgramTaskItemWidget::setIndex(const QModelIndex &index)
{
    m_index = index;
    updateView();
}

// Reads the task from the model's Qt::UserRole value. A void pointer carries no type to check, so
// the model must have put a ProgramTask there. TaskListModel answers this role in column 1 only,
// so an index of column 0 gives null.
ProgramTask *ProgramTaskItemWidget::task() const
{
    if (!m_index.isValid() || !m_index.model())
        return nullptr;
    const QVariant value = m_index.data(Qt::UserRole);
    if (!value.isValid())
        return nullptr;
    if (value.userType() == QMetaType::VoidStar)
        return static_cast<ProgramTask *>(value.value<void *>());
    if (!value.canConvert(QMetaType::VoidStar))
        return nullptr;
    // QVariant::convert changes the variant in place, hence the copy of the const value.
    QVariant converted = value;
    return converted.convert(QMetaType::VoidStar) ? static_cast<ProgramTask *>(converted.value<void *>()) : nullptr;
}

void ProgramTaskItemWidget::updateView()
{
    ProgramTask *current = task();
    ui->taskFileLabel->setText(current ? current->fileName() : QString());
    // Rows count from 0 and the label from 1, so row 0 shows 1; an invalid index has row -1 and
    // shows 0.
    ui->taskNumberLabel->setText(QString::number(m_index.row() + 1));
    applyTaskFont(ui->taskFileLabel, current);
    applyTaskFont(ui->taskNumberLabel, current);
}

void ProgramTaskItemWidget::openSettings()
{
    TaskListWidget *owner = m_taskListWidget.data();
    // The index's model first: the table gets a new model for every list,
    // while the painting widget keeps the model it was made with.
    auto *listModel = qobject_cast<const TaskListModel *>(m_index.model());
    if (!listModel)
        listModel = qobject_cast<const TaskListModel *>(m_model.data());
    if (!owner || !listModel || !listModel->taskList())
        return;
    // An open dialog is reused and switched to this row. A closed one deletes itself through
    // WA_DeleteOnClose, so the next click builds a new one.
    auto *dialog = owner->findChild<TaskSettingsWidget *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new TaskSettingsWidget(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileSelector(owner->fileSelector());
    dialog->setTaskList(listModel->taskList());
    // The row has a meaning only within a list, so the list is set first.
    dialog->selectTask(m_index.row());
    dialog->show();
}

void applyTaskFont(QLabel *label, const ProgramTask *task)
{
    const bool loaded = task && task->isLoaded();
    // Starting from the label's own font keeps its family and size; all three marks are written
    // each time, so a row reused for an unloaded task loses them.
    QFont font = label->font();
    font.setWeight(loaded ? QFont::Bold : QFont::Normal);
    font.setItalic(loaded);
    font.setUnderline(loaded);
    label->setFont(font);
}

TaskListDelegate::TaskListDelegate(QAbstractItemView *view, TaskListWidget *taskListWidget)
    : DelegateWidget(view)
    , m_taskListWidget(taskListWidget)
{
    setAdjustRowHeight(true);
}

QWidget *TaskListDelegate::createWidget(QWidget *parent) const
{
    // The model passed here serves openSettings as a fallback when the index's own model is not a
    // TaskListModel.
    return new ProgramTaskItemWidget(view() ? view()->model() : nullptr, parent, m_taskListWidget.data());
}

void TaskListDelegate::setWidgetData(QWidget *widget, const QModelIndex &index) const
{
    if (auto *row = qobject_cast<ProgramTaskItemWidget *>(widget))
        row->setIndex(index);
}
