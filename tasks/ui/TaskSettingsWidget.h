#pragma once

#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"
#include "nodes/ui/ToolSelector.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace Ui {
class TaskSettingsWidget;
}
class QComboBox;
class WorkProfile;

// The pages of the task settings: "Common settings", then "Task 1".."Task
// n"; under Qt::UserRole the list (row 0) or the task of the row, as a void
// pointer. The list's size does not change while the dialog shows it.
class TaskSettingsListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TaskSettingsListModel(QObject *parent = nullptr);
    void setTaskList(ProgramTaskList *list) { m_list = list; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QPointer<ProgramTaskList> m_list;
};

// The dialog that edits every option of every task of a task list and the
// list's common options (tool-change words, repetition). It works on a copy
// of the list: a task page is stored into the copy when the operator moves
// to another task, and the copy reaches the list only on Apply or OK, once
// it passes the checks (same number of tasks; a task whose tool number or
// heads changed has at least one head; a grid of at most 1000000 cells);
// otherwise a critical box "Can't apply task list changes" tells why and
// nothing is applied. OK closes only after a successful apply; Cancel
// discards what was not applied.
//
// Which controls a task page shows follows the task's tool type, whether
// its program is a drawing, the driver of its first head, the advanced mode
// and the number of work profiles. Ranges come from the controller's
// configuration when it holds them, and from the work profile that applies.
class TaskSettingsWidget : public QDialog
{
    Q_OBJECT
public:
    using FileSelector = std::function<QStringList(QWidget *)>;
    static constexpr int maxGridCells = 1000000;

    explicit TaskSettingsWidget(QWidget *parent = nullptr);
    ~TaskSettingsWidget() override;

    void setFileSelector(FileSelector selector) { m_fileSelector = std::move(selector); }
    void setTaskList(ProgramTaskList *list);
    // -1: the common page; 0: the first task.
    void selectTask(int index);

    ProgramTaskList *workingCopy() const { return m_workingCopy.data(); }
    ProgramTask *currentTask() const { return m_currentTask.data(); }
    Ui::TaskSettingsWidget *form() const { return ui; }
    // The error that keeps the edits from the list; empty when they may go.
    QString validateChanges() const;
    // Whether the edits reached the list.
    bool applyChanges();

private slots:
    void on_cancelButton_clicked();
    void on_okButton_clicked();
    void on_macroAfterCheckbox_stateChanged(int state);
    void on_macroBeforeCheckbox_stateChanged(int state);
    void on_selectFileButton_clicked();
    void on_toolChangeTypeComboBox_currentIndexChanged(int index);
    void on_applyTaskButton_clicked();
    void on_applyCommonButton_clicked();
    void on_toolChangeCheckBox_toggled(bool on);
    void on_setLaserHeightCheckbox_toggled(bool on);
    void on_filenameLabel_textChanged(const QString &text);
    void on_chb_overrideWorkProfile_toggled(bool on);
    void on_cb_overrideXYFeedRate_toggled(bool on);
    void on_cb_workProfile_currentIndexChanged(int index);
    void on_chb_overrideWorkProfile_stateChanged(int state);
    void onCurrentRowChanged(const QModelIndex &current, const QModelIndex &previous);
    void updateToolTypeWidgets();
    void onSelectedNodeChanged(ToolSelector::Node *node);
    void updateBladeRateLimits();

private:
    void fillToolChangeTypes();
    void fillMacroCombo(QComboBox *combo);
    void fillWorkProfiles();
    void updateOverrideWidgets();
    void updateBladeDepthFields();
    void selectWorkProfile(int id);
    void loadTaskSettings(ProgramTask *task);
    void applyTaskSettings();
    void loadCommonSettings();
    void applyCommonSettings();
    // The profile that applies to the task shown; null without one.
    WorkProfile *taskProfile() const;
    // The XY feed rate the blade rate starts from: the profile's, or 1000.
    int profileFeedRate() const;
    bool isDxfTask() const;

    Ui::TaskSettingsWidget *ui;
    FileSelector m_fileSelector;
    QPointer<ProgramTask> m_currentTask;
    QPointer<ProgramTaskList> m_taskList;
    QPointer<ProgramTaskList> m_workingCopy;
    // updateToolTypeWidgets left the blade group shown: its rates are the
    // task's own then, whichever page is current.
    bool m_bladeShown = false;
};
