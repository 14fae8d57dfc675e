/*
 * Presents a task list to Qt's views and carries their edits back to it. Reads go to the list on
 * each call, so no copy of the tasks is held here. Edits call the list as well, and the row
 * signals follow from what the list announces. A drag passes through three methods: mimeData
 * writes the source row, dropMimeData puts it in m_dragSource, and insertRows, called by the base
 * class during the drop, turns it into a move.
 */
#include "tasks/ui/TaskListModel.h"

#include "core/ObjectHelpers.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"

#include <QDataStream>
#include <QMimeData>

TaskListModel::TaskListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void TaskListModel::setTaskList(ProgramTaskList *list)
{
    // Otherwise signals of the former list would go on changing the rows of this model.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    if (!list)
        return;
    connect(list, &ProgramTaskList::taskChanged, this, &TaskListModel::onTaskChanged, Qt::UniqueConnection);
    // Qt wants beginInsertRows before the data changes and endInsertRows after it, hence the pairs
    // of signals. Both bounds are inclusive: two tasks inserted at row 3 arrive as 3 and 4.
    // Qt::UniqueConnection does not work for lambdas, so the disconnect above is what keeps these
    // from doubling when the same list is set again.
    connect(list, &ProgramTaskList::taskInsertBegin, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(list, &ProgramTaskList::taskInsertEnd, this, [this]() { endInsertRows(); });
    connect(list, &ProgramTaskList::taskRemoveBegin, this,
            [this](int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(list, &ProgramTaskList::taskRemoveEnd, this, [this]() { endRemoveRows(); });
}

int TaskListModel::rowCount(const QModelIndex &parent) const
{
    // A table has no rows below a cell. Zero rows without a list also protects data and setData,
    // which check the row against this count before they use m_list.
    if (parent.isValid() || !m_list)
        return 0;
    return m_list->count();
}

int TaskListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TaskListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    ProgramTask *task = m_list->task(index.row());
    if (!task)
        return QVariant();
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return task->isEnabled();
        if (role == Qt::ToolTipRole)
            return task->isEnabled() ? tr("Cancel task execution") : tr("Add task for execution");
    } else if (index.column() == 1) {
        if (role == Qt::DisplayRole)
            return task->gcodeFile();
        // The cast starts from a ProgramTask pointer because ProgramTaskItemWidget::task casts the
        // void pointer back to exactly that type.
        if (role == Qt::UserRole)
            return QVariant::fromValue(static_cast<void *>(task));
    }
    return QVariant();
}

QVariant TaskListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == HasCheckBoxRole)
            return section == 0;
        if (section == 0 && role == Qt::CheckStateRole)
            return m_allEnabled;
        if (section == 0 && role == Qt::ToolTipRole)
            return m_allEnabled ? tr("Cancel all tasks execution") : tr("Add all tasks for execution");
        if (section == 1 && role == Qt::DisplayRole)
            return tr("Task");
        return QVariant();
    }
    // In the vertical header a section is a row, so it reports the box of that row's task.
    if (role == Qt::CheckStateRole && m_list) {
        if (ProgramTask *task = m_list->task(section))
            return task->isEnabled();
    }
    return QVariant();
}

Qt::ItemFlags TaskListModel::flags(const QModelIndex &index) const
{
    // Between and below the rows: where a moved row may land.
    if (!index.isValid())
        return Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    // Neither column has ItemIsDropEnabled, so a row does not accept a drop onto itself; only the
    // invalid index above does.
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable
               | Qt::ItemIsEnabled;
    if (index.column() == 1)
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    return QAbstractListModel::flags(index);
}

bool TaskListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.isValid() && index.column() == 0 && role == Qt::CheckStateRole && index.row() < rowCount()) {
        // dataChanged is not emitted here but left to onTaskChanged.
        if (ProgramTask *task = m_list->task(index.row()))
            task->setEnabled(value.toBool());
        return true;
    }
    return QAbstractListModel::setData(index, value, role);
}

bool TaskListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::CheckStateRole) {
        // An unchanged value is accepted without touching the tasks, so boxes set one by one
        // survive it. On a change the flag is stored first, and a view that asks while the tasks
        // are being switched sees the new state.
        if (value.toBool() != m_allEnabled) {
            m_allEnabled = value.toBool();
            applyAllEnabled(m_allEnabled);
            emit headerDataChanged(Qt::Horizontal, 0, 0);
        }
        return true;
    }
    return QAbstractListModel::setHeaderData(section, orientation, value, role);
}

void TaskListModel::applyAllEnabled(bool enabled)
{
    if (m_list && m_list->count() > 0)
        m_list->setAllEnabled(enabled);
}

void TaskListModel::onTaskChanged(int row)
{
    // A row outside the table is ignored. The signal spans both columns, and its empty role list
    // tells views that any role may have changed.
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {});
}

bool TaskListModel::insertRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    if (!m_list)
        return false;
    // A valid m_dragSource means that a drop is under way: dragging row 1 to the gap before row 4
    // calls moveTask(1, 4). Without one, the same call inserts empty tasks.
    if (count == 1 && m_dragSource.isValid())
        m_list->moveTask(m_dragSource.row(), row);
    else
        m_list->insertEmptyTasks(count, row);
    return true;
}

bool TaskListModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(parent)
    if (count <= 0 || !m_list)
        return false;
    // The list takes an inclusive last row: row 2 with count 3 removes rows 2 to 4.
    m_list->removeTasks(row, row + count - 1);
    return true;
}

QStringList TaskListModel::mimeTypes() const
{
    // The base class's own type has to stay in the list, since its dropMimeData looks for that
    // format.
    return QAbstractListModel::mimeTypes() << QString::fromLatin1(sourceRowMimeType);
}

QMimeData *TaskListModel::mimeData(const QModelIndexList &indexes) const
{
    QMimeData *data = QAbstractListModel::mimeData(indexes);
    if (data && !indexes.isEmpty()) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The fixed width matters because dropMimeData reads a qint32 back; row 3 is stored as the
        // bytes 0, 0, 0, 3.
        stream << qint32(indexes.first().row());
        data->setData(QString::fromLatin1(sourceRowMimeType), bytes);
    }
    return data;
}

bool TaskListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                 const QModelIndex &parent)
{
    if (row == -1 || !data)
        return false;
    // The source is known only for this call: any other insertion makes
    // empty tasks.
    const ScopeGuard forget([this]() { m_dragSource = QPersistentModelIndex(); });
    if (data->hasFormat(QString::fromLatin1(sourceRowMimeType))) {
        QByteArray bytes = data->data(QString::fromLatin1(sourceRowMimeType));
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        qint32 source = -1;
        stream >> source;
        // Data too short for a number leaves the stream in an error state, and the drop then goes
        // on without a source. The persistent index follows its row if rows shift before it is
        // read.
        if (stream.status() == QDataStream::Ok)
            m_dragSource = QPersistentModelIndex(index(source, 0));
    }
    // Reaches insertRows, so the source must be set by now; the guard clears it only after this
    // call has returned.
    return QAbstractListModel::dropMimeData(data, action, row, column, parent);
}

Qt::DropActions TaskListModel::supportedDropActions() const
{
    // After a completed move, Qt's item views remove the dragged row through removeRows, which is
    // how the row left behind by moveTask disappears.
    return Qt::MoveAction;
}
