#pragma once

#include "tasks/ProgramTaskList.h"
#include <QAbstractListModel>
#include <QPersistentModelIndex>
#include <QPointer>


// The tasks of one task list as a table of two columns: column 0 the box that
// enables a task for the run, column 1 the task itself (its file under
// Qt::DisplayRole, the ProgramTask under Qt::UserRole as a void pointer).
// The list's change signals become the model's; the model never resets: the
// task list widget makes a new model for every list.
//
// Rows move by drag and drop only: a drag starts from column 0 and carries,
// beside the standard item data, "resource/source_row" with the dragged row
// (a big-endian 32-bit integer). A drop between rows moves the task through
// ProgramTaskList::moveTask, which leaves a stand-in in the old row for the
// view to remove, so the row count is the same after every move. A drop on a
// row or under the rows (row -1) is refused.
//
// The header box of column 0 is the model's own flag: it is not recomputed
// from the tasks, and a click on it enables or disables them all.
class TaskListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int HasCheckBoxRole = Qt::UserRole + 1;
    static constexpr const char *sourceRowMimeType = "resource/source_row";

    explicit TaskListModel(QObject *parent = nullptr);

    void setTaskList(ProgramTaskList *list);
    ProgramTaskList *taskList() const { return m_list.data(); }
    bool allEnabled() const { return m_allEnabled; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;

public slots:
    void onTaskChanged(int row);

private:
    void applyAllEnabled(bool enabled);

    QPointer<ProgramTaskList> m_list;
    bool m_allEnabled = true;
    QPersistentModelIndex m_dragSource;
};
