#pragma once

#include "widgets/DelegateWidget.h"

#include <QModelIndex>
#include <QPointer>
#include <QWidget>

namespace Ui {
class ProgramTaskItemWidget;
}
class ProgramTask;
class QAbstractItemModel;
class QLabel;
class TaskListWidget;

// The row of one task in the task table: its number, its file name, an edit
// button (the task settings dialog on this row) and a delete button (a
// TaskDeleteEvent posted to the list, which the main view answers). A left
// double click loads the task's program (not forced). The loaded task shows
// bold, italic and underlined. The widget holds only its index and reads the
// task through the model at every update.
class ProgramTaskItemWidget : public QWidget
{
    Q_OBJECT
public:
    ProgramTaskItemWidget(QAbstractItemModel *model, QWidget *parent, TaskListWidget *taskListWidget);
    ~ProgramTaskItemWidget() override;

    void setIndex(const QModelIndex &index);
    QModelIndex index() const { return m_index; }
    // Null when the index has no model or no task.
    ProgramTask *task() const;
    void updateView();
    Ui::ProgramTaskItemWidget *form() const { return ui; }

private:
    void openSettings();

    Ui::ProgramTaskItemWidget *ui;
    QModelIndex m_index;
    QPointer<QAbstractItemModel> m_model;
    QPointer<TaskListWidget> m_taskListWidget;
};

// Paints and edits column 1 of the task table with ProgramTaskItemWidget;
// the table's rows follow the row widget's height.
class TaskListDelegate : public DelegateWidget
{
    Q_OBJECT
public:
    TaskListDelegate(QAbstractItemView *view, TaskListWidget *taskListWidget);

protected:
    QWidget *createWidget(QWidget *parent) const override;
    void setWidgetData(QWidget *widget, const QModelIndex &index) const override;

private:
    QPointer<TaskListWidget> m_taskListWidget;
};

// The label's font for the task: bold, italic and underlined when its
// program is loaded, normal otherwise.
void applyTaskFont(QLabel *label, const ProgramTask *task);
