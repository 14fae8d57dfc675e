#pragma once

#include "tasks/ProgramTaskList.h"
#include "settings/ui/SettingsAdapter.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace Ui {
class TaskListWidget;
class TaskPanelWidget;
} // namespace Ui
class RepeatTaskListAttributes;
class TaskListHolder;
class TaskListModel;

// The task table of the current task list with its buttons: add tasks (the
// program file selector the main view supplies), open a task list file
// (replacing the current list without asking), save the list to a file
// (always through "Save file as"). It always shows the holder's current list
// and builds a new model for every list the holder announces; it never
// deletes a list. When the loaded task changes, its row is selected and
// scrolled into view.
//
// A save whose file could not be written is shown in a critical box naming
// the file, also at exit; a cancelled dialog or an empty list is silent.
class TaskListWidget : public QWidget
{
    Q_OBJECT
public:
    // Given the parent for its dialog; the chosen program files.
    using FileSelector = std::function<QStringList(QWidget *)>;

    explicit TaskListWidget(QWidget *parent = nullptr);
    ~TaskListWidget() override;

    // Only the first call counts.
    void setTaskListHolder(TaskListHolder *holder);
    void setTaskList(ProgramTaskList *list);
    ProgramTaskList *taskList() const { return m_list.data(); }
    TaskListModel *model() const { return m_model; }
    void setFileSelector(FileSelector selector) { m_fileSelector = std::move(selector); }
    FileSelector fileSelector() const { return m_fileSelector; }

    // Whether the list was written.
    bool saveCurrentList();
    // At exit: a changed, non-empty list offers to be saved. Never stops
    // the exit.
    void confirmSaveOnExit();
    void openTaskList();

    Ui::TaskListWidget *form() const { return ui; }

private slots:
    void on_addTaskButton_clicked();
    void on_openTaskListButton_clicked();
    void on_saveTaskListButton_clicked();
    void onLoadedIndexChanged(int previous, int current);

private:
    void setupButtons();
    void onNewList(RepeatTaskListAttributes *list);

    Ui::TaskListWidget *ui;
    TaskListModel *m_model = nullptr;
    QPointer<ProgramTaskList> m_list;
    FileSelector m_fileSelector;
    TaskListHolder *m_holder = nullptr;
};

namespace settings_adapter {
// Whether the panel's "Task list" box is checked, under "taskList".
class TaskPanelWidget : public SettingsAdapter<Ui::TaskPanelWidget>
{
public:
    using SettingsAdapter<Ui::TaskPanelWidget>::SettingsAdapter;
    QList<ui_binders::UIBinder *> getBinders(Ui::TaskPanelWidget *form, MainSettings *settings) override;
};
} // namespace settings_adapter

// The main view's task panel: a checkable "Task list" box around the task
// list widget; unchecking it hides the list. The box's state is kept between
// runs.
class TaskPanelWidget : public QWidget, public settings_adapter::TaskPanelWidget
{
    Q_OBJECT
public:
    explicit TaskPanelWidget(QWidget *parent = nullptr);
    ~TaskPanelWidget() override;

    TaskListWidget *taskListWidget() const;
    Ui::TaskPanelWidget *form() const { return ui; }

private slots:
    void on_gb_taskList_toggled(bool on);

private:
    Ui::TaskPanelWidget *ui;
};
